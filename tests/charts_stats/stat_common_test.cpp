/*
 * Tests the shared statistics helpers with small inputs built by hand. GetListStatusCode derives a
 * block's record interval from a status record, a one-word record or the spacing of data records.
 * CStatEngineCore collects a segment's covered time and intervals and formats them into CStatTail
 * texts. CStatProgress turns interval steps into percentages of a window. Each test compares the
 * returned numbers, texts or reported percentages with fixed expectations.
 */
#include "charts_stats/StatCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using charts::stats::CStatEngineCore;
using charts::stats::CStatTail;
using charts::stats::GetListStatusCode;
using platform::CTime;

// Builds one archive record from a time and a type code; the payload stays empty unless one is
// given, as for the plain data records in the cases below.
CArchivRecord Rec(std::uint32_t time, std::uint8_t type, QByteArray data = {})
{
    return {time, type, std::move(data)};
}

// Payload of a single 32-bit word written with archive::AppendU32, the layout the period reader
// below reads back with archive::ReadU32.
QByteArray Word(std::uint32_t value)
{
    QByteArray out;
    archive::AppendU32(out, value);
    return out;
}

TEST(StatListInterval, IntervalOfABlockComesFromItsWordStatusOrRecordSpacing)
{
    const std::uint32_t t0 = 1700000000;
    struct Case {
        const char* name;
        CArchivRecordList records;
        int expected;
    };
    // Even spacing gives that spacing. With three records, a last record one second late moves the
    // result to 61, while a late middle record leaves 60, so the result is not simply the first
    // gap. One data record or none gives -1. Five records sharing one time still let the later 5 s
    // spacing be found.
    const Case cases[] = {
        {"five records 60 s apart", {Rec(t0, 2), Rec(t0 + 60, 3), Rec(t0 + 120, 3), Rec(t0 + 180, 3), Rec(t0 + 240, 3)}, 60},
        {"one-word record first", {Rec(t0, 2), Rec(t0 + 1, 13, Word(900)), Rec(t0 + 60, 3)}, 900},
        {"a zero word gives nothing", {Rec(t0, 13, Word(0)), Rec(t0, 2), Rec(t0 + 10, 3)}, 10},
        {"four records", {Rec(t0, 2), Rec(t0 + 10, 3), Rec(t0 + 20, 3), Rec(t0 + 30, 4)}, 10},
        {"three records", {Rec(t0, 2), Rec(t0 + 15, 3), Rec(t0 + 30, 12)}, 15},
        {"three records a minute apart", {Rec(t0, 2), Rec(t0 + 60, 3), Rec(t0 + 120, 3)}, 60},
        {"three records, the last a second late", {Rec(t0, 2), Rec(t0 + 60, 3), Rec(t0 + 121, 3)}, 61},
        {"three records, the middle a second late", {Rec(t0, 2), Rec(t0 + 61, 3), Rec(t0 + 120, 3)}, 60},
        {"two records", {Rec(t0, 2), Rec(t0 + 7, 3)}, 7},
        {"one record", {Rec(t0, 2)}, -1},
        {"no data", {Rec(t0, 1), Rec(t0, 11)}, -1},
        {"five at one time restart the count", {Rec(t0, 2), Rec(t0, 3), Rec(t0, 3), Rec(t0, 3), Rec(t0, 3), Rec(t0 + 5, 3), Rec(t0 + 10, 3)}, 5},
        {"status before data gives its period", {Rec(t0, 10, Word(300)), Rec(t0, 2), Rec(t0 + 60, 3)}, 300},
        {"status after data is only a record", {Rec(t0, 2), Rec(t0, 10, Word(300)), Rec(t0 + 60, 3)}, 60},
    };
    // Reads a status record's period as the first 32-bit word of its payload; it reads four bytes
    // from constData, so every record it is handed needs a payload that long.
    const charts::stats::StatusPeriodFn period = [](const CArchivRecord& r) {
        return int(archive::ReadU32(r.data.constData()));
    };
    // Every case runs with the period reader, and the case name goes into the failure message. The
    // check after the loop reuses the second-to-last case, which gives 300 here and 60 without the
    // reader.
    for (const Case& c : cases)
        EXPECT_EQ(GetListStatusCode(c.records, period), c.expected) << c.name;
    // Without a status reader the status record is passed over.
    EXPECT_EQ(GetListStatusCode(cases[std::size(cases) - 2].records), 60);
}

TEST(StatTail, TextsOfASegment)
{
    const CTime start(2024, 3, 10, 10, 0, 0);
    CStatEngineCore core;
    CStatTail tail;

    // Empty: start and end texts, no interval.
    core.BeginSegment(start);
    // Ending 600 s after the start gives a ten-minute length; with nothing covered and no interval
    // taken, the cover is zero and the interval text is a placeholder.
    core.FillTail(tail, start + platform::CTimeSpan(600));
    EXPECT_EQ(tail.startText, QStringLiteral("10:00:00 10.03.2024"));
    EXPECT_EQ(tail.endText, QStringLiteral("10:10:00 10.03.2024"));
    EXPECT_EQ(tail.lengthText, QStringLiteral("10:00 [m:s]"));
    EXPECT_EQ(tail.coveredText, QStringLiteral("00:00 [m:s] (0.0%)"));
    EXPECT_EQ(tail.intervalText, QStringLiteral("--"));
    EXPECT_EQ(tail.segmentStart, start);

    // Records every 60 s over a segment shorter than they cover: the share
    // stops at 100 %; intervals of 1 s mean nothing.
    EXPECT_TRUE(core.TakeInterval(60, true));
    EXPECT_FALSE(core.TakeInterval(1, true));
    // Eleven marks, from 0 s to 600 s, while the tail below ends at 300 s.
    for (int i = 0; i <= 10; ++i)
        core.AddCovered(start + platform::CTimeSpan(i * 60));
    core.FillTail(tail, start + platform::CTimeSpan(300));
    EXPECT_EQ(tail.coveredText, QStringLiteral("05:00 [m:s] (100.0%)"));
    EXPECT_EQ(tail.intervalText, QStringLiteral("60 [s]"));
    // 30 s taken with true widens the shown range to 30-60; 20 s taken with false changes only the
    // current value that Interval() returns.
    core.TakeInterval(30, true);
    core.TakeInterval(20, false); // before the window: current, not in the range
    EXPECT_EQ(core.Interval(), 20);
    core.FillTail(tail, start + platform::CTimeSpan(300));
    EXPECT_EQ(tail.intervalText, QStringLiteral("30-60 [s]"));

    // A segment of no length divides by nothing.
    core.FillTail(tail, start);
    EXPECT_EQ(tail.lengthText, QStringLiteral("00:00 [m:s]"));
    EXPECT_EQ(tail.coveredText, QStringLiteral("00:00 [m:s] (0.0%)"));

    // A segment that ends before it starts has no length or cover.
    core.FillTail(tail, start - platform::CTimeSpan(5));
    // The end text is still written when length and cover are left empty.
    EXPECT_TRUE(tail.lengthText.isEmpty());
    EXPECT_TRUE(tail.coveredText.isEmpty());
    EXPECT_FALSE(tail.endText.isEmpty());
}

TEST(StatProgress, AWindowShorterThanOneIntervalStillEndsAtAHundred)
{
    std::vector<int> shown;
    const charts::stats::ProgressFn report = [&shown](int p) { shown.push_back(p); };
    // A 30 s window with 60 s steps: each step is larger than the whole window, yet the last
    // report is 100.
    charts::stats::CStatProgress progress(report, 30);
    progress.Step(60);
    progress.Step(60);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 100);

    shown.clear();
    // A 600 s window in ten 60 s steps makes each step worth 10 %, so the reports run from 10 up
    // to 100.
    charts::stats::CStatProgress steady(report, 600);
    for (int i = 0; i < 10; ++i)
        steady.Step(60);
    EXPECT_EQ(shown.back(), 100);
    EXPECT_EQ(shown.front(), 10);
}

// Each step is worth the share of the window its own interval gives, also
// after the interval changed, and from a first step without an interval.
TEST(StatProgress, EachStepTakesTheIntervalInForce)
{
    // Worked first case over a 600 s window: five 60 s steps give 10 to 50, two 120 s steps add 20
    // each up to 90, and the last 60 s step reaches 100. For 0 then 60 the only report is 100; for
    // 120 then 0 the reports are 20 then 100.
    const struct {
        const char* name;
        std::vector<int> intervals;
        std::vector<int> want;
    } cases[] = {
        {"minutes, then two minutes, then minutes",
         {60, 60, 60, 60, 60, 120, 120, 60},
         {10, 20, 30, 40, 50, 70, 90, 100}},
        {"no interval first", {0, 60}, {100}},
        {"two minutes, then none", {120, 0}, {20, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> shown;
        const charts::stats::ProgressFn report = [&shown](int p) { shown.push_back(p); };
        charts::stats::CStatProgress progress(report, 600);
        for (const int interval : c.intervals)
            progress.Step(interval);
        EXPECT_EQ(shown, c.want);
    }
}

} // namespace
