// A scheduled download from start to end: the application with the
// program's families, a VK analyser on a simulated line, and the
// scheduled-download thread talking to the application through its thread
// messages. The task falls due, the thread downloads the new records, the
// application imports them into the task's archive, and the task is idle
// and up to date again; the next run completes the same archive. The
// records keep their own times although the run skipped the older ones.
#include "ScheduledDownloadSupport.h"

#include "archive/store/VKArchivImport.h"
#include "model/PrevodTyp.h"
#include "platform/Cp1250.h"
#include "platform/ui/MessageBox.h"
#include "support/NoRoomDisk.h"
#include "support/SmallDisk.h"
#include "support/WaitUntil.h"
#include "tools/instrument_sim/SimArchive.h"

#include "shell/TaskManagerDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTableWidget>
#include <QTimer>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <map>
#include <chrono>
#include <thread>

namespace {

// The times of the data records of a VK archive file, in file order, as
// seconds after `origin`; {-1} when the file does not open.
std::vector<std::int64_t> DataSeconds(const QString& path, CTime origin)
{
    return shelltest::DataSeconds<CVKDownloadArchivData>(path, origin);
}

// The same as minutes.
std::vector<int> DataMinutes(const QString& path, CTime origin)
{
    const std::vector<std::int64_t> seconds = DataSeconds(path, origin);
    if (seconds == std::vector<std::int64_t>{-1})
        return {-1};
    std::vector<int> minutes;
    for (std::int64_t s : seconds)
        minutes.push_back(int(s / 60));
    return minutes;
}

std::vector<int> Minutes(int from, int to)
{
    std::vector<int> out;
    for (int m = from; m <= to; ++m)
        out.push_back(m);
    return out;
}

class ScheduledDownloadSimTest : public shelltest::ScheduledTaskTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        sim::Instrument analyser(sim::Family::VK, 1);
        // A firmware that gives measured values, not only its settings.
        if (recording)
            analyser.SetVersion(130);
        line.AddInstrument(analyser);
        // Three voltages and three currents per record, one record a minute.
        line.WithInstrument(1, sim::RecordVKVoltagesAndCurrents);
        Record(80, newest);
        BeforeStart();
        StartApp(
            CPristroj::kVK,
            [this](CPristroj& entry) {
                entry.m_merit = recording ? 1 : 0;
                entry.m_zaznamenavat = recording ? 1 : 0;
                entry.m_intervalZapisovani = 2; // a block every two measurements
                if (measuringInterval > 0)
                    entry.m_intervalMereni = measuringInterval;
                entry.m_prepisovat = overwrite ? 1 : 0;
                entry.m_intervalPrepisovani = filePeriod; // a file a period when not overwriting
                if (!folder.isEmpty())
                    entry.m_soubor = QDir(folder).filePath(QStringLiteral("hala"));
            },
            CTime(newest.GetTime() - taskRecords * period)); // record 70
    }

    // The analyser's memory is read by the download alone, its measured
    // values by the recording alone: both are counted as they are served.
    void BeforeStart()
    {
        line.WithInstrument(1, [this](sim::Instrument& i) {
            // The family's own answers, from the memory as the test leaves it.
            auto model = std::make_shared<sim::Instrument>(i);
            const auto answer = [model](const sim::Instrument& self, const sim::Frame& frame) {
                model->blocks = self.blocks;
                model->archives = self.archives;
                return model->Handle(frame);
            };
            i.SetCommand(0x3A, [this, answer](sim::Instrument& self, const sim::Frame& frame) {
                if (silent)
                    return sim::Response::None();
                const sim::Response reply = answer(self, frame);
                lastServed = QDateTime::currentSecsSinceEpoch();
                ++served;
                return reply;
            });
            for (const std::uint8_t read : {std::uint8_t(0x16), std::uint8_t(0x3B)})
                i.SetCommand(read, [this, answer](sim::Instrument& self, const sim::Frame& frame) {
                    ++memoryReads;
                    return answer(self, frame);
                });
        });
    }
    // The records of the recording's files after the analyser's newest
    // record: the measured ones, and the texts of those that tell of an
    // outage.
    struct Recorded {
        int measured = 0;
        std::int64_t newestMeasured = 0;
        QStringList outages;
    };
    Recorded ReadRecording() const
    {
        Recorded out;
        const QByteArray notAll = platform::ToCp1250(QString::fromUtf8("Nepadařilo se přečíst všechna data."));
        const QByteArray started = platform::ToCp1250(QString::fromUtf8("Začátek záznamu dat."));
        const QDir files(folder.isEmpty() ? dir.path() : folder);
        for (const QString& name : files.entryList({QStringLiteral("hala_Y*.vk")}, QDir::Files)) {
            CVKDownloadArchivData reader;
            if (!reader.OpenByPath(files.filePath(name)) || !reader.OpenFirstBlock())
                continue;
            do {
                for (const CArchivRecord& record : reader.CurrentBlock()) {
                    if (std::int64_t(record.time) <= std::int64_t(newest.GetTime()))
                        continue;
                    if (record.IsData()) {
                        ++out.measured;
                        out.newestMeasured = std::max(out.newestMeasured, std::int64_t(record.time));
                    } else if (record.data.startsWith(notAll) || record.data.startsWith(started)) {
                        out.outages << platform::FromCp1250(record.data);
                    }
                }
            } while (reader.ReadNextBlock());
        }
        return out;
    }
    // The analyser falls silent: the values it served are all on their way
    // into the files; true once they are there (generous bound).
    bool SilenceAndRead(Recorded& recorded)
    {
        silent = true;
        return RunUntil([&] {
            recorded = ReadRecording();
            return recorded.newestMeasured >= lastServed;
        });
    }
    void StartControl()
    {
        // Five minutes overdue; the new records make it due again only in 8 h.
        ScheduledTaskTest::StartControl(CTime::time_type(newest.GetTime() - taskRecords * period + 8 * 3600 + 300));
    }
    template <class F>
    static bool RunUntil(F done)
    {
        return testsupport::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return done();
            },
            120000);
    }
    QStringList TempFiles() const { return QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files); }
    // The "Poslední stažení" column of the task as the download manager shows it.
    QString LastDownloadShown()
    {
        QString shown = QStringLiteral("<no dialog>");
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<CTaskManagerDlg*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                auto* list = dialog->findChild<QTableWidget*>(QString::number(CTaskManagerDlg::IdList));
                shown = list && list->rowCount() == 1 && list->item(0, 4) ? list->item(0, 4)->text() : QString();
                poll.stop();
                dialog->reject();
                return;
            }
        });
        poll.start(10);
        app.OnDownloadManager(nullptr);
        return shown;
    }

    // `count` records written so far, `period` apart in a ring of 50, the
    // newest at `time`.
    void Record(std::uint64_t count, CTime time)
    {
        line.WithInstrument(1, [&](sim::Instrument& i) {
            i.FillArchive(0, 50, 12, count);
            CPrevodTyp::TimeToBcd(i.blocks[0x14].data() + 28, time);
            // The record period: minutes and seconds, BCD.
            i.blocks[0x14][40] = BYTE((period / 600) << 4 | (period / 60) % 10);
            i.blocks[0x14][41] = 0;
        });
    }
    // Runs the application's event loop until the task ran and is idle again
    // with its last download at `last` (generous bound).
    bool RunUntilIdleAt(CTime last)
    {
        return testsupport::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                const CTask task = Task();
                return !task.m_running && task.m_lastTime == last;
            },
            120000);
    }

    CTime newest{2024, 1, 15, 10, 0, 0};
    // The instrument overwrites one file cyclically; else it starts a new
    // file every day.
    bool overwrite = true;
    // The instrument is measured and recorded by the program meanwhile.
    bool recording = false;
    // Seconds between two stored records (whole minutes up to an hour).
    int period = 60;
    // The task's last download, in records before the newest.
    int taskRecords = 9;
    // The folder of the instrument's archive and downloads; the test's own
    // folder when empty.
    QString folder;
    // Seconds between two measurements of the recording; 0: the entry's own.
    int measuringInterval = 0;
    // Seconds of a file when not overwriting.
    int filePeriod = 86400;
    std::atomic<bool> silent{false};
    std::atomic<int> served{0};
    std::atomic<std::int64_t> lastServed{0};
    std::atomic<int> memoryReads{0};
};

TEST_F(ScheduledDownloadSimTest, DueTaskDownloadsImportsAndGoesIdle)
{
    const QString archive = dir.filePath(QStringLiteral("hala.vk"));
    StartControl();

    ASSERT_TRUE(RunUntilIdleAt(newest)) << "running " << Task().m_running;
    CTask task = Task();
    EXPECT_EQ(task.m_failures, 0);
    EXPECT_EQ(task.m_error, 0);
    // Records 70 to 79, minutes -9 to 0 before the newest.
    EXPECT_EQ(DataMinutes(archive, newest), Minutes(-9, 0));
    EXPECT_EQ(app.Tasks().m_downloadCopy, nullptr);
    EXPECT_EQ(LastDownloadShown(), newest.Format(QStringLiteral("%H:%M:%S %d.%m.%y")));
    // No temporary file is left behind.
    const QStringList left = QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();

    // Five more records; the task falls due again and completes the archive.
    const CTime later(newest.GetTime() + 5 * 60);
    Record(85, later);
    host->now = CTime::time_type(newest.GetTime() + 8 * 3600 + 60);
    ASSERT_TRUE(RunUntilIdleAt(later)) << "running " << Task().m_running;
    task = Task();
    EXPECT_EQ(task.m_failures, 0);
    EXPECT_EQ(DataMinutes(archive, newest), Minutes(-9, 5)); // records 70 to 84, each once
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();
}

// An import that fails (the task's archive is no archive) leaves the task's
// last download where it was, so the next run fetches the same records, and
// leaves no temporary file behind.
TEST_F(ScheduledDownloadSimTest, FailedImportLeavesTheTaskWhereItWas)
{
    const QString archive = dir.filePath(QStringLiteral("hala.vk"));
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no archive");
    }
    const CTime before = Task().m_lastTime;
    StartControl();
    ASSERT_TRUE(RunUntil([&] { return !boxes.Requests().empty(); }));
    StopControl();
    const CTask task = Task();
    EXPECT_EQ(task.m_lastTime, before);
    EXPECT_EQ(task.m_running, 0);
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
    EXPECT_TRUE(boxes.Requests()[0].text.contains(QDir::toNativeSeparators(archive)))
        << boxes.Requests()[0].text.toStdString();
}

// A scheduled run onto a disk without room: for the downloaded file, for a
// new archive, for the merge into the archive. The user is told that the
// disk is full and which file, in one box for the task however often it
// fails again before the box is answered (a real box runs an event loop of
// its own meanwhile); the task is marked failed and keeps its last
// download, and the run is given up at once, its next run put off, rather
// than fetching the records again and again.
TEST_F(ScheduledDownloadSimTest, ADiskWithoutRoomIsToldOncePerTaskUntilTheBoxIsAnswered)
{
    const QString archive = dir.filePath(QStringLiteral("hala.vk"));
    using testsupport::NoRoomFor;
    for (const testsupport::NoRoomCase& c : testsupport::NoRoomCases(dir.filePath(QStringLiteral("halatmp")), archive)) {
        SCOPED_TRACE(c.what);
        QFile::remove(archive);
        {
            std::lock_guard list(app.Tasks().ListLock());
            CTask* task = app.Tasks().Find(taskIndex);
            task->m_lastTime = CTime(newest.GetTime() - taskRecords * period);
            task->m_penInterval = 0;
            task->m_error = 0;
        }
        if (c.where == NoRoomFor::Merge) {
            // The archive as a first run made it, with room.
            StartControl();
            ASSERT_TRUE(RunUntilIdleAt(newest));
            StopControl();
            std::lock_guard list(app.Tasks().ListLock());
            app.Tasks().Find(taskIndex)->m_lastTime = CTime(newest.GetTime() - taskRecords * period);
        }
        const std::vector<int> archived = DataMinutes(archive, newest);
        const testsupport::NoRoomDisk disk(c.where, archive);
        const CTime last = Task().m_lastTime;

        QStringList told;
        int open = 0;
        int deepest = 0;
        int failuresWhileOpen = 0;
        const ui::MessageBoxHandler scripted = ui::SetMessageBoxHandler([&](const ui::MessageBoxRequest& request) {
            told << request.text;
            deepest = std::max(deepest, ++open);
            if (told.size() == 1) {
                // While the box waits for the user, the task falls due twice
                // more and fails each time. A failure counts once the
                // application has taken its notice too: the thread posts it
                // after marking the task idle, and one taken only after the
                // box is answered would rightly open the next box.
                for (int again = 0; again < 2; ++again) {
                    const int offset = Task().m_penInterval;
                    host->now = host->now + 12 * 3600;
                    if (RunUntil([&] {
                            const CTask task = Task();
                            return task.m_penInterval != offset && !task.m_running && task.m_failureNotice.isEmpty();
                        }))
                        ++failuresWhileOpen;
                }
            }
            --open;
            return ui::MsgAnswer::Ok;
        });
        StartControl();
        EXPECT_TRUE(RunUntil([&] { return failuresWhileOpen == 2 && open == 0; }));
        EXPECT_EQ(told.size(), 1);
        const CTask failed = Task();
        EXPECT_EQ(failed.m_error, 1);
        EXPECT_EQ(failed.m_lastTime, last);
        EXPECT_EQ(failed.m_running, 0);
        // Answered, the box comes again with the task's next failure.
        const int offset = Task().m_penInterval;
        host->now = host->now + 12 * 3600;
        EXPECT_TRUE(RunUntil([&] { return told.size() == 2 && Task().m_penInterval != offset; }));
        StopControl();
        ui::SetMessageBoxHandler(scripted);

        EXPECT_EQ(deepest, 1);
        ASSERT_FALSE(told.isEmpty());
        EXPECT_TRUE(told[0].startsWith(c.told)) << told[0].toStdString();
        EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
        EXPECT_EQ(DataMinutes(archive, newest), archived);
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("hala.vk?*")}, QDir::Files).isEmpty());
    }
    EXPECT_TRUE(boxes.Requests().empty());
}

// An instrument whose status holds records without a valid newest time:
// nothing is imported (no records dated 1970), the run counts as failed and
// the task keeps its last download.
TEST_F(ScheduledDownloadSimTest, StatusWithoutNewestTimeImportsNothing)
{
    line.WithInstrument(1, [](sim::Instrument& i) { std::fill_n(i.blocks[0x14].begin() + 28, 6, 0); });
    const QString archive = dir.filePath(QStringLiteral("hala.vk"));
    const CTime before = Task().m_lastTime;
    StartControl();
    // Failed runs count up to the retry limit, where the count starts again
    // and the task is marked in error: either shows the failed run, however
    // seldom the loop gets to look.
    ASSERT_TRUE(RunUntil([&] {
        const CTask task = Task();
        return task.m_failures > 0 || task.m_error || QFile::exists(archive);
    }));
    StopControl();
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_EQ(Task().m_lastTime, before);
    EXPECT_FALSE(LastDownloadShown().isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
}

// An instrument that starts a file a day gets the downloaded records in the
// files of their days (the last run was four minutes before midnight).
class ScheduledPeriodFilesSimTest : public ScheduledDownloadSimTest {
protected:
    ScheduledPeriodFilesSimTest()
    {
        newest = CTime(2024, 1, 15, 0, 4, 0);
        overwrite = false;
    }
};

TEST_F(ScheduledPeriodFilesSimTest, RecordsGoIntoTheFilesOfTheirDays)
{
    StartControl();
    ASSERT_TRUE(RunUntilIdleAt(newest)) << "running " << Task().m_running;
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("hala.vk"))));
    EXPECT_EQ(DataMinutes(dir.filePath(QStringLiteral("hala_Y24D0114H00.vk")), newest), Minutes(-9, -5));
    EXPECT_EQ(DataMinutes(dir.filePath(QStringLiteral("hala_Y24D0115H00.vk")), newest), Minutes(-4, 0));
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();

    // The off-line section of each day's file begins with the file's own
    // records: the first day's with the download's first record, the next
    // day's at midnight, where its settings, identification and first block
    // begin, not back where the download began.
    const shelltest::FileOpening first =
        shelltest::OpeningOf<CVKDownloadArchivData>(dir.filePath(QStringLiteral("hala_Y24D0114H00.vk")), newest);
    ASSERT_TRUE(first.opened);
    EXPECT_EQ(first.offlineStart, -9 * 60);
    const shelltest::FileOpening next =
        shelltest::OpeningOf<CVKDownloadArchivData>(dir.filePath(QStringLiteral("hala_Y24D0115H00.vk")), newest);
    ASSERT_TRUE(next.opened);
    EXPECT_EQ(next.offlineStart, -4 * 60);
    EXPECT_EQ(next.block, -4 * 60);
    EXPECT_EQ(next.headers, (std::vector<std::int64_t>(3, -4 * 60)));
}

// The next run, the day's file begun at midnight by the run before and a
// value list's copy of it beside it (a print preview of its values open, or
// a program killed while it was open): the run completes the day's file and
// makes no other file of that day for the records.
TEST_F(ScheduledPeriodFilesSimTest, TheNextRunCompletesTheDaysFileBegunAtMidnight)
{
    StartControl();
    ASSERT_TRUE(RunUntilIdleAt(newest)) << "running " << Task().m_running;
    const QString day = dir.filePath(QStringLiteral("hala_Y24D0115H00.vk"));
    const QStringList beside = {day + QStringLiteral("101500temp.vk")};
    for (const QString& copy : beside)
        ASSERT_TRUE(QFile::copy(day, copy));

    const CTime later(newest.GetTime() + 5 * 60);
    Record(85, later);
    host->now = CTime::time_type(newest.GetTime() + 8 * 3600 + 60);
    ASSERT_TRUE(RunUntilIdleAt(later)) << "running " << Task().m_running;
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();
    EXPECT_EQ(DataMinutes(day, newest), Minutes(-4, 5));
    QStringList expected = {QStringLiteral("hala_Y24D0114H00.vk"), QFileInfo(day).fileName()};
    for (const QString& copy : beside)
        expected << QFileInfo(copy).fileName();
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("hala*")}, QDir::Files, QDir::Name), expected);
}

// An instrument that the program measures and records, a file a day, while
// the task downloads a day and a half of hourly records: the records of the
// earlier days go into the files of their days, today's into the file being
// recorded into (paused for the merge), which keeps its own records. No
// record is lost, no downloaded record is stored twice, and the recording
// goes on.
class ScheduledWhileRecordingSimTest : public ScheduledDownloadSimTest {
protected:
    ScheduledWhileRecordingSimTest()
    {
        // The instrument's newest record: the last full hour, before the
        // recording starts.
        const CTime now = CTime::GetCurrentTime();
        // In a day's first hour, today's file gets one downloaded record
        // only, at the day's first second, less than a period before the
        // recording's first record.
        newest = CTime(CTime::time_type(now.GetTime() - now.GetTime() % 3600));
        overwrite = false;
        recording = true;
        period = 3600;
        taskRecords = 30;
    }
    static CTime DayOf(CTime t)
    {
        const QDate day = QDateTime::fromSecsSinceEpoch(std::int64_t(t.GetTime())).date();
        return CTime(day.year(), day.month(), day.day(), 0, 0, 0);
    }
};

TEST_F(ScheduledWhileRecordingSimTest, RecordsGoIntoTheirDaysFilesAndTodaysIntoTheRecordedFile)
{
    CPristroj* live = app.GetDeviceList().front().get();
    // The recording has written records of its own.
    QString current;
    std::vector<std::int64_t> own;
    ASSERT_TRUE(RunUntil([&] {
        const CArchivData* archive = live->GetArchivData();
        current = archive ? archive->GetFilePath() : QString();
        own = current.isEmpty() || !QFile::exists(current) ? std::vector<std::int64_t>{}
                                                            : DataSeconds(current, CTime(0));
        return (!own.empty() && own.front() != -1) || !boxes.Requests().empty();
    })) << current.toStdString();
    ASSERT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();
    ASSERT_TRUE(newest.GetTime() < std::uint64_t(own.front())) << "the recording began before the newest record";
    const CTime today = DayOf(CTime(CTime::time_type(own.front())));

    StartControl();
    ASSERT_TRUE(RunUntilIdleAt(newest)) << "running " << Task().m_running;
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();

    // Records 49 to 79, an hour apart, by the file of their day.
    std::map<QString, std::vector<std::int64_t>> downloaded;
    for (int k = taskRecords; k >= 0; --k) {
        const CTime t(CTime::time_type(newest.GetTime() - std::uint64_t(k) * 3600));
        const CTime day = DayOf(t);
        const QString file = day == today ? current
                                          : dir.filePath(QStringLiteral("hala") + day.Format(QStringLiteral("_Y%yD%m%dH%H"))
                                                         + QStringLiteral(".vk"));
        downloaded[file].push_back(std::int64_t(t.GetTime()));
    }
    ASSERT_GE(downloaded.size(), 2u);
    for (const auto& [file, times] : downloaded) {
        if (file != current) {
            EXPECT_EQ(DataSeconds(file, CTime(0)), times) << file.toStdString();
        }
    }
    // The recorded file: today's downloaded records each once, its own
    // records kept, nothing of another day.
    const std::vector<std::int64_t> stored = DataSeconds(current, CTime(0));
    ASSERT_FALSE(stored.empty());
    for (std::int64_t t : downloaded[current])
        EXPECT_EQ(std::count(stored.begin(), stored.end(), t), 1) << t - std::int64_t(newest.GetTime());
    for (std::int64_t t : own)
        EXPECT_GE(std::count(stored.begin(), stored.end(), t), 1) << t - std::int64_t(newest.GetTime());
    EXPECT_GE(*std::min_element(stored.begin(), stored.end()), std::int64_t(today.GetTime()));
    // No other file was made for today, and the recording goes on.
    QStringList files = QDir(dir.path()).entryList({QStringLiteral("hala*.vk")}, QDir::Files, QDir::Name);
    QStringList expectedFiles;
    for (const auto& entry : downloaded)
        expectedFiles << QFileInfo(entry.first).fileName();
    expectedFiles.sort();
    EXPECT_EQ(files, expectedFiles);
    EXPECT_TRUE(live->m_zaznamenavat);
    EXPECT_EQ(live->GetArchivData() ? live->GetArchivData()->GetFilePath() : QString(), current);
}

// The same with a measurement a second: the merge into the recorded file
// holds the recording, and the values the analyser serves meanwhile follow
// the merged records. Every value it served is stored once, and nothing in
// the files tells of an outage: the recording went on all the time.
class ScheduledMergeHoldSimTest : public ScheduledWhileRecordingSimTest {
protected:
    ScheduledMergeHoldSimTest() { measuringInterval = 1; }
};

TEST_F(ScheduledMergeHoldSimTest, ValuesServedWhileTheMergeHoldsTheRecordingAreStored)
{
    ASSERT_TRUE(RunUntil([&] { return served >= 4; }));
    StartControl();
    ASSERT_TRUE(RunUntilIdleAt(newest)) << "running " << Task().m_running;
    const int servedAfterRun = served;
    ASSERT_TRUE(RunUntil([&] { return served >= servedAfterRun + 4; }));
    StopControl();
    EXPECT_GT(memoryReads.load(), 0);

    Recorded recorded;
    ASSERT_TRUE(SilenceAndRead(recorded)) << recorded.measured << " of " << served;
    EXPECT_EQ(recorded.measured, served.load());
    EXPECT_TRUE(recorded.outages.isEmpty()) << recorded.outages.join(u'|').toStdString();
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();
}

// The disk of a recorded instrument's archive is the one its scheduled
// download fills, with no room or a little:
// the download is told as a full disk naming the file, or lands; the
// recording's blocks the full disk refuses wait in memory, told once per
// spell; with room again they reach the file, in order, each once and none
// missing, and the recording goes on in the same file. Nothing is left on
// the disk but the archives.
class ScheduledWhileRecordingSmallDiskTest : public ScheduledWhileRecordingSimTest {
protected:
    void SetUp() override
    {
        std::string why;
        folder = disk.Prepare(dir.path(), why);
        if (folder.isEmpty())
            GTEST_SKIP() << why;
        ScheduledWhileRecordingSimTest::SetUp();
    }
    // The notices of the boxes from the `from`th on that begin with
    // `start`, those that share a box each on its own.
    QStringList Told(std::size_t from, const QString& start) const
    {
        QStringList texts;
        for (std::size_t i = from; i < boxes.Requests().size(); ++i)
            for (const QString& notice : boxes.Requests()[i].text.split(QStringLiteral("\n\n")))
                if (notice.startsWith(start))
                    texts << notice;
        return texts;
    }
    testsupport::SmallDisk disk;
};

TEST_F(ScheduledWhileRecordingSmallDiskTest, TheRecordingOnTheDiskADownloadFilledGoesOnWithoutLossOnceThereIsRoom)
{
    CPristroj* live = app.GetDeviceList().front().get();
    const auto archiveOf = [live] { return live->GetArchivData(); };
    QString current;
    ASSERT_TRUE(RunUntil([&] {
        const CArchivData* archive = archiveOf();
        current = archive ? archive->GetFilePath() : QString();
        return archive && QFile::exists(current) && archive->GetNewestDataTime().GetTime() > 0;
    })) << current.toStdString();
    const CTime earlier(newest.GetTime() - taskRecords * period);
    const QString fullDisk =
        QString::fromUtf8("Na disku není volné místo pro soubor „") + QDir::toNativeSeparators(folder);
    const QString behind = QStringLiteral("Data přístroje Hala se nepodařilo zapsat do archivu ");
    // From here on the recording is checked for gaps: before, it began and
    // was paused for the merge of the first run.
    std::uint64_t checkedFrom = 0;
    for (const qint64 room : {qint64(0), qint64(8192)}) {
        SCOPED_TRACE(room);
        {
            std::lock_guard list(app.Tasks().ListLock());
            CTask* task = app.Tasks().Find(taskIndex);
            task->m_lastTime = earlier;
            task->m_penInterval = 0;
            task->m_failures = 0;
            task->m_error = 0;
        }
        const std::size_t seen = boxes.Requests().size();
        disk.FillLeaving(room);
        StartControl();
        ASSERT_TRUE(RunUntil([&] {
            const CTask task = Task();
            return !task.m_running && (task.m_error || task.m_lastTime == newest);
        })) << "error " << Task().m_error;
        const CTask task = Task();
        // The application posts the task's box after the task is marked.
        if (task.m_error) {
            EXPECT_TRUE(RunUntil([&] { return !Told(seen, fullDisk).isEmpty(); }));
        }
        StopControl();
        const QStringList toldFull = Told(seen, fullDisk);
        if (task.m_error) {
            EXPECT_EQ(toldFull.size(), 1) << toldFull.join(u'|').toStdString();
            EXPECT_EQ(task.m_lastTime, earlier);
        } else {
            EXPECT_TRUE(toldFull.isEmpty()) << toldFull.join(u'|').toStdString();
        }
        if (checkedFrom == 0)
            checkedFrom = archiveOf()->GetNewestDataTime().GetTime();

        // What room the download left is taken too: the recording's blocks
        // now wait in memory.
        const std::size_t toppedUp = boxes.Requests().size();
        disk.Fill();
        ASSERT_TRUE(RunUntil([&] { return archiveOf() && archiveOf()->GetQueuedBlockCount() >= 2; }));
        ASSERT_TRUE(RunUntil([&] { return !Told(seen, behind).isEmpty(); }));
        disk.Free();
        ASSERT_TRUE(RunUntil([&] { return archiveOf() && archiveOf()->GetQueuedBlockCount() == 0; }));
        const std::uint64_t held = archiveOf()->GetNewestDataTime().GetTime();
        ASSERT_TRUE(RunUntil([&] {
            const std::vector<std::int64_t> stored = DataSeconds(current, CTime(0));
            return !stored.empty() && stored.back() >= 0 && std::uint64_t(stored.back()) >= held;
        }));
        // However many blocks the full disk refused since it was topped up,
        // that spell is told once at most (an earlier one of this run may
        // have been told already).
        EXPECT_LE(Told(toppedUp, behind).size(), 1) << Told(toppedUp, behind).join(u'|').toStdString();
        EXPECT_TRUE(Told(seen, behind)[0].contains(QDir::toNativeSeparators(current)));

        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("filler"));
        EXPECT_TRUE(left.filter(QRegularExpression(QStringLiteral("^hala.*\\.vk$"))) == left)
            << left.join(u' ').toStdString();
    }
    EXPECT_TRUE(live->m_zaznamenavat);
    EXPECT_EQ(archiveOf() ? archiveOf()->GetFilePath() : QString(), current);
    // The recording's own records since the first run (the downloaded ones
    // are all older): in order, each once, and no block missing between
    // them (a block holds two measurements, 5 s apart).
    std::vector<std::int64_t> own;
    for (const std::int64_t t : DataSeconds(current, CTime(0)))
        if (t >= 0 && std::uint64_t(t) >= checkedFrom)
            own.push_back(t);
    ASSERT_GE(own.size(), 4u); // at least the two blocks each spell held
    for (std::size_t i = 1; i < own.size(); ++i) {
        EXPECT_GT(own[i], own[i - 1]) << i;
        EXPECT_LT(own[i] - own[i - 1], 15) << "a gap after " << own[i - 1] - own.front();
    }
}

// A scheduled run onto a real disk with little room, from none to more than
// the run needs: either the run completes as with room, or one box says that
// the disk is full and names the file, the task is marked in error and keeps
// its last download, and the archive stays byte for byte as it was. Either
// way no downloaded or merge file is left on the disk.
class ScheduledDownloadSmallDiskTest : public ScheduledDownloadSimTest {
protected:
    void SetUp() override
    {
        std::string why;
        folder = disk.Prepare(dir.path(), why);
        if (folder.isEmpty())
            GTEST_SKIP() << why;
        ScheduledDownloadSimTest::SetUp();
    }
    testsupport::SmallDisk disk;
};

TEST_F(ScheduledDownloadSmallDiskTest, ARunOntoADiskWithLittleRoomCompletesOrIsToldAndKeepsTheArchive)
{
    const QString archive = QDir(folder).filePath(QStringLiteral("hala.vk"));
    const CTime earlier(newest.GetTime() - taskRecords * period);
    const auto resetTask = [&] {
        std::lock_guard list(app.Tasks().ListLock());
        CTask* task = app.Tasks().Find(taskIndex);
        task->m_lastTime = earlier;
        task->m_penInterval = 0;
        task->m_failures = 0;
        task->m_error = 0;
    };
    for (const qint64 room : {0, 4096, 8192, 12288, 16384, 32768, 49152, 81920}) {
        SCOPED_TRACE(room);
        QFile::remove(archive);
        resetTask();
        // The archive of an earlier run, made with room.
        StartControl();
        ASSERT_TRUE(RunUntilIdleAt(newest));
        StopControl();
        ASSERT_EQ(DataMinutes(archive, newest), Minutes(-9, 0));
        resetTask();
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        disk.Fill();
        if (room > 0) {
            QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
            ASSERT_TRUE(filler.resize(filler.size() - room));
        }
        QStringList told;
        const ui::MessageBoxHandler scripted = ui::SetMessageBoxHandler([&](const ui::MessageBoxRequest& request) {
            told << request.text;
            return ui::MsgAnswer::Ok;
        });
        StartControl();
        const bool settled = RunUntil([&] {
            const CTask task = Task();
            return !task.m_running && ((!told.isEmpty() && task.m_error) || (told.isEmpty() && task.m_lastTime == newest));
        });
        StopControl();
        ui::SetMessageBoxHandler(scripted);
        EXPECT_TRUE(settled) << told.join(u'|').toStdString() << " error " << Task().m_error;
        const CTask task = Task();
        if (told.isEmpty()) {
            EXPECT_EQ(task.m_error, 0);
            EXPECT_EQ(task.m_lastTime, newest);
            EXPECT_EQ(DataMinutes(archive, newest), Minutes(-9, 0));
        } else {
            EXPECT_EQ(told.size(), 1) << told.join(u'|').toStdString();
            EXPECT_TRUE(told[0].startsWith(QString::fromUtf8("Na disku není volné místo pro soubor „")
                                           + QDir::toNativeSeparators(folder)))
                << told[0].toStdString();
            EXPECT_EQ(task.m_error, 1);
            EXPECT_EQ(task.m_lastTime, earlier);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll() == before);
            file.close();
        }
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("filler"));
        EXPECT_EQ(left, QStringList{QStringLiteral("hala.vk")});
        disk.Free();
    }
    EXPECT_TRUE(boxes.Requests().empty());
}

// An analyser that has recorded nothing into its memory for nine hours
// (its newest record is older than the task's eight hours) while the program
// measures and records it, an hour a file. The task's run fetches that
// newest record, and then the task is not due again before eight hours have
// passed: the program's clock stands meanwhile, and no further run comes
// while the recording goes on. Every measured value the analyser served is
// in the recording's files once, and nothing there tells of an outage.
class ScheduledStaleMemorySimTest : public ScheduledDownloadSimTest {
protected:
    ScheduledStaleMemorySimTest()
    {
        const CTime now = CTime::GetCurrentTime();
        newest = CTime(CTime::time_type(now.GetTime() - now.GetTime() % 60 - 9 * 3600));
        overwrite = false;
        recording = true;
        filePeriod = 3600;
        measuringInterval = 1;
    }
};

TEST_F(ScheduledStaleMemorySimTest, ARunWithNothingNewIsNotDueAgainAndTheRecordingKeepsEveryValue)
{
    // The task last ran a period and five minutes ago, after the newest record.
    const CTime now = CTime::GetCurrentTime();
    {
        std::lock_guard list(app.Tasks().ListLock());
        app.Tasks().Find(taskIndex)->m_lastTime = CTime(CTime::time_type(now.GetTime() - 8 * 3600 - 300));
    }
    ASSERT_TRUE(RunUntil([&] { return served >= 4; }));
    ScheduledTaskTest::StartControl(now.GetTime());
    ASSERT_TRUE(RunUntilIdleAt(newest)) << "running " << Task().m_running;
    EXPECT_EQ(app.Tasks().DueSeconds(Task(), host->now.load()), 0);
    // The recording goes on for a while; no other run comes meanwhile.
    const int servedAfterRun = served;
    ASSERT_TRUE(RunUntil([&] { return served >= servedAfterRun + 20; }));
    const CTask task = Task();
    EXPECT_EQ(task.m_lastTime, newest);
    EXPECT_EQ(task.m_running, 0);
    EXPECT_EQ(memoryReads.load(), 1);
    StopControl();

    Recorded recorded;
    ASSERT_TRUE(SilenceAndRead(recorded)) << recorded.measured << " of " << served;
    EXPECT_EQ(recorded.measured, served.load());
    EXPECT_TRUE(recorded.outages.isEmpty()) << recorded.outages.join(u'|').toStdString();
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();
}

} // namespace
