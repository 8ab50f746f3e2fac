// The computer's clock set while an instrument records: set back, polling
// goes on; set forward, the skipped time is no outage of the instrument.
// Either way the recording goes on from the new time in a block of its own,
// with one event that tells by how much the clock moved, and nothing
// recorded before is lost.
#include "LinkTestSupport.h"
#include "MereniTestSupport.h"

#include "archive/store/ArchivRecord.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <set>

using namespace mereni_test;
using platform::CTime;
using sim::Family;
using sim::Instrument;

namespace {

bool IsClockEvent(const CArchivRecord& r)
{
    return r.type == kRecordState && RecordText(r).startsWith(QString::fromUtf8("Změna systémového času."));
}

bool IsGap(const CArchivRecord& r)
{
    return r.type == kRecordError && RecordText(r) == QString::fromUtf8("Nepadařilo se přečíst všechna data.");
}

class ClockTest : public MereniTest, public linktest::SimLine {
protected:
    static constexpr int kInterval = 2;
    static constexpr int kPerBlock = 5;

    void SetUp() override
    {
        MereniTest::SetUp();
        env->SetLinkManager(&manager);
        CMereni::RegisterFactories(*env);
        Instrument controller(Family::Qorin, 1);
        controller.blocks[0x30][32] = 6; // regulating: its values are stored
        StartLine({controller}, 0);
    }
    ~ClockTest() override { env->SetLinkManager(nullptr); }

    // A controller recording blocks of 10 s into a ring of 22 blocks, or
    // with `dayFiles` into one file a day.
    // `name` again: the same instrument and files as a recording before.
    std::unique_ptr<CPristroj> StartRecording(bool dayFiles = false, const QString& name = {})
    {
        auto entry = MakeEntry(CPristroj::kQorin, port);
        if (!name.isEmpty()) {
            entry->m_nazev = name;
            entry->m_soubor = dir.filePath(name);
        }
        entry->m_intervalMereni = kInterval;
        entry->m_intervalZapisovani = kPerBlock;
        entry->m_intervalPrepisovani = dayFiles ? 86400 : 200;
        entry->m_prepisovat = dayFiles ? 0 : 1;
        mhost.autoAdvance = true;
        EXPECT_TRUE(entry->StartThread(platform::WM_DEVICE_ACTIVATE_RECORD));
        EXPECT_EQ(entry->m_merit, 1) << entry->GetErrorText().toStdString();
        return entry;
    }
    // Time goes on until the next block is handed over, and stands there.
    void StandAtHandOver()
    {
        mhost.standAtHandOver = true;
        ASSERT_TRUE(WaitFor([&] { return !mhost.autoAdvance; }));
    }
};

// Set back two minutes or an hour, or forward an hour or a day, while
// recording: the next request reaches the instrument within a few intervals
// of the steady clock, the archive gets one event with the difference and a
// block that begins at the new time, no outage record, and every
// measurement from before the clock was set stays. A second's jitter
// forward is no setting, and neither is the local time's change to winter
// time (the clock counts seconds of universal time). A sleep of the
// computer moves the clock forward too, but the instrument went unread for
// that time: the block at the new time begins with the gap record of a
// resumed recording instead of the event.
TEST_F(ClockTest, ASetClockStartsANewBlockAtTheNewTimeAndPollingGoesOn)
{
    struct Case {
        const char* name;
        int seconds;
        int pollsIntoBlock; // measurements in the block being filled
        const char* event; // none: the recording just goes on
        CTime start; // none: where the clock is
        bool onTheLine = false; // set while a poll waits for its answer
        bool slept = false; // the computer slept rather than its clock being set
        bool dayFiles = false; // one file a day instead of a ring
    };
    const Case cases[] = {
        {"back two minutes as a block begins", -120, 0, "Změna systémového času.(-120 s)", {}},
        {"back an hour within a block", -3600, 2, "Změna systémového času.(-3600 s)", {}},
        {"forward an hour as a block begins", 3600, 0, "Změna systémového času.(+3600 s)", {}},
        {"forward a day within a block", 86400, 1, "Změna systémového času.(+86400 s)", {}},
        {"a second forward", 1, 1, nullptr, {}},
        {"over the change to winter time", 0, 0, nullptr, CTime(2024, 10, 27, 2, 59, 30, 1)},
        {"back an hour with a poll on the line", -3600, 1, "Změna systémového času.(-3600 s)", {}, true},
        {"forward a day with a poll on the line", 86400, 1, "Změna systémového času.(+86400 s)", {}, true},
        {"asleep an hour within a block", 3600, 2, "Nepadařilo se přečíst všechna data.", {}, false, true},
        {"asleep a day with a poll on the line", 86400, 1, "Nepadařilo se přečíst všechna data.", {}, true, true},
        // Afternoons, so that no setting turns the day.
        {"day file: back two minutes as a block begins", -120, 0, "Změna systémového času.(-120 s)",
         CTime(2024, 3, 12, 14, 0, 2), false, false, true},
        {"day file: back an hour with a poll on the line", -3600, 1, "Změna systémového času.(-3600 s)",
         CTime(2024, 3, 13, 14, 0, 2), true, false, true},
        {"day file: forward an hour within a block", 3600, 2, "Změna systémového času.(+3600 s)",
         CTime(2024, 3, 14, 14, 0, 2), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.start.GetTime() != 0)
            mhost.nowMs = std::int64_t(c.start.GetTime()) * 1000 - mhost.clockSetMs;
        std::unique_ptr<CPristroj> entry = StartRecording(c.dayFiles);
        ASSERT_EQ(entry->m_merit, 1);
        CArchivData& archiv = *entry->GetArchivData();
        const QString path = archiv.GetFilePath();
        ASSERT_TRUE(WaitFor([&] { return mhost.Sends(platform::WM_DATA_READY).size() >= 2; }));
        ASSERT_NO_FATAL_FAILURE(StandAtHandOver());
        for (int poll = 0; poll < c.pollsIntoBlock; ++poll) {
            const std::uint32_t newest = archiv.GetNewestDataTime().GetTime();
            mhost.Advance(kInterval);
            ASSERT_TRUE(WaitFor([&] { return archiv.GetNewestDataTime().GetTime() > newest; }));
        }
        const std::uint32_t newestBefore = archiv.GetNewestDataTime().GetTime();
        const std::size_t handedBefore = mhost.Sends(platform::WM_DATA_READY).size();
        std::set<std::uint32_t> measuredBefore;
        for (const CArchivRecord& r : ListsAccess::All(archiv))
            if (r.IsData())
                measuredBefore.insert(r.time);

        // The next request waits on the line, and time with it, while the
        // test reads the steady clock.
        log.HoldWrites();
        if (c.onTheLine) {
            mhost.autoAdvance = true;
            ASSERT_TRUE(WaitFor([&] { return log.HeldWrites() == 1; }));
            mhost.autoAdvance = false;
        }
        if (c.slept)
            mhost.Sleep(c.seconds);
        else
            mhost.SetClock(c.seconds);
        const CTime::time_type setTo = mhost.Now().GetTime();
        const std::int64_t setAtMs = mhost.MonotonicMs();
        mhost.autoAdvance = true;
        const bool requested = WaitFor([&] { return log.HeldWrites() == 1; });
        const std::int64_t requestedAfterMs = mhost.MonotonicMs() - setAtMs;
        log.ReleaseWrites();
        ASSERT_TRUE(requested) << "no request after the clock was set";
        EXPECT_LE(requestedAfterMs, std::int64_t(3 * kInterval) * 1000)
            << "polling held back by the setting of the clock";
        // New measurements stamped with the new time.
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<CArchivRecord> records = ListsAccess::All(archiv);
            return std::count_if(records.begin(), records.end(), [&](const CArchivRecord& r) {
                       return r.IsData() && r.time >= setTo && !measuredBefore.count(r.time);
                   }) >= 2;
        })) << "no measurement at the new time";
        ASSERT_TRUE(WaitFor([&] { return mhost.Sends(platform::WM_DATA_READY).size() >= handedBefore + 2; }));
        ASSERT_NO_FATAL_FAILURE(StandAtHandOver());
        EXPECT_EQ(archiv.GetFilePath(), path) << "a new file for a setting within the day";
        entry.reset();
        mhost.Clear();

        // The ring has not wrapped and the day has not turned: the slots
        // are in the order written, all in the one file.
        const std::vector<StoredBlock> blocks = StoredBlocks(path);
        std::vector<const CArchivRecord*> events;
        int clockEvents = 0;
        // Measured before the clock was set, in the order stored: from the
        // activation's event on.
        const QString activation = QString::fromUtf8(mereni_texts::kActivated).arg(kInterval);
        std::optional<std::uint32_t> activated;
        std::vector<std::uint32_t> before;
        int outages = 0;
        int eventBlock = -1; // index into blocks
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            for (const CArchivRecord& r : blocks[b].records) {
                outages += r.type == kRecordError ? 1 : 0;
                clockEvents += IsClockEvent(r) ? 1 : 0;
                if (c.slept ? IsGap(r) : IsClockEvent(r)) {
                    events.push_back(&r);
                    eventBlock = int(b);
                }
                if (r.type == kRecordState && RecordText(r) == activation)
                    activated = r.time;
                if (activated && r.IsData() && r.time >= *activated && r.time <= newestBefore)
                    before.push_back(r.time);
            }
        }
        EXPECT_EQ(outages, c.slept ? 1 : 0) << "a setting of the clock recorded as an outage, or a sleep not";
        if (c.slept) {
            EXPECT_EQ(clockEvents, 0) << "a sleep recorded as a setting of the clock";
        }
        // The blocks before the event's end with the last measurement
        // before the clock was set, in the order measured: the answer of a
        // poll on the line meanwhile is not among them.
        std::vector<std::uint32_t> earlier;
        for (int b = 0; b < eventBlock; ++b)
            for (const CArchivRecord& r : blocks[std::size_t(b)].records)
                if (r.IsData())
                    earlier.push_back(r.time);
        if (eventBlock >= 0 && !earlier.empty()) {
            EXPECT_EQ(earlier.back(), newestBefore) << "measured at the new time, stored in the block before";
            EXPECT_TRUE(std::is_sorted(earlier.begin(), earlier.end()));
        }
        // What was measured before the clock was set is all there, from
        // the first measurement on, every interval, once.
        EXPECT_FALSE(before.empty()) << "the blocks measured before the clock was set are gone";
        if (!before.empty()) {
            EXPECT_LE(std::int64_t(before.front()), std::int64_t(*activated) + 3 * kInterval);
            EXPECT_EQ(before.back(), newestBefore);
        }
        for (std::size_t i = 1; i < before.size(); ++i) {
            EXPECT_GT(before[i], before[i - 1]) << i;
            EXPECT_LT(before[i] - before[i - 1], std::uint32_t(2 * kInterval)) << "a gap after " << before[i - 1];
        }
        if (!c.event) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        EXPECT_EQ(events.size(), 1u);
        if (events.size() != 1)
            continue;
        EXPECT_EQ(RecordText(*events[0]), QString::fromUtf8(c.event));
        EXPECT_GE(events[0]->time, setTo);
        // The event opens a block that starts at the new time and holds
        // only what was measured since.
        const StoredBlock& fresh = blocks[std::size_t(eventBlock)];
        EXPECT_GE(fresh.start, setTo);
        EXPECT_LE(fresh.start, setTo + kInterval + 1);
        for (const CArchivRecord& r : fresh.records) {
            if (r.IsData()) {
                EXPECT_GE(r.time, setTo);
            }
        }
    }
}

// Set back over midnight while recording into one file a day: the records
// from the new time on go into the earlier day's file (made, or taken up
// after its block written last), with the one event of the setting; when
// the clock passes midnight again the later day's file is taken up after
// what it holds, neither written over nor begun anew. Every poll is stored
// once, in its day's file, in the order measured; a restart after the
// setting finds the same files.
TEST_F(ClockTest, ASetBackOverMidnightGoesOnInTheEarlierDaysFile)
{
    struct Case {
        const char* name;
        CTime start;
        int seconds;
        bool restart = false; // the recording ended and started again after the setting
    };
    // Two blocks are measured before the clock is set: an hour back from
    // ten past midnight, two minutes back from a minute past.
    const Case cases[] = {
        {"an hour back from ten past midnight", CTime(2024, 3, 15, 0, 9, 42), -3600},
        {"two minutes back from a minute past midnight", CTime(2024, 3, 15, 0, 0, 42), -120},
        {"two minutes back, then a restart", CTime(2024, 3, 15, 0, 0, 42), -120, true},
    };
    const std::uint32_t midnight = CTime(2024, 3, 15, 0, 0, 0).GetTime();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mhost.nowMs = std::int64_t(c.start.GetTime()) * 1000 - mhost.clockSetMs;
        // The first measurement the later day's file is given; how long the
        // recording took to start is not the test's.
        auto firstStored = std::make_shared<std::atomic<std::uint32_t>>(0);
        mhost.beforeFlush = [firstStored](CPristroj& handed) {
            for (const CArchivRecord& r : ListsAccess::All(*handed.GetArchivData()))
                if (r.IsData() && *firstStored == 0)
                    *firstStored = r.time;
        };
        std::unique_ptr<CPristroj> entry = StartRecording(true);
        ASSERT_EQ(entry->m_merit, 1);
        const QString name = entry->m_nazev;
        const QString later = entry->GetArchivData()->GetFilePath();
        ASSERT_TRUE(WaitFor([&] { return mhost.Sends(platform::WM_DATA_READY).size() >= 2; }));
        ASSERT_NO_FATAL_FAILURE(StandAtHandOver());
        const std::uint32_t newestBefore = entry->GetArchivData()->GetNewestDataTime().GetTime();
        ASSERT_NE(firstStored->load(), 0u) << "nothing handed over before the setting";
        mhost.SetClock(c.seconds);
        const std::uint32_t setTo = mhost.Now().GetTime();
        ASSERT_LT(setTo, midnight);
        mhost.autoAdvance = true;
        ASSERT_TRUE(WaitFor([&] {
            const std::uint32_t newest = entry->GetArchivData()->GetNewestDataTime().GetTime();
            return newest >= setTo + 4 * kInterval && newest < newestBefore;
        })) << "no measurement at the new time";
        const QString earlier = entry->GetArchivData()->GetFilePath();
        EXPECT_NE(earlier, later) << "the measurements of the day before recorded into the later day's file";
        if (c.restart) {
            ASSERT_NO_FATAL_FAILURE(StandAtHandOver());
            entry.reset();
            entry = StartRecording(true, name);
            ASSERT_EQ(entry->m_merit, 1);
            EXPECT_EQ(entry->GetArchivData()->GetFilePath(), earlier) << "not taken up after the restart";
        }
        // On over midnight again, a few blocks into the later day.
        ASSERT_TRUE(WaitFor([&] { return entry->GetArchivData()->GetNewestDataTime().GetTime() >= midnight + 30; },
                            120000))
            << "the recording did not go on over midnight again";
        EXPECT_EQ(entry->GetArchivData()->GetFilePath(), later) << "the later day's file not taken up again";
        ASSERT_NO_FATAL_FAILURE(StandAtHandOver());
        entry.reset();
        EXPECT_TRUE(mhost.Boxes().empty());
        mhost.Clear();

        const QStringList files = QDir(dir.path()).entryList({name + QStringLiteral("_Y*")}, QDir::Files, QDir::Name);
        ASSERT_EQ(files, (QStringList{QFileInfo(earlier).fileName(), QFileInfo(later).fileName()}));
        struct DayFile {
            std::vector<std::uint32_t> data; // in the order written
            int clockEvents = 0;
            int outages = 0;
        };
        const auto read = [](const QString& path) {
            DayFile file;
            for (const StoredBlock& block : StoredBlocks(path))
                for (const CArchivRecord& r : block.records) {
                    if (r.IsData())
                        file.data.push_back(r.time);
                    file.clockEvents += IsClockEvent(r) ? 1 : 0;
                    file.outages += r.type == kRecordError ? 1 : 0;
                }
            return file;
        };
        const DayFile before = read(earlier);
        const DayFile after = read(later);
        EXPECT_EQ(before.clockEvents, 1) << "the setting is told where the records after it are";
        EXPECT_EQ(after.clockEvents, 0);
        // A restart marks the time the instrument went unread.
        EXPECT_EQ(before.outages + after.outages, c.restart ? 1 : 0);
        // The later day's file: its measurements from the start until the
        // setting, then those from midnight on; the earlier day's file holds
        // its own day but for the one interval a block may reach over it.
        const auto setting = std::find(after.data.begin(), after.data.end(), newestBefore);
        ASSERT_NE(setting, after.data.end()) << "the measurements before the setting were written over";
        const std::vector<std::uint32_t> first(after.data.begin(), setting + 1);
        const std::vector<std::uint32_t> last(setting + 1, after.data.end());
        ASSERT_FALSE(before.data.empty());
        ASSERT_FALSE(last.empty()) << "nothing after midnight again in the later day's file";
        EXPECT_EQ(first.front(), firstStored->load()) << "the later day's first measurements were written over";
        EXPECT_GE(before.data.front(), setTo);
        EXPECT_LT(before.data.back(), midnight + kInterval);
        EXPECT_GE(last.front() + kInterval, midnight);
        // In the order measured, every interval once: one step back at the
        // setting, and at most one gap (the restart).
        std::vector<std::uint32_t> polls = first;
        polls.insert(polls.end(), before.data.begin(), before.data.end());
        polls.insert(polls.end(), last.begin(), last.end());
        int gaps = 0;
        for (std::size_t i = 1; i < polls.size(); ++i) {
            if (i == first.size())
                continue;
            ASSERT_GT(polls[i], polls[i - 1]) << "stored twice or out of order at " << i;
            gaps += polls[i] - polls[i - 1] >= std::uint32_t(2 * kInterval) ? 1 : 0;
        }
        EXPECT_LE(gaps, c.restart ? 1 : 0) << "a poll not stored";
    }
}

} // namespace
