// The program recording a VK analyser on a simulated line into one file a
// day, by a clock the test sets: a day file already where the recording
// wants to begin (the user is asked from the instrument's thread and the
// thread does as answered), and the turn of the day (a new file, every
// measurement in exactly one of the two).
#include "AppTestSupport.h"
#include "DownloadRouteSupport.h"
#include "RunningProgramTest.h"
#include "ModalDriver.h"
#include "ShellTestSupport.h"

#include "app/Families.h"
#include "archive_docs/ArchivDocBase.h"
#include "archive/store/ArchivFileList.h"
#include "archive/store/ArchivHeader.h"
#include "archive/store/ArchivRecord.h"
#include "archive/store/CfbArchivStorage.h"
#include "archive/store/QorinArchivData.h"
#include "archive/store/VKArchivData.h"
#include "archive/store/VKArchivTestSupport.h"
#include "link/Pristroj.h"
#include "platform/Cp1250.h"
#include "platform/cfb/cfb.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "shell/DeviceRegistry.h"
#include "platform/ui/PropertySheet.h"
#include "shell/GeneralSettings.h"
#include "shell/MainFrame.h"
#include "shell/MavexApp.h"
#include "shell/ObecneNastaveni.h"
#include "support/FakeClock.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/WaitUntil.h"
#include "tools/archivetool/ArchiveTool.h"
#include "tools/instrument_sim/PtySimulator.h"
#include "tools/instrument_sim/SimArchive.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QApplication>
#include <QTest>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr std::uint8_t kVKValues = 0x3A;
constexpr std::uint8_t kControllerValues = 0x30;
constexpr std::uint8_t kControllerAddress = 2;
constexpr std::uint16_t kFirmware = 130;
constexpr int kInterval = 2;
// Where the replies carry the poll's number: the analyser's active power
// of the first phase, the controller's current.
constexpr std::size_t kVKPowerAt = 32;
constexpr std::size_t kControllerCurrentAt = 9;
// Seconds from a reply leaving the instrument to its record's time stamp:
// the reply's bytes on the line and a busy machine.
constexpr std::int64_t kReplyLag = 2;

std::int64_t Seconds(QDate day, QTime time)
{
    return QDateTime(day, time).toSecsSinceEpoch();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another instrument's recording under `path`: five measurements a minute
// apart from `from`, in one block.
void WriteOtherRecording(const QString& path, std::int64_t from)
{
    testsupport::FakeClock clock;
    clock.Set(platform::CTime(platform::CTime::time_type(from)));
    CVKArchivData writer;
    writer.SetTimeSource(clock.Source());
    ASSERT_EQ(writer.Create(3600, 5, 60, path.chopped(3), QStringLiteral(".vk"), TRUE, TRUE, QStringLiteral("Jiný")),
              1);
    writer.AddConfigRecord(vktest::VKConfig(400, 100));
    for (int i = 0; i < 5; ++i) {
        clock.Advance(60);
        writer.AddMeasurementRecord(vktest::VKValues(i));
    }
    ASSERT_EQ(writer.Flush(FALSE, writer.EndBlock(FALSE, TRUE, 60), QStringLiteral("Jiný")), 1);
    writer.Close();
}

struct Box {
    QString text;
    QString caption;
    bool noIsDefault;
};

class RecordingFilesSimTest : public shelltest::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        std::string error;
        ASSERT_TRUE(line.Start(error)) << error;
        sim::Instrument analyser(sim::Family::VK, 1);
        // Older firmware only takes settings: the program would not measure.
        analyser.SetVersion(kFirmware);
        analyser.SetCommand(kVKValues, [read = sim::ReadBlock(kVKValues), this](sim::Instrument& self,
                                                                                const sim::Frame& frame) {
            Serve(self.blocks[kVKValues], kVKPowerAt, 4);
            return read(self, frame);
        });
        line.AddInstrument(analyser);
        // A controller beside it, regulating, so that its values are stored.
        sim::Instrument controller(sim::Family::Qorin, kControllerAddress);
        controller.blocks[kControllerValues][32] = 6;
        controller.SetCommand(kControllerValues, [read = sim::ReadBlock(kControllerValues),
                                                  this](sim::Instrument& self, const sim::Frame& frame) {
            Serve(self.blocks[kControllerValues], kControllerCurrentAt, 2);
            return read(self, frame);
        });
        line.AddInstrument(controller);
    }
    void TearDown() override
    {
        shelltest::EndProgramAndLines(app, [this] { line.Stop(); });
        StoreTest::TearDown();
    }

    // The program's time from now on runs from `start` at the real pace:
    // the thread's pauses are real.
    void SetTime(std::int64_t start)
    {
        offsetMs = start * 1000 - QDateTime::currentMSecsSinceEpoch();
    }
    std::int64_t NowMs() const { return QDateTime::currentMSecsSinceEpoch() + offsetMs.load(); }

    // Each reply carries the number of the poll it answers (high byte
    // first, as the instruments send words) in a measured value, so that
    // every stored measurement names the reply it came from; the program's
    // time of the reply is kept beside it.
    void Serve(std::vector<std::uint8_t>& block, std::size_t at, std::size_t width)
    {
        const int n = ++served;
        for (std::size_t i = 0; i < width; ++i)
            block[at + i] = std::uint8_t(std::uint32_t(n) >> (8 * (width - 1 - i)));
        const std::lock_guard lock(servedLock);
        servedAt[n] = NowMs() / 1000;
    }

    // "Hala" measuring every two seconds, blocks of `perBlock` measurements, one
    // file a day as data/<folder>/hala_Y... (with `overwrite` one file
    // data/<folder>/hala.vk reused as a ring of a day), the program started
    // on it. With `controller` "Hala" is the controller on the line, not the
    // analyser; without `measured` it is in the program's list, inactive.
    void Start(const QString& folder, bool overwrite = false, bool controller = false, int perBlock = 3,
               bool measured = true)
    {
        base = dir.filePath(QStringLiteral("data/%1/hala").arg(folder));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(base).path()));
        const std::map<QString, QVariant> values = {
            {QStringLiteral("kat"), controller ? CPristroj::kQorin : CPristroj::kVK},
            {QStringLiteral("merit"), measured ? 1 : 0},
            {QStringLiteral("com"), QString::fromStdString(line.SlavePath())},
            {QStringLiteral("adresa"), controller ? int(kControllerAddress) : 1},
            {QStringLiteral("zobrazovat"), 0},
            {QStringLiteral("zaznamenavat"), 1},
            {QStringLiteral("soubor"), base},
            {QStringLiteral("intervalMereni"), kInterval},
            {QStringLiteral("intervalZapisovani"), perBlock},
            {QStringLiteral("intervalPrepisovani"), overwritePeriod},
            {QStringLiteral("prepisovat"), overwrite ? 1 : 0},
            {QStringLiteral("synchronizovat"), 0},
        };
        shelltest::SaveInstrumentSettings(store, QStringLiteral("Hala"), values, dir.filePath(QStringLiteral("data")));
        CMavexApp::Environment env = shelltest::QuietEnvironment();
        env.nowMs = [this] { return NowMs(); };
        app = std::make_unique<CMavexApp>(env);
        app->SetFamilies(CFamilyList(ProgramFamilies()));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("qorin01")}));
    }
    // The program's events handled until `done` (generous bound); every box
    // that comes meanwhile goes to `answer`, which must close it.
    bool RunUntil(const std::function<bool()>& done, const std::function<void(QMessageBox&)>& answer)
    {
        bool held = false;
        shelltest::HandModals(
            [&] {
                held = testsupport::WaitUntil(
                    [&] {
                        QCoreApplication::processEvents();
                        return done();
                    },
                    120000);
            },
            [&](QWidget& modal) {
                auto* box = qobject_cast<QMessageBox*>(&modal);
                ASSERT_TRUE(box) << modal.metaObject()->className();
                const QAbstractButton* preset = box->defaultButton();
                boxes.push_back({box->text(), box->windowTitle(), preset && preset == box->button(QMessageBox::No)});
                answer(*box);
            });
        return held;
    }
    // "Hala" measures, and records only when `recording`.
    void ExpectHalaMeasures(bool recording) const
    {
        const CPristroj* hala = shelltest::InstrumentNamed(*app, QStringLiteral("Hala"));
        ASSERT_TRUE(hala);
        EXPECT_EQ(hala->m_zaznamenavat, recording ? 1 : 0);
        EXPECT_EQ(hala->m_merit.load(), 1);
    }
    // A box told that the instrument measures without recording.
    bool ToldNotRecording() const
    {
        return std::any_of(boxes.begin(), boxes.end(),
                           [](const Box& b) { return b.text.contains(QString::fromUtf8("nezaznamenává")); });
    }
    // A case of its own in data/<folder>: no box seen, no reply served yet.
    void BeginCase(const QString& folder)
    {
        boxes.clear();
        served = 0;
        base = dir.filePath(QStringLiteral("data/%1/hala").arg(folder));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(base).path()));
    }
    void EndProgram()
    {
        app->ExitInstance();
        app.reset();
    }
    // A question held open while the measuring goes on.
    struct HeldQuestion {
        int askedAt = -1;    // replies served when it came
        int answeredAt = -1; // and when it was answered
    };
    // Answers the boxes from `timer`, which runs inside their own loops too:
    // `question` with `answer` once `polls` more replies were served while
    // it was open (or, with `patienceMs`, once that time passed), every
    // other box at once with OK. Each box answered goes to `boxes`.
    void AnswerFromTimer(QTimer& timer, const QString& question, QMessageBox::StandardButton answer, int polls,
                         HeldQuestion& held, int patienceMs = -1)
    {
        auto patience = std::make_shared<QDeadlineTimer>(QDeadlineTimer::Forever);
        QObject::connect(&timer, &QTimer::timeout, [this, question, answer, polls, patienceMs, patience, &held] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible() || box->property("seen").toBool())
                    continue;
                const bool isQuestion = box->text() == question;
                if (isQuestion && held.askedAt < 0) {
                    held.askedAt = served.load();
                    if (patienceMs >= 0)
                        patience->setRemainingTime(patienceMs);
                }
                if (isQuestion && held.answeredAt < 0 && served.load() < held.askedAt + polls
                    && !patience->hasExpired())
                    continue;
                box->setProperty("seen", true);
                const QAbstractButton* preset = box->defaultButton();
                boxes.push_back({box->text(), box->windowTitle(), preset && preset == box->button(QMessageBox::No)});
                if (isQuestion && held.answeredAt < 0)
                    held.answeredAt = served.load();
                QAbstractButton* button = box->button(isQuestion ? answer : QMessageBox::Ok);
                if (button)
                    QTest::mouseClick(button, Qt::LeftButton);
                else
                    box->reject();
            }
        });
        timer.start(20);
    }
    // Every reply numbered 1 to `polls` is stored once, at the time it
    // came, but for the last one, which may have been in flight when the
    // program ended, and those of `notPolls`: such a reply of a first run,
    // and the controller's values read when it is taken into operation. One
    // reply may have been on the line when the clock was set by `step`: it
    // is stored at the new time.
    template <class Folder>
    ::testing::AssertionResult HoldsEachReplyOnce(const Folder& folder, int polls, int step,
                                                  const std::set<int>& notPolls = {})
    {
        std::map<int, int> times;
        int caught = 0;
        for (std::size_t i = 0; i < folder.polls.size(); ++i) {
            const int n = folder.polls[i];
            if (n < 1 || n > polls)
                return ::testing::AssertionFailure() << "a measurement of no reply: " << n;
            if (!times.emplace(n, int(i)).second)
                return ::testing::AssertionFailure() << "reply " << n << " stored twice";
            std::int64_t came = 0;
            {
                const std::lock_guard lock(servedLock);
                came = servedAt[n];
            }
            const std::int64_t t = folder.data[i];
            if (t - step >= came && t - step <= came + kReplyLag && caught++ == 0)
                continue;
            if (t < came || t > came + kReplyLag)
                return ::testing::AssertionFailure()
                       << "reply " << n << " of " << QDateTime::fromSecsSinceEpoch(came).toString().toStdString()
                       << " stored at " << QDateTime::fromSecsSinceEpoch(t).toString().toStdString();
        }
        for (int n = 1; n < polls; ++n) {
            if (!times.count(n) && !notPolls.count(n))
                return ::testing::AssertionFailure() << "reply " << n << " of " << polls << " not stored";
        }
        return ::testing::AssertionSuccess();
    }
    QString DayFile(const char* stamp) const { return base + QString::fromLatin1(stamp) + QStringLiteral(".vk"); }
    QStringList FilesThere() const
    {
        return QDir(QFileInfo(base).path()).entryList(QDir::Files, QDir::Name);
    }

    sim::PtySimulator line;
    std::atomic<int> served{0};
    std::mutex servedLock;
    std::map<int, std::int64_t> servedAt; // the program's time of each numbered reply
    std::atomic<std::int64_t> offsetMs{0};
    std::unique_ptr<CMavexApp> app;
    QString base;
    std::vector<Box> boxes;
    std::uint32_t recordedEnd = 0;
    int overwritePeriod = 86400;
};

struct FileRecords {
    QString instrument;
    std::vector<std::uint32_t> data; // times of the measurements
};

FileRecords Records(const QString& path)
{
    FileRecords out;
    CArchivRecordList records;
    QString error;
    EXPECT_TRUE(archivetool::ReadArchiveRecords(path, records, out.instrument, error))
        << path.toStdString() << ": " << error.toStdString();
    for (const CArchivRecord& r : records) {
        if (r.IsData())
            out.data.push_back(r.time);
    }
    return out;
}

// What the recording keeps of all the files in a folder.
struct FolderRecords {
    std::map<QString, FileRecords> files;
    std::vector<std::uint32_t> data; // of every file, in the files' order
    std::vector<int> polls;           // the number of the reply each of `data` holds
    QStringList events;               // texts of the measurement's events
    int outages = 0;

    std::string Dump() const
    {
        std::string out;
        for (const auto& [name, file] : files)
            out += name.toStdString() + ": " + std::to_string(file.data.size()) + " measurements\n";
        for (const QString& e : events)
            out += e.toStdString() + "\n";
        return out;
    }
};

FolderRecords RecordsIn(const QString& folder)
{
    FolderRecords out;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        const QString path = QDir(folder).filePath(name);
        CArchivRecordList records;
        QString instrument, error;
        EXPECT_TRUE(archivetool::ReadArchiveRecords(path, records, instrument, error))
            << path.toStdString() << ": " << error.toStdString();
        FileRecords& file = out.files[name];
        file.instrument = instrument;
        CVKAktData analyser;
        CQorinAktData controller;
        for (const CArchivRecord& r : records) {
            if (r.IsData()) {
                file.data.push_back(r.time);
                out.data.push_back(r.time);
                // Every block begins with a whole record, and the poll's
                // number changes with every poll, so each changed-fields
                // record carries it.
                const bool full = r.type == kRecordFull;
                if (name.endsWith(QStringLiteral(".vk"))) {
                    EXPECT_TRUE(full ? CVKArchivData::DecodeFullRecord(analyser, r)
                                     : CVKArchivData::DecodeDeltaRecord(analyser, r));
                    out.polls.push_back(int(analyser.GetP(0)));
                } else {
                    EXPECT_TRUE(full ? CQorinArchivData::DecodeFullRecord(controller, r)
                                     : CQorinArchivData::DecodeDeltaRecord(controller, r));
                    out.polls.push_back(int(controller.current));
                }
            } else if (r.type == kRecordError) {
                ++out.outages;
            } else if (r.type == kRecordState) {
                out.events << platform::FromCp1250(r.data);
            }
        }
    }
    return out;
}

// The day's file is there already with another recording in it: the
// instrument's thread asks whether to write over it, in a box over the
// program, No the default. Yes: the thread makes the file anew and records
// into it. No: the file stays as it was, nothing else is made and the user
// is told that the instrument measures without recording.
TEST_F(RecordingFilesSimTest, AnExistingDayFileIsWrittenOverOnlyWhenTheUserSaysYes)
{
    const QString question = platform::LoadString(platform::IDS_ASK_OVERWRITE_EXISTING);
    struct Case {
        const char* folder;
        QMessageBox::StandardButton answer;
    };
    for (const Case& c : {Case{"ano", QMessageBox::Yes}, Case{"ne", QMessageBox::No}}) {
        SCOPED_TRACE(c.folder);
        boxes.clear();
        served = 0;
        const std::int64_t start = Seconds(QDate(2024, 3, 10), QTime(10, 20, 0));
        base = dir.filePath(QStringLiteral("data/%1/hala").arg(QLatin1String(c.folder)));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(base).path()));
        const QString day = DayFile("_Y24D0310H10");
        // Yesterday's recording of another instrument under today's name:
        // not the file of this day, so it is not taken up.
        ASSERT_NO_FATAL_FAILURE(WriteOtherRecording(day, start - 86400));
        const QByteArray before = ReadFile(day);
        ASSERT_FALSE(before.isEmpty());

        SetTime(start);
        Start(QLatin1String(c.folder));
        ASSERT_FALSE(HasFatalFailure());
        const bool yes = c.answer == QMessageBox::Yes;
        const auto told = [this] { return ToldNotRecording(); };
        // Two blocks written after a Yes; the notice after a No.
        ASSERT_TRUE(RunUntil([&] { return yes ? served.load() >= 7 : told() && served.load() >= 2; },
                             [&](QMessageBox& box) {
                                 QAbstractButton* button =
                                     box.text() == question ? box.button(c.answer) : box.button(QMessageBox::Ok);
                                 ASSERT_TRUE(button);
                                 QTest::mouseClick(button, Qt::LeftButton);
                             }));
        ASSERT_NO_FATAL_FAILURE(ExpectHalaMeasures(yes));
        EndProgram();

        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, question);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("INFO"));
        EXPECT_TRUE(boxes[0].noIsDefault);
        EXPECT_EQ(FilesThere(), QStringList{QFileInfo(day).fileName()});
        if (yes) {
            EXPECT_EQ(boxes.size(), 1u);
            const FileRecords records = Records(day);
            EXPECT_EQ(records.instrument, QStringLiteral("Hala"));
            ASSERT_GE(records.data.size(), 6u);
            for (const std::uint32_t t : records.data)
                EXPECT_GE(std::int64_t(t), start) << "a measurement of the file written over";
        } else {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("Přístroj Hala:"))) << boxes[1].text.toStdString();
            EXPECT_EQ(ReadFile(day), before);
        }
    }
}

// Recording runs over midnight: the day's file ends with the day and the
// next day's file, named after it, begins with the next block; no
// measurement is lost around the turn or stored twice, and neither file
// holds the other day's measurements beyond the one interval a block may
// reach over the boundary.
TEST_F(RecordingFilesSimTest, MidnightStartsTheNextDaysFileWithoutLosingAMeasurement)
{
    const std::int64_t midnight = Seconds(QDate(2024, 3, 11), QTime(0, 0, 0));
    SetTime(midnight - 16);
    Start(QStringLiteral("den"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntil([&] { return NowMs() / 1000 >= midnight + 20 && served.load() >= 18; },
                         [](QMessageBox& box) { box.reject(); }));
    const int polls = served.load();
    EndProgram();
    for (const Box& box : boxes)
        ADD_FAILURE() << "box: " << box.text.toStdString();
    // The turn of the day is no outage: every poll is answered in time.
    const FolderRecords folder = RecordsIn(QFileInfo(base).path());
    EXPECT_EQ(folder.outages, 0) << folder.Dump();
    EXPECT_TRUE(HoldsEachReplyOnce(folder, polls, 0)) << folder.Dump();

    const QString first = DayFile("_Y24D0310H23");
    const QString second = DayFile("_Y24D0311H00");
    ASSERT_EQ(FilesThere(), (QStringList{QFileInfo(first).fileName(), QFileInfo(second).fileName()}));
    const FileRecords before = Records(first);
    const FileRecords after = Records(second);
    ASSERT_FALSE(before.data.empty());
    ASSERT_FALSE(after.data.empty());
    EXPECT_LT(std::int64_t(before.data.back()), midnight + kInterval);
    EXPECT_GE(std::int64_t(after.data.front()), midnight - kInterval);

    std::vector<std::uint32_t> all = before.data;
    all.insert(all.end(), after.data.begin(), after.data.end());
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_GT(all[i], all[i - 1]) << "stored twice or out of order at " << i;
    // Every answered poll is stored once; the reply in flight when the
    // program ended may be the one not stored.
    EXPECT_GE(int(all.size()), polls - 1);
    EXPECT_LE(int(all.size()), polls);
}


// The day files the recording made are walked by the archive window's
// previous and next file commands while the recording goes on into the
// newer one; a window over the file being recorded takes the blocks written
// after it was opened at its next move.
TEST_F(RecordingFilesSimTest, ArchiveWindowsStepBetweenTheDayFilesWhileTheRecordingGoesOn)
{
    const std::int64_t midnight = Seconds(QDate(2024, 3, 11), QTime(0, 0, 0));
    SetTime(midnight - 16);
    Start(QStringLiteral("den"));
    ASSERT_FALSE(HasFatalFailure());
    const auto refuse = [](QMessageBox& box) { box.reject(); };
    ASSERT_TRUE(RunUntil([&] { return NowMs() / 1000 >= midnight + 14; }, refuse));
    const QString first = DayFile("_Y24D0310H23");
    const QString second = DayFile("_Y24D0311H00");
    ASSERT_EQ(FilesThere(), (QStringList{QFileInfo(first).fileName(), QFileInfo(second).fileName()}));

    CMainFrame* frame = app->MainFrame();
    const auto active = [frame] { return qobject_cast<CArchivDocBase*>(frame->GetActiveDocument()); };
    // A command of the menu bar as the user picks it, its boxes answered.
    const auto choose = [&](int id) {
        QAction* action = shelltest::FindInMenuBar(frame, id);
        ASSERT_TRUE(action) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        bool chosen = false;
        RunUntil(
            [&] {
                if (!std::exchange(chosen, true))
                    action->trigger();
                return true;
            },
            [](QMessageBox& box) { box.accept(); });
    };
    struct Step {
        int command;
        QString opens; // empty: nothing is found
        const char* title;
    };
    ASSERT_TRUE(app->OpenArchiveFile(first));
    QCoreApplication::processEvents();
    ASSERT_TRUE(active());
    EXPECT_EQ(active()->GetTitle(), QStringLiteral("Archivní soubor: hala (10.3.2024)"));
    const Step steps[] = {{archive::cmd::kPreviousFile, QString(), nullptr},
                          {archive::cmd::kNextFile, second, "Archivní soubor: hala (11.3.2024)"},
                          {archive::cmd::kNextFile, QString(), nullptr},
                          {archive::cmd::kPreviousFile, first, "Archivní soubor: hala (10.3.2024)"}};
    for (const Step& step : steps) {
        CArchivDocBase* from = active();
        ASSERT_TRUE(from);
        const std::size_t told = boxes.size();
        choose(step.command);
        ASSERT_FALSE(HasFatalFailure());
        QCoreApplication::processEvents();
        if (step.opens.isEmpty()) {
            EXPECT_EQ(active(), from) << step.command;
            ASSERT_EQ(boxes.size(), told + 1) << step.command;
            EXPECT_EQ(boxes.back().text, QStringLiteral("Požadovaný soubor nenalezen.")) << step.command;
            continue;
        }
        EXPECT_EQ(boxes.size(), told) << step.command;
        ASSERT_NE(active(), from) << step.command;
        EXPECT_EQ(QFileInfo(active()->GetArchiv().GetFilePath()), QFileInfo(step.opens)) << step.command;
        EXPECT_EQ(active()->GetTitle(), QString::fromUtf8(step.title)) << step.command;
        if (step.opens != second)
            continue;
        // The newer file is the one being recorded: blocks come after the
        // window opened, and the move to the end shows them.
        CArchivDocBase* recorded = active();
        platform::CTime start, opened;
        recorded->Navigator().GetFileRange(start, opened);
        const std::int64_t later = NowMs() / 1000 + 8;
        ASSERT_TRUE(RunUntil([&] { return NowMs() / 1000 >= later; }, refuse));
        ASSERT_TRUE(recorded->GetArchiv().IsFileChanged());
        choose(archive::cmd::kGoEnd);
        platform::CTime end;
        recorded->Navigator().GetFileRange(start, end);
        EXPECT_GE(std::int64_t(end.GetTime()), std::int64_t(opened.GetTime()) + 6);
        EXPECT_FALSE(recorded->GetArchiv().IsFileChanged());
        recordedEnd = end.GetTime();
    }
    EndProgram();
    // The end the window took is a measurement the file holds.
    const FileRecords after = Records(second);
    ASSERT_FALSE(after.data.empty());
    EXPECT_NE(std::find(after.data.begin(), after.data.end(), recordedEnd), after.data.end());
}

// The next day's file is there already with another recording in it: the
// first block of the day asks, once, while the instrument measures on and
// hands over more blocks. A Yes given late writes over the old file but
// keeps every block of the new day; a No leaves the file as it was and
// stops the recording with the notice, and the instrument measures on.
TEST_F(RecordingFilesSimTest, AnExistingNextDayFileAtMidnightIsAskedForOnce)
{
    const QString question = platform::LoadString(platform::IDS_ASK_OVERWRITE_EXISTING);
    const std::int64_t midnight = Seconds(QDate(2024, 3, 11), QTime(0, 0, 0));
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        const QString folder = yes ? QStringLiteral("ano") : QStringLiteral("ne");
        ASSERT_NO_FATAL_FAILURE(BeginCase(folder));
        const QString next = DayFile("_Y24D0311H00");
        ASSERT_NO_FATAL_FAILURE(WriteOtherRecording(next, midnight - 3 * 86400));
        const QByteArray before = ReadFile(next);
        ASSERT_FALSE(before.isEmpty());

        SetTime(midnight - 16);
        Start(folder);
        ASSERT_FALSE(HasFatalFailure());
        // The boxes are answered from a timer, which runs inside their own
        // loops too: the question only after two more blocks were measured.
        HeldQuestion held;
        QTimer answering;
        AnswerFromTimer(answering, question, yes ? QMessageBox::Yes : QMessageBox::No, 6, held);
        const auto told = [this] { return ToldNotRecording(); };
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                const CPristroj* hala = shelltest::InstrumentNamed(*app, QStringLiteral("Hala"));
                return held.answeredAt >= 0
                       && (yes ? served.load() >= held.askedAt + 12 : told() && hala && !hala->m_zaznamenavat);
            },
            120000));
        answering.stop();
        ASSERT_NO_FATAL_FAILURE(ExpectHalaMeasures(yes));
        const int polls = served.load();
        EndProgram();

        EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.text == question; }), 1);
        const FileRecords first = Records(DayFile("_Y24D0310H23"));
        ASSERT_FALSE(first.data.empty());
        EXPECT_LT(std::int64_t(first.data.back()), midnight + kInterval);
        if (yes) {
            const FileRecords after = Records(next);
            EXPECT_EQ(after.instrument, QStringLiteral("Hala"));
            ASSERT_FALSE(after.data.empty());
            EXPECT_GE(std::int64_t(after.data.front()), midnight - kInterval);
            std::vector<std::uint32_t> all = first.data;
            all.insert(all.end(), after.data.begin(), after.data.end());
            for (std::size_t i = 1; i < all.size(); ++i)
                EXPECT_GT(all[i], all[i - 1]) << "stored twice or out of order at " << i;
            // Every answered poll is stored once, those measured while the
            // question was open too.
            EXPECT_GE(int(all.size()), polls - 1);
        } else {
            EXPECT_EQ(ReadFile(next), before);
            EXPECT_TRUE(told());
        }
    }
}

// The computer's clock set back two minutes or an hour, or forward a day,
// while the analyser or the controller records, into a ring and into day files, as a block
// begins and within one: the instrument is asked again within a few
// intervals, the archive tells the change once and records no outage for
// it, every answered poll is stored once, and a day file holds only
// measurements of its day. Set back over midnight, the records go on in
// the earlier day's file. Started again after a step back, the recording is
// taken up after the blocks written last, those of the new time, and
// nothing of the first run is written over; the restart leaves one gap
// record and no second word of the change. Every stored measurement is
// the reply of one poll, stored once, at the time the reply came.
// Each case is a test of its own: every one waits for a dozen polls in real
// time, and one after the other they held a test slot for ten minutes.
struct SetClockCase {
    const char* folder;
    int step;
    bool overwrite;
    int intoBlock; // measurements of the block being filled when the clock is set
    bool restart = false; // the program ended and started again afterwards
    bool controller = false; // the controller records, not the analyser
    QTime start = QTime(10, 20, 1); // on 10 March, or at midnight's side on 11 March
    int pollsBefore = 4; // answered polls before the clock is set
};

const SetClockCase kSetClockCases[] = {
    {"kruh-zpet-2min", -120, true, 0},   {"kruh-zpet-1h", -3600, true, 1},
    {"kruh-vpred-1d", 86400, true, 0},   {"dny-zpet-2min", -120, false, 1},
    {"dny-zpet-1h", -3600, false, 0},    {"dny-vpred-1d-zacatek", 86400, false, 0},
    {"dny-vpred-1d-uvnitr", 86400, false, 1},
    {"kruh-zpet-1h-znovu", -3600, true, 0, true}, {"dny-zpet-1h-znovu", -3600, false, 1, true},
    {"regulator-kruh-zpet-1h-znovu", -3600, true, 1, true, true},
    {"regulator-dny-zpet-2min-znovu", -120, false, 0, true, true},
    {"regulator-dny-vpred-1d", 86400, false, 1, false, true},
    // The clock is set some ten seconds after the start: ten past
    // midnight and a minute past.
    {"dny-pulnoc-zpet-1h", -3600, false, 1, false, false, QTime(0, 9, 52)},
    {"regulator-dny-pulnoc-zpet-1h-znovu", -3600, false, 0, true, true, QTime(0, 9, 52)},
    {"dny-pulnoc-zpet-2min", -120, false, 1, false, false, QTime(0, 0, 52)},
    // Recorded over midnight first, then set back into the day whose
    // file the recording itself left.
    {"dny-pres-pulnoc-zpet-2min-znovu", -120, false, 1, true, false, QTime(23, 59, 50), 10},
    {"regulator-dny-pres-pulnoc-zpet-1h-znovu", -3600, false, 0, true, true, QTime(23, 59, 50), 10},
    {"kruh-vpred-1d-znovu", 86400, true, 1, true},
};

class SetClockTest : public RecordingFilesSimTest, public ::testing::WithParamInterface<SetClockCase> {};

TEST_P(SetClockTest, LosesNoMeasurementAndPollingGoesOn)
{
    const SetClockCase& c = GetParam();
    const auto reject = [](QMessageBox& box) { box.reject(); };
    SCOPED_TRACE(c.folder);
    boxes.clear();
    served = 0;
    const QDate startDay = c.start.hour() == 0 ? QDate(2024, 3, 11) : QDate(2024, 3, 10);
    const std::int64_t start = Seconds(startDay, c.start);
    SetTime(start);
    Start(QLatin1String(c.folder), c.overwrite, c.controller);
    ASSERT_FALSE(HasFatalFailure());
    // The controller's first reply is the values read when it is taken
    // into operation, before polling.
    std::set<int> notPolls;
    if (c.controller)
        notPolls.insert(served.load() + 1);
    const CPristroj* hala = shelltest::InstrumentNamed(*app, QStringLiteral("Hala"));
    ASSERT_TRUE(hala);
    const CArchivData* archiv = hala->GetArchivData();
    ASSERT_TRUE(archiv);
    // Set just after a measurement was stored, not while a poll is on
    // the line.
    int counted = -1;
    ASSERT_TRUE(RunUntil(
        [&] {
            const int n = archiv->GetBlockRecordCount();
            const bool stored =
                served.load() >= c.pollsBefore && counted >= 0 && counted != n && n == c.intoBlock;
            counted = n;
            return stored;
        },
        reject));
    const int before = served.load();
    offsetMs += std::int64_t(c.step) * 1000;
    const std::int64_t setTo = NowMs() / 1000;
    std::set<QDate> days = {startDay, QDateTime::fromSecsSinceEpoch(setTo - c.step).date(),
                            QDateTime::fromSecsSinceEpoch(setTo).date()};
    const QDeadlineTimer bound(std::chrono::seconds(4 * kInterval));
    ASSERT_TRUE(RunUntil([&] { return served.load() > before; }, reject));
    EXPECT_FALSE(bound.hasExpired()) << "polling held back by the setting of the clock";
    ASSERT_TRUE(RunUntil([&] { return served.load() >= before + 8; }, reject));
    const int polls = served.load();
    EndProgram();
    days.insert(QDateTime::fromSecsSinceEpoch(NowMs() / 1000).date());
    for (const Box& box : boxes)
        ADD_FAILURE() << "box: " << box.text.toStdString();

    const FolderRecords stored = RecordsIn(QFileInfo(base).path());
    EXPECT_EQ(stored.outages, 0) << stored.Dump();
    const QString told = QString::fromUtf8("Změna systémového času.(%1 s)")
                             .arg(c.step > 0 ? QStringLiteral("+%1").arg(c.step) : QString::number(c.step));
    EXPECT_EQ(stored.events.count(told), 1) << stored.Dump();
    std::vector<std::uint32_t> sorted = stored.data;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "stored twice";
    // The reply in flight when the program ended may be the one not
    // stored.
    EXPECT_GE(int(stored.data.size()), polls - 1) << stored.Dump();
    EXPECT_LE(int(stored.data.size()), polls) << stored.Dump();
    const auto since = std::count_if(stored.data.begin(), stored.data.end(),
                                     [&](std::uint32_t t) { return std::int64_t(t) >= setTo; });
    EXPECT_GE(int(since), polls - before - 1) << "measured after the clock was set, at the old time";
    EXPECT_TRUE(HoldsEachReplyOnce(stored, polls, c.step, notPolls)) << stored.Dump();
    // One day file for each day the clock read while recording.
    // Each day file holds its own day, but for the one interval a block
    // may reach over the boundary, in the order measured but for one
    // step back where the clock was set back.
    const auto dayFilesHold = [&](const FolderRecords& folder) {
        EXPECT_EQ(folder.files.size(), c.overwrite ? 1 : days.size()) << folder.Dump();
        if (c.overwrite)
            return;
        for (const auto& [name, file] : folder.files) {
            // hala_Y24D0310H10.vk
            const QDate day(2000 + name.mid(6, 2).toInt(), name.mid(9, 2).toInt(), name.mid(11, 2).toInt());
            ASSERT_TRUE(day.isValid()) << name.toStdString();
            const std::int64_t from = Seconds(day, QTime(0, 0));
            for (const std::uint32_t t : file.data) {
                EXPECT_GE(std::int64_t(t), from - kInterval) << name.toStdString();
                EXPECT_LT(std::int64_t(t), from + 86400 + kInterval) << name.toStdString();
            }
            int back = 0;
            for (std::size_t i = 1; i < file.data.size(); ++i)
                back += file.data[i] < file.data[i - 1] ? 1 : 0;
            EXPECT_LE(back, c.step < 0 ? 1 : 0) << name.toStdString() << "\n" << folder.Dump();
        }
    };
    dayFilesHold(stored);
    if (c.restart) {
        Start(QLatin1String(c.folder), c.overwrite, c.controller);
        ASSERT_FALSE(HasFatalFailure());
        const int again = served.load();
        notPolls.insert(polls);
        if (c.controller)
            notPolls.insert(again + 1);
        ASSERT_TRUE(RunUntil([&] { return served.load() >= again + 8; }, reject));
        const int allPolls = served.load();
        EndProgram();
        days.insert(QDateTime::fromSecsSinceEpoch(NowMs() / 1000).date());
        for (const Box& box : boxes)
            ADD_FAILURE() << "box: " << box.text.toStdString();
        const FolderRecords resumed = RecordsIn(QFileInfo(base).path());
        // The restart's gap is the one outage, and the clock's change
        // is told once still.
        EXPECT_EQ(resumed.outages, 1) << resumed.Dump();
        EXPECT_EQ(resumed.events.count(told), 1) << resumed.Dump();
        EXPECT_TRUE(HoldsEachReplyOnce(resumed, allPolls, c.step, notPolls)) << resumed.Dump();
        const std::set<std::uint32_t> kept(resumed.data.begin(), resumed.data.end());
        for (const std::uint32_t t : stored.data)
            EXPECT_TRUE(kept.count(t)) << "the measurement of "
                                       << QDateTime::fromSecsSinceEpoch(t).toString().toStdString()
                                       << " was written over\n" << resumed.Dump();
        EXPECT_GE(int(resumed.data.size()), int(stored.data.size()) + 7) << resumed.Dump();
        dayFilesHold(resumed);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SetClockTest, ::testing::ValuesIn(kSetClockCases),
                         [](const ::testing::TestParamInfo<SetClockCase>& info) {
                             std::string name = info.param.folder;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The user gives the program a new data folder in its general settings,
// with the old folder replaced in every instrument's file and the
// instruments restarted: the thread recording into the old folder goes on
// in the new one from its next measurement, the instrument is kept with its
// new file, and no measurement is lost or stored twice on the way.
TEST_F(RecordingFilesSimTest, ANewDataFolderMovesTheRecordingFromTheNextMeasurement)
{
    struct Case {
        const char* folder;
        bool overwrite;
        bool controller;
    };
    const Case cases[] = {
        {"dny", false, false},
        {"kruh", true, false},
        {"regulator", false, true},
    };
    const auto reject = [](QMessageBox& box) { box.reject(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        boxes.clear();
        served = 0;
        Start(QLatin1String(c.folder), c.overwrite, c.controller);
        ASSERT_FALSE(HasFatalFailure());
        const QString oldBase = base;
        const QString newFolder = dir.filePath(QStringLiteral("nova-%1").arg(QLatin1String(c.folder)));
        const QString newBase = QStringLiteral("%1/%2/hala").arg(newFolder, QLatin1String(c.folder));
        ASSERT_TRUE(RunUntil([&] { return served.load() >= 5; }, reject));

        // Every box is a request the test sees; the new folder is made.
        ui::ScriptedMessageBoxes asked(ui::MsgAnswer::Yes);
        int before = 0;
        const auto run = [this] { app->MainFrame()->Action(CMainFrame::kGeneralSettings)->trigger(); };
        const bool came = shelltest::WithModal<CObecneNastaveni>(run, [&](CObecneNastaveni& sheet) {
            auto* folder = sheet.findChild<QLineEdit*>(QStringLiteral("1132"));
            auto* replace = sheet.findChild<QCheckBox*>(QStringLiteral("1016"));
            auto* restart = sheet.findChild<QCheckBox*>(QStringLiteral("1025"));
            ASSERT_TRUE(folder && replace && restart);
            folder->setFocus();
            folder->selectAll();
            QTest::keyClicks(folder, newFolder);
            for (QCheckBox* box : {replace, restart})
                if (!box->isChecked())
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            ASSERT_TRUE(replace->isChecked() && restart->isChecked());
            before = served.load();
            QTest::mouseClick(sheet.Button(ui::CPropertySheet::IdOk), Qt::LeftButton);
        });
        ASSERT_TRUE(came);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The sheet closed once the thread had taken the new file.
        const int moved = served.load();
        ASSERT_TRUE(RunUntil([&] { return served.load() >= moved + 7; }, reject));
        const int polls = served.load();
        const CPristroj* hala = shelltest::InstrumentNamed(*app, QStringLiteral("Hala"));
        ASSERT_TRUE(hala);
        EXPECT_EQ(hala->m_soubor, newBase);
        EXPECT_EQ(hala->m_zaznamenavat, 1);
        EndProgram();

        EXPECT_EQ(store.GetProfileString(CDeviceRegistry::Key(QStringLiteral("Hala")), QStringLiteral("soubor")),
                  newBase);
        for (const Box& box : boxes)
            ADD_FAILURE() << "box: " << box.text.toStdString();
        for (const ui::MessageBoxRequest& request : asked.Requests())
            EXPECT_EQ(request.text, QString::fromUtf8(pristroj_texts::kAskCreateFolder))
                << request.caption.toStdString() << ": " << request.text.toStdString();

        const FolderRecords left = RecordsIn(QFileInfo(oldBase).path());
        const FolderRecords now = RecordsIn(QFileInfo(newBase).path());
        ASSERT_FALSE(now.data.empty()) << "nothing recorded in the new folder\n" << left.Dump();
        ASSERT_FALSE(left.data.empty());
        EXPECT_LE(*std::max_element(left.polls.begin(), left.polls.end()), moved)
            << "recorded into the old folder after the move\n" << left.Dump();
        // Both folders together hold every reply once; those on the line
        // while the thread took the new file may be the restart's own
        // reading of the instrument, not measurements.
        FolderRecords both = left;
        both.data.insert(both.data.end(), now.data.begin(), now.data.end());
        both.polls.insert(both.polls.end(), now.polls.begin(), now.polls.end());
        std::set<int> notPolls;
        for (int n = before + 1; n <= moved; ++n)
            notPolls.insert(n);
        // The controller's first reply is the values read when it is taken
        // into operation, before polling.
        if (c.controller)
            notPolls.insert(1);
        EXPECT_TRUE(HoldsEachReplyOnce(both, polls, 0, notPolls)) << left.Dump() << now.Dump();
    }
}

// A ring file that a merge completed, taken up by the recording. The
// analyser records into its ring file, the program is ended and started
// again, and ended within the first block after the start (the file's last
// block then opens with the start of its time grid, before the gap block
// that precedes it). The analyser's memory of the twenty minutes before the
// recording is merged into the file from the instrument list while the
// analyser is not measured, and the program is started once more with it
// recording. The file reads whole and in time order, each start's gap
// record after everything recorded before it; every reply is stored once,
// every memory record once.
TEST_F(RecordingFilesSimTest, AFileAMergeCompletedIsTakenUpAfterItsLastBlock)
{
    const auto reject = [](QMessageBox& box) { box.reject(); };
    const QDate day(2024, 3, 10);
    const std::int64_t start = Seconds(day, QTime(10, 20, 50));
    constexpr int kPerBlock = 20; // 40 s, on a grid from the hour
    std::set<int> notPolls;       // in flight when the program ended
    const auto record = [&](std::int64_t from, std::int64_t until) {
        SetTime(from);
        Start(QStringLiteral("sloucen"), true, false, kPerBlock);
        ASSERT_FALSE(HasFatalFailure());
        const int before = served.load();
        ASSERT_TRUE(RunUntil([&] { return NowMs() / 1000 >= until && served.load() >= before + 2; }, reject));
        notPolls.insert(served.load());
        EndProgram();
    };
    record(start, Seconds(day, QTime(10, 21, 24)));
    record(Seconds(day, QTime(10, 24, 2)), Seconds(day, QTime(10, 24, 8)));
    ASSERT_FALSE(HasFatalFailure());

    SetTime(Seconds(day, QTime(10, 25, 0)));
    Start(QStringLiteral("sloucen"), true, false, kPerBlock, false);
    ASSERT_FALSE(HasFatalFailure());
    line.WithInstrument(1, [](sim::Instrument& i) { sim::ServeDefaultMemory(i); });
    const std::set<std::int64_t> memory =
        shelltest::MemoryRecordedEvery(line, 1, 20, platform::CTime(2024, 3, 10, 10, 0, 0), 60);
    {
        ui::ScriptedMessageBoxes asked(ui::MsgAnswer::Ok);
        CDownloaderView* view = shelltest::ReceiveFromInstrumentList(app->MainFrame());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(shelltest::MergeInto(*view, QDir::toNativeSeparators(base + QStringLiteral(".vk"))));
        for (const ui::MessageBoxRequest& request : asked.Requests())
            EXPECT_TRUE(request.text.startsWith(QStringLiteral("Stisknutím tlačítka OK"))) << request.text.toStdString();
    }
    EndProgram();
    record(Seconds(day, QTime(10, 26, 2)), Seconds(day, QTime(10, 26, 10)));
    ASSERT_FALSE(HasFatalFailure());
    for (const Box& box : boxes)
        ADD_FAILURE() << "box: " << box.text.toStdString();

    const QString file = base + QStringLiteral(".vk");
    CArchivRecordList records;
    QString instrument, error;
    ASSERT_TRUE(archivetool::ReadArchiveRecords(file, records, instrument, error)) << error.toStdString();
    const QString gapText = platform::LoadString(platform::IDS_NOT_ALL_DATA_READ);
    std::uint32_t last = 0;
    int gaps = 0;
    std::set<std::int64_t> held;
    for (const CArchivRecord& r : records) {
        if (r.type == kRecordBlockMarker)
            continue;
        EXPECT_GE(r.time, last) << "the file's time goes back at "
                                << QDateTime::fromSecsSinceEpoch(r.time).toString().toStdString();
        last = std::max(last, r.time);
        gaps += r.type == kRecordError && platform::FromCp1250(r.data) == gapText ? 1 : 0;
        if (r.IsData() && std::int64_t(r.time) < start)
            held.insert(std::int64_t(r.time));
    }
    EXPECT_EQ(gaps, 2);
    EXPECT_EQ(held, memory);
    const FolderRecords recorded = RecordsIn(QFileInfo(base).path());
    FolderRecords own;
    for (std::size_t i = 0; i < recorded.data.size(); ++i) {
        if (std::int64_t(recorded.data[i]) >= start) {
            own.data.push_back(recorded.data[i]);
            own.polls.push_back(recorded.polls[i]);
        }
    }
    EXPECT_EQ(recorded.data.size(), own.data.size() + memory.size()) << "a memory record stored twice";
    EXPECT_TRUE(HoldsEachReplyOnce(own, served.load(), 0, notPolls)) << recorded.Dump();
}

// The hour's file name is taken by another recording that an archive window
// shows when the recording starts: the program asks whether to write over
// a file in use, in a box over the program with No the default, and the
// analyser is polled on while it waits. Yes: the file is made anew for the
// window too, which finds it changed and moves to the new recording; every
// reply is stored once. No: the other recording stays in the file (the
// window keeps showing it) and the user is told that the analyser measures
// without recording.
TEST_F(RecordingFilesSimTest, AFileInTheWayThatAWindowShowsIsWrittenOverForBothOnlyAfterYes)
{
    const QString question = platform::LoadString(platform::IDS_ASK_OVERWRITE_IN_USE);
    const QDate day(2024, 3, 10);
    const std::int64_t start = Seconds(day, QTime(10, 20, 1));
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Ano" : "Ne");
        const QString folder = yes ? QStringLiteral("okno-ano") : QStringLiteral("okno-ne");
        ASSERT_NO_FATAL_FAILURE(BeginCase(folder));
        const QString file = DayFile("_Y24D0310H10");
        ASSERT_NO_FATAL_FAILURE(WriteOtherRecording(file, Seconds(day.addDays(-1), QTime(10, 0))));
        const FileRecords other = Records(file);

        SetTime(start);
        Start(folder);
        ASSERT_FALSE(HasFatalFailure());
        CMainFrame* frame = app->MainFrame();
        ASSERT_TRUE(app->OpenArchiveFile(file));
        QCoreApplication::processEvents();
        QPointer<CArchivDocBase> window = qobject_cast<CArchivDocBase*>(frame->GetActiveDocument());
        ASSERT_TRUE(window);

        HeldQuestion held;
        QTimer answering;
        AnswerFromTimer(answering, question, yes ? QMessageBox::Yes : QMessageBox::No, 3, held, 30000);
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return held.answeredAt >= 0 && served.load() >= held.askedAt + 8 && (yes || ToldNotRecording());
            },
            120000));
        answering.stop();
        EXPECT_GE(held.answeredAt, held.askedAt + 3) << "the polls stopped while the question waited";
        ASSERT_NO_FATAL_FAILURE(ExpectHalaMeasures(yes));
        ASSERT_TRUE(window);
        EXPECT_EQ(window->GetArchiv().IsFileChanged() != 0, yes);
        QAction* goEnd = shelltest::FindInMenuBar(frame, archive::cmd::kGoEnd);
        ASSERT_TRUE(goEnd);
        goEnd->trigger();
        QCoreApplication::processEvents();
        platform::CTime first, last;
        window->Navigator().GetFileRange(first, last);
        const int polls = served.load();
        EndProgram();

        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, question);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("INFO"));
        EXPECT_TRUE(boxes[0].noIsDefault);
        EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.text == question; }), 1);
        EXPECT_EQ(FilesThere(), QStringList{QFileInfo(file).fileName()});
        if (yes) {
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_GE(std::int64_t(first.GetTime()), start - kInterval);
            const FolderRecords stored = RecordsIn(QFileInfo(base).path());
            EXPECT_EQ(Records(file).instrument, QStringLiteral("Hala"));
            EXPECT_EQ(stored.outages, 0) << stored.Dump();
            EXPECT_TRUE(HoldsEachReplyOnce(stored, polls, 0)) << stored.Dump();
        } else {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_TRUE(boxes[1].text.contains(QString::fromUtf8("nezaznamenává"))) << boxes[1].text.toStdString();
            EXPECT_LT(std::int64_t(last.GetTime()), start - 3600);
            const FileRecords kept = Records(file);
            EXPECT_EQ(kept.instrument, other.instrument);
            EXPECT_EQ(kept.data, other.data);
        }
    }
}

// The slot table of a closed archive file.
std::vector<std::uint32_t> SlotTable(const QString& path)
{
    auto storage = archive::CreateCfbStorageProvider()->OpenReadOnly(path);
    CArchivHeader header;
    QByteArray bytes;
    if (storage && storage->ReadStream("hlavicka", bytes) == archive::StorageStatus::Ok) {
        EXPECT_EQ(archive::DecodeHeader(bytes, header), archive::HeaderDecode::Ok);
    }
    return header.slotTable;
}

// The block written last: the written slot before the one being collected,
// which the table keeps empty.
int NewestSlot(const std::vector<std::uint32_t>& table)
{
    const std::size_t n = table.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (table[i] != 0 && table[(i + 1) % n] == 0)
            return int(i);
    }
    return -1;
}

// "Hala" recording into one small file used as a ring (six slots) that
// has wrapped, taken up after a restart, and once more with the ring made
// larger (ten slots): each start writes its gap block (a block marker and
// the error text) into the slot after the block written last, the blocks
// move so that none is written over before its turn, and the file reads
// whole and in time order with every reply since its oldest kept one.
TEST_F(RecordingFilesSimTest, AWrappedRingIsTakenUpAfterItsNewestBlockWithTheSameAndALargerRing)
{
    const auto reject = [](QMessageBox& box) { box.reject(); };
    const QDate day(2024, 3, 10);
    const QString file = dir.filePath(QStringLiteral("data/kruh/hala.vk"));
    const QString gapText = platform::LoadString(platform::IDS_NOT_ALL_DATA_READ);
    struct Run {
        int period;
        QTime at;
        int polls;
        int slotCount;
    };
    // 24 s and 48 s of blocks of three two-second polls: 24 / 6 + 2 and 48 / 6 + 2 slots.
    const Run runs[] = {{24, QTime(10, 20, 1), 25, 6}, {24, QTime(10, 30, 1), 8, 6}, {48, QTime(10, 40, 1), 10, 10}};
    std::set<int> notPolls;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.at.toString().toStdString());
        const std::vector<std::uint32_t> before = QFileInfo::exists(file) ? SlotTable(file) : std::vector<std::uint32_t>();
        overwritePeriod = run.period;
        SetTime(Seconds(day, run.at));
        Start(QStringLiteral("kruh"), true);
        ASSERT_FALSE(HasFatalFailure());
        const int from = served.load();
        ASSERT_TRUE(RunUntil([&] { return served.load() >= from + run.polls; }, reject));
        notPolls.insert(served.load());
        EndProgram();
        for (const Box& box : boxes)
            ADD_FAILURE() << "box: " << box.text.toStdString();

        const std::vector<std::uint32_t> after = SlotTable(file);
        ASSERT_EQ(int(after.size()), run.slotCount);
        if (!before.empty()) {
            const int newest = NewestSlot(before);
            ASSERT_GE(newest, 0);
            CVKArchivData reader;
            ASSERT_TRUE(reader.Open(file));
            ASSERT_TRUE(reader.ReadHeader());
            CArchivRecordList gap;
            ASSERT_TRUE(reader.ReadBlock((newest + 1) % run.slotCount, gap));
            reader.Close();
            ASSERT_EQ(gap.size(), 2u);
            EXPECT_EQ(gap[0].type, kRecordBlockMarker);
            EXPECT_EQ(gap[1].type, kRecordError);
            EXPECT_EQ(platform::FromCp1250(gap[1].data), gapText);
            EXPECT_GE(std::int64_t(gap[1].time), Seconds(day, run.at));
        }

        CArchivRecordList records;
        QString instrument, error;
        ASSERT_TRUE(archivetool::ReadArchiveRecords(file, records, instrument, error)) << error.toStdString();
        std::uint32_t last = 0;
        std::vector<int> polls;
        CVKAktData analyser;
        for (const CArchivRecord& r : records) {
            if (r.type == kRecordBlockMarker)
                continue;
            EXPECT_GE(r.time, last) << "the file's time goes back at "
                                    << QDateTime::fromSecsSinceEpoch(r.time).toString().toStdString();
            last = std::max(last, r.time);
            if (!r.IsData())
                continue;
            EXPECT_TRUE(r.type == kRecordFull ? CVKArchivData::DecodeFullRecord(analyser, r)
                                              : CVKArchivData::DecodeDeltaRecord(analyser, r));
            polls.push_back(int(analyser.GetP(0)));
        }
        ASSERT_FALSE(polls.empty());
        for (std::size_t i = 1; i < polls.size(); ++i)
            EXPECT_GT(polls[i], polls[i - 1]) << "a reply stored twice or out of order";
        for (int n = polls.front(); n < served.load(); ++n) {
            if (!notPolls.count(n)) {
                EXPECT_NE(std::count(polls.begin(), polls.end(), n), 0) << "reply " << n << " missing";
            }
        }
    }
}

// The day's file, restored from a copy with its old times (its
// modification time the day before), is there when the recording starts
// again within the same hour: it is taken up as the file of the day, with
// no question and no outage but the restart's gap record, and holds every
// reply of both runs once.
TEST_F(RecordingFilesSimTest, ARestoredDayFileIsTakenUpWhateverItsModificationTime)
{
    const auto reject = [](QMessageBox& box) { box.reject(); };
    const QDate day(2024, 3, 10);
    SetTime(Seconds(day, QTime(10, 20, 1)));
    Start(QStringLiteral("obnoven"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntil([&] { return served.load() >= 7; }, reject));
    std::set<int> notPolls{served.load()};
    EndProgram();
    const QString file = DayFile("_Y24D0310H10");
    {
        QFile restored(file);
        ASSERT_TRUE(restored.open(QIODevice::ReadWrite));
        ASSERT_TRUE(restored.setFileTime(QDateTime(day.addDays(-1), QTime(18, 0)), QFileDevice::FileModificationTime));
    }

    SetTime(Seconds(day, QTime(10, 40, 1)));
    Start(QStringLiteral("obnoven"));
    ASSERT_FALSE(HasFatalFailure());
    const int before = served.load();
    ASSERT_TRUE(RunUntil([&] { return served.load() >= before + 7; }, reject));
    const int polls = served.load();
    EndProgram();
    for (const Box& box : boxes)
        ADD_FAILURE() << "box: " << box.text.toStdString();
    EXPECT_EQ(FilesThere(), QStringList{QFileInfo(file).fileName()});
    const FolderRecords stored = RecordsIn(QFileInfo(base).path());
    EXPECT_EQ(stored.outages, 1) << stored.Dump();
    EXPECT_TRUE(HoldsEachReplyOnce(stored, polls, 0, notPolls)) << stored.Dump();
}

// The day's file name is taken by another instrument's recording when the
// recording starts. The program asks whether to write over it and the
// analyser is polled on while the question waits, every poll on time (no
// outage). Yes: the file is made anew and holds every reply, those of the
// question's time too. No: the file stays as it was; the notice names it
// and says the analyser measures without recording; the analyser's saved
// settings still record, and the next start, an hour later, records into
// its own new file without a question.
TEST_F(RecordingFilesSimTest, TheQuestionAboutAFileInTheWayLetsThePollsGoOn)
{
    const QString question = platform::LoadString(platform::IDS_ASK_OVERWRITE_EXISTING);
    const QDate day(2024, 3, 10);
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Ano" : "Ne");
        const QString folder = yes ? QStringLiteral("otazka-ano") : QStringLiteral("otazka-ne");
        ASSERT_NO_FATAL_FAILURE(BeginCase(folder));
        const QString file = DayFile("_Y24D0310H10");
        ASSERT_NO_FATAL_FAILURE(WriteOtherRecording(file, Seconds(day.addDays(-1), QTime(10, 0))));
        const QByteArray before = ReadFile(file);

        SetTime(Seconds(day, QTime(10, 20, 1)));
        Start(folder);
        ASSERT_FALSE(HasFatalFailure());
        // The question is held open over four polls (or half a minute, when
        // the polls stop meanwhile), then answered.
        HeldQuestion held;
        QTimer answering;
        AnswerFromTimer(answering, question, yes ? QMessageBox::Yes : QMessageBox::No, 4, held, 30000);
        const auto told = [this] { return ToldNotRecording(); };
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return held.answeredAt >= 0 && served.load() >= held.askedAt + 8 && (yes || told());
            },
            120000));
        answering.stop();
        EXPECT_GE(held.answeredAt, held.askedAt + 4) << "the polls stopped while the question waited";
        ASSERT_NO_FATAL_FAILURE(ExpectHalaMeasures(yes));
        const int polls = served.load();
        EndProgram();

        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, question);
        EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.text == question; }), 1);
        const FolderRecords stored = RecordsIn(QFileInfo(base).path());
        if (yes) {
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_EQ(Records(file).instrument, QStringLiteral("Hala"));
            EXPECT_EQ(stored.outages, 0) << stored.Dump();
            EXPECT_TRUE(HoldsEachReplyOnce(stored, polls, 0)) << stored.Dump();
            continue;
        }
        EXPECT_EQ(ReadFile(file), before);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_TRUE(boxes[1].text.contains(QDir::toNativeSeparators(file))) << boxes[1].text.toStdString();
        EXPECT_EQ(platform::Settings().GetProfileInt(CDeviceRegistry::Key(QStringLiteral("Hala")),
                                                     QStringLiteral("zaznamenavat"), -1),
                  1);

        boxes.clear();
        SetTime(Seconds(day, QTime(11, 20, 1)));
        app = std::make_unique<CMavexApp>([this] {
            CMavexApp::Environment env = shelltest::QuietEnvironment();
            env.nowMs = [this] { return NowMs(); };
            return env;
        }());
        app->SetFamilies(CFamilyList(ProgramFamilies()));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("qorin01")}));
        const int again = served.load();
        ASSERT_TRUE(RunUntil([&] { return served.load() >= again + 4; }, [](QMessageBox& box) { box.reject(); }));
        EndProgram();
        for (const Box& box : boxes)
            ADD_FAILURE() << "box: " << box.text.toStdString();
        EXPECT_EQ(ReadFile(file), before);
        ASSERT_GE(Records(DayFile("_Y24D0310H11")).data.size(), 3u);
    }
}

// The files of a disk that can be taken away (a drive pulled out, a share
// gone): once `gone`, the files open on it take no write and no file there
// can be opened or made.
class RemovableDisk final : public archive::StorageProvider {
public:
    std::shared_ptr<archive::Storage> Open(const QString& path, archive::StorageStatus* status) override
    {
        return Refused(status) ? nullptr : m_real->Open(path, status);
    }
    std::shared_ptr<archive::Storage> OpenReadOnly(const QString& path, archive::StorageStatus* status) override
    {
        return Refused(status) ? nullptr : m_real->OpenReadOnly(path, status);
    }
    std::shared_ptr<archive::Storage> Create(const QString& path, bool overwrite,
                                             archive::StorageStatus* status) override
    {
        return Refused(status) ? nullptr : m_real->Create(path, overwrite, status);
    }

    std::atomic<bool> gone{false};

private:
    bool Refused(archive::StorageStatus* status) const
    {
        if (gone && status)
            *status = archive::StorageStatus::Failed;
        return gone;
    }

    std::shared_ptr<archive::StorageProvider> m_real =
        archive::CreateCfbStorageProvider([this](cfb::CompoundFile& file) {
            file.setFileFaultForTesting(
                [this](cfb::CompoundFile::FileCall, std::uint64_t, std::uint64_t) { return gone ? EIO : 0; });
        });
};

// The disk of the recorded file goes away: the file can be neither written
// nor opened again, so its instrument stops recording, with a box that
// names it, and measures on.
TEST_F(RecordingFilesSimTest, AFileThatCannotBeWrittenAnyMoreStopsItsRecordingWithABox)
{
    auto disk = std::make_shared<RemovableDisk>();
    const auto restore = qScopeGuard([saved = CArchivFileList::Instance().GetProvider()] {
        CArchivFileList::Instance().SetProvider(saved);
    });
    CArchivFileList::Instance().SetProvider(disk);
    const auto ok = [](QMessageBox& box) {
        if (QAbstractButton* button = box.button(QMessageBox::Ok))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            box.reject();
    };
    const QString stopped = QStringLiteral("Chyba při operaci se souborem - zápis do souboru zastaven\n(pristroj: Hala)");
    const auto told = [&] {
        return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.text == stopped; });
    };

    SetTime(Seconds(QDate(2024, 3, 10), QTime(10, 20, 0)));
    Start(QStringLiteral("odpojen"), true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntil([&] { return served.load() >= 7; }, ok)); // two blocks on the disk
    disk->gone = true;
    const bool stoppedInTime = RunUntil(told, ok);
    const int after = served.load();
    const bool measuresOn = RunUntil([&] { return served.load() >= after + 2; }, ok);
    const CPristroj* hala = shelltest::InstrumentNamed(*app, QStringLiteral("Hala"));
    const int recording = hala ? hala->m_zaznamenavat : -1;
    // Boxes that come while the program ends are answered too.
    shelltest::HandModals([this] { EndProgram(); }, [&](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            boxes.push_back({box->text(), box->windowTitle(), false});
            ok(*box);
        }
    });

    EXPECT_TRUE(stoppedInTime);
    EXPECT_TRUE(measuresOn);
    EXPECT_EQ(recording, 0);
    for (const Box& box : boxes) {
        if (box.text == stopped) {
            EXPECT_EQ(box.caption, QStringLiteral("CHYBA"));
        }
    }
}

} // namespace
