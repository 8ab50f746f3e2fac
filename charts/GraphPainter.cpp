/*
 * Paints a graph's traces, value and time axes, title, busy notice and switch-event bars through
 * one QPainter, in device pixels worked out from the viewport that SetViewport sets. SetViewport
 * must come before the drawing calls, since LogicalToDevice, StrokeWidth, DrawTrace and
 * DrawMarkerLine all read its extents and origin. DrawTrace turns each channel into strokes with
 * ColumnReducer. A long ordered channel's columns come from a ColumnIndex and the last paint's
 * column list, both kept in a cache the trace owns, and a long trace's strokes are kept there too
 * and may become row runs on a raster device. The constructor saves the painter's state and the
 * destructor restores it, so font, clip and pen changes last only as long as the painter object.
 */
#include "charts/GraphPainter.h"
#include "charts/GraphColumns.h"
#include "charts/SunkEdge.h"

#include "platform/StringTable.h"
#include "platform/ui/ProgramFonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QLine>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <utility>

using platform::CTime;

// Unpacks a packed colour with red in the lowest byte, green in the next and blue in the third;
// the top byte is ignored. For example 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
QColor ColorFromRef(std::uint32_t colorRef)
{
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// Dark top and left edges with light bottom and right ones make the frame look pressed in. The pen
// is left set to the light colour afterwards; the caller's pen is not put back.
void DrawSunkEdge(QPainter& painter, const QRect& frame)
{
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(QColor(0xE0, 0xE0, 0xE0));
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
}

namespace {

constexpr int kWidth = CGraphTrace::kWidth;
constexpr int kHeight = CGraphTrace::kHeight;
// Smallest axis step, and the slack with which values are compared against step multiples so that
// rounding noise neither adds nor drops a tick.
constexpr double kStepTolerance = 0.00001;

// Used for spans that serve as divisors: a zero span becomes 1.
int NonZero(int v) { return v != 0 ? v : 1; }

using namespace charts::columns;

// Null for an empty channel, which DrawTrace reads as no point to continue the line from.
const CGraphPoint* LastOf(const std::vector<CGraphPoint>& v) { return v.empty() ? nullptr : &v.back(); }

// Shared by every painter in the process; when false, DrawTrace feeds each point to the reducer
// and keeps no stroke memo.
bool g_useColumnIndex = true;

// The same pixels as a set of strokes inside the clip, as a raster device
// fills them fastest: the vertical and horizontal strokes become the runs
// of pixels they cover along each row, the others stay lines. A dense
// trace's strokes are long and vertical, and a raster device sets a line's
// pixels one at a time, an image row apart, where it fills a run along a
// row at once.
struct RowStrokes {
    // One-pixel-high rectangles, each a maximal run of set pixels along one row inside the clip.
    std::vector<QRect> runs;
    // Strokes that are neither vertical nor horizontal, passed through unchanged.
    std::vector<QLine> lines;
};

// The first bit of a row at or after `from` that is set (with `clear`: that
// is clear), `size` when there is none before it.
int NextBit(const std::uint64_t* row, std::size_t words, int from, bool clear, int size)
{
    // Index of the 64-bit word that holds bit `from`; a start past the row's last word means
    // nothing is found.
    std::size_t i = std::size_t(from) / 64;
    if (i >= words)
        return size;
    // Bits below `from` in its word are masked off; for a clear search the word is inverted first,
    // so both searches look for a one bit.
    std::uint64_t word = (clear ? ~row[i] : row[i]) & (~std::uint64_t(0) << (from % 64));
    while (word == 0) {
        if (++i >= words)
            return size;
        word = clear ? ~row[i] : row[i];
    }
    // Padding bits past the row's width are zero and so count as clear; clamping to `size` keeps a
    // run that reaches the last column from ending beyond it. With a width of 70, a run through
    // column 69 finds padding bit 70 and returns 70.
    return std::min(int(i * 64) + std::countr_zero(word), size);
}

// Rasterises the vertical and horizontal strokes into a bitmap of the clip, one bit per pixel and
// `words` 64-bit words per row, so overlapping strokes merge, then reads each row's runs of set
// bits back as rectangles. Both end points of a stroke are set, and pixels outside the clip are
// dropped.
RowStrokes RowsOf(const std::vector<QLine>& strokes, const CGraphRect& clip)
{
    RowStrokes rows;
    const int w = clip.Width();
    const int h = clip.Height();
    // An empty clip yields no runs and no lines; every stroke is dropped with it.
    if (w <= 0 || h <= 0)
        return rows;
    // Rounded up so that a width that is not a multiple of 64 still gets its last columns.
    const std::size_t words = (std::size_t(w) + 63) / 64;
    std::vector<std::uint64_t> bits(words * std::size_t(h));
    for (const QLine& l : strokes) {
        if (l.x1() == l.x2()) {
            const int x = l.x1() - clip.left;
            if (x < 0 || x >= w)
                continue;
            // The stroke's rows, clamped to the clip; a stroke wholly above or below it leaves
            // from greater than to and sets nothing.
            const int from = std::max(std::min(l.y1(), l.y2()) - clip.top, 0);
            const int to = std::min(std::max(l.y1(), l.y2()) - clip.top, h - 1);
            const std::uint64_t bit = std::uint64_t(1) << (x % 64);
            for (int y = from; y <= to; ++y)
                bits[std::size_t(y) * words + std::size_t(x / 64)] |= bit;
        } else if (l.y1() == l.y2()) {
            const int y = l.y1() - clip.top;
            if (y < 0 || y >= h)
                continue;
            std::uint64_t* row = &bits[std::size_t(y) * words];
            const int to = std::min(std::max(l.x1(), l.x2()) - clip.left, w - 1);
            for (int x = std::max(std::min(l.x1(), l.x2()) - clip.left, 0); x <= to;) {
                // Bits set in one go, up to the end of the current word or of the stroke. Starting
                // at x = 60 with to = 70, n is 4 (bits 60 to 63), then x = 64 gives n = 7.
                const int n = std::min(64 - x % 64, to - x + 1);
                // A full word is written as all ones because shifting a 64-bit one by 64 is
                // undefined.
                row[x / 64] |= (n == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1) << (x % 64);
                x += n;
            }
        } else {
            rows.lines.push_back(l);
        }
    }
    // Alternating searches for a set bit and the next clear bit give each run's start and end,
    // emitted back in device coordinates.
    for (int y = 0; y < h; ++y) {
        const std::uint64_t* row = &bits[std::size_t(y) * words];
        for (int x = NextBit(row, words, 0, false, w); x < w;) {
            const int end = NextBit(row, words, x, true, w);
            rows.runs.emplace_back(clip.left + x, clip.top + y, end - x, 1);
            x = NextBit(row, words, end, false, w);
        }
    }
    return rows;
}

// Whether the strokes' pixels lie in long runs along the rows, so that
// filling the runs pays: each pixel of a vertical stroke that the stroke in
// the column before leaves out starts a run (a dense trace's strokes mostly
// overlap their neighbours; a sparse trace's zigzag does not).
bool LongRuns(const std::vector<QLine>& strokes, const CGraphRect& clip)
{
    // `starts` counts pixels that begin a horizontal run: every pixel of a vertical stroke, less
    // those also covered by the stroke just before it when that one lies one column to the left.
    // Only that one preceding stroke is compared, and strokes that are not vertical are skipped.
    std::int64_t pixels = 0;
    std::int64_t starts = 0;
    int prevX = std::numeric_limits<int>::min();
    int prevFrom = 0;
    int prevTo = -1;
    for (const QLine& l : strokes) {
        if (l.x1() != l.x2())
            continue;
        const int from = std::max(std::min(l.y1(), l.y2()), clip.top);
        // Rows are limited to the clip, its bottom row excluded; a stroke with nothing inside is
        // skipped.
        const int to = std::min(std::max(l.y1(), l.y2()), clip.bottom - 1);
        if (from > to)
            continue;
        pixels += to - from + 1;
        starts += to - from + 1;
        if (prevX == l.x1() - 1)
            starts -= std::max(0, std::min(to, prevTo) - std::max(from, prevFrom) + 1);
        prevX = l.x1();
        prevFrom = from;
        prevTo = to;
    }
    // True when runs average more than 16 pixels. One hundred adjacent strokes each covering rows
    // 0 to 99 give 10000 pixels and 100 starts, and 1600 < 10000; two such strokes give 200 pixels
    // and 100 starts and fail.
    return starts * 16 < pixels;
}

// The strokes of the last paint of a long trace, with what they were made
// from: a repaint of an unchanged trace in an unchanged window draws them
// again without reading a point.
struct StrokeMemo {
    // Trace revision the lines were made at; with `view` it decides in DrawTrace whether the lines
    // can simply be drawn again.
    std::uint64_t revision = 0;
    // Viewport, clip and window bounds the lines were mapped with, in the order DrawTrace lists
    // them.
    std::array<int, 14> view{};
    std::vector<QLine> lines;
    // Whether the lines go by rows, once a raster device was to draw them,
    // and the rows then.
    bool rowsWeighed = false;
    bool byRows = false;
    RowStrokes rows;
};

// The columns of a channel in the last paint's window, made from one
// generation of its index: after a few points changed only the columns
// around them are worked out again.
struct ColumnOpsMemo {
    bool valid = false;
    // Index generation the ops were worked out from; ColumnsOf compares it with the index's
    // current one to choose reuse, a mend, a scroll reuse or a full walk.
    std::uint64_t generation = 0;
    std::array<int, 14> view{};
    std::vector<ColumnOp> ops;
};

// What the painter keeps with each trace it drew: the column index of each
// channel and the last strokes. The trace owns it, so it goes with the trace.
struct TracePaintCache : CGraphTracePaintCache {
    // One index and one column memo per channel, indexed by channel number.
    std::array<ColumnIndex, CGraphTrace::kChannels> indexes;
    std::array<ColumnOpsMemo, CGraphTrace::kChannels> columns;
    StrokeMemo memo;
};

TracePaintCache& CacheOf(const CGraphTrace& trace)
{
    // A cache of this type is reused; a missing one, or one of another type, is replaced by a
    // fresh one handed to the trace, which then owns it. The returned reference stays valid only
    // while the trace keeps that cache.
    if (auto* cache = dynamic_cast<TracePaintCache*>(trace.PaintCache()))
        return *cache;
    auto cache = std::make_unique<TracePaintCache>();
    TracePaintCache& result = *cache;
    trace.SetPaintCache(std::move(cache));
    return result;
}

const ColumnIndex* IndexOf(const CGraphTrace& trace, int channel)
{
    const auto& points = trace.Points(channel);
    ColumnIndex& index = CacheOf(trace).indexes[std::size_t(channel)];
    // The index remembers the channel's buffer address and size: a buffer that moved or changed
    // size cannot be mended and is built from scratch.
    const bool same = index.data && index.data == points.data() && index.size == points.size();
    // Unchanged revision: the index is current, and pending changes are not taken.
    if (same && index.revision == trace.Revision())
        return &index;
    // A live graph changes a few points between paints: those are mended.
    const CGraphTrace::ChangedPoints changed = trace.TakeChanges(channel);
    if (same && !changed.whole)
        index.Update(points, changed.from, changed.to);
    else
        index.Build(points);
    index.revision = trace.Revision();
    return &index;
}

StrokeMemo& MemoOf(const CGraphTrace& trace)
{
    return CacheOf(trace).memo;
}

// The channel's columns for this paint: those of the last paint when
// neither the index nor the window changed, mended around the changed
// points when the index was mended once since, those of the last paint
// that still fit when only the window changed (a scroll), else all worked
// out again.
const std::vector<ColumnOp>& ColumnsOf(const CGraphTrace& trace, int channel, const ColumnReducer& reducer,
                                        const ColumnIndex& index, const std::array<int, 14>& view)
{
    const std::vector<CGraphPoint>& points = trace.Points(channel);
    ColumnOpsMemo& memo = CacheOf(trace).columns[std::size_t(channel)];
    const ColumnWalk walk(reducer, points, index);
    // The ops depend on the mapping in `view` as well as on the index, because the reducer's
    // columns come from that mapping.
    const bool sameWindow = memo.valid && memo.view == view;
    if (sameWindow && memo.generation == index.generation)
        return memo.ops;
    std::vector<ColumnOp> ops;
    // A mend only when exactly one Update happened since the ops were made; the index records the
    // changed range of its latest Update alone.
    if (sameWindow && index.mended && memo.generation + 1 == index.generation) {
        const std::vector<ColumnOp>& old = memo.ops;
        // The first column that reaches the changed points (its end is
        // decided by the point after it), and one more before it.
        std::size_t a = std::size_t(std::partition_point(old.begin(), old.end(),
                                                         [&](const ColumnOp& op) { return op.end < index.mendFrom; }) -
                                    old.begin());
        if (a > 0)
            --a;
        // Example: old columns begin at 0, 40, 80 and 120, with mendFrom 85 and mendTo 86. The
        // first column whose end reaches 85 is the one at 80, index 2; stepping back gives a = 1,
        // so the column at 0 is copied, the walk restarts at point 40, and it rejoins the old list
        // at 120, the first point at or past mendTo where an old column begins too.
        const std::size_t start = a < old.size() ? old[a].begin : points.size();
        ops.reserve(old.size() + 8);
        ops.insert(ops.end(), old.begin(), old.begin() + std::ptrdiff_t(a));
        // Run returns the old index where the walk rejoined, or old.size() when it reached the
        // channel's end; the old columns from there on are copied unchanged.
        const std::size_t joined = walk.Run(start, ops, old, a, index.mendTo);
        ops.insert(ops.end(), old.begin() + std::ptrdiff_t(joined), old.end());
    } else if (memo.valid && memo.generation == index.generation) {
        ops.reserve(memo.ops.size() + 8);
        walk.RunTaking(memo.ops, ops);
    } else {
        // Index rebuilt, mended more than once, or no memo yet: every column is walked again, with
        // the old count as a guess at the new size.
        ops.reserve(memo.ops.size());
        walk.Run(0, ops);
    }
    // The memo is overwritten even when partly reused, so the next paint compares against this
    // window and generation.
    memo.valid = true;
    memo.generation = index.generation;
    memo.view = view;
    memo.ops = std::move(ops);
    return memo.ops;
}

void FeedColumns(ColumnReducer& reducer, const std::vector<ColumnOp>& ops)
{
    for (const ColumnOp& op : ops) {
        // A run of gaps breaks the line; a column feeds its summary, then breaks after it when
        // gaps end it, so the line does not join across those gaps.
        if (op.gap) {
            reducer.Break();
            continue;
        }
        reducer.FeedBulk(op.first, op.last, op.low, op.high);
        if (op.breakAfter)
            reducer.Break();
    }
}

} // namespace

void CGraphPainter::UseColumnIndex(bool on)
{
    // Takes effect at the next DrawTrace of any painter; caches already built are kept.
    g_useColumnIndex = on;
}

CGraphPainter::CGraphPainter(QPainter* painter, const QFont* labelFont, const QFont* titleFont)
    : m_painter(painter), m_labelFont(labelFont), m_titleFont(titleFont ? titleFont : labelFont)
{
    // Saved here and restored in the destructor, so the font, clip and pens set by the drawing
    // methods never outlive this object.
    m_painter->save();
    if (m_labelFont)
        m_painter->setFont(*m_labelFont);
    // Average character width and line height of the label font on this device drive all text
    // layout; both are kept at least 1.
    const QFontMetrics metrics(m_painter->font(), m_painter->device());
    m_charWidth = std::max(1, metrics.averageCharWidth());
    m_textHeight = std::max(1, metrics.height());
}

CGraphPainter::~CGraphPainter()
{
    m_painter->restore();
}

void CGraphPainter::SetViewport(int left, int top, int right, int bottom, int x0, int y0, int x1, int y1)
{
    // Maps the part x0..x1, y0..y1 of the trace, each in thousandths, onto the device rectangle.
    // Logical x at x0·kWidth/1000 lands on `left`: with left 100, right 600, x0 250 and x1 750, w
    // is 500, the origin is 100 − 500·250/500 = −150 and the logical extent kWidth/2, so kWidth/4
    // maps to −150 + 250 = 100.
    const int w = right - left;
    const int h = bottom - top;
    const int spanX = NonZero(x1 - x0);
    const int spanY = NonZero(y1 - y0);
    m_vpExtX = w;
    m_vpExtY = h;
    m_vpOriginX = int(left - std::int64_t(w) * x0 / spanX);
    // Logical y grows downwards: the row (1000 − y1)·kHeight/1000 lands one pixel above `top`.
    m_vpOriginY = int(top - std::int64_t(h) * (1000 - y1) / spanY - 1);
    m_winExtX = NonZero(spanX * kWidth / 1000);
    m_winExtY = NonZero(spanY * kHeight / 1000);
    m_mapped = true;
    // The plot clip reaches two pixels beyond each side, starts one below top and ends two below
    // bottom; it also clips the painter until DeleteClipRegion or the destructor's restore.
    m_clip = {left - 2, top + 1, right + 2, bottom + 2};
    m_painter->setClipRect(m_clip.ToQRect());
}

void CGraphPainter::DeleteClipRegion()
{
    m_painter->setClipping(false);
}

QPoint CGraphPainter::LogicalToDevice(int x, int y) const
{
    // Products in 64 bits so that a large logical coordinate times a device extent cannot overflow
    // int; the division truncates toward zero.
    return QPoint(int(m_vpOriginX + std::int64_t(x) * m_vpExtX / m_winExtX),
                  int(m_vpOriginY + std::int64_t(y) * m_vpExtY / m_winExtY));
}

void CGraphPainter::DrawTrace(const CGraphTrace& trace, int x0, int y0, int x1, int y1)
{
    // Reset first so that a trace with no points reports no strokes drawn.
    m_segments = 0;
    const auto& c1 = trace.Points(0);
    const auto& c2 = trace.Points(1);
    const auto& c3 = trace.Points(2);
    if (c1.empty() && c2.empty() && c3.empty())
        return;
    // Window bounds in the points' x units, used only to decide which channels reach into the
    // window.
    const std::int32_t from = 30 * x0;
    const std::int32_t to = 30 * x1;

    // Which channels reach into the window, and where each one's line
    // starts: at the last point of the channel before it.
    const bool draw1 = !c1.empty() && (c1.back().x > from || c1.back().x == -1);
    // The first channel is drawn while it ends past the left bound, the third while it starts
    // before the right bound, the second when it overlaps the window; a last point with x of −1
    // also counts as reaching in.
    const bool draw2 = !c2.empty() && (c2.back().x >= from || c2.back().x == -1) && c2.front().x <= to;
    const bool draw3 = !c3.empty() && c3.front().x < to;
    const std::array<const std::vector<CGraphPoint>*, 3> channels{&c1, &c2, &c3};
    const std::array<bool, 3> drawn{draw1, draw2, draw3};
    // Where a channel's line continues from when the channel before it was not drawn: the second
    // from the first's last point, the third from the second's, or from the first's when the
    // second is empty.
    const std::array<const CGraphPoint*, 3> starts{nullptr, LastOf(c1), LastOf(c2) ? LastOf(c2) : LastOf(c1)};

    // Device pixels per logical unit, the same scale LogicalToDevice uses.
    const double kx = double(m_vpExtX) / m_winExtX;
    const double ky = double(m_vpExtY) / m_winExtY;
    const std::size_t total = c1.size() + c2.size() + c3.size();
    // Only traces with more points than four times the plot width (at least 64 columns) keep a
    // stroke memo; shorter ones are cheaper to reduce again than to compare.
    const bool memoised = g_useColumnIndex && total > std::size_t(4 * std::max(m_clip.Width(), 64));
    // Everything the strokes depend on besides the points; a change in any field makes the memos
    // stale.
    const std::array<int, 14> view{m_vpOriginX, m_vpOriginY, m_vpExtX,      m_vpExtY,    m_winExtX,
                                   m_winExtY,   m_clip.left, m_clip.right, m_clip.top,  m_clip.bottom,
                                   x0,          y0,          x1,           y1};
    StrokeMemo* memo = memoised ? &MemoOf(trace) : nullptr;
    const int penWidth = StrokeWidth(x0, y0, x1, y1);
    // Decided on every paint from the painter's state, which the memo does not record.
    const bool byRows = ByRows(penWidth);
    // Draws the strokes, through their rows where the device allows.
    auto draw = [&](const std::vector<QLine>& lines) {
        m_segments = int(lines.size());
        RowStrokes fresh;
        const RowStrokes* rows = nullptr;
        // With a memo the rows are weighed and built once per set of lines, then redrawn from the
        // memo; without one they are built on each paint whose runs are long.
        if (byRows && memo) {
            if (!memo->rowsWeighed) {
                memo->rowsWeighed = true;
                memo->byRows = LongRuns(lines, m_clip);
                memo->rows = memo->byRows ? RowsOf(lines, m_clip) : RowStrokes{};
            }
            rows = memo->byRows ? &memo->rows : nullptr;
        } else if (byRows && LongRuns(lines, m_clip)) {
            fresh = RowsOf(lines, m_clip);
            rows = &fresh;
        }
        if (rows)
            DrawStrokes(trace, rows->lines, rows->runs, penWidth);
        else
            DrawStrokes(trace, lines, {}, penWidth);
    };
    // Same revision and window: the last strokes are drawn again without reading any point.
    if (memo && memo->revision == trace.Revision() && memo->view == view) {
        draw(memo->lines);
        return;
    }
    std::vector<QLine> lines;
    // About two strokes per pixel column, at least 16.
    lines.reserve(std::size_t(std::max(16, 2 * (m_clip.Width() + 2))));
    // Columns run from the clip's left edge to one less than its right edge.
    ColumnReducer reducer(kx, m_vpOriginX, ky, m_vpOriginY, m_clip.left, m_clip.right - 1, lines);
    bool continuous = false;
    for (std::size_t k = 0; k < channels.size(); ++k) {
        if (!drawn[k]) {
            // A channel left out breaks the line so the next drawn channel does not join onto an
            // earlier one, and makes that channel seed from its own start.
            reducer.Break();
            continuous = false;
            continue;
        }
        // Seeding only after a break: when the channel before was drawn, the reducer already ends
        // at its last point. A start that is a gap, with negative y, is not seeded.
        if (!continuous && starts[k] && starts[k]->y >= 0)
            reducer.Seed(*starts[k]);
        continuous = true;
        // Short channels are cheaper to walk than to index.
        if (g_useColumnIndex && kx > 0 && channels[k]->size() > std::size_t(4 * std::max(m_clip.Width(), 64))) {
            // The indexed walk needs a positive x scale and x that never falls, since its searches
            // assume columns only grow along the points; an unordered channel is fed point by
            // point below.
            const ColumnIndex* index = IndexOf(trace, int(k));
            if (index->ordered) {
                FeedColumns(reducer, ColumnsOf(trace, int(k), reducer, *index, view));
                continue;
            }
        }
        // Negative y marks a gap: it breaks the line instead of being plotted.
        for (const CGraphPoint& p : *channels[k]) {
            if (p.y < 0)
                reducer.Break();
            else
                reducer.Feed(p);
        }
    }
    // Closes the last open column; its strokes are not in `lines` before this call.
    reducer.Finish();

    // Cleared before drawing so that the new lines are weighed, not the rows kept for the memo's
    // old lines.
    if (memo)
        memo->rowsWeighed = false;
    draw(lines);
    // The lines move into the memo only after drawing, since `draw` reads them by reference.
    if (memo) {
        memo->revision = trace.Revision();
        memo->view = view;
        memo->lines = std::move(lines);
    }
}

int CGraphPainter::StrokeWidth(int x0, int y0, int x1, int y1) const
{
    // One logical unit per 5000 of the summed window spans, at least 1, scaled to device pixels:
    // spans of 20000 and 10000 give 6 units, 3 pixels at a scale of 0.5. A width of 1 pixel or
    // less returns 0, Qt's cosmetic one-pixel pen, which ByRows requires.
    const int logicalWidth = std::max(1, ((x1 - x0) + (y1 - y0)) / 5000);
    const int penWidth = int(std::lround(logicalWidth * double(m_vpExtX) / m_winExtX));
    return std::max(penWidth, 0) <= 1 ? 0 : penWidth;
}

bool CGraphPainter::ByRows(int penWidth) const
{
    // Any strokes that cover the same pixels then draw the same: a
    // one-pixel pen of one opaque colour, no smoothing, pixels mapped one
    // to one, nothing drawn outside the plot's clip.
    if (penWidth != 0 || !m_mapped)
        return false;
    const QPaintEngine* engine = m_painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    if (m_painter->compositionMode() != QPainter::CompositionMode_SourceOver || m_painter->opacity() != 1.0)
        return false;
    const QTransform t = m_painter->deviceTransform();
    // A pure translation by whole pixels keeps device pixels on the grid the row bitmap was built
    // on.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()))
        return false;
    // Rows are cut to m_clip, so they match the lines only when the painter's own clip lies within
    // it.
    return m_painter->hasClipping() && m_clip.ToQRect().contains(m_painter->clipBoundingRect().toAlignedRect());
}

void CGraphPainter::DrawStrokes(const CGraphTrace& trace, const std::vector<QLine>& lines,
                                const std::vector<QRect>& runs, int penWidth)
{
    const QColor colour = ColorFromRef(trace.Colour());
    QPen pen(colour);
    pen.setWidth(penWidth);
    m_painter->save();
    // Antialiasing off so that lines and rectangles cover whole pixels, matching the bitmap the
    // runs came from.
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    if (!runs.empty()) {
        // Runs are filled without an outline, so each rectangle covers exactly its width of pixels
        // in one row.
        m_painter->setPen(Qt::NoPen);
        m_painter->setBrush(colour);
        m_painter->drawRects(runs.data(), int(runs.size()));
        m_painter->setBrush(Qt::NoBrush);
    }
    // Strokes that did not become runs are drawn after them with the pen width from StrokeWidth.
    m_painter->setPen(pen);
    m_painter->drawLines(lines.data(), int(lines.size()));
    // Pen, brush and hints go back to the caller's.
    m_painter->restore();
}

void CGraphPainter::DrawMarkerLine(int x, int windowWidth)
{
    const int logicalWidth = windowWidth / 30 + 1;
    const int width = int(std::lround(logicalWidth * double(m_vpExtX) / m_winExtX));
    m_painter->save();
    QPen pen(ColorFromRef(kMarkerColour));
    // A width of 1 or less becomes the cosmetic pen; flat caps keep a wide line from reaching past
    // its ends.
    pen.setWidth(width <= 1 ? 0 : width);
    pen.setCapStyle(Qt::FlatCap);
    m_painter->setPen(pen);
    // The marker darkens what lies under it instead of covering it.
    if (m_painter->paintEngine() && m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        m_painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    // From logical row kHeight to row 0, the full logical height at x; the clip from SetViewport
    // still applies.
    m_painter->drawLine(LogicalToDevice(x, kHeight), LogicalToDevice(x, 0));
    m_painter->restore();
}

void CGraphPainter::DrawTextIn(const CGraphRect& r, int flags, const QString& text)
{
    // Rectangle edges become a QRect of width right − left and height bottom − top; text is always
    // kept to one line.
    m_painter->drawText(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), flags | Qt::TextSingleLine, text);
}

CGraphPainter::AxisStep CGraphPainter::ComputeAxisStep(double range, int maxTicks)
{
    static constexpr std::array<double, 3> kMantissa{1.0, 2.0, 5.0};
    // Steps of 1, 2 or 5 times a power of ten, smallest first, until maxTicks of them exceed the
    // range. With range 37 and maxTicks 8: 1·8 and 2·8 fall short, 5·8 = 40 > 37, so the step is 5
    // and count is int(37/5) = 7.
    AxisStep result;
    if (maxTicks <= 0 || !std::isfinite(range) || range <= 0) {
        // No ticks possible, or a range that is empty, negative or not finite: the smallest step
        // is returned.
        result.step = kStepTolerance;
        return result;
    }
    // 1, 2, 5 x 10^k from 0.00001 up; bounded so that no range can loop.
    for (int i = 0; i < 3 * 40; ++i) {
        // After 120 tries without a fit the largest step, 5·10^34, is kept.
        const double step = kMantissa[std::size_t(i % 3)] * std::pow(10.0, -5 + i / 3);
        result.step = step;
        if (maxTicks * step > range)
            break;
    }
    result.count = int(range / result.step);
    return result;
}

double CGraphPainter::RoundUpToStep(double v, double step)
{
    if (step <= 0)
        return v;
    // Smallest multiple of step at or above v, where a v within the tolerance above a multiple
    // stays on it. v = 3.2 with step 0.5: q = 6, and 6.39998 > 6 lifts it to 7, giving 3.5; v =
    // 3.0 stays 3.0. For negative v, truncation toward zero already rounds up: −1.3 gives −1.0.
    double q = std::trunc(v / step);
    if (q >= 0 && (v - kStepTolerance) / step > q)
        q += 1;
    return q * step;
}

int CGraphPainter::DecimalsOfStep(double step)
{
    // One decimal for each power of ten the step falls below: 0.05 is under 0.999999 and 0.0999999
    // but not 0.00999999, so 2; steps of 1 or more take 0; at most 12.
    int n = 0;
    for (double limit = 0.999999; step < limit && n < 12; limit *= 0.1)
        ++n;
    return n;
}

int CGraphPainter::LabelCount(double first, double high, double step)
{
    // No labels for a step that is not positive, for bounds that are not finite, or when the first
    // multiple lies above the range.
    if (!(step > 0) || !std::isfinite(first) || !std::isfinite(high) || first > high + step * kStepTolerance)
        return 0;
    // Every multiple up to the top of the range, the top one included.
    const double n = std::floor((high - first) / step + kStepTolerance) + 1;
    // With first 5, high 37 and step 5: floor(32/5 + tolerance) + 1 = 7 labels, 5 to 35; at most
    // 1000.
    return int(std::min(n, 1000.0));
}

QStringList CGraphPainter::FormatAxisLabels(int count, double first, double step, bool powerFactor)
{
    // A printf format with as many decimals as the step needs, such as "%-1.2f" for 0.05.
    const QString format = QString::asprintf("%%-1.%if", DecimalsOfStep(step));
    const QByteArray fmt = format.toLatin1();
    QStringList labels;
    for (int i = 0; i < count; ++i) {
        // With powerFactor a value of 1 or more is shown as 2 − v and a smaller one as −v: 1.2
        // reads 0.8 and 0.9 reads −0.9.
        double v = first + i * step;
        if (powerFactor)
            v = v >= 1 ? 2 - v : -v;
        // Adding 0.0 turns a negative zero into positive zero, so no "-0.00" label appears.
        labels << QString::asprintf(fmt.constData(), v + 0.0);
    }
    return labels;
}

void CGraphPainter::DrawValueAxis(const CGraphTrace& trace, CGraphRect& axis, bool grid, int gridRight, int y0, int y1,
                                  float factor)
{
    // The trace keeps base units (V, A, W); the axis counts in the unit it
    // names, whose prefix the trace's divisor stands for.
    const double scale = double(factor) / trace.Divisor();
    const double min = trace.Minimum();
    const double max = trace.Maximum();
    // y0 and y1 are thousandths of the trace's min..max span: with min 0, max 400, y0 250, y1 750
    // and a scale of 1, the axis runs from 100 to 300.
    const double low = (y0 * (max - min) * 0.001 + min) * scale;
    const double high = (y1 * (max - min) * 0.001 + min) * scale;
    DrawLinearAxis(trace, axis, grid, gridRight, low, high, false);
}

void CGraphPainter::DrawPowerFactorAxis(const CGraphTrace& trace, CGraphRect& axis, bool grid, int gridRight, int y0,
                                        int y1)
{
    const double min = trace.Minimum();
    const double max = trace.Maximum();
    // The same mapping without a unit scale; the labels are mirrored in FormatAxisLabels instead.
    const double low = y0 * (max - min) * 0.001 + min;
    const double high = y1 * (max - min) * 0.001 + min;
    DrawLinearAxis(trace, axis, grid, gridRight, low, high, true);
}

void CGraphPainter::DrawLinearAxis(const CGraphTrace& trace, CGraphRect& axis, bool grid, int gridRight, double low,
                                   double high, bool powerFactor)
{
    const int h = m_textHeight;
    const int w = m_charWidth;
    // One tick per 4/3 of a text line; an axis shorter than that draws nothing and leaves
    // axis.right as it was.
    const int maxTicks = axis.Height() / NonZero(h * 4 / 3);
    if (maxTicks <= 0)
        return;
    const double range = high - low;
    const AxisStep step = ComputeAxisStep(range, maxTicks);
    const double first = RoundUpToStep(low, step.step);
    // A range of no height shows its caption but no scale.
    const int count = range > 0 ? LabelCount(first, high, step.step) : 0;
    const QStringList labels = FormatAxisLabels(count, first, step.step, powerFactor);
    // The axis is captioned with the scale group its traces share ("U" for
    // U1, U2 and U3), not with the name of the one trace that draws it.
    const QString& caption = trace.Group();
    const QString unit = QStringLiteral("[") + trace.Unit() + QStringLiteral("]");
    qsizetype chars = 0;
    for (const QString& l : labels)
        chars = std::max(chars, l.size());
    chars = std::max<qsizetype>(chars, caption.size() * 5 / 4);
    chars = std::max<qsizetype>(chars, trace.Unit().size() + 2);
    // Counted in average characters the texts fit the faces the graphs were
    // laid out for; a wider face (or the bold caption) takes the room its
    // texts need, a character's width clear of the axis before on the left.
    const QFontMetrics labelMetrics(m_labelFont ? *m_labelFont : m_painter->font(), m_painter->device());
    int widest = labelMetrics.horizontalAdvance(unit);
    for (const QString& l : labels)
        widest = std::max(widest, labelMetrics.horizontalAdvance(l));
    widest = std::max(widest, m_titleFont
                                  ? QFontMetrics(*m_titleFont, m_painter->device()).horizontalAdvance(caption)
                                  : labelMetrics.horizontalAdvance(caption));
    // axis.right is written back for the caller: the axis takes the wider of its longest text in
    // average characters plus five, and its widest text in pixels plus two characters.
    axis.right = axis.left + std::max(int(chars + 5) * w, widest + 2 * w);

    m_painter->save();
    // The axis line runs past the bottom, by three pixels on a power-factor axis and one
    // otherwise.
    m_painter->drawLine(axis.right, axis.top, axis.right, axis.bottom + (powerFactor ? 3 : 1));
    if (m_titleFont)
        m_painter->setFont(*m_titleFont);
    DrawTextIn({axis.left, axis.top - h, axis.right - w, axis.top}, Qt::AlignRight | Qt::AlignVCenter, caption);
    if (m_labelFont)
        m_painter->setFont(*m_labelFont);
    DrawTextIn({axis.left, axis.top, axis.right - w, axis.top + h}, Qt::AlignRight | Qt::AlignVCenter, unit);

    const int tickEnd = powerFactor ? axis.right + w / 3 : axis.right + 2 * w / 3;
    std::vector<int> ys;
    for (int i = 0; i < count; ++i) {
        // Pixels below the axis top, in proportion to the distance from the high end; count is 0
        // unless range is positive, so this division never meets a zero range.
        const int y = int((high - (first + i * step.step)) * axis.Height() / range);
        if (y < h * 3 / 2)
            continue; // clear of the unit line
        ys.push_back(y);
        DrawTextIn({axis.left, axis.top + y - h / 2, axis.right - w, axis.top + y + h / 2},
                   Qt::AlignRight | Qt::AlignVCenter, labels[i]);
        m_painter->drawLine(axis.right - w / 3, axis.top + y, tickEnd, axis.top + y);
    }
    // Grid lines only at the labelled ticks, from just right of the tick to five characters short
    // of gridRight.
    if (grid) {
        QPen pen(ColorFromRef(kGridColour));
        pen.setStyle(Qt::DotLine);
        pen.setWidth(0);
        m_painter->setPen(pen);
        const int right = gridRight - 5 * w;
        for (int y : ys)
            m_painter->drawLine(axis.right + 2 * w / 3, axis.top + y, right, axis.top + y);
    }
    m_painter->restore();
}

std::vector<CTimeTick> CGraphPainter::BuildTimeTicks(CTime start, int span, int width, int charWidth)
{
    // Tick steps in seconds, smallest first.
    static constexpr std::array<int, 28> kSteps{1,      2,      5,      10,     15,     20,      30,      60,
                                                120,    300,    600,    900,    1200,   1800,    3600,    7200,
                                                14400,  21600,  28800,  43200,  86400,  172800,  259200,  604800,
                                                1209600, 2678400, 5356800, 16070400};
    std::vector<CTimeTick> ticks;
    if (span < 1 || width <= 0)
        return ticks;
    charWidth = std::max(charWidth, 1);
    // Number of labels that fit, one per nine average characters, at least 1.
    const int n = std::max(1, width / 9 / charWidth);
    int index = 0;
    // Largest step with which n ticks fall short of the span; a span of n seconds or less keeps
    // the first step.
    if (n < span) {
        index = int(kSteps.size()) - 1;
        for (int k = 1; k < int(kSteps.size()); ++k)
            if (std::int64_t(kSteps[std::size_t(k)]) * n >= span) {
                index = k - 1;
                break;
            }
    }
    std::tm tm{};
    start.GetLocalTm(tm);
    const std::int64_t s = start.GetTime();
    std::int64_t t0 = s;
    // Up to two widenings: each pass aligns t0 to a whole minute, hour, day or month for the
    // step's size, moves it to the first tick at or after s, and takes the next step when ticks
    // would come closer than `spacing` characters; the third pass only aligns. Width 900 and
    // charWidth 10 give n = 10; span 600 first picks 30 s, but 30·900/600 = 45 < 90 pixels, so 60
    // s follows, and 60·900/600 = 90 ≥ 70 keeps it.
    for (int pass = 0; pass < 3; ++pass) {
        const std::int64_t step = kSteps[std::size_t(index)];
        int spacing = 0;
        if (index <= 6) {
            t0 = CTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, 0).GetTime();
            if (t0 > s)
                t0 -= 3600; // a daylight-saving change
            spacing = index <= 5 ? 10 : 9;
        } else if (index <= 18) {
            if (step < 3600) {
                t0 = CTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, 0, 0).GetTime();
                if (t0 > s)
                    t0 -= 3600;
            } else {
                t0 = CTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0).GetTime();
            }
            spacing = 7;
        } else {
            t0 = CTime(tm.tm_year + 1900, tm.tm_mon + 1, 1, 0, 0, 0).GetTime();
            spacing = index <= 23 ? 6 : 8;
        }
        while (t0 < s)
            t0 += step;
        if (pass == 2)
            break;
        if (step * width / span < std::int64_t(spacing) * charWidth) {
            if (index == int(kSteps.size()) - 1)
                break;
            ++index;
        }
    }
    const std::int64_t step = kSteps[std::size_t(index)];
    // For the steps from index 20 on, a span crossing into the next month of the same year is
    // anchored at that month's first day, one crossing a year at the next New Year, and t0 is
    // stepped back from there so that a tick falls on the boundary.
    if (index >= 20) {
        std::tm endTm{};
        CTime(CTime::time_type(s + span)).GetLocalTm(endTm);
        if (endTm.tm_year == tm.tm_year && endTm.tm_mon != tm.tm_mon) {
            const int month = tm.tm_mon + 2;
            t0 = CTime(tm.tm_year + 1900 + (month > 12 ? 1 : 0), month > 12 ? 1 : month, 1, 0, 0, 0).GetTime();
        } else if (endTm.tm_year != tm.tm_year) {
            t0 = CTime(tm.tm_year + 1901, 1, 1, 0, 0, 0).GetTime();
        }
        while (t0 > s)
            t0 -= step;
    }
    // Ticks before s, left by stepping back, are skipped below; at most 1000 are labelled.
    const std::int64_t count = (s + span - t0) / step + 1;
    // Loaded on the first call and kept for the process; QStringList::value gives an empty label
    // for a missing entry.
    static const QStringList months = platform::LoadString(platform::IDS_MONTH_NAMES).split(QLatin1Char('\n'));
    static const QStringList weekdays = platform::LoadString(platform::IDS_WEEKDAYS_SHORT).split(QLatin1Char('\n'));
    for (std::int64_t i = 0; i < count && i < 1000; ++i) {
        const std::int64_t t = t0 + i * step;
        if (t < s)
            continue;
        std::tm lt{};
        CTime(CTime::time_type(t)).GetLocalTm(lt);
        QString label;
        // The label names the finest unit that is not zero: seconds, minutes or hours, then a year
        // at New Year, a month on its first day, and a weekday otherwise.
        if (lt.tm_sec != 0)
            label = platform::FormatTm(lt, QStringLiteral("%H:%M:%S"));
        else if (lt.tm_min != 0)
            label = platform::FormatTm(lt, QStringLiteral("%H:%M"));
        else if (lt.tm_hour != 0)
            label = platform::FormatTm(lt, QStringLiteral("%H"));
        else if (lt.tm_mday == 1 && lt.tm_mon == 0)
            label = platform::FormatTm(lt, QStringLiteral("%Y"));
        else if (lt.tm_mday == 1)
            label = months.value(lt.tm_mon);
        else
            label = weekdays.value((lt.tm_wday + 6) % 7); // Monday first
        // Pixel offset from the axis start, in proportion to the time since s.
        ticks.push_back({int((t - s) * width / span), label});
    }
    return ticks;
}

int CGraphPainter::TimeAxisRoom(const QFont& labelFont, const QPaintDevice* device)
{
    // A label line and a half, from the device's metrics when one is given; a zero line height
    // counts as 1.
    const int h = device ? QFontMetrics(labelFont, device).height() : QFontMetrics(labelFont).height();
    return std::max(1, h) * 3 / 2;
}

void CGraphPainter::DrawTimeAxis(const CGraphTrace& trace, CGraphRect& axis, bool grid, int x0, int x1)
{
    const int w = m_charWidth;
    const int h = m_textHeight;
    const std::int64_t traceSpan = std::max(trace.Span(), 0);
    // Start of the window: the trace's origin plus x0 thousandths of its span, in seconds.
    const CTime start(CTime::time_type(std::uint32_t(trace.Origin().GetTime() + traceSpan * x0 / 1000)));
    int span = int((x1 - x0) * traceSpan / 1000);
    // Kept at least 1 because BuildTimeTicks returns nothing for a span below 1.
    if (span < 2)
        span = 1;
    // axis.right is pulled in by five characters and stays so for the caller.
    axis.right -= 5 * w;
    m_painter->save();
    m_painter->drawLine(axis.right, axis.bottom + 2, axis.left, axis.bottom + 2);
    if (axis.left < axis.right) {
        const auto ticks = BuildTimeTicks(start, span, axis.right - axis.left, w);
        // Tick marks reach 0.3 character above and 0.6 below the axis line, which lies two pixels
        // under axis.bottom.
        const int tickTop = axis.bottom + 2 - int(std::trunc(0.3 * w));
        const int tickBottom = axis.bottom + 2 - int(std::trunc(-0.6 * w));
        for (const CTimeTick& tick : ticks) {
            const int x = axis.left + tick.offset;
            // The label box spans (label length / 2 + 1) characters on either side of the tick.
            const int half = (int(tick.label.size()) / 2 + 1) * w;
            DrawTextIn({x - half, axis.bottom + h / 2, x + half, axis.bottom + h * 3 / 2},
                       Qt::AlignRight | Qt::AlignVCenter, tick.label);
            m_painter->drawLine(x, tickTop, x, tickBottom);
        }
        if (grid) {
            QPen pen(ColorFromRef(kGridColour));
            pen.setStyle(Qt::DotLine);
            pen.setWidth(0);
            m_painter->setPen(pen);
            for (const CTimeTick& tick : ticks)
                m_painter->drawLine(axis.left + tick.offset, tickTop, axis.left + tick.offset, axis.top);
        }
    }
    m_painter->restore();
}

void CGraphPainter::DrawTitle(const CGraphRect& client, const CGraphRect& plot)
{
    if (m_titleFont)
        m_painter->setFont(*m_titleFont);
    // Centred between the client's top and the plot's top over the plot's width; the label font is
    // set back afterwards without save and restore.
    DrawTextIn({plot.left, client.top, plot.right, plot.top}, Qt::AlignCenter,
               platform::LoadString(platform::IDS_GRAPH_SELECTED_QUANTITIES));
    if (m_labelFont)
        m_painter->setFont(*m_labelFont);
}

void CGraphPainter::DrawBusyNotice(int left, int top, int right, int bottom)
{
    const int w = right - left;
    const int h = bottom - top;
    // Box over the middle three fifths of the area in each direction.
    const CGraphRect box{left + w / 5, top + h / 5, left + 4 * w / 5, top + 4 * h / 5};
    m_painter->save();
    m_painter->setBrush(ColorFromRef(kBusyColour));
    // Width and height less one because a stroked rectangle comes out one pen width larger than
    // its size.
    m_painter->drawRect(box.left, box.top, box.Width() - 1, box.Height() - 1);
    if (m_titleFont)
        m_painter->setFont(*m_titleFont);
    m_painter->setBackground(ColorFromRef(kBusyColour));
    DrawTextIn(box, Qt::AlignCenter, platform::LoadString(platform::IDS_SETTING_TIME));
    m_painter->restore();
}

void CGraphPainter::DrawBars(const std::array<CSwitchRows, 3>& channels, const std::vector<int>& rowTops, int barHeight,
                             int baseOffset, const CGraphRect& panel, int span, int x0, int x1, int newest)
{
    // Oldest, remaining and newest channel by their first events; a
    // channel without events counts as the newest.
    auto firstTime = [&](std::size_t c) -> std::int64_t {
        // Events are 32-bit values: the top bit is the on/off state and the rest the time. A
        // channel's first time is the smallest first event over its rows, the largest int64 when
        // it has none.
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        for (const auto& row : channels[c])
            if (!row.empty())
                best = std::min<std::int64_t>(best, row.front() & 0x7FFFFFFF);
        return best;
    };
    std::array<std::size_t, 3> order{0, 1, 2};
    // Stable, so channels with equal first times keep their order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return firstTime(a) < firstTime(b); });

    // Window bounds in event time, span · x / 1000.
    const std::int64_t t0 = std::int64_t(x0) * span / 1000;
    const std::int64_t t1 = std::int64_t(x1) * span / 1000;
    const std::int64_t width = panel.Width();
    // Time to pixel, clamped to one pixel beyond the panel on either side: with left 100, width
    // 500 and a window of 0 to 1000, time 500 gives 350 and time 2000 gives right + 1.
    auto xOf = [&](std::int64_t t) {
        const std::int64_t d = t1 != t0 ? t1 - t0 : 1;
        return int(std::clamp<std::int64_t>(panel.left + (t - t0) * width / d, panel.left - 1, panel.right + 1));
    };
    m_painter->save();
    m_painter->setBrush(ColorFromRef(kBarColour));
    for (std::size_t r = 0; r < rowTops.size(); ++r) {
        const int y = rowTops[r];
        // Fills from..till clipped to the panel, one pixel short on each extent as in the busy
        // box.
        auto bar = [&](int from, int till) {
            from = std::max(from, panel.left);
            till = std::min(till, panel.right);
            if (till > from)
                m_painter->drawRect(from, y, till - from - 1, barHeight - 1);
        };
        bool first = true;
        bool on = false;
        int openX = panel.left;
        bool ended = false;
        // Each row reads its channels oldest first, as one stream; once an event past the window
        // is met, the row's later channels are skipped.
        for (std::size_t c : order) {
            if (r >= channels[c].size() || ended)
                continue;
            for (std::uint32_t e : channels[c][r]) {
                const std::int64_t t = e & 0x7FFFFFFF;
                const bool state = (e & 0x80000000u) != 0;
                if (first) {
                    // The row starts in the state of its first event.
                    first = false;
                    on = state;
                    openX = panel.left;
                }
                // An event after the window closes an open bar at its time and ends the row.
                if (t > t1) {
                    if (on)
                        bar(openX, xOf(t));
                    on = false;
                    ended = true;
                    break;
                }
                // An on event before the window opens the bar at the panel's left; an off event at
                // or before the window's start closes a bar that is not in sight and draws
                // nothing.
                if (state && !on) {
                    on = true;
                    openX = t <= t0 ? panel.left : xOf(t);
                } else if (!state && on) {
                    on = false;
                    if (t > t0)
                        bar(openX, xOf(t));
                }
            }
        }
        // A bar still on runs to the newest event of any row, or to the panel's right when there
        // is none.
        if (on && !ended)
            bar(openX, newest == kNoNewest ? panel.right : std::min(panel.right, xOf(newest)));
        m_painter->drawLine(panel.left, y + baseOffset, panel.right, y + baseOffset);
    }
    m_painter->restore();
}

int CGraphPainter::NewestEventTime(const std::array<CSwitchRows, 3>& channels)
{
    std::int64_t newest = -1;
    // Only each row's last event is read, as its latest; the result is kNoNewest when every row is
    // empty.
    for (const CSwitchRows& rows : channels)
        for (const auto& row : rows)
            if (!row.empty())
                newest = std::max<std::int64_t>(newest, row.back() & 0x7FFFFFFF);
    return newest < 0 ? kNoNewest : int(newest);
}

void CGraphPainter::DrawStageBars(const std::array<CSwitchRows, 3>& channels, const CGraphRect& panel, int span, int x0,
                                  int x1, bool compact, int newest)
{
    const int height = panel.Height();
    // p is the layout unit: each row takes 2p, and m is a third of the height the rows leave; rows
    // from the seventh on are shifted down by another m, splitting them into two groups.
    const int p = height / (compact ? 14 : 29);
    const int rows = compact ? 6 : 14;
    const int m = (height - rows * 2 * p) / 3;
    const int w = m_charWidth;
    const int h = m_textHeight;
    std::vector<int> tops;
    for (int r = 0; r < rows; ++r)
        tops.push_back(panel.top + m + (r + 1) * 2 * p + (r >= 6 ? m : 0));
    DrawBars(channels, tops, p + 1, (p + 1) / 2, panel, span, x0, x1, newest);

    for (int r = 0; r < rows; ++r) {
        const int y = tops[std::size_t(r)];
        const QString label = QString::number(r + 1);
        // Only the first and last row of each group is numbered, above or below its bar; with six
        // rows only the first group exists.
        if (r == 0 || r == 6)
            DrawTextIn({panel.left - 6 * w, y - (p - 1) / 2 - m / 3, panel.left - 2 * w, y - (p - 1) / 2 - m / 3 + h},
                       Qt::AlignRight | Qt::AlignTop, label);
        else if (r == 5 || r == 13)
            DrawTextIn({panel.left - 6 * w, y + 2 * p + m / 3 - h, panel.left - 2 * w, y + 2 * p + m / 3},
                       Qt::AlignRight | Qt::AlignBottom, label);
    }
    const QString caption = platform::LoadString(platform::IDS_STAGES_LABEL);
    const int captionWidth = (int(caption.size()) + 2) * w;
    const int boxLeft = panel.left - 6 * w - captionWidth;
    // The caption stands left of the numbers only when it fits inside the area.
    if (boxLeft >= 0) {
        const int y = tops.front() - (p - 1) / 2 - m / 3 - h;
        DrawTextIn({boxLeft, y, panel.left - 6 * w, y + h}, Qt::AlignCenter, caption);
    }
}

void CGraphPainter::DrawChannelBars(const std::array<CSwitchRows, 3>& channels, const CGraphRect& panel, int span,
                                    int x0, int x1, int newest)
{
    const int height = panel.Height();
    const int p = height / 19;
    // Nine rows 2p − 2 apart, with an extra gap m before the fifth and the ninth row, forming
    // groups of four, four and one.
    const int step = 2 * p - 2;
    const int m = (height - 9 * step) / 3 - 2;
    const int w = m_charWidth;
    const int h = m_textHeight;
    std::vector<int> tops;
    for (int r = 0; r < 9; ++r)
        tops.push_back(panel.top + m + (r + 1) * step + (r >= 4 ? m : 0) + (r >= 8 ? m : 0));
    DrawBars(channels, tops, p, p / 2, panel, span, x0, x1, newest);

    struct Label {
        int row;
        int id;
        bool top;
    };
    static constexpr std::array<Label, 5> kLabels{{{0, platform::IDS_CHANNEL_U1, true},
                                                   {3, platform::IDS_CHANNEL_U4, false},
                                                   {4, platform::IDS_CHANNEL_I1, true},
                                                   {7, platform::IDS_CHANNEL_I4, false},
                                                   {8, platform::IDS_CHANNEL_INPUT, true}}};
    // A group's captions stand at its first and last row. A band laid out
    // for a smaller text than the labels' (a large window enlarges the
    // fonts, not the band), or a face with a taller line, leaves less than
    // two lines between them: they are written in a font whose line fits.
    const int room = 4 * step + 2 * (m / 3) + (p - 2) / 2;
    // Half the room between a group's captions, between 1 and the text height; a smaller value
    // switches to a font of that line height.
    const int line = std::clamp(room / 2, 1, h);
    m_painter->save();
    if (line < h)
        m_painter->setFont(ui::FontOfLineHeight(m_painter->font(), line, m_painter->device()));
    for (const Label& l : kLabels) {
        const int y = tops[std::size_t(l.row)];
        // Top captions sit just above a group's first bar, bottom ones end a step below its last
        // bar, both right-aligned a character left of the panel.
        if (l.top)
            DrawTextIn({panel.left - 9 * w, y - (p - 2) / 2 - m / 3, panel.left - w, y - (p - 2) / 2 - m / 3 + line},
                       Qt::AlignRight | Qt::AlignTop, platform::LoadString(l.id));
        else
            DrawTextIn({panel.left - 9 * w, y + m / 3 + step - line, panel.left - w, y + m / 3 + step},
                       Qt::AlignRight | Qt::AlignBottom, platform::LoadString(l.id));
    }
    m_painter->restore();
}
