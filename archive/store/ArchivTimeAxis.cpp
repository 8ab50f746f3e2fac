/*
 * Works out the time axis of an archive's graph window: zoom spans, window starts aligned to
 * calendar boundaries, tick and span labels, and a scroll bar counted in quarter hours. The
 * CArchivTimeAxis methods read its members oldestStart, newestStart, endTime, windowStart,
 * windowLength and graphSpan, so these must be set before any of them is called. The free
 * functions then find which ring blocks a window spans, split them into three groups, thin dense
 * channels, and estimate a record list's interval.
 */
#include "archive/store/ArchivTimeAxis.h"
#include "archive/store/ArchivRingOrder.h"

#include "model/VKStatus.h"
#include "model/VKTStatus.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <ctime>

using platform::CTime;

namespace archive {

namespace {

// Scroll unit of GetScrollInfo, and the file span up to which GetZoomList offers a single zoom.
constexpr std::int64_t kQuarter = 900;
constexpr int kMaxTicks = 500;
constexpr int kMaxPointsPerChannel = 15000;

std::int64_t AxisSeconds(CTime t)
{
    return std::int64_t(t.GetTime());
}

CTime At(std::int64_t seconds)
{
    return CTime(CTime::time_type(seconds));
}

// Ceiling division for non-negative t: 1800 gives 2, 1801 gives 3.
std::int64_t CeilQuarters(std::int64_t t)
{
    return t / kQuarter + (t % kQuarter != 0 ? 1 : 0);
}

} // namespace

// Returns the index of the first kZoomSpans entry at least `seconds` long; a longer span falls
// back to the last index.
int ZoomIndexFor(std::int64_t seconds)
{
    for (std::size_t i = 0; i < kZoomSpans.size(); ++i)
        if (kZoomSpans[i] >= seconds)
            return int(i);
    return int(kZoomSpans.size()) - 1;
}

CTime AlignWindowStart(CTime t, int zoom)
{
    zoom = std::clamp(zoom, 0, int(kZoomSpans.size()) - 1);
    const std::int64_t span = kZoomSpans[std::size_t(zoom)];
    std::tm tm{};
    // When the local time cannot be had, the time is returned unaligned.
    if (!t.GetLocalTm(tm))
        return t;
    CTime base;
    std::int64_t step = span;
    // Spans over a day step whole days from the first of the month, spans over an hour step from
    // midnight, and shorter ones step from the full hour.
    if (span > 86400) {
        base = CTime(tm.tm_year + 1900, tm.tm_mon + 1, 1, 0, 0, 0);
        step = 86400;
    } else if (span > 3600) {
        base = CTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0);
    } else {
        base = CTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, 0, 0);
    }
    std::int64_t b = AxisSeconds(base);
    // Moves to the last step boundary strictly before t. With step 900 from 10:00 and t at 10:40,
    // (2400-1)/900 is 2, giving 10:30. At 10:15 exactly, base+step is not below t, so the start
    // stays 10:00.
    if (b + step < AxisSeconds(t))
        b += (AxisSeconds(t) - b - 1) / step * step;
    return At(b);
}

QString FormatSpan(int seconds)
{
    const QString hours = platform::LoadString(platform::IDS_SPAN_HOURS);
    const QString minutes = platform::LoadString(platform::IDS_SPAN_MINUTES);
    // Minutes are rounded down to a grid that grows with the span: 5400 s gives "1 h 30 min" on
    // the 15-minute grid, and 2700 s gives 40 minutes.
    const int h = seconds / 3600;
    int m = seconds / 60 - 60 * h;
    if (h == 1 || h == 2) {
        const int grid = h == 1 ? 15 : 30;
        m -= m % grid;
        return QStringLiteral("%1%2 %3%4 ").arg(h).arg(hours).arg(m).arg(minutes);
    }
    if (h >= 3)
        return QStringLiteral("%1%2 ").arg(h).arg(hours);
    if (m > 10 && m < 30)
        m -= m % 5;
    else if (m >= 30)
        m -= m % 10;
    return QStringLiteral("%1%2 ").arg(m).arg(minutes);
}

QString FormatTick(CTime t, bool withDate, int graphSpan)
{
    std::tm tm{};
    if (!t.GetLocalTm(tm))
        return {};
    QString text;
    if (withDate)
        text = QStringLiteral("%1.%2 ").arg(tm.tm_mday).arg(tm.tm_mon + 1);
    int hour = tm.tm_hour;
    int minute = tm.tm_min;
    const auto roundUp = [&minute](int grid) { minute = (minute + grid - 1) / grid * grid; };
    // graphSpan picks how the minute is rounded up. Below 800 any seconds count as a further
    // minute, and wider graphs round to 5, 15 or 30 minutes or to the full hour. For example,
    // 10:58 at graphSpan 3000 becomes 10:60, then 11:00.
    if (graphSpan < 800) {
        if (tm.tm_sec > 0)
            ++minute;
    } else if (graphSpan == 800 || graphSpan == 21600) {
        // these widths label the minute as it is
    } else if (graphSpan < 3600) {
        roundUp(5);
    } else if (graphSpan < 10800) {
        roundUp(15);
    } else if (graphSpan < 21600) {
        roundUp(30);
    } else if (minute != 0) {
        minute = 60;
    }
    // A minute rounded to 60 wraps to the next hour, and the hour wraps modulo 24.
    if (minute >= 60) {
        minute = 0;
        hour = (hour + 1) % 24;
    }
    text += QStringLiteral("%1:%2 ").arg(hour).arg(minute, 2, 10, QLatin1Char('0'));
    return text;
}

QStringList CArchivTimeAxis::GetZoomList(QString& spanText) const
{
    const std::int64_t fileSpan = AxisSeconds(endTime) - AxisSeconds(oldestStart);
    int count = 1;
    // The zoom list is one entry long for files up to a quarter hour. Otherwise it runs up to the
    // first span covering the whole file, or all spans when none does.
    if (fileSpan > kQuarter) {
        count = int(kZoomSpans.size());
        for (std::size_t i = 0; i < kZoomSpans.size(); ++i)
            if (kZoomSpans[i] >= fileSpan) {
                count = int(i) + 1;
                break;
            }
    }
    // Zoom names come from one comma-separated string resource, in the order of kZoomSpans.
    const QStringList names = platform::LoadString(platform::IDS_ZOOM_SPAN_NAMES).split(QLatin1Char(','));
    spanText = FormatSpan(windowLength);
    return names.mid(0, count);
}

CScrollInfo CArchivTimeAxis::GetScrollInfo() const
{
    // Counts from the quarter that holds the earlier of oldestStart and windowStart. For example,
    // if that quarter is 10, a window starting at 9900 s and lasting 1800 s gets position 1 and
    // end ceil(11700/900)-10 = 3.
    const std::int64_t q0 = std::min(AxisSeconds(oldestStart), AxisSeconds(windowStart)) / kQuarter;
    CScrollInfo info;
    info.range = int(std::max<std::int64_t>(CeilQuarters(AxisSeconds(endTime)) - q0, 1));
    info.position = int(std::max<std::int64_t>(AxisSeconds(windowStart) / kQuarter - q0, 0));
    info.end = int(std::min<std::int64_t>(CeilQuarters(AxisSeconds(windowStart) + windowLength) - q0, info.range));
    return info;
}

QStringList CArchivTimeAxis::GetTimeTicks(QString& startText) const
{
    const int zoom = ZoomIndexFor(windowLength);
    const std::int64_t step = kZoomSpans[std::size_t(zoom)];
    // Two more ticks than whole steps cover the file; the last is dropped below when it falls
    // after endTime.
    std::int64_t count = (AxisSeconds(endTime) - AxisSeconds(oldestStart)) / step + 2;
    std::tm first{};
    std::tm last{};
    // The date is left out only when the oldest and newest blocks start on the same day and month.
    const bool sameDay = oldestStart.GetLocalTm(first) && newestStart.GetLocalTm(last) &&
                         first.tm_mday == last.tm_mday && first.tm_mon == last.tm_mon;
    startText = FormatTick(windowStart, !sameDay, graphSpan);
    const std::int64_t base = AxisSeconds(AlignWindowStart(oldestStart, zoom));
    if (base + (count - 1) * step > AxisSeconds(endTime))
        --count;
    QStringList labels;
    for (std::int64_t i = 0; i < std::min<std::int64_t>(count, kMaxTicks); ++i)
        labels << FormatTick(At(base + i * step), !sameDay, graphSpan);
    return labels;
}

CTime CArchivTimeAxis::ZoomWindowStart(int zoom, int& position) const
{
    const std::int64_t span = kZoomSpans[std::size_t(std::clamp(zoom, 0, int(kZoomSpans.size()) - 1))];
    const std::int64_t base = AxisSeconds(AlignWindowStart(oldestStart, zoom));
    // A negative position or a zoom that changes the window length makes the position be
    // recomputed as whole spans from the aligned base to the current window start.
    if (position < 0 || span != windowLength)
        position = int(std::max<std::int64_t>(AxisSeconds(windowStart) - base, 0) / span);
    return At(base + std::int64_t(position) * span);
}

// Ring arithmetic with a non-negative result: slot 0 with offset -1 in 8 slots gives 7. A slot
// count of zero or less gives 0.
int WrapBlockIndex(int slot, int offset, int slotCount)
{
    if (slotCount <= 0)
        return 0;
    const int r = (slot + offset) % slotCount;
    return r < 0 ? r + slotCount : r;
}

CBlockEnds FindEndBlocks(const std::vector<std::uint32_t>& slotTimes)
{
    // The window's walk runs from the block written first to the one written
    // last: after the clock was set back the blocks recorded since start
    // earlier than those before the setting, yet they are the newest.
    CBlockEnds ends;
    FindEndSlots(slotTimes, ends.oldest, ends.newest);
    return ends;
}

CWindowBlocks FindWindowBlocks(const std::vector<std::uint32_t>& slotTimes, CBlockEnds ends, CTime start, CTime end)
{
    CWindowBlocks w;
    const int n = int(slotTimes.size());
    if (ends.oldest < 0 || ends.newest < 0 || n == 0)
        return w;
    const auto timeOf = [&slotTimes](int slot) { return std::int64_t(slotTimes[std::size_t(slot)]); };
    // After the clock was set back the start times fall once along the ring.
    // A block the next one starts before ends at an unknown time, so the
    // window's first block is found no later than it; its last one is the
    // one written last that starts no later than the window's end, so that
    // the blocks written since the setting are not left out.
    int first = ends.oldest;
    // The steps counter bounds each walk to one turn of the ring, even when newest or first is
    // never met.
    for (int steps = 0; first != ends.newest && steps < n; ++steps) {
        const int next = WrapBlockIndex(first, 1, n);
        if (timeOf(next) > AxisSeconds(start) || timeOf(next) < timeOf(first))
            break;
        first = next;
    }
    w.first = first;
    if (first == ends.newest) {
        w.current = first;
        w.count = 1;
        return w;
    }
    int last = ends.newest;
    for (int steps = 0; last != first && steps < n; ++steps) {
        if (timeOf(last) <= AxisSeconds(end))
            break;
        last = WrapBlockIndex(last, -1, n);
    }
    w.current = WrapBlockIndex(first, 1, n);
    // The ring distance from first to last, plus one. With 10 slots, first 8 and last 2, (2-8)%10
    // wraps to 4, so count is 5 (blocks 8, 9, 0, 1, 2). It is never below 2, so the block after
    // first is included.
    w.count = std::max(WrapBlockIndex(last, -first, n) + 1, 2);
    return w;
}

std::array<int, 3> SplitWindowChannels(int blocks)
{
    if (blocks <= 0)
        return {0, 0, 0};
    // Three parts that add up to `blocks`, with the remainder going to the earlier parts: 7 gives
    // 3, 2, 2 and 8 gives 3, 3, 2.
    return {(blocks + 2) / 3, blocks / 3 + (blocks % 3 == 2 ? 1 : 0), blocks / 3};
}

int DecimationPerColumn(int points)
{
    // Zero means every point is kept. Above 15000 points the divisor keeps at most 15000 per
    // channel: 40000 gives 3.
    return points > kMaxPointsPerChannel ? points / kMaxPointsPerChannel + 1 : 0;
}

int GetListInterval(const CArchivRecordList& records, int modelNumber)
{
    const bool vk = (modelNumber >= 8 && modelNumber <= 19) || (modelNumber >= 22 && modelNumber <= 33);
    const bool vkt = modelNumber >= 34 && modelNumber <= 99;
    std::vector<std::int64_t> times; // data and outage records since the count began
    for (const CArchivRecord& r : records) {
        // A record of kRecordWord states the interval outright and ends the search; if it holds
        // fewer than four bytes, the result is -1.
        if (r.type == kRecordWord)
            return r.data.size() >= 4 ? int(ReadU32(r.data.constData())) : -1;
        // A status record counts only before any time is gathered. Its model number chooses how
        // the image is read, and other models skip it.
        if (r.type == kRecordStatus && times.empty()) {
            const BYTE* image = reinterpret_cast<const BYTE*>(r.data.constData());
            if (vk && r.data.size() >= CVKStatus::kImageSize) {
                CVKStatus status;
                status.FromRaw(image);
                return status.GetRecordPeriodSeconds();
            }
            if (vkt && r.data.size() >= CVKTStatus::kImageSize) {
                CVKTStatus status;
                status.FromRaw(image);
                return status.GetArch().GetInterval();
            }
            continue;
        }
        if (!(r.IsData() || r.type == kRecordError))
            continue;
        times.push_back(std::int64_t(r.time));
        if (times.size() == 5) {
            // Rounded mean of four gaps: times 0, 60, 120, 180 and 241 give (241+2)/4 = 60. Five
            // records at one time give 0, and the count starts again.
            const std::int64_t spacing = (times[4] - times[0] + 2) / 4;
            if (spacing != 0)
                return int(spacing);
            times.clear();
        }
    }
    // The list ended before five times were gathered, so the two to four left are averaged the
    // same way. Fewer than two, or a zero spacing, give -1.
    std::int64_t spacing = 0;
    switch (times.size()) {
    case 4:
        spacing = (times[3] - times[0] + 2) / 3;
        break;
    case 3:
        spacing = (times[2] - times[0] + 2) / 2;
        break;
    case 2:
        spacing = times[1] - times[0];
        break;
    default:
        break;
    }
    return spacing != 0 ? int(spacing) : -1;
}

} // namespace archive
