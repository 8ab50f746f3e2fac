#include "charts_core/GraphTrace.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// A range of no height would divide by zero; such a series is drawn flat.
double Height(double maximum, double minimum)
{
    const double h = maximum - minimum;
    return h != 0.0 ? h : 1.0;
}

std::int32_t Clamp32(double v)
{
    v = std::clamp(v, -2147483647.0, 2147483647.0);
    return std::int32_t(v);
}

std::atomic<std::uint64_t> g_revisions{0};

struct ThinRunResult {
    std::size_t stop = 0;    // the first point not thinned
    std::size_t written = 0; // points put out
};

// Thins points [from, end) of `p` into `out` (which may be `p + from`: a
// unit of points is read before its one or two points are written). Each run
// of gaps becomes one gap; each group of up to `group` points between gaps
// becomes its highest and lowest point in order of x (at the same x the
// lower first), one point when they are level. With `more`, points can
// follow `end`: a run of gaps or a group not yet full that reaches `end` is
// left for later. `lastY` takes the y of the last valid point thinned.
ThinRunResult ThinRun(CGraphPoint* p, std::size_t from, std::size_t end, std::size_t group, bool more,
                      CGraphPoint* out, std::optional<std::int32_t>& lastY)
{
    ThinRunResult r;
    std::size_t i = from;
    while (i < end) {
        const std::size_t begin = i;
        if (p[i].IsGap()) {
            while (i < end && p[i].IsGap())
                ++i;
            if (i == end && more)
                return {begin, r.written};
            out[r.written++] = CGraphPoint{};
            continue;
        }
        // The painter draws a group as one stroke from its top to its
        // bottom: only those two points matter.
        std::size_t top = i;
        std::size_t bottom = i;
        for (; i < end && i - begin < group && !p[i].IsGap(); ++i) {
            if (p[i].y < p[top].y)
                top = i;
            if (p[i].y > p[bottom].y)
                bottom = i;
        }
        if (i == end && i - begin < group && more)
            return {begin, r.written};
        const CGraphPoint a = p[top];
        const CGraphPoint b = p[bottom];
        lastY = p[i - 1].y;
        if (a.y == b.y) {
            out[r.written++] = a;
        } else {
            const bool bottomFirst = b.x <= a.x;
            out[r.written++] = bottomFirst ? b : a;
            out[r.written++] = bottomFirst ? a : b;
        }
    }
    r.stop = end;
    return r;
}

} // namespace

void CGraphTrace::Touch()
{
    m_revision = g_revisions.fetch_add(1, std::memory_order_relaxed) + 1;
    m_changes.channels = {};
}

void CGraphTrace::TouchPoint(int channel, int index)
{
    m_revision = g_revisions.fetch_add(1, std::memory_order_relaxed) + 1;
    ChangedPoints& c = m_changes.channels[std::size_t(channel)];
    if (c.whole)
        return;
    const std::size_t i = std::size_t(index);
    if (c.from == c.to) {
        c.from = i;
        c.to = i + 1;
    } else {
        c.from = std::min(c.from, i);
        c.to = std::max(c.to, i + 1);
    }
}

CGraphTrace::ChangedPoints CGraphTrace::TakeChanges(int channel) const
{
    if (channel < 0 || channel >= kChannels)
        return {};
    return std::exchange(m_changes.channels[std::size_t(channel)], ChangedPoints{false, 0, 0});
}

CGraphTrace::CGraphTrace(QString name, QString unit, QString group, std::uint32_t colour, float defaultMaximum,
                         float defaultMinimum)
    : m_name(std::move(name))
    , m_unit(std::move(unit))
    , m_group(std::move(group))
    , m_colour(colour)
    , m_max(defaultMaximum)
    , m_min(defaultMinimum)
    , m_defaultMax(defaultMaximum)
    , m_defaultMin(defaultMinimum)
{
    Touch();
}

double CGraphTrace::ValueOfY(std::int32_t y) const
{
    return double(m_max) - double(y - 1) * Height(m_max, m_min) / kHeight;
}

void CGraphTrace::SetRange(float maximum, float minimum, bool rescale)
{
    if (rescale) {
        const double newHeight = Height(maximum, minimum);
        for (auto& channel : m_points)
            for (auto& p : channel) {
                if (p.IsGap())
                    continue;
                const double value = ValueOfY(p.y);
                p.y = Clamp32((double(maximum) - value) * kHeight / newHeight + 1.0);
            }
        for (Thinning& t : m_thinning)
            if (t.lastY)
                t.lastY = Clamp32((double(maximum) - ValueOfY(*t.lastY)) * kHeight / newHeight + 1.0);
    }
    m_max = maximum;
    m_min = minimum;
    Touch();
}

void CGraphTrace::Rescale(platform::CTime origin, int span, bool rescale)
{
    if (rescale) {
        const double oldSpan = std::max(m_span, 1);
        const double newSpan = std::max(span, 1);
        const double shift = double(std::int64_t(m_origin.GetTime()) - std::int64_t(origin.GetTime()));
        auto moved = m_points;
        for (auto& channel : moved)
            for (auto& p : channel) {
                if (p.IsGap())
                    continue;
                // The tolerance is a tenth of a second whatever the window:
                // a point stored a fraction of a second before the new start
                // (x is truncated) still belongs to the window.
                const double t = double(p.x) * oldSpan / kWidth + shift;
                if (t < -0.1)
                    throw CGraphTraceRangeError();
                p.x = Clamp32(std::max(t, 0.0) * kWidth / newSpan);
            }
        m_points = std::move(moved);
    }
    m_origin = origin;
    m_span = span;
    Touch();
}

void CGraphTrace::RollChannels()
{
    if (m_points[2].empty())
        return;
    m_points[0] = std::move(m_points[1]);
    m_points[1] = std::move(m_points[2]);
    m_points[2].clear();
    m_thinning = {};
    Touch();
}

void CGraphTrace::SetPointCount(int channel, int count)
{
    if (channel < 0 || channel >= kChannels)
        return;
    auto& points = m_points[std::size_t(channel)];
    points.clear();
    points.shrink_to_fit();
    if (count > 0)
        points.assign(std::size_t(count), CGraphPoint{});
    m_thinning[std::size_t(channel)] = {};
    Touch();
}

CGraphPoint* CGraphTrace::SlotAt(int channel, int index)
{
    if (channel < 0 || channel >= kChannels || index < 0)
        return nullptr;
    auto& points = m_points[std::size_t(channel)];
    const Thinning& t = m_thinning[std::size_t(channel)];
    if (!t.filling)
        return std::size_t(index) < points.size() ? &points[std::size_t(index)] : nullptr;
    if (index < t.base || index >= t.count)
        return nullptr;
    // Room not yet stored is gaps: stored as the filling reaches it.
    const std::size_t at = t.rawStart + std::size_t(index - t.base);
    if (at >= points.size())
        points.resize(at + 1);
    return &points[at];
}

std::optional<std::int32_t> CGraphTrace::LastValidY(int channel, std::size_t end) const
{
    for (int c = channel; c >= 0; --c) {
        const auto& points = m_points[std::size_t(c)];
        const Thinning& t = m_thinning[std::size_t(c)];
        const std::size_t first = t.filling ? t.rawStart : 0;
        if (!t.held)
            for (std::size_t i = std::min(c == channel ? end : points.size(), points.size()); i-- > first;)
                if (!points[i].IsGap())
                    return points[i].y;
        if (t.filling || t.held) {
            if (t.lastY)
                return t.lastY;
        }
        end = SIZE_MAX;
    }
    return std::nullopt;
}

std::int32_t CGraphTrace::XOf(platform::CTime time) const
{
    const double dt = double(std::int64_t(time.GetTime()) - std::int64_t(m_origin.GetTime()));
    return Clamp32(dt * kWidth / std::max(m_span, 1));
}

std::int32_t CGraphTrace::YOf(double value) const
{
    if (value > m_defaultMax)
        return kAboveRangeY;
    if (value < m_defaultMin)
        return kBelowRangeY;
    return Clamp32((double(m_max) - value) * kHeight / Height(m_max, m_min) + 1.0);
}

void CGraphTrace::SetPoint(int channel, int index, platform::CTime time, double value)
{
    CGraphPoint* slot = SlotAt(channel, index);
    if (!slot)
        return;
    if (m_absolute)
        value = std::fabs(value);
    *slot = {XOf(time), YOf(value)};
    m_gapFlag = false;
    TouchPoint(channel, index);
}

void CGraphTrace::SetGap(int channel, int index, bool flag)
{
    CGraphPoint* slot = SlotAt(channel, index);
    if (!slot)
        return;
    *slot = CGraphPoint{};
    if (flag)
        m_gapFlag = true;
    TouchPoint(channel, index);
}

void CGraphTrace::SetHoldPoint(int channel, int index, platform::CTime time)
{
    CGraphPoint* slot = SlotAt(channel, index);
    if (!slot)
        return;
    TouchPoint(channel, index);
    *slot = CGraphPoint{};
    if (m_gapFlag)
        return;
    const std::size_t at = std::size_t(slot - m_points[std::size_t(channel)].data());
    if (const std::optional<std::int32_t> y = LastValidY(channel, at))
        *slot = {XOf(time), *y};
}

void CGraphTrace::FreePoints()
{
    for (int c = 0; c < kChannels; ++c)
        SetPointCount(c, 0);
}

void CGraphTrace::StartThinning(int channel, int count, int perColumn)
{
    if (perColumn < 1 || channel < 0 || channel >= kChannels) {
        SetPointCount(channel, count);
        return;
    }
    auto& points = m_points[std::size_t(channel)];
    points.clear();
    points.shrink_to_fit();
    Thinning& t = m_thinning[std::size_t(channel)];
    t = {};
    t.filling = true;
    t.perColumn = perColumn;
    t.count = std::max(count, 0);
    Touch();
}

void CGraphTrace::ThinUpTo(int channel, int index)
{
    if (channel < 0 || channel >= kChannels)
        return;
    Thinning& t = m_thinning[std::size_t(channel)];
    index = std::min(index, t.count);
    if (!t.filling || index <= t.base)
        return;
    auto& points = m_points[std::size_t(channel)];
    const std::size_t end = t.rawStart + std::size_t(index - t.base);
    if (points.size() < end)
        points.resize(end);
    const ThinRunResult r = ThinRun(points.data(), t.rawStart, end, 2 * std::size_t(t.perColumn), true,
                                    points.data() + t.rawStart, t.lastY);
    // What is not final yet moves down behind the thinned points.
    const auto rest = points.begin() + std::ptrdiff_t(r.stop);
    const auto to = points.begin() + std::ptrdiff_t(t.rawStart + r.written);
    points.erase(std::move(rest, points.end(), to), points.end());
    t.base += int(r.stop - t.rawStart);
    t.rawStart += r.written;
    Touch();
}

void CGraphTrace::EndThinning(int channel)
{
    if (channel < 0 || channel >= kChannels)
        return;
    Thinning& t = m_thinning[std::size_t(channel)];
    if (!t.filling)
        return;
    auto& points = m_points[std::size_t(channel)];
    // Room never filled is a run of gaps, and a run draws as one gap.
    if (points.size() - t.rawStart < std::size_t(t.count - t.base))
        points.push_back(CGraphPoint{});
    const ThinRunResult r = ThinRun(points.data(), t.rawStart, points.size(), 2 * std::size_t(t.perColumn), false,
                                    points.data() + t.rawStart, t.lastY);
    points.resize(t.rawStart + r.written);
    points.shrink_to_fit();
    t.filling = false;
    t.held = true;
    Touch();
}

void CGraphTrace::CloseThinning()
{
    for (int c = 0; c < kChannels; ++c)
        EndThinning(c);
    m_thinning = {};
}

void CGraphTrace::Decimate(int perColumn)
{
    if (perColumn < 1)
        return;
    m_thinning = {};
    for (auto& points : m_points) {
        if (points.empty())
            continue;
        // In place, in one pass over the points as they are: a year's
        // channel holds hundreds of thousands, and a copy of them cost more
        // than the pass.
        std::optional<std::int32_t> lastY;
        const ThinRunResult r =
            ThinRun(points.data(), 0, points.size(), 2 * std::size_t(perColumn), false, points.data(), lastY);
        points.resize(r.written);
        points.shrink_to_fit();
    }
    Touch();
}

const std::vector<CGraphPoint>& CGraphTrace::Points(int channel) const
{
    static const std::vector<CGraphPoint> none;
    if (channel < 0 || channel >= kChannels)
        return none;
    return m_points[std::size_t(channel)];
}
