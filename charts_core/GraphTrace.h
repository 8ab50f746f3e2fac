#pragma once

#include "platform/Time32.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// One point of a trace in the graph's logical coordinates: x on 0..30000
// across the time axis, y on 1..15001 down the value axis. A gap is (-1, -1).
struct CGraphPoint {
    std::int32_t x = -1;
    std::int32_t y = -1;
    bool IsGap() const { return x == -1 && y == -1; }
    bool operator==(const CGraphPoint&) const = default;
};

// A new time base that would put points far before its origin: the caller
// rebuilds the trace from its records.
class CGraphTraceRangeError : public std::runtime_error {
public:
    CGraphTraceRangeError() : std::runtime_error("graph point before the time origin") {}
};

// What a painter keeps with a trace between paints to draw it again
// quickly (the painter's own kind). It lives and dies with its trace; a copy
// of the trace starts without one.
class CGraphTracePaintCache {
public:
    virtual ~CGraphTracePaintCache() = default;
};

// One graph series. Its points sit in three channels (oldest first), so a
// live graph can drop its oldest third without touching the rest; every
// point is already scaled into the series' time base and value range.
class CGraphTrace {
public:
    static constexpr int kChannels = 3;
    static constexpr int kWidth = 30000;
    static constexpr int kHeight = 15000;
    static constexpr std::int32_t kAboveRangeY = 0;
    static constexpr std::int32_t kBelowRangeY = 16000;

    CGraphTrace(QString name, QString unit, QString group, std::uint32_t colour, float defaultMaximum,
                float defaultMinimum);

    const QString& Name() const { return m_name; }
    const QString& Unit() const { return m_unit; }
    // `divisor`: what the unit's prefix stands for (1000 for "kV"). Points
    // and range stay in the base unit; the value axis shows them divided,
    // so its numbers always match the unit it names.
    void SetUnit(const QString& unit, double divisor = 1.0)
    {
        m_unit = unit;
        m_divisor = divisor > 0 ? divisor : 1.0;
    }
    double Divisor() const { return m_divisor; }
    const QString& Group() const { return m_group; }
    std::uint32_t Colour() const { return m_colour; }
    void SetColour(std::uint32_t colour) { m_colour = colour; }
    int Option() const { return m_absolute; }
    void SetOption(int absolute) { m_absolute = absolute; }

    float Maximum() const { return m_max; }
    float Minimum() const { return m_min; }
    float DefaultMaximum() const { return m_defaultMax; }
    float DefaultMinimum() const { return m_defaultMin; }
    void SetDefaultRange(float maximum, float minimum)
    {
        m_defaultMax = maximum;
        m_defaultMin = minimum;
    }
    platform::CTime Origin() const { return m_origin; }
    int Span() const { return m_span; }
    bool GapFlag() const { return m_gapFlag; }

    // The current value range; with `rescale` the stored points move from the
    // old range to the new one (gaps stay gaps).
    void SetRange(float maximum, float minimum, bool rescale);
    // The time base; with `rescale` the stored points move to it. Throws
    // CGraphTraceRangeError, points unchanged, when a point would lie more
    // than a tenth of a unit before the new origin.
    void Rescale(platform::CTime origin, int span, bool rescale);
    // When the third channel holds points: the oldest channel goes and the
    // other two move down, leaving the third empty.
    void RollChannels();

    // Empties the channel and makes room for `count` points, all gaps.
    void SetPointCount(int channel, int count);
    // Points out of the channel's room are ignored.
    void SetPoint(int channel, int index, platform::CTime time, double value);
    // `flag`: the missing value must not be bridged by later hold points.
    void SetGap(int channel, int index, bool flag);
    // The last valid value before the point, searched back into older
    // channels, at this time; a gap when there is none or the gap flag is set.
    void SetHoldPoint(int channel, int index, platform::CTime time);
    void FreePoints();
    // Thins every channel out for drawing: each run of gaps becomes one gap,
    // and each group of up to 2 × `perColumn` points between gaps becomes
    // its highest and lowest point in order of x (one point when they are
    // level).
    void Decimate(int perColumn);
    // A long channel filled in index order and thinned out as it is filled,
    // so that a year's channel never holds all its points at once; what it
    // ends with is what Decimate(perColumn) makes of the filled channel.
    // StartThinning makes room for `count` points as SetPointCount does;
    // ThinUpTo says the points before `index` are final (none may be set
    // there after); EndThinning thins the rest. Meanwhile Points() holds
    // thinned and unthinned points together, and hold points look back at
    // the values as they were filled. CloseThinning ends that look-back for
    // every channel: the thinned points answer it again, as after Decimate.
    // Without `perColumn` the channel is filled whole, as after
    // SetPointCount.
    void StartThinning(int channel, int count, int perColumn);
    void ThinUpTo(int channel, int index);
    void EndThinning(int channel);
    void CloseThinning();

    const std::vector<CGraphPoint>& Points(int channel) const;
    // Changes with every change of the points, unique across all traces, so
    // that a drawing cache keyed by it never mistakes one trace's points for
    // another's.
    std::uint64_t Revision() const { return m_revision; }
    // The value a stored y stands for in the current range.
    double ValueOfY(std::int32_t y) const;

    // The painter's cache of this trace, none until a painter sets one.
    CGraphTracePaintCache* PaintCache() const { return m_paintCache.cache.get(); }
    void SetPaintCache(std::unique_ptr<CGraphTracePaintCache> cache) const { m_paintCache.cache = std::move(cache); }

    // Which points of a channel changed since the last TakeChanges of that
    // channel: the indexes [from, to) (none when equal), or the whole
    // channel (new room, new scale, new time base, rolled or thinned out).
    // A drawing cache that follows the trace takes them to mend itself
    // instead of reading every point again; until the first take, and in a
    // copy of the trace, the whole channel counts as changed.
    struct ChangedPoints {
        bool whole = true;
        std::size_t from = 0;
        std::size_t to = 0;
    };
    ChangedPoints TakeChanges(int channel) const;

private:
    std::int32_t XOf(platform::CTime time) const;
    std::int32_t YOf(double value) const;
    // Where point `index` of the channel is stored, nullptr out of its room
    // (or in its thinned part).
    CGraphPoint* SlotAt(int channel, int index);
    // The y of the last valid point of channel `channel` before stored
    // position `end` and of the channels before it; none when there is no
    // such point.
    std::optional<std::int32_t> LastValidY(int channel, std::size_t end) const;
    // A change of every point, or of one point only.
    void Touch();
    void TouchPoint(int channel, int index);

    QString m_name;
    QString m_unit;
    double m_divisor = 1.0;
    QString m_group;
    std::uint32_t m_colour = 0;
    int m_absolute = 0;
    float m_max = 0;
    float m_min = 0;
    float m_defaultMax = 0;
    float m_defaultMin = 0;
    platform::CTime m_origin;
    int m_span = 0;
    bool m_gapFlag = false;
    std::array<std::vector<CGraphPoint>, kChannels> m_points;
    // A channel being thinned while filled: its points from `base` on are
    // stored unthinned from `rawStart` on, those before are thinned.
    struct Thinning {
        bool filling = false;
        // Ended, but its last value as filled still answers hold points.
        bool held = false;
        int perColumn = 0;
        int count = 0;
        int base = 0;
        std::size_t rawStart = 0;
        // The last valid y of the points thinned so far, as filled.
        std::optional<std::int32_t> lastY;
    };
    std::array<Thinning, kChannels> m_thinning{};
    std::uint64_t m_revision = 0;
    // Belongs to this trace's points: copies and assignments leave it out.
    struct PaintCacheSlot {
        std::unique_ptr<CGraphTracePaintCache> cache;
        PaintCacheSlot() = default;
        PaintCacheSlot(const PaintCacheSlot&) {}
        PaintCacheSlot(PaintCacheSlot&&) noexcept {}
        PaintCacheSlot& operator=(const PaintCacheSlot&)
        {
            cache.reset();
            return *this;
        }
        PaintCacheSlot& operator=(PaintCacheSlot&&) noexcept
        {
            cache.reset();
            return *this;
        }
        ~PaintCacheSlot() = default;
    };
    mutable PaintCacheSlot m_paintCache;
    // Goes with the paint cache: a copy starts with every channel changed.
    struct ChangeSlot {
        std::array<ChangedPoints, kChannels> channels{};
        ChangeSlot() = default;
        ChangeSlot(const ChangeSlot&) {}
        ChangeSlot& operator=(const ChangeSlot&)
        {
            channels = {};
            return *this;
        }
        ~ChangeSlot() = default;
    };
    mutable ChangeSlot m_changes;
};
