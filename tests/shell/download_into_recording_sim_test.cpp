// Downloads whose target is the very file an instrument records into, taken
// through the download window as the user takes them, while the program's
// recording thread polls a simulated VK analyser. Every reply the analyser
// serves carries its number in a measured value, so the file, read back with
// the archive tool once the program has ended, tells which replies it holds,
// how often and in what order.
#include "DownloadRouteSupport.h"
#include "SettingsRouteSupport.h"
#include "support/EventPass.h"

#include "archive/store/ArchivImport.h"
#include "archive/store/VKArchivData.h"
#include "link_ui/DownloaderView.h"
#include "link/Pristroj.h"
#include "model/PrevodTyp.h"
#include "platform/Cp1250.h"
#include "support/ScriptedMessageBoxes.h"
#include "tools/archivetool/ArchiveTool.h"
#include "tools/instrument_sim/SimArchive.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// A namespace of its own: the shell's slow tests are compiled in batches.
namespace into_recording {

using platform::CTime;

constexpr std::uint8_t kValues = 0x3A;
constexpr std::uint8_t kStatus = 0x14;
// Where the replies carry their number: the active power of the first phase.
constexpr std::size_t kNumberAt = 32;
constexpr int kInterval = 1;
constexpr int kPerBlock = 5;

// The replies the analyser served, numbered from 1.
struct Served {
    std::mutex lock;
    int count = 0;

    int Count()
    {
        std::lock_guard guard(lock);
        return count;
    }
};

sim::Instrument NumberingAnalyser(const std::shared_ptr<Served>& served)
{
    sim::Instrument analyser(sim::Family::VK, 1);
    sim::ServeDefaultMemory(analyser);
    // A firmware the program measures, in no fault state (whose record
    // would follow every measurement into the next block).
    analyser.SetVersion(130);
    analyser.blocks[kValues][0] = 0;
    analyser.SetCommand(kValues, [read = sim::ReadBlock(kValues), served](sim::Instrument& self,
                                                                        const sim::Frame& frame) {
        std::lock_guard guard(served->lock);
        const std::uint32_t n = std::uint32_t(++served->count);
        for (std::size_t i = 0; i < 4; ++i)
            self.blocks[kValues][kNumberAt + i] = std::uint8_t(n >> (8 * (3 - i)));
        return read(self, frame);
    });
    return analyser;
}

// An archive file as the archive tool reads it: every block must read
// whole, and the records come block after block in time order.
struct FileContents {
    bool whole = false;
    QString error;
    std::vector<std::int64_t> times;      // of the data records, in the order read
    std::vector<int> replies;             // the reply each measured one holds; 0 for a downloaded one
    std::vector<std::int64_t> outages;    // times of the records that tell of one

    std::string Dump() const
    {
        std::string out;
        for (std::size_t i = 0; i < times.size(); ++i)
            if (replies[i] != 0)
                out += QDateTime::fromSecsSinceEpoch(times[i]).toString(QStringLiteral("HH:mm:ss ")).toStdString()
                       + '#' + std::to_string(replies[i]) + ' ';
        return out;
    }
    // The measured records from `from` on must be in time order, `interval`
    // apart (a second later for a busy machine), with no outage among them.
    ::testing::AssertionResult RecordedWithoutGap(std::int64_t from, int interval) const
    {
        for (std::size_t i = 1; i < times.size(); ++i) {
            if (times[i - 1] < from)
                continue;
            if (times[i] < times[i - 1])
                return ::testing::AssertionFailure() << "back in time at record " << i << ": " << Dump();
            if (times[i] - times[i - 1] > interval + 1)
                return ::testing::AssertionFailure() << "a poll missed after record " << i << ": " << Dump();
        }
        for (std::int64_t t : outages)
            if (t >= from)
                return ::testing::AssertionFailure() << "an outage at " << t - from << " s: " << Dump();
        return ::testing::AssertionSuccess();
    }
    // Each reply numbered from `first` to `last` is there exactly once.
    ::testing::AssertionResult HoldsEachReplyOnce(int first, int last) const
    {
        for (int n = first; n <= last; ++n) {
            const auto count = std::count(replies.begin(), replies.end(), n);
            if (count != 1)
                return ::testing::AssertionFailure() << "reply " << n << " stored " << count << " times: " << Dump();
        }
        return ::testing::AssertionSuccess();
    }
};

FileContents ReadWithArchiveTool(const QString& path)
{
    FileContents out;
    CArchivRecordList records;
    QString instrument;
    out.whole = archivetool::ReadArchiveRecords(path, records, instrument, out.error);
    const QByteArray offline = platform::ToCp1250(archive::OfflineStartText());
    bool downloaded = false;
    CVKAktData values;
    for (const CArchivRecord& r : records) {
        if (r.type == kRecordState && r.data == offline)
            downloaded = true;
        else if (r.type == kRecordState && r.data == platform::ToCp1250(archive::OfflineEndText()))
            downloaded = false;
        if (r.IsData()) {
            out.times.push_back(r.time);
            int reply = 0;
            if (!downloaded) {
                const bool decoded = r.type == kRecordFull ? CVKArchivData::DecodeFullRecord(values, r)
                                                           : CVKArchivData::DecodeDeltaRecord(values, r);
                reply = decoded ? int(values.GetP(0)) : -1;
            }
            out.replies.push_back(reply);
        }
        if (r.type == kRecordError)
            out.outages.push_back(r.time);
    }
    return out;
}

class DownloadIntoRecordingTest : public ::testing::Test {
protected:
    // A file a day, a block every five measurements, a measurement a second.
    static void Recording(CPristroj& entry)
    {
        entry.m_prepisovat = 0;
        entry.m_intervalPrepisovani = 86400;
        entry.m_intervalMereni = kInterval;
        entry.m_intervalZapisovani = kPerBlock;
    }
    template <class F>
    static bool Until(F done, int seconds = 120)
    {
        const QDeadlineTimer deadline(seconds * 1000);
        while (!done() && !deadline.hasExpired())
            testsupport::EventPass();
        return done();
    }
    QString RecordedInto() const
    {
        const CArchivData* archive = program.entry->m_zaznamenavat ? program.entry->GetArchivData() : nullptr;
        return archive ? archive->GetFilePath() : QString();
    }
    // The recording has written its file and then at least `blocks` more
    // blocks' worth of replies; the file.
    QString RecordFor(int blocks)
    {
        QString file;
        const int from = served->Count();
        EXPECT_TRUE(Until([&] {
            file = RecordedInto();
            return !file.isEmpty() && QFile::exists(file) && served->Count() >= from + blocks * kPerBlock + 2;
        }));
        return file;
    }
    // The analyser's memory: a hundred records a minute apart, the newest
    // two minutes ago; their times.
    std::set<std::int64_t> FillMemory()
    {
        const CTime newest(CTime::time_type(clock.NowSecs() / 60 * 60 - 120));
        program.line.WithInstrument(1, [&](sim::Instrument& i) {
            i.FillArchive(0, 1000, 12, 100);
            CPrevodTyp::TimeToBcd(i.blocks[kStatus].data() + 28, newest);
            i.blocks[kStatus][40] = sim::Bcd(1);
            i.blocks[kStatus][41] = 0;
        });
        std::set<std::int64_t> times;
        for (std::int64_t n = 0; n < 100; ++n)
            times.insert(std::int64_t(newest.GetTime()) - n * 60);
        return times;
    }
    // "Přístroje", "Přijmout data"; once the download is in, `file` typed
    // into the target of `mode` (a radio button of the window) and OK, until
    // the window has gone. `servedAtOk`: the replies served when OK was
    // pressed.
    bool DownloadInto(int mode, int edit, const QString& file, int* servedAtOk = nullptr)
    {
        CDownloaderView* view = shelltest::ReceiveFromInstrumentList(program.app->MainFrame());
        if (!view || !Until([view] { return view->IsFinished(); }))
            return false;
        QTest::mouseClick(view->Control(mode), Qt::LeftButton);
        auto* target = static_cast<QLineEdit*>(view->Control(edit));
        target->selectAll();
        QTest::keyClicks(target, file);
        if (servedAtOk)
            *servedAtOk = served->Count();
        return shelltest::FinishDownload(*view);
    }
    // The program ends as the user ends it: everything it measured is in
    // its file then, but for a reply that may have been on the line.
    FileContents EndAndRead(const QString& file, int& lastReply)
    {
        program.app->ExitInstance();
        lastReply = served->Count() - 1;
        return ReadWithArchiveTool(file);
    }

    std::shared_ptr<Served> served = std::make_shared<Served>();
    // The polls' timing is checked: on the program's own clock.
    shelltest::PollPaceClock clock;
    routetest::ProgramWithInstrument program{NumberingAnalyser(served), CPristroj::kVK, true, Recording,
                                             [this](CMavexApp::Environment& env) { clock.Install(env); }};
};

// "Založit nový soubor" with the name of the file being recorded into, and
// Yes to "Soubor je v současné době používán ...": the file is replaced by
// the download, and the recording, held meanwhile, goes on in it after the
// downloaded records. Twice, the second time over a file that already
// holds a download and a recording, its name typed another way. The file
// then reads whole: the download's records once each, and every reply from
// the replacement on.
TEST_F(DownloadIntoRecordingTest, WritingOverTheRecordedFileReplacesItAndTheRecordingGoesOnThere)
{
    ui::ScriptedMessageBoxes boxes;
    program.app->MainFrame()->show();
    const QString file = RecordFor(1);
    ASSERT_FALSE(file.isEmpty());
    const std::set<std::int64_t> memory = FillMemory();

    int replaced = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t asked = boxes.Requests().size();
        boxes.Answer(ui::MsgAnswer::Ok); // the download's start
        boxes.Answer(ui::MsgAnswer::Yes);
        const QString typed =
            pass == 0 ? file : QFileInfo(file).path() + QStringLiteral("/./") + QFileInfo(file).completeBaseName();
        // What was recorded before the user's OK goes with the file the
        // user chose to write over, however long the typing took.
        ASSERT_TRUE(DownloadInto(CDownloaderView::IdNewMode, CDownloaderView::IdNewFile, typed, &replaced)) << pass;
        ++replaced;
        ASSERT_EQ(boxes.Requests().size(), asked + 2) << boxes.Requests().back().text.toStdString();
        EXPECT_EQ(boxes.Requests()[asked + 1].text, QString::fromUtf8("Soubor je v současné době používán, chcete ho "
                                                                      "opravdu\npřepsat?"));
        EXPECT_EQ(RecordedInto(), file);
        ASSERT_FALSE(RecordFor(1).isEmpty());
    }

    int last = 0;
    const FileContents contents = EndAndRead(file, last);
    ASSERT_TRUE(contents.whole) << contents.error.toStdString();
    std::multiset<std::int64_t> downloaded;
    std::int64_t measuredFrom = 0;
    for (std::size_t i = 0; i < contents.times.size(); ++i) {
        if (contents.replies[i] == 0)
            downloaded.insert(contents.times[i]);
        else if (measuredFrom == 0)
            measuredFrom = contents.times[i];
    }
    EXPECT_EQ(downloaded, std::multiset<std::int64_t>(memory.begin(), memory.end()));
    EXPECT_TRUE(contents.RecordedWithoutGap(measuredFrom, kInterval));
    // The replaced recording is gone with its file; one reply may have been
    // on its way into it when the user pressed OK.
    EXPECT_TRUE(contents.HoldsEachReplyOnce(replaced + 1, last));
    for (int n = 1; n < replaced; ++n)
        EXPECT_EQ(std::count(contents.replies.begin(), contents.replies.end(), n), 0) << n;
}

// "Připojit (doplnit) existující" with the recorded file, three times, each
// after the recording has ended blocks of its own: the merge holds the
// recording, and what it measured meanwhile follows the merged records. The
// file reads in time order, with every reply once and no poll missed.
TEST_F(DownloadIntoRecordingTest, MergesIntoTheRecordedFileKeepItsRecordsInTimeOrder)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    program.app->MainFrame()->show();
    const QString file = RecordFor(2);
    ASSERT_FALSE(file.isEmpty());
    const std::set<std::int64_t> memory = FillMemory();

    for (int merge = 0; merge < 3; ++merge) {
        ASSERT_TRUE(DownloadInto(CDownloaderView::IdExistingMode, CDownloaderView::IdExistingFile, file)) << merge;
        EXPECT_EQ(RecordedInto(), file);
        ASSERT_FALSE(RecordFor(1).isEmpty());
    }
    // Only the downloads' start was asked.
    EXPECT_EQ(boxes.Requests().size(), 3u) << boxes.Requests().back().text.toStdString();

    int last = 0;
    const FileContents contents = EndAndRead(file, last);
    ASSERT_TRUE(contents.whole) << contents.error.toStdString();
    std::multiset<std::int64_t> downloaded;
    for (std::size_t i = 0; i < contents.times.size(); ++i)
        if (contents.replies[i] == 0)
            downloaded.insert(contents.times[i]);
    EXPECT_EQ(downloaded, std::multiset<std::int64_t>(memory.begin(), memory.end()));
    const auto first = std::find(contents.replies.begin(), contents.replies.end(), 1);
    ASSERT_NE(first, contents.replies.end()) << contents.Dump();
    EXPECT_TRUE(contents.RecordedWithoutGap(contents.times[std::size_t(first - contents.replies.begin())], kInterval));
    EXPECT_TRUE(contents.HoldsEachReplyOnce(1, last));
}

// An analyser whose clock runs ahead of the computer's: the newest records
// of its memory bear times still to come when they are downloaded. Written
// over the recorded file, then merged into it, while the recording goes on
// past those times: the file reads in time order, with every reply from
// the replacement on once.
TEST_F(DownloadIntoRecordingTest, RecordsOfAnInstrumentClockAheadNeverStandBeforeTheRecordingsNext)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    program.app->MainFrame()->show();
    const QString file = RecordFor(1);
    ASSERT_FALSE(file.isEmpty());
    int replaced = 0;
    for (const int mode : {CDownloaderView::IdNewMode, CDownloaderView::IdExistingMode}) {
        // Ten seconds apart, the newest 40 to 50 seconds ahead.
        const CTime newest(CTime::time_type(clock.NowSecs() / 10 * 10 + 50));
        program.line.WithInstrument(1, [&](sim::Instrument& i) {
            i.FillArchive(0, 1000, 12, 30);
            CPrevodTyp::TimeToBcd(i.blocks[kStatus].data() + 28, newest);
            i.blocks[kStatus][40] = 0;
            i.blocks[kStatus][41] = sim::Bcd(10);
        });
        const bool writingOver = mode == CDownloaderView::IdNewMode;
        if (writingOver) {
            boxes.Answer(ui::MsgAnswer::Ok); // the download's start
            boxes.Answer(ui::MsgAnswer::Yes);
        }
        const int edit = writingOver ? CDownloaderView::IdNewFile : CDownloaderView::IdExistingFile;
        ASSERT_TRUE(DownloadInto(mode, edit, file, writingOver ? &replaced : nullptr)) << mode;
        // One reply may have been on its way into the file written over.
        if (writingOver)
            ++replaced;
        ASSERT_TRUE(Until([&] { return clock.NowSecs() > std::int64_t(newest.GetTime()) + 2; }));
        ASSERT_FALSE(RecordFor(1).isEmpty());
    }

    int last = 0;
    const FileContents contents = EndAndRead(file, last);
    ASSERT_TRUE(contents.whole) << contents.error.toStdString();
    for (std::size_t i = 1; i < contents.times.size(); ++i)
        ASSERT_LE(contents.times[i - 1], contents.times[i]) << "back in time at record " << i << ": "
                                                            << contents.Dump();
    EXPECT_TRUE(contents.HoldsEachReplyOnce(replaced + 1, last));
}

// An analyser whose clock runs hours ahead: every record of its memory
// bears a time the recording has not reached, so none of them can go into
// the file it records into. Written over that file, the user is told that
// nothing was stored, and the file keeps what was recorded before, the
// recording going on in it without a gap.
TEST_F(DownloadIntoRecordingTest, WritingOverTheRecordedFileWithNothingToStoreLeavesItAsItWas)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    program.app->MainFrame()->show();
    const QString file = RecordFor(2);
    ASSERT_FALSE(file.isEmpty());
    const CTime newest(CTime::time_type(clock.NowSecs() / 60 * 60 + 7200));
    program.line.WithInstrument(1, [&](sim::Instrument& i) {
        i.FillArchive(0, 1000, 12, 30);
        CPrevodTyp::TimeToBcd(i.blocks[kStatus].data() + 28, newest);
        i.blocks[kStatus][40] = sim::Bcd(1);
        i.blocks[kStatus][41] = 0;
    });

    boxes.Answer(ui::MsgAnswer::Ok); // the download's start
    boxes.Answer(ui::MsgAnswer::Yes);
    CDownloaderView* view = shelltest::ReceiveFromInstrumentList(program.app->MainFrame());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Until([view] { return view->IsFinished(); }));
    shelltest::ChooseTarget(*view, false, file);
    QTest::mouseClick(view->Control(CDownloaderView::IdOk), Qt::LeftButton);
    ASSERT_EQ(boxes.Requests().size(), 3u) << boxes.Requests().back().text.toStdString();
    EXPECT_EQ(boxes.Requests()[1].text, QString::fromUtf8("Soubor je v současné době používán, chcete ho "
                                                          "opravdu\npřepsat?"));
    EXPECT_TRUE(boxes.Requests()[2].text.startsWith(QString::fromUtf8("Přijatá data neobsahují")))
        << boxes.Requests()[2].text.toStdString();
    QPointer<CDownloaderView> watched(view);
    QTest::mouseClick(view->Control(CDownloaderView::IdCancel), Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return watched.isNull(); }));
    EXPECT_EQ(RecordedInto(), file);
    ASSERT_FALSE(RecordFor(1).isEmpty());
    EXPECT_TRUE(QDir(QFileInfo(file).path()).entryList({QStringLiteral("*.tmp*")}, QDir::Files).isEmpty());

    int last = 0;
    const FileContents contents = EndAndRead(file, last);
    ASSERT_TRUE(contents.whole) << contents.error.toStdString();
    EXPECT_EQ(std::count(contents.replies.begin(), contents.replies.end(), 0), 0) << contents.Dump();
    ASSERT_FALSE(contents.times.empty());
    EXPECT_TRUE(contents.RecordedWithoutGap(contents.times.front(), kInterval));
    EXPECT_TRUE(contents.HoldsEachReplyOnce(1, last));
}

// A VKT analyser recorded a poll a second. Its memory (forty records, then
// fifty) written over the recorded file and then merged into it: the file
// reads whole and in time order, every downloaded record once, and each
// poll served from the replacement on once, with no gap.
class VKTDownloadIntoRecordingTest : public ::testing::Test {
protected:
    static sim::Instrument Analyser()
    {
        sim::Instrument analyser(sim::Family::VKT, 1);
        sim::ServeDefaultMemory(analyser);
        return analyser;
    }
    QString RecordedInto() const
    {
        const CArchivData* archive = program.entry->m_zaznamenavat ? program.entry->GetArchivData() : nullptr;
        return archive ? archive->GetFilePath() : QString();
    }
    // The value reads served (0x3A), counted on the serving thread.
    std::shared_ptr<std::atomic<int>> polls = std::make_shared<std::atomic<int>>(0);
    shelltest::PollPaceClock clock;
    routetest::ProgramWithInstrument program{Analyser(), CPristroj::kVKT, true,
                                             [](CPristroj& entry) {
                                                 entry.m_prepisovat = 0;
                                                 entry.m_intervalPrepisovani = 86400;
                                                 entry.m_intervalMereni = kInterval;
                                                 entry.m_intervalZapisovani = kPerBlock;
                                             },
                                             [this](CMavexApp::Environment& env) { clock.Install(env); }};
};

TEST_F(VKTDownloadIntoRecordingTest, WrittenOverThenMergedTheRecordedFileKeepsEveryPollOnce)
{
    program.line.SetExchangeLog([polls = polls](const sim::Frame& request, const std::vector<sim::Bytes>&) {
        if (request.command == kValues)
            ++*polls;
    });
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    program.app->MainFrame()->show();
    const auto until = [](const std::function<bool()>& done) {
        const QDeadlineTimer deadline(120000);
        while (!done() && !deadline.hasExpired())
            testsupport::EventPass();
        return done();
    };
    QString file;
    ASSERT_TRUE(until([&] {
        file = RecordedInto();
        return !file.isEmpty() && QFile::exists(file) && *polls > 2 * kPerBlock + 2;
    }));
    int replaced = 0;
    for (const bool writeOver : {true, false}) {
        SCOPED_TRACE(writeOver ? "written over" : "merged");
        program.line.WithInstrument(1,
                                    [&](sim::Instrument& i) { sim::RecordVKTVoltages(i, writeOver ? 40 : 50, nullptr); });
        const std::size_t asked = boxes.Requests().size();
        if (writeOver) {
            boxes.Answer(ui::MsgAnswer::Ok); // the download's start
            boxes.Answer(ui::MsgAnswer::Yes);
        }
        CDownloaderView* view = shelltest::ReceiveFromInstrumentList(program.app->MainFrame());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(until([view] { return view->IsFinished(); }));
        shelltest::ChooseTarget(*view, !writeOver, file);
        if (writeOver)
            replaced = *polls;
        ASSERT_TRUE(shelltest::FinishDownload(*view));
        ASSERT_EQ(boxes.Requests().size(), asked + (writeOver ? 2 : 1)) << boxes.Requests().back().text.toStdString();
        if (writeOver) {
            EXPECT_EQ(boxes.Requests().back().text, platform::LoadString(platform::IDS_ASK_OVERWRITE_IN_USE));
        }
        EXPECT_EQ(RecordedInto(), file);
        const int from = *polls;
        ASSERT_TRUE(until([&] { return *polls > from + 2 * kPerBlock + 2; }));
    }
    EXPECT_TRUE(QDir(QFileInfo(file).path()).entryList({QStringLiteral("*.tmp*")}, QDir::Files).isEmpty());
    program.app->ExitInstance();
    const int served = *polls;

    CArchivRecordList records;
    QString instrument;
    QString error;
    ASSERT_TRUE(archivetool::ReadArchiveRecords(file, records, instrument, error)) << error.toStdString();
    const QByteArray offlineStart = platform::ToCp1250(archive::OfflineStartText());
    const QByteArray offlineEnd = platform::ToCp1250(archive::OfflineEndText());
    bool downloaded = false;
    std::multiset<std::int64_t> fromMemory;
    std::vector<std::int64_t> measured;
    std::vector<std::int64_t> all;
    int outages = 0;
    for (const CArchivRecord& r : records) {
        if (r.type == kRecordState && r.data == offlineStart)
            downloaded = true;
        else if (r.type == kRecordState && r.data == offlineEnd)
            downloaded = false;
        if (r.type == kRecordError)
            ++outages;
        if (!r.IsData())
            continue;
        all.push_back(std::int64_t(r.time));
        if (downloaded)
            fromMemory.insert(std::int64_t(r.time));
        else
            measured.push_back(std::int64_t(r.time));
    }
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(outages, 0);
    // The fifty minutes before 15 January 2024 12:00, once each.
    std::multiset<std::int64_t> memory;
    for (std::int64_t k = 0; k < 50; ++k)
        memory.insert(std::int64_t(CTime(2024, 1, 15, 12, 0, 0).GetTime()) - 60 * k);
    EXPECT_EQ(fromMemory, memory);
    for (std::size_t i = 1; i < measured.size(); ++i) {
        EXPECT_GT(measured[i], measured[i - 1]) << i;
        EXPECT_LE(measured[i] - measured[i - 1], kInterval + 1) << i;
    }
    // One poll may have been on its way into the file written over.
    EXPECT_GE(int(measured.size()), served - replaced - 1);
    EXPECT_LE(int(measured.size()), served - replaced);
}

} // namespace into_recording
