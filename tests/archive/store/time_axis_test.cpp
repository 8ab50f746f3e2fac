/*
 * Tests the pure time-axis arithmetic behind the archive graph. It covers the texts for spans and
 * ticks, the aligning and zooming of a window over a file's time range, and the search of a ring's
 * block start table for the blocks a window needs. It also covers how a list's record interval is
 * found from word, status or data records. CArchivTimeAxis is used as plain data: each test sets
 * its time fields directly, then calls a getter. Every expected value is a worked case, so the
 * cases fix the rounding and edge rules.
 */
#include "archive/store/ArchivTimeAxis.h"
#include "model/VKStatus.h"
#include "model/VKTStatus.h"

#include <gtest/gtest.h>

using platform::CTime;

namespace {

// Shorthand for a calendar CTime whose seconds default to 0.
CTime Local(int y, int mo, int d, int h, int mi, int s = 0)
{
    return CTime(y, mo, d, h, mi, s);
}

TEST(TimeAxis, SpanTexts)
{
    const struct {
        int seconds;
        const char* text;
    } cases[] = {
        {5400, "1hod 30min "}, {1500, "25min "}, {2820, "40min "}, {4500, "1hod 15min "},
        {9000, "2hod 30min "}, {10799, "2hod 30min "}, {36000, "10hod "}, {600, "10min "},
    };
    // Spans are rounded down, not shown exactly: 2820 s (47 min) gives 40min and 10799 s gives
    // 2hod 30min. Whole hours drop the minutes, and every text ends in a space.
    for (const auto& c : cases)
        EXPECT_EQ(archive::FormatSpan(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(TimeAxis, TickLabelsRoundToTheGraphGrid)
{
    const struct {
        int span;
        CTime time;
        const char* text;
    } cases[] = {
        {1800, Local(2024, 3, 5, 10, 58), "11:00 "},
        {800, Local(2024, 3, 5, 10, 58), "10:58 "},
        {21600, Local(2024, 3, 5, 10, 58), "10:58 "},
        {1800, Local(2024, 3, 5, 10, 56), "11:00 "},
        {700, Local(2024, 3, 5, 10, 58, 1), "10:59 "},
        {5000, Local(2024, 3, 5, 10, 1), "10:15 "},
        {20000, Local(2024, 3, 5, 10, 31), "11:00 "},
        {30000, Local(2024, 3, 5, 23, 1), "0:00 "},
    };
    // The span chooses the grid. At 1800 s, both 10:58 and 10:56 round to 11:00. At 800 s, 10:58
    // stays. At 700 s, 10:58:01 moves up to 10:59. At 30000 s, 23:01 rolls over to 0:00.
    for (const auto& c : cases)
        EXPECT_EQ(archive::FormatTick(c.time, false, c.span), QString::fromLatin1(c.text)) << c.span;
    // With the second argument true, the label gets a day.month prefix.
    EXPECT_EQ(archive::FormatTick(Local(2024, 3, 5, 9, 0), true, 900), QStringLiteral("5.3 9:00 "));
}


TEST(TimeAxis, AlignWindowStart)
{
    const struct {
        CTime time;
        int zoom;
        CTime aligned;
    } cases[] = {
        {Local(2024, 3, 5, 10, 15, 0), 0, Local(2024, 3, 5, 10, 0)},
        {Local(2024, 3, 5, 10, 15, 1), 0, Local(2024, 3, 5, 10, 15)},
        {Local(2024, 3, 5, 0, 0), 9, Local(2024, 3, 4, 0, 0)},
        {Local(2024, 3, 1, 0, 0), 9, Local(2024, 3, 1, 0, 0)},
        {Local(2024, 3, 5, 13, 0), 4, Local(2024, 3, 5, 12, 0)},
        {Local(2024, 3, 5, 13, 0, 1), 4, Local(2024, 3, 5, 12, 0)},
        {Local(2024, 3, 5, 12, 0), 4, Local(2024, 3, 5, 6, 0)},
    };
    // A time exactly on a step boundary moves back to the boundary before it: 10:15:00 goes to
    // 10:00 at zoom 0, and 12:00 goes to 6:00 at zoom 4. One second later it stays on its own
    // boundary (10:15:01 goes to 10:15). At zoom 9, 1 March stays 1 March.
    for (const auto& c : cases)
        EXPECT_EQ(archive::AlignWindowStart(c.time, c.zoom), c.aligned) << c.time.GetTime();
}

TEST(TimeAxis, ZoomChoicesFollowTheFileLength)
{
    archive::CArchivTimeAxis axis;
    axis.oldestStart = Local(2024, 3, 5, 10, 0);
    axis.windowLength = 5400;
    const struct {
        std::int64_t length;
        int count;
    } cases[] = {{600, 1}, {900, 1}, {1200, 2}, {86400, 7}, {373LL * 86400, 13}};
    // The number of zoom names grows with the length from oldestStart to endTime. It is 1 up to 15
    // minutes, 2 at 20 minutes, 7 at a day and 13 at 373 days, while the span text always follows
    // windowLength.
    for (const auto& c : cases) {
        axis.endTime = CTime(CTime::time_type(axis.oldestStart.GetTime() + c.length));
        QString span;
        const QStringList names = axis.GetZoomList(span);
        EXPECT_EQ(names.size(), c.count) << c.length;
        EXPECT_EQ(span, QStringLiteral("1hod 30min "));
    }
    axis.endTime = Local(2024, 3, 5, 10, 20);
    QString span;
    EXPECT_EQ(axis.GetZoomList(span), (QStringList{QStringLiteral("15 min"), QStringLiteral("30 min")}));
}

TEST(TimeAxis, ScrollFiguresInQuarterHours)
{
    archive::CArchivTimeAxis axis;
    axis.oldestStart = Local(2024, 3, 5, 10, 0);
    axis.endTime = Local(2024, 3, 5, 12, 10);
    axis.windowStart = Local(2024, 3, 5, 11, 0);
    axis.windowLength = 3600;
    const archive::CScrollInfo info = axis.GetScrollInfo();
    // These are counted in quarter hours from 10:00. The file runs 130 min, which rounds up to a
    // range of 9. The window starts 60 min in, giving position 4, and ends at 12:00, 120 min in,
    // giving end 8. A ten-hour window stops at the range, 9.
    EXPECT_EQ(info.range, 9);
    EXPECT_EQ(info.position, 4);
    EXPECT_EQ(info.end, 8);
    axis.windowLength = 36000;
    EXPECT_EQ(axis.GetScrollInfo().end, 9);
}

TEST(TimeAxis, TicksCoverTheFileFromTheAlignedStart)
{
    archive::CArchivTimeAxis axis;
    axis.oldestStart = Local(2024, 3, 5, 10, 7);
    axis.newestStart = Local(2024, 3, 5, 11, 0);
    axis.endTime = Local(2024, 3, 5, 11, 5);
    axis.windowStart = Local(2024, 3, 5, 10, 30);
    axis.windowLength = 1800;
    axis.graphSpan = 1800;
    QString start;
    const QStringList ticks = axis.GetTimeTicks(start);
    // Ticks start from oldestStart aligned down (10:07 becomes 10:00) and step by 30 minutes to
    // 11:00. The start text is the window start.
    EXPECT_EQ(ticks, (QStringList{QStringLiteral("10:00 "), QStringLiteral("10:30 "), QStringLiteral("11:00 ")}));
    EXPECT_EQ(start, QStringLiteral("10:30 "));

    axis.newestStart = Local(2024, 3, 15, 11, 0);
    axis.endTime = Local(2024, 3, 15, 11, 0);
    axis.windowLength = 900;
    // Over ten days the list holds 500 labels, and the start label takes the date prefix.
    EXPECT_EQ(axis.GetTimeTicks(start).size(), 500);
    EXPECT_EQ(start, QStringLiteral("5.3 10:30 "));
}

TEST(TimeAxis, ZoomPlacesWindowOnSpanBoundary)
{
    archive::CArchivTimeAxis axis;
    axis.oldestStart = Local(2024, 3, 5, 10, 7);
    axis.windowStart = Local(2024, 3, 5, 11, 20);
    axis.windowLength = 900;
    int position = -1;
    // Position counts windows from the aligned oldest start 10:00. An hour window placed at 11:00
    // is therefore position 1.
    EXPECT_EQ(axis.ZoomWindowStart(2, position), Local(2024, 3, 5, 11, 0)); // 1 hour
    EXPECT_EQ(position, 1);
    position = 3; // unchanged span: the position is taken as given
    // Zoom 0 keeps the 900 s window, so position 3 gives 10:00 plus 3 × 900 s, which is 10:45.
    EXPECT_EQ(axis.ZoomWindowStart(0, position), Local(2024, 3, 5, 10, 45));
    EXPECT_EQ(position, 3);
}

TEST(TimeAxis, EndBlocksAndWrap)
{
    // Wrapping is always non-negative: 3 + 2 in a ring of 4 gives 1, and 0 − 9 gives 3.
    EXPECT_EQ(archive::WrapBlockIndex(3, 2, 4), 1);
    EXPECT_EQ(archive::WrapBlockIndex(0, -9, 4), 3);
    // Zero starts are empty slots, so oldest is the smallest non-zero start and newest is the slot
    // before it in the ring. With every slot empty, oldest is −1.
    const archive::CBlockEnds ends = archive::FindEndBlocks({300, 0, 100, 200});
    EXPECT_EQ(ends.oldest, 2);
    EXPECT_EQ(ends.newest, 0);
    EXPECT_EQ(archive::FindEndBlocks({0, 0}).oldest, -1);
}

TEST(TimeAxis, WindowBlocks)
{
    // A ring of 5 slots starting every 1000 s; slot 3 is the oldest.
    const std::vector<std::uint32_t> table = {3000, 4000, 5000, 1000, 2000};
    const archive::CBlockEnds ends = archive::FindEndBlocks(table);
    const struct {
        std::uint32_t start, end;
        int first, current, count;
    } cases[] = {
        {1500, 3000, 3, 4, 3}, // the slot that starts at the end time holds records of the window
        {1500, 2999, 3, 4, 2},
        {1500, 1600, 3, 4, 2}, // a first block that is not the newest: two blocks at least
        {5500, 6000, 2, 2, 1}, // the newest block alone
        {500, 9000, 3, 4, 5},
    };
    for (const auto& c : cases) {
        // First is the slot with the latest start at or before the window start; it falls back to
        // the oldest slot when the window starts before every slot. Current is the slot after
        // first, and count runs through the window end. For example, 1500–3000 gives slot 3 (start
        // 1000) and then 4 and 0.
        const archive::CWindowBlocks w = archive::FindWindowBlocks(table, ends, CTime(c.start), CTime(c.end));
        EXPECT_EQ(w.first, c.first) << c.start << "-" << c.end;
        EXPECT_EQ(w.current, c.current) << c.start << "-" << c.end;
        EXPECT_EQ(w.count, c.count) << c.start << "-" << c.end;
    }
    const std::vector<std::uint32_t> single = {0, 700, 0};
    const archive::CWindowBlocks one =
        archive::FindWindowBlocks(single, archive::FindEndBlocks(single), CTime(0), CTime(5000));
    // With only slot 1 used, the whole span reads that one block.
    EXPECT_EQ(one.first, 1);
    EXPECT_EQ(one.count, 1);
}

// The clock set back 500 s while slot 2 was recorded: slot 3, written last,
// starts before it.
TEST(TimeAxis, WindowBlocksAfterTheClockWasSetBack)
{
    const std::vector<std::uint32_t> table = {1000, 2000, 3000, 2500, 0, 0};
    const archive::CBlockEnds ends = archive::FindEndBlocks(table);
    // Ring order decides the newest slot, not the largest start: slot 3, starting at 2500, is
    // newest although slot 2 starts at 3000.
    EXPECT_EQ(ends.oldest, 0);
    EXPECT_EQ(ends.newest, 3);
    const struct {
        std::uint32_t start, end;
        int first, current, count;
    } cases[] = {
        {2600, 3600, 1, 2, 3}, // the blocks either side of the setting
        {3300, 3400, 2, 3, 2}, // slot 2 ends at a time nobody knows
        {500, 9000, 0, 1, 4},
        {1500, 1800, 0, 1, 2}, // before the setting: as in any ring
    };
    for (const auto& c : cases) {
        const archive::CWindowBlocks w = archive::FindWindowBlocks(table, ends, CTime(c.start), CTime(c.end));
        EXPECT_EQ(w.first, c.first) << c.start << "-" << c.end;
        EXPECT_EQ(w.current, c.current) << c.start << "-" << c.end;
        EXPECT_EQ(w.count, c.count) << c.start << "-" << c.end;
    }
}

TEST(TimeAxis, ChannelSplitAndDecimation)
{
    // Windows are spread over three channels as evenly as possible, with the earlier channels
    // taking the remainder: 4 gives 2, 1, 1 and 5 gives 2, 2, 1.
    EXPECT_EQ(archive::SplitWindowChannels(4), (std::array<int, 3>{2, 1, 1}));
    EXPECT_EQ(archive::SplitWindowChannels(5), (std::array<int, 3>{2, 2, 1}));
    EXPECT_EQ(archive::SplitWindowChannels(1), (std::array<int, 3>{1, 0, 0}));
    // Up to 15000 there is no decimation (0), and one more gives 2.
    EXPECT_EQ(archive::DecimationPerColumn(15000), 0);
    EXPECT_EQ(archive::DecimationPerColumn(15001), 2);
}

} // namespace

namespace {

// Builds changed records with empty payloads at the given times, so only their spacing can give an
// interval.
CArchivRecordList DataAt(std::initializer_list<std::uint32_t> times)
{
    CArchivRecordList list;
    for (std::uint32_t t : times)
        list.push_back({t, kRecordChanged, {}});
    return list;
}

TEST(TimeAxis, ListIntervalFromRecords)
{
    QByteArray word;
    archive::AppendU32(word, 600);
    CArchivRecordList withWord = DataAt({1000, 1010});
    withWord.push_back({1020, kRecordWord, word});
    const struct {
        CArchivRecordList list;
        int interval;
    } cases[] = {
        {withWord, 600},
        {DataAt({1000, 1060, 1120, 1180, 1240, 9999}), 60},
        {DataAt({1000, 1060, 1120, 1180}), 60},
        {DataAt({1000, 1100, 1200}), 101},
        {DataAt({1000, 1030}), 30},
        {DataAt({1000}), -1},
        {DataAt({1000, 1000}), -1},
        {DataAt({1000, 1000, 1000, 1000, 1000, 1060, 1120}), 60}, // no spacing in the first five: count again
        {{}, -1},
    };
    // A word record's value wins over the data spacing (600, not 10). A single late gap to 9999
    // does not move a spacing of 60. One record, equal times or no records give −1. Five equal
    // times followed by steps of 60 still give 60.
    for (const auto& c : cases)
        EXPECT_EQ(archive::GetListInterval(c.list, 0), c.interval) << c.list.size();
}

TEST(TimeAxis, ListIntervalFromStatusBeforeData)
{
    CVKTStatus vkt;
    vkt.GetArch().SetInterval(900);
    QByteArray vktImage(CVKTStatus::kImageSize, '\0');
    vkt.ToRaw(reinterpret_cast<BYTE*>(vktImage.data()));
    CVKStatus vk;
    vk.SetRecordPeriodIndex(2);
    QByteArray vkImage(CVKStatus::kImageSize, '\0');
    vk.ToRaw(reinterpret_cast<BYTE*>(vkImage.data()));

    CArchivRecordList list = {{900, kRecordStatus, vktImage}};
    // A status record before any data gives the interval when the second argument is 40, and gives
    // −1 when it is 0.
    EXPECT_EQ(archive::GetListInterval(list, 40), 900);
    EXPECT_EQ(archive::GetListInterval(list, 0), -1); // model without a status of that kind
    list = {{900, kRecordStatus, vkImage}};
    // With 10, the VK status's period index 2 is turned into seconds through GetPeriodSeconds.
    EXPECT_EQ(archive::GetListInterval(list, 10), CVKStatus::GetPeriodSeconds(2));
    list = DataAt({1000, 1030});
    list.push_back({1040, kRecordStatus, vkImage}); // after data: spacing counts
    // A status record after data no longer counts, and the 30 s data spacing is returned.
    EXPECT_EQ(archive::GetListInterval(list, 10), 30);
}

} // namespace
