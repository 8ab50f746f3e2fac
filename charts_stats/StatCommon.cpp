/*
 * Shared helpers of the archive statistics: reading a block's record interval, splitting a loaded
 * window into record blocks, mapping stored sliding-window widths onto the offered ones, and the
 * segment bookkeeping and progress stepping of the engines. The values from GetListStatusCode go
 * to CStatEngineCore::TakeInterval, and the interval it holds drives both the covered time and the
 * step size of CStatProgress.
 */
#include "charts_stats/StatCommon.h"

#include "charts_core/CalendarTime.h"

#include <algorithm>

namespace charts::stats {

namespace {

const QString kTimeFormat = QStringLiteral("%H:%M:%S %d.%m.%Y");

// The mean spacing of the records, rounded to the nearest second so that a
// record written a second late does not change the interval. Half the
// number of spacings rounds: records exactly a minute apart give 60, also
// from three records (two spacings take one second, not two).
std::int64_t SpacingOf(const std::int64_t* times, int count)
{
    // Five times 0, 60, 121, 180, 240 give (240 + 2) / 4 = 60; fewer than two times give 0, which
    // callers read as no spacing.
    switch (count) {
    case 5:
        return (times[4] - times[0] + 2) / 4;
    case 4:
        return (times[3] - times[0] + 2) / 3;
    case 3:
        return (times[2] - times[0] + 1) / 2;
    case 2:
        return times[1] - times[0];
    default:
        return 0;
    }
}

int ToInterval(std::int64_t v)
{
    // A word above the int range becomes 2147483647, and a negative spacing from times out of
    // order becomes -1, which TakeInterval ignores.
    return int(std::clamp<std::int64_t>(v, -1, 2147483647));
}

} // namespace

int GetListStatusCode(std::span<const CArchivRecord> list, const StatusPeriodFn& statusPeriod)
{
    std::int64_t times[5] = {};
    int count = 0;
    bool dataSeen = false;
    for (const CArchivRecord& r : list) {
        if (r.type == kRecordWord && r.data.size() >= 4) {
            const std::uint32_t value = archive::ReadU32(r.data.constData());
            // A zero word gives no interval, and the scan goes on.
            if (value != 0)
                return ToInterval(value);
            continue;
        }
        // Status periods count only before the first data record, and only when the engine
        // supplies a reader.
        if (r.type == kRecordStatus && !dataSeen && statusPeriod) {
            const int period = statusPeriod(r);
            if (period != 0)
                return period;
            continue;
        }
        if (!r.IsData() && r.type != kRecordError)
            continue;
        dataSeen = true;
        times[count++] = r.time;
        // Five data times that all share one second give 0, and the group starts over instead of
        // returning.
        if (count == 5) {
            const std::int64_t v = SpacingOf(times, 5);
            if (v != 0)
                return ToInterval(v);
            count = 0;
        }
    }
    // This handles the leftover group of fewer than five; no times or a single time gives -1.
    const std::int64_t v = SpacingOf(times, count);
    return v != 0 ? ToInterval(v) : -1;
}

std::vector<std::span<const CArchivRecord>> WindowBlocks(const CArchivWindow& window)
{
    std::vector<std::span<const CArchivRecord>> blocks;
    const std::size_t total = window.records.size();
    for (std::size_t b = 0; b < window.blockFirstRecord.size(); ++b) {
        // Start indexes are clamped to the record count, so a start past the end, or one before
        // the previous block's, gives an empty span, not an out-of-range one.
        const std::size_t first = std::min(window.blockFirstRecord[b], total);
        const std::size_t end =
            b + 1 < window.blockFirstRecord.size() ? std::min(window.blockFirstRecord[b + 1], total) : total;
        blocks.emplace_back(window.records.data() + first, end > first ? end - first : 0);
    }
    return blocks;
}

int WindowIndexOf(int seconds)
{
    const auto* at = std::find(kWindowWidths.begin(), kWindowWidths.end(), seconds);
    // A width not in the table, such as 45 s, maps to index 0 and so to 60 s.
    return at == kWindowWidths.end() ? 0 : int(at - kWindowWidths.begin());
}

int WindowWidthInUse(int seconds)
{
    return kWindowWidths[std::size_t(WindowIndexOf(seconds))];
}

// ---- CStatEngineCore ----

void CStatEngineCore::BeginSegment(CTime start)
{
    m_segmentStart = start;
    m_records = 0;
    m_minInterval = kNoInterval;
    m_maxInterval = 0;
    m_covered.Start(start);
    // The interval is not reset, so a new segment counts covered time with the interval the
    // previous one ended with.
    m_covered.SetInterval(m_interval);
}

bool CStatEngineCore::TakeInterval(int seconds, bool inWindow)
{
    // Values of 1 and below, including the -1 of GetListStatusCode, neither widen the range nor
    // replace the interval.
    if (seconds <= 1)
        return false;
    // Only intervals read for records in the window widen the range the tail reports.
    if (inWindow) {
        m_minInterval = std::min(m_minInterval, seconds);
        m_maxInterval = std::max(m_maxInterval, seconds);
    }
    if (seconds == m_interval)
        return false;
    m_interval = seconds;
    m_covered.SetInterval(seconds);
    return true;
}

void CStatEngineCore::FillTail(CStatTail& tail, CTime end) const
{
    tail.segmentStart = m_segmentStart;
    tail.startText = m_segmentStart.Format(kTimeFormat);
    tail.endText = end.Format(kTimeFormat);
    tail.lengthText.clear();
    tail.coveredText.clear();
    const std::int64_t length = std::int64_t(end.GetTime()) - std::int64_t(m_segmentStart.GetTime());
    if (length >= 0) {
        // Covered time is clamped to the segment length; for example, 1800 s covered of 3600 s
        // shows "(50.0%)".
        const std::int64_t covered = std::clamp<std::int64_t>(m_covered.GetSeconds(), 0, length);
        tail.lengthText = charts::FormatDuration(int(length));
        // A segment of no length is not covered at all.
        const double share = length > 0 ? double(covered) * 100.0 / double(length) : 0.0;
        tail.coveredText = charts::FormatDuration(int(covered)) + QString::asprintf(" (%0.1f%%)", share);
    }
    if (m_maxInterval == 0)
        tail.intervalText = QStringLiteral("--");
    else if (m_minInterval == m_maxInterval)
        tail.intervalText = QString::asprintf("%d [s]", m_maxInterval);
    else
        tail.intervalText = QString::asprintf("%d-%d [s]", m_minInterval, m_maxInterval);
}

// ---- CStatProgress ----

void CStatProgress::Step(int interval)
{
    // A window shorter than one record interval still ends at 100 %. The
    // step is worked out again only when the interval changes.
    if (interval != m_stepInterval) {
        // A span of 3600 s at 60 s makes 60 steps of about 1.67 %. An interval of 0, or one longer
        // than the span, gives a single step of 100.
        const unsigned steps = interval > 0 ? unsigned(std::max(m_span, 0)) / unsigned(interval) : 0u;
        m_step = 100.0 / double(std::max(steps, 1u));
        m_stepInterval = interval;
    }
    m_value += m_step;
    // The summed steps can pass 100, so the shown value is capped and reported only when it
    // changes.
    const int shown = std::min(int(m_value), 100);
    if (m_report && shown != m_shown) {
        m_shown = shown;
        m_report(shown);
    }
}

} // namespace charts::stats
