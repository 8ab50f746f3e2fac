// A scheduled download from a VKT analyser that starts a file a day, over
// the real download thread and the simulated analyser: the task last ran
// five minutes before midnight, so the download reaches into two days and
// each day's file must get exactly the records of that day.
#include "ScheduledDownloadSupport.h"

#include "archive/store/VKTArchivImport.h"
#include "support/WaitUntil.h"
#include "tools/instrument_sim/SimArchive.h"

#include <QCoreApplication>
#include <QDir>

#include <map>

namespace {

// Minutes after `origin` of the data records of an archive file, with how
// often each was stored; {{-1, 1}} when the file does not open.
std::map<int, int> DataMinutes(const QString& path, CTime origin)
{
    const std::vector<std::int64_t> seconds = shelltest::DataSeconds<CVKTDownloadArchivData>(path, origin);
    if (seconds == std::vector<std::int64_t>{-1})
        return {{-1, 1}};
    std::map<int, int> minutes;
    for (std::int64_t s : seconds)
        ++minutes[int(s / 60)];
    return minutes;
}

std::map<int, int> EachOnce(int from, int to)
{
    std::map<int, int> out;
    for (int m = from; m <= to; ++m)
        out[m] = 1;
    return out;
}

class ScheduledVKTPeriodFilesTest : public shelltest::ScheduledTaskTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A record a minute, the newest at 15 January 2024 12:00.
        line.AddInstrument(sim::Instrument(sim::Family::VKT, 1));
        line.WithInstrument(1, [](sim::Instrument& i) { sim::ServeDefaultMemory(i); });
        StartApp(
            CPristroj::kVKT,
            [](CPristroj& entry) {
                entry.m_merit = 0;
                entry.m_prepisovat = 0;
                entry.m_intervalPrepisovani = 86400; // a file a day
            },
            CTime(midnight.GetTime() - 5 * 60));
    }

    const CTime midnight{2024, 1, 15, 0, 0, 0};
    const CTime newest{2024, 1, 15, 12, 0, 0};
};

TEST_F(ScheduledVKTPeriodFilesTest, EachDayFileHoldsExactlyTheRecordsOfItsDay)
{
    StartControl(CTime::time_type(Task().m_lastTime.GetTime() + 8 * 3600 + 300)); // five minutes overdue

    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            const CTask task = Task();
            return !task.m_running
                   && (task.m_lastTime == newest || task.m_failures > 0 || task.m_error || !boxes.Requests().empty());
        },
        240000))
        << "running " << Task().m_running;
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();
    EXPECT_EQ(Task().m_lastTime, newest);
    EXPECT_EQ(Task().m_failures, 0);

    EXPECT_EQ(DataMinutes(dir.filePath(QStringLiteral("hala_Y24D0114H00.vkt")), midnight), EachOnce(-5, -1));
    EXPECT_EQ(DataMinutes(dir.filePath(QStringLiteral("hala_Y24D0115H00.vkt")), midnight), EachOnce(0, 12 * 60));
    // Each day's file opens with its own records: the first day's with the
    // download's first record, the next day's at midnight. A day file whose
    // first block began the day before would not be found as that day's
    // file by the next run.
    const struct {
        const char* file;
        std::int64_t start; // seconds after midnight
    } days[] = {{"hala_Y24D0114H00.vkt", -5 * 60}, {"hala_Y24D0115H00.vkt", 0}};
    for (const auto& day : days) {
        SCOPED_TRACE(day.file);
        const shelltest::FileOpening opening =
            shelltest::OpeningOf<CVKTDownloadArchivData>(dir.filePath(QString::fromLatin1(day.file)), midnight);
        ASSERT_TRUE(opening.opened);
        EXPECT_EQ(opening.offlineStart, day.start);
        EXPECT_EQ(opening.block, day.start);
        EXPECT_EQ(opening.headers, (std::vector<std::int64_t>(3, day.start)));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("hala.vkt"))));
    const QStringList left = QDir(dir.path()).entryList({QStringLiteral("*.tmp"), QStringLiteral("*.vkt")},
                                                         QDir::Files);
    EXPECT_EQ(left.size(), 2) << left.join(u' ').toStdString();
}

} // namespace

namespace {

// A VKT keeping one file whose memory holds only records from before the
// start of its recording: the task finds nothing to store, which is no
// failure. It runs once, asks nobody, leaves no copy of the download behind
// and moves on, as when the span of a day file is empty.
class ScheduledVKTNothingOfTheRecordingTest : public shelltest::ScheduledTaskTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        line.AddInstrument(sim::Instrument(sim::Family::VKT, 1));
        line.WithInstrument(1, [](sim::Instrument& i) {
            sim::ServeDefaultMemory(i);
            // Forty records a minute apart, the newest at 12:00; the
            // recording starts at 13:00.
            std::tm start{};
            start.tm_year = 2024 - 1900;
            start.tm_mon = 0;
            start.tm_mday = 15;
            start.tm_hour = 13;
            sim::RecordVKTVoltages(i, 40, &start);
        });
        StartApp(
            CPristroj::kVKT,
            [](CPristroj& entry) {
                entry.m_merit = 0;
                entry.m_prepisovat = 1; // one file
            },
            CTime(2024, 1, 15, 11, 0, 0));
    }
};

TEST_F(ScheduledVKTNothingOfTheRecordingTest, TheTaskMovesOnWithoutABoxOrARetry)
{
    const CTime last = Task().m_lastTime;
    StartControl(CTime::time_type(last.GetTime() + 8 * 3600 + 300));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            const CTask task = Task();
            return !task.m_running
                   && (task.m_lastTime != last || task.m_failures > 0 || task.m_error || !boxes.Requests().empty());
        },
        240000));
    // A retry would come within a second or two: none comes.
    testsupport::WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !boxes.Requests().empty();
        },
        3000);
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests()[0].text.toStdString();
    EXPECT_EQ(Task().m_failures, 0);
    EXPECT_NE(Task().m_lastTime, last);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
}

} // namespace
