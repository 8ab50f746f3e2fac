#pragma once

// How a long trace is reduced to the plot's pixel columns: the reducer that
// turns points into strokes, the index kept between paints that finds a
// column's points without reading them, and the walk that works out each
// column from the index.
#include "charts_core/GraphTrace.h"

#include <QLine>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace charts::columns {

// Pixels of a trace, reduced to at most one stroke per pixel column: each
// column keeps its first, last, lowest and highest point; a column next to
// the previous one draws one vertical stroke that also reaches the previous
// column's last point, so a dense trace costs as many strokes as the plot
// has columns whatever the number of points. Points outside the clip
// collapse into one column on each side that only serves as the end of the
// line running into the plot.
class ColumnReducer {
public:
    ColumnReducer(double kx, double ox, double ky, double oy, int clipLeft, int clipRight, std::vector<QLine>& out)
        : m_kx(kx), m_ox(ox), m_ky(ky), m_oy(oy), m_clipLeft(clipLeft), m_clipRight(clipRight), m_out(out)
    {
    }

    int KeyOf(int dx) const { return std::clamp(dx, m_clipLeft - 1, m_clipRight + 1); }
    int KeyOfX(std::int32_t x) const { return KeyOf(MapX(x)); }
    int Columns() const { return m_clipRight - m_clipLeft + 1; }
    // The largest logical x whose column is not right of `key`: a column's
    // points are then found by comparing their x alone. The mapping never
    // falls as x grows, so the guess from the inverse mapping is only
    // corrected by a step or two.
    std::int32_t LastXOfKey(int key) const
    {
        constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
        constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
        if (key >= m_clipRight + 1 || !(m_kx > 0))
            return kMax;
        const double guess = std::floor((double(key) + 1.0 - m_ox - 1e-6) / m_kx);
        std::int32_t x = std::int32_t(std::clamp(guess, double(kMin) + 1, double(kMax) - 1));
        while (x > kMin && KeyOfX(x) > key)
            --x;
        while (x < kMax && KeyOfX(x + 1) <= key)
            ++x;
        return x;
    }

    // Points that all fall into one column, given by their first and last
    // point and their lowest and highest logical y.
    void FeedBulk(CGraphPoint first, CGraphPoint last, std::int32_t lowY, std::int32_t highY)
    {
        const int dx = MapX(first.x);
        const int key = KeyOf(dx);
        const int low = MapY(lowY);
        const int high = MapY(highY);
        if (m_open && key == m_col.key) {
            m_breakPending = false;
            m_col.lastX = MapX(last.x);
            m_col.lastY = MapY(last.y);
            m_col.minY = std::min(m_col.minY, low);
            m_col.maxY = std::max(m_col.maxY, high);
            return;
        }
        Close();
        m_col = {key, dx, MapY(first.y), MapX(last.x), MapY(last.y), low, high, 2};
        m_open = true;
    }

    void Feed(CGraphPoint p)
    {
        const int dx = MapX(p.x);
        const int dy = MapY(p.y);
        const int key = KeyOf(dx);
        if (m_open && key == m_col.key) {
            // A gap narrower than a pixel column cannot be seen; the line
            // goes on from the point after it.
            m_breakPending = false;
            m_col.lastX = dx;
            m_col.lastY = dy;
            m_col.minY = std::min(m_col.minY, dy);
            m_col.maxY = std::max(m_col.maxY, dy);
            ++m_col.points;
            return;
        }
        Close();
        m_col = {key, dx, dy, dx, dy, dy, dy, 1};
        m_open = true;
    }

    // The point the next run continues from, drawn already by an older
    // channel.
    void Seed(CGraphPoint p)
    {
        Close();
        m_prevX = MapX(p.x);
        m_prevY = MapY(p.y);
        m_prevKey = std::clamp(m_prevX, m_clipLeft - 1, m_clipRight + 1);
        m_prevValid = true;
    }

    // A gap: no line crosses it. The column stays open in case the next
    // point falls into it too.
    void Break() { m_breakPending = true; }

    void Finish() { Close(); }

private:
    struct Column {
        int key = 0;
        int firstX = 0;
        int firstY = 0;
        int lastX = 0;
        int lastY = 0;
        int minY = 0;
        int maxY = 0;
        int points = 0;
    };

    int MapX(std::int32_t x) const
    {
        const double v = std::clamp(double(x) * m_kx + m_ox + 1e-6, -1e7, 1e7);
        return int(std::floor(v));
    }
    int MapY(std::int32_t y) const
    {
        const double v = std::clamp(double(y) * m_ky + m_oy + 1e-6, -1e7, 1e7);
        return int(std::floor(v));
    }

    void Close()
    {
        if (!m_open) {
            if (m_breakPending)
                m_prevValid = false;
            m_breakPending = false;
            return;
        }
        m_open = false;
        const Column& c = m_col;
        if (c.key < m_clipLeft) {
            // Left of the plot: only the line into it is drawn, later.
        } else if (c.key > m_clipRight) {
            if (m_prevValid)
                m_out.emplace_back(m_prevX, m_prevY, c.firstX, c.firstY);
        } else if (m_prevValid && m_prevKey == c.key - 1 && m_prevKey >= m_clipLeft) {
            const int low = std::min(c.minY, m_prevY);
            const int high = std::max(c.maxY, m_prevY);
            if (low == high)
                m_out.emplace_back(c.key - 1, low, c.key, low);
            else
                m_out.emplace_back(c.key, low, c.key, high);
        } else {
            if (m_prevValid)
                m_out.emplace_back(m_prevX, m_prevY, c.key, c.firstY);
            if (c.minY != c.maxY)
                m_out.emplace_back(c.key, c.minY, c.key, c.maxY);
            else if (!m_prevValid)
                m_out.emplace_back(c.key, c.minY, c.key + 1, c.minY); // a lone point stays visible
        }
        m_prevX = c.key < m_clipLeft || c.key > m_clipRight ? c.lastX : c.key;
        m_prevY = c.lastY;
        m_prevKey = c.key;
        m_prevValid = !m_breakPending;
        m_breakPending = false;
    }

    double m_kx;
    double m_ox;
    double m_ky;
    double m_oy;
    int m_clipLeft;
    int m_clipRight;
    std::vector<QLine>& m_out;
    Column m_col;
    bool m_open = false;
    bool m_breakPending = false;
    bool m_prevValid = false;
    int m_prevX = 0;
    int m_prevY = 0;
    int m_prevKey = 0;
};

// What lets a long channel be drawn in time that grows with the plot's
// columns, not with its points: the x of every point (a gap takes the x
// before it), and the lowest and highest y of buckets of 16, 256, ...
// points. Built once per change of the trace and kept between paints.
struct ColumnIndex {
    static constexpr std::size_t kFan = 16;
    std::uint64_t revision = 0;
    // Counts the index's changes; after a mend, the points [mendFrom,
    // mendTo) are the only ones whose point or carried x may differ.
    std::uint64_t generation = 0;
    bool mended = false;
    std::size_t mendFrom = 0;
    std::size_t mendTo = 0;
    const CGraphPoint* data = nullptr;
    std::size_t size = 0;
    bool ordered = true; // x never falls back
    std::vector<std::int32_t> x;
    std::vector<std::int32_t> bucketX; // x at the start of each bucket of kFan points
    std::vector<std::vector<std::int32_t>> low;
    std::vector<std::vector<std::int32_t>> high;

    // Lowest and highest y of bucket `b` of level 0 (a gap counts for
    // nothing).
    void BucketRange(const std::vector<CGraphPoint>& points, std::size_t b, std::int32_t& l, std::int32_t& h) const
    {
        l = std::numeric_limits<std::int32_t>::max();
        h = std::numeric_limits<std::int32_t>::min();
        for (std::size_t i = b * kFan; i < std::min(size, (b + 1) * kFan); ++i)
            if (points[i].y >= 0) {
                l = std::min(l, points[i].y);
                h = std::max(h, points[i].y);
            }
    }

    void Build(const std::vector<CGraphPoint>& points)
    {
        constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::min();
        ++generation;
        mended = false;
        data = points.data();
        size = points.size();
        x.resize(size);
        ordered = true;
        std::int32_t last = kNone;
        for (std::size_t i = 0; i < size; ++i) {
            if (points[i].y >= 0) {
                ordered = ordered && points[i].x >= last;
                last = points[i].x;
            }
            x[i] = last;
        }
        bucketX.clear();
        for (std::size_t i = 0; i < size; i += kFan)
            bucketX.push_back(x[i]);
        low.clear();
        high.clear();
        // Level 0 from the points (a gap counts for nothing), each next
        // level from the one below.
        std::vector<std::int32_t> lo;
        std::vector<std::int32_t> hi;
        for (std::size_t b = 0; b * kFan < size; ++b) {
            std::int32_t l = 0;
            std::int32_t h = 0;
            BucketRange(points, b, l, h);
            lo.push_back(l);
            hi.push_back(h);
        }
        while (lo.size() > 1) {
            low.push_back(lo);
            high.push_back(hi);
            std::vector<std::int32_t> nextLo;
            std::vector<std::int32_t> nextHi;
            for (std::size_t b = 0; b * kFan < lo.size(); ++b) {
                const std::size_t end = std::min(lo.size(), (b + 1) * kFan);
                nextLo.push_back(*std::min_element(lo.begin() + std::ptrdiff_t(b * kFan), lo.begin() + std::ptrdiff_t(end)));
                nextHi.push_back(*std::max_element(hi.begin() + std::ptrdiff_t(b * kFan), hi.begin() + std::ptrdiff_t(end)));
            }
            lo = std::move(nextLo);
            hi = std::move(nextHi);
        }
        low.push_back(std::move(lo));
        high.push_back(std::move(hi));
    }

    // After the points [from, to) changed in place: the x carried over the
    // gaps after them, the buckets over them and the levels above those. An
    // index that is out of order already is built again (a change may have
    // put it in order).
    void Update(const std::vector<CGraphPoint>& points, std::size_t from, std::size_t to)
    {
        if (from >= to)
            return;
        if (!ordered) {
            Build(points);
            return;
        }
        constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::min();
        std::int32_t last = from > 0 ? x[from - 1] : kNone;
        std::size_t end = from;
        for (std::size_t i = from; i < size; ++i) {
            if (points[i].y >= 0) {
                ordered = ordered && points[i].x >= last;
                last = points[i].x;
            }
            // Past the changed points the x stay as they were from the
            // first one that still carries its own.
            if (i >= to && x[i] == last)
                break;
            x[i] = last;
            end = i + 1;
        }
        ++generation;
        mended = true;
        mendFrom = from;
        mendTo = std::max(to, end);
        for (std::size_t b = from / kFan; b * kFan < end; ++b)
            bucketX[b] = x[b * kFan];
        std::size_t lo = from / kFan;
        std::size_t hi = (to - 1) / kFan;
        for (std::size_t b = lo; b <= hi; ++b)
            BucketRange(points, b, low[0][b], high[0][b]);
        for (std::size_t level = 1; level < low.size(); ++level) {
            lo /= kFan;
            hi /= kFan;
            const std::vector<std::int32_t>& below = low[level - 1];
            for (std::size_t b = lo; b <= hi; ++b) {
                const auto first = std::ptrdiff_t(b * kFan);
                const auto last = std::ptrdiff_t(std::min(below.size(), (b + 1) * kFan));
                low[level][b] = *std::min_element(below.begin() + first, below.begin() + last);
                high[level][b] =
                    *std::max_element(high[level - 1].begin() + first, high[level - 1].begin() + last);
            }
        }
    }

    // Lowest and highest y of the points [from, to), gaps left out: single
    // points up to a bucket boundary, then ever larger buckets, then
    // smaller ones again towards the end.
    void Range(const CGraphPoint* points, std::size_t from, std::size_t to, std::int32_t& l, std::int32_t& h) const
    {
        l = std::numeric_limits<std::int32_t>::max();
        h = std::numeric_limits<std::int32_t>::min();
        std::size_t i = from;
        auto point = [&] {
            if (points[i].y >= 0) {
                l = std::min(l, points[i].y);
                h = std::max(h, points[i].y);
            }
            ++i;
        };
        auto bucket = [&](std::size_t level, std::size_t width) {
            l = std::min(l, low[level][i / width]);
            h = std::max(h, high[level][i / width]);
            i += width;
        };
        while (i < to && i % kFan != 0)
            point();
        std::size_t level = 0;
        std::size_t width = kFan;
        // Up while a bigger bucket would still fit.
        while (level + 1 < low.size() && i + width * kFan <= to) {
            while (i % (width * kFan) != 0)
                bucket(level, width);
            ++level;
            width *= kFan;
        }
        // Down to the end.
        for (;;) {
            while (i + width <= to)
                bucket(level, width);
            if (level == 0)
                break;
            --level;
            width /= kFan;
        }
        while (i < to)
            point();
    }
};

// What one column of a long channel feeds the reducer, worked out from the
// points [begin, end): a run of gaps, or the column's first and last point
// and its lowest and highest y (and a break when gaps end it). A column
// depends on its own points and the first one after it alone.
struct ColumnOp {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool gap = false;
    bool breakAfter = false;
    CGraphPoint first;
    CGraphPoint last;
    std::int32_t low = 0;
    std::int32_t high = 0;
};

// Works out a channel's columns from point `i` on, column by column: a
// binary search finds where each column ends, the index gives its lowest
// and highest point. Stops at the end of the channel, or at the first
// column from `resumeFrom` on that begins where one of `resume` begins (the
// columns from there on are those).
class ColumnWalk {
public:
    ColumnWalk(const ColumnReducer& reducer, const std::vector<CGraphPoint>& points, const ColumnIndex& index)
        : m_reducer(reducer)
        , m_points(points)
        , m_index(index)
        , m_dense(points.size() >= ColumnIndex::kFan * std::size_t(std::max(reducer.Columns(), 1)))
    {
    }

    std::size_t Next(std::size_t i, ColumnOp& op) const
    {
        const std::vector<CGraphPoint>& points = m_points;
        const ColumnIndex& index = m_index;
        const std::size_t n = points.size();
        op = ColumnOp{};
        op.begin = i;
        if (points[i].y < 0) {
            op.gap = true;
            while (i < n && points[i].y < 0)
                ++i;
            op.end = i;
            return i;
        }
        const int key = m_reducer.KeyOfX(points[i].x);
        // In a dense channel a column holds many points: its last x is
        // worked out once and the search compares x alone; in a sparse one
        // that costs more than mapping the few x the search meets.
        const bool dense = m_dense;
        const std::int32_t lastX = dense ? m_reducer.LastXOfKey(key) : 0;
        auto beyond = [&](std::int32_t x) { return dense ? x > lastX : m_reducer.KeyOfX(x) > key; };
        // The column ends near where it starts: gallop forward over the
        // buckets' first points, then halve, then look inside the one
        // bucket (a few cache lines instead of a search over the channel).
        auto firstBeyond = [&](const std::vector<std::int32_t>& xs, std::size_t lo, std::size_t hi) {
            for (std::size_t step = 1; lo + step < hi; step *= 2) {
                if (beyond(xs[lo + step])) {
                    hi = lo + step;
                    break;
                }
                lo = lo + step + 1;
            }
            lo = std::min(lo, hi);
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (beyond(xs[mid]))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            return lo;
        };
        const std::size_t bucket = firstBeyond(index.bucketX, i / ColumnIndex::kFan + 1, index.bucketX.size());
        const std::size_t lo = std::max(i + 1, (bucket - 1) * ColumnIndex::kFan);
        const std::size_t hi = std::min(n, bucket * ColumnIndex::kFan);
        std::size_t first = lo;
        while (first < hi && !beyond(index.x[first]))
            ++first;
        const std::size_t end = first;
        // The next column most likely takes as many points as this one:
        // fetch its memory while this one is drawn.
        const std::size_t next = end + (end - i);
        if (next + ColumnIndex::kFan < n) {
            __builtin_prefetch(&points[next]);
            __builtin_prefetch(&points[next + ColumnIndex::kFan / 2]);
            __builtin_prefetch(&points[next - 1]);
            __builtin_prefetch(&index.x[next]);
            __builtin_prefetch(&index.low[0][next / ColumnIndex::kFan]);
            __builtin_prefetch(&index.high[0][next / ColumnIndex::kFan]);
        }
        std::size_t last = end - 1;
        while (points[last].y < 0)
            --last;
        index.Range(points.data(), i, end, op.low, op.high);
        op.first = points[i];
        op.last = points[last];
        op.breakAfter = last != end - 1;
        op.end = end;
        return end;
    }

    // Appends the columns from point `i` on to `out`; returns the index in
    // `resume` where the walk joined it (resume.size() at the channel's end).
    std::size_t Run(std::size_t i, std::vector<ColumnOp>& out, const std::vector<ColumnOp>& resume = {},
                    std::size_t resumeAt = 0, std::size_t resumeFrom = 0) const
    {
        const std::size_t n = m_points.size();
        ColumnOp op;
        while (i < n) {
            while (resumeAt < resume.size() && resume[resumeAt].begin < i)
                ++resumeAt;
            if (i >= resumeFrom && resumeAt < resume.size() && resume[resumeAt].begin == i)
                return resumeAt;
            i = Next(i, op);
            out.push_back(op);
        }
        return resume.size();
    }

    // Appends all columns of the channel to `out`, taking each column of
    // `kept` (worked out from the same points under another window) that is
    // still a whole column under this one: after a scroll only the columns
    // newly in sight and the two that gather the points beyond the edges
    // are worked out again.
    void RunTaking(const std::vector<ColumnOp>& kept, std::vector<ColumnOp>& out) const
    {
        const std::size_t n = m_points.size();
        std::size_t c = 0;
        ColumnOp op;
        for (std::size_t i = 0; i < n;) {
            while (c < kept.size() && kept[c].begin < i)
                ++c;
            if (c < kept.size() && kept[c].begin == i && Fits(kept, c)) {
                out.push_back(kept[c]);
                i = kept[c].end;
                ++c;
                continue;
            }
            i = Next(i, op);
            out.push_back(op);
        }
    }

private:
    // Whether kept[c] is what Next would work out from its first point: a
    // run of gaps is so under any window; a column is when its first and
    // last point share a column and the point after it lies in a later one
    // (the points are in order of x, so those between share it too).
    bool Fits(const std::vector<ColumnOp>& kept, std::size_t c) const
    {
        const ColumnOp& op = kept[c];
        if (op.gap)
            return true;
        const int key = m_reducer.KeyOfX(op.first.x);
        if (m_reducer.KeyOfX(op.last.x) != key)
            return false;
        if (op.end >= m_points.size())
            return true;
        // The point after it, from the next column where that one follows.
        const bool next = c + 1 < kept.size() && kept[c + 1].begin == op.end && !kept[c + 1].gap;
        return m_reducer.KeyOfX(next ? kept[c + 1].first.x : m_points[op.end].x) > key;
    }

    const ColumnReducer& m_reducer;
    const std::vector<CGraphPoint>& m_points;
    const ColumnIndex& m_index;
    bool m_dense;
};

} // namespace charts::columns
