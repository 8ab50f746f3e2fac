/*
 * Shows a graph whose visible part is a window into a fixed 0–1000 range on each axis: m_x0..m_x1
 * for time and m_y0..m_y1 for values. Every zoom path rewrites that window and ends in Changed(),
 * which resyncs the scroll bars, rebuilds fonts and repaints. The zoom paths are menu percentages,
 * a click or right-click at a point, and a dragged rubber-band rectangle. The scroll bars feed
 * back through ScrollTo(), and m_settingBars stops the echo when the code itself moves them.
 * Outside zoom mode, clicks move the time cursor or pick a column, and keys scroll the window or
 * are posted to the parent as scroll requests.
 */
#include "charts/GraphWnd.h"
#include "charts/SunkEdge.h"

#include "platform/WindowMessage.h"
#include "platform/ui/MenuCommand.h"

#include <QAction>
#include <QBitmap>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRubberBand>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {

// Both axes are measured in per-mille of the whole range, so a window of width kFull shows
// everything.
constexpr int kFull = 1000;
// Smallest window any zoom may produce, so the most zoomed view shows one hundredth of the range.
constexpr int kMinWidth = 10;

// Keeps a window of the given width inside 0..kFull by moving its start; e.g. start 900 with width
// 200 gives 800. A width over kFull pins the start to 0.
int ClampStart(int start, int width) { return std::clamp(start, 0, std::max(0, kFull - width)); }

// The zoom cursor: a magnifying glass drawn here, hot spot in the lens.
QCursor ZoomCursor()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(3, 3, 16, 16);
    p.drawLine(17, 17, 28, 28);
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(3, 3, 16, 16);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(17, 17, 27, 27);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(8, 11, 14, 11);
    p.drawLine(11, 8, 11, 14);
    p.end();
    return QCursor(pixmap, 11, 11);
}

} // namespace

CGraphWnd::CGraphWnd(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(false);
    // Both scroll bars start hidden and nothing here shows them; keyPressEvent checks isHidden
    // before scrolling through one.
    m_vertBar = new QScrollBar(Qt::Vertical, this);
    m_vertBar->setObjectName(QStringLiteral("302"));
    m_vertBar->hide();
    m_horzBar = new QScrollBar(Qt::Horizontal, this);
    m_horzBar->setObjectName(QStringLiteral("301"));
    m_horzBar->hide();
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
    // The bar handlers ignore changes made while m_settingBars is set, so UpdateScrollBars and
    // ScrollTo can move a bar without re-entering ScrollTo.
    connect(m_horzBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_settingBars)
            ScrollTo(true, v);
    });
    connect(m_vertBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_settingBars)
            ScrollTo(false, v);
    });
}

CGraphWnd::~CGraphWnd() = default;

void CGraphWnd::SetFonts(std::unique_ptr<QFont> label, std::unique_ptr<QFont> title)
{
    m_labelFont = std::move(label);
    m_titleFont = std::move(title);
}

// Takes the window as given, without clamping or ordering; callers must keep 0 <= x0 < x1 <=
// kFull, and the same for y.
void CGraphWnd::SetWindow(int x0, int y0, int x1, int y1)
{
    m_x0 = x0;
    m_y0 = y0;
    m_x1 = x1;
    m_y1 = y1;
    Changed();
}

void CGraphWnd::SetZoomMode(bool on)
{
    m_zoomMode = on;
    UpdateCursorShape();
}

void CGraphWnd::SetColumns(std::vector<std::uint32_t> rightEdges, std::vector<std::uint32_t> values)
{
    m_columnEdges = std::move(rightEdges);
    m_columnValues = std::move(values);
}

// Shared tail of every window change: the bars go first so their values match the new window, then
// fonts, then a deferred repaint.
void CGraphWnd::Changed()
{
    UpdateScrollBars();
    CreateFonts();
    update();
}

// Sets an absolute zoom: the window width is 100000 / zoomPercent per-mille, so 100 shows
// everything, 200 gives 500 and 400 gives 250. Zero or negative percentages are ignored.
void CGraphWnd::SetHorzRange(int zoomPercent, unsigned axes)
{
    if (zoomPercent <= 0)
        return;
    // Very large percentages stop at kMinWidth, and those under 100 stop at the full range.
    const int width = std::clamp(100000 / zoomPercent, kMinWidth, kFull);
    const int half = width / 2;
    if (axes & kValueAxis) {
        // Keeps the value window centred where it was; from 0..1000 at 200% the start is 500 - 250
        // = 250, giving 250..750.
        const int start = ClampStart((m_y1 - m_y0) / 2 - half + m_y0, width);
        m_y0 = start;
        m_y1 = start + width;
    }
    if ((axes & kTimeAxis) && m_timeCursor) {
        // The time window is centred on the time cursor, and changes only when there is one.
        const int start = ClampStart(GetCursorPos(kFull) - half, width);
        m_x0 = start;
        m_x1 = start + width;
    }
    Changed();
}

// Scales the current window width by percent instead of setting it; e.g. a 400-wide window at 50%
// becomes 200, centred on the old middle.
void CGraphWnd::SetVertRange(int percent, unsigned axes)
{
    auto scale = [percent](int& start, int& end) {
        const int old = end - start;
        // The 64-bit product keeps a large percent from overflowing before the division.
        const int width = std::clamp(int(std::int64_t(old) * percent / 100), kMinWidth, kFull);
        start = ClampStart(start + old / 2 - width / 2, width);
        end = start + width;
    };
    if (axes & kValueAxis)
        scale(m_y0, m_y1);
    if (axes & kTimeAxis)
        scale(m_x0, m_x1);
    Changed();
}

// Zooms by a percent of the current width around a widget point: below 100 zooms in, above 100
// zooms out. The point is turned into a per-mille position, and the new window is centred on it.
void CGraphWnd::ZoomAtPoint(int percent, int x, int y)
{
    const int plotHeight = std::max(1, m_plot.Height());
    const int plotWidth = std::max(1, m_plot.Width());
    {
        const int old = m_y1 - m_y0;
        const int height = std::clamp(old * percent / 100, kMinWidth, kFull);
        // Pixel y grows downward while values grow upward, so the offset is taken from the plot
        // bottom. E.g. window 0..1000 at 40% with a click at mid-height gives at = 500 and a new
        // window of 300..700.
        const int at = m_y0 + old * (m_plot.bottom - y) / plotHeight;
        m_y0 = ClampStart(at - height / 2, height);
        m_y1 = m_y0 + height;
    }
    // The time axis zooms only while a time cursor is shown; otherwise the time span stays as it
    // is.
    if (m_timeCursor) {
        const int old = m_x1 - m_x0;
        const int width = std::clamp(old * percent / 100, kMinWidth, kFull);
        const int at = m_x0 + old * (x - m_plot.left) / plotWidth;
        m_x0 = ClampStart(at - width / 2, width);
        m_x1 = m_x0 + width;
    }
    Changed();
}

void CGraphWnd::Redraw()
{
    CreateFonts();
    update();
}

// Vertical bar value 0 is the top, i.e. the highest values, so the bar holds kFull - m_y1; a
// window of 600..800 puts it at 200. An axis at full range leaves its bar untouched.
void CGraphWnd::UpdateScrollBars()
{
    m_settingBars = true;
    const int width = m_x1 - m_x0;
    if (width != kFull) {
        m_horzBar->setRange(0, kFull - width);
        m_horzBar->setPageStep(width);
        // One arrow step moves a tenth of the window, at least one per-mille.
        m_horzBar->setSingleStep(std::max(1, width / 10));
        m_horzBar->setValue(m_x0);
    }
    const int height = m_y1 - m_y0;
    if (height != kFull) {
        m_vertBar->setRange(0, kFull - height);
        m_vertBar->setPageStep(height);
        m_vertBar->setSingleStep(std::max(1, height / 10));
        m_vertBar->setValue(kFull - m_y1);
    }
    m_settingBars = false;
}

// Moves the window to a scroll-bar position and keeps its width. Vertical positions count down
// from the top, so height 200 at position 100 gives 700..900.
void CGraphWnd::ScrollTo(bool horizontal, int position)
{
    if (horizontal) {
        const int width = m_x1 - m_x0;
        m_x0 = ClampStart(position, width);
        m_x1 = m_x0 + width;
    } else {
        const int height = m_y1 - m_y0;
        m_y1 = kFull - ClampStart(position, height);
        m_y0 = m_y1 - height;
    }
    // The clamped value is written back to the bar under the guard, so the bar agrees even when
    // the requested position was out of range.
    m_settingBars = true;
    QScrollBar* bar = horizontal ? m_horzBar : m_vertBar;
    bar->setValue(horizontal ? m_x0 : kFull - m_y1);
    m_settingBars = false;
    update();
}

// Paints the white framed plate with a sunken edge. It returns false and paints nothing when the
// area is under 50 pixels either way, so callers can skip the graph.
bool CGraphWnd::DrawPlate(QPainter& p, const QRect& client) const
{
    if (client.width() < 50 || client.height() < 50)
        return false;
    // The frame sits one pixel in on the left and top and two on the right and bottom, leaving
    // room for the sunken edge.
    const QRect frame = client.adjusted(1, 1, -2, -2);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(frame);
    DrawSunkEdge(p, frame);
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    return true;
}

// The save/restore keeps pen, brush, font and transform changes made by Draw away from the
// caller's painter. Render serves the screen, RenderImage and the drag snapshot alike.
void CGraphWnd::Render(QPainter& painter, const QRect& client)
{
    painter.save();
    Draw(painter, client);
    painter.restore();
}

QImage CGraphWnd::RenderImage()
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    Render(painter, image.rect());
    return image;
}

void CGraphWnd::paintEvent(QPaintEvent*)
{
    // While a zoom rectangle is dragged, only the snapshot taken at the press is shown, so the
    // graph is not redrawn on every mouse move.
    if (m_dragging && !m_underBand.isNull()) {
        QPainter(this).drawImage(0, 0, m_underBand);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    Render(painter, rect());
}

void CGraphWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CreateFonts();
}

// A drag shows a cross, zoom mode shows the magnifier, and otherwise the widget's default cursor
// applies.
void CGraphWnd::UpdateCursorShape()
{
    if (m_dragging)
        setCursor(Qt::CrossCursor);
    else if (m_zoomMode)
        setCursor(ZoomCursor());
    else
        unsetCursor();
}

// In zoom mode a left press starts a rubber-band drag. The current graph is captured at the
// screen's pixel ratio into m_underBand, which paintEvent shows until the release. Outside zoom
// mode the press only takes focus, and the work happens on release.
void CGraphWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (m_zoomMode) {
        const qreal ratio = devicePixelRatioF();
        m_underBand = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_underBand.setDevicePixelRatio(ratio);
        m_underBand.fill(Qt::white);
        QPainter under(&m_underBand);
        Render(under, rect());
        under.end();
        m_dragging = true;
        m_dragStart = m_dragCurrent = event->position().toPoint();
        m_band->setGeometry(QRect(m_dragStart, QSize()));
        m_band->show(); // the press grabs the mouse until the release
        UpdateCursorShape();
    }
}

void CGraphWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_dragCurrent = event->position().toPoint();
    m_band->setGeometry(QRect(QPoint(std::min(m_dragStart.x(), m_dragCurrent.x()), std::min(m_dragStart.y(), m_dragCurrent.y())),
                              QPoint(std::max(m_dragStart.x(), m_dragCurrent.x()), std::max(m_dragStart.y(), m_dragCurrent.y()))));
}

// Outside zoom mode, a left release inside the plot moves the time cursor, or, without a time
// cursor, picks a column. In zoom mode it finishes the drag.
void CGraphWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pt = event->position().toPoint();
    if (!m_zoomMode) {
        if (m_timeCursor && m_plot.Contains(pt.x(), pt.y())) {
            // Converts the pixel to per-mille: window 200..600, plot 50..450 and a click at x 250
            // give 200 + 400 * 200 / 400 = 400.
            const float perMille = float(m_x0) + float(m_x1 - m_x0) * float(pt.x() - m_plot.left) /
                                                     float(std::max(1, m_plot.right - m_plot.left));
            OnCursorMoved(perMille);
            update();
            if (parentWidget())
                platform::SendMessageTo(parentWidget(), platform::WM_GRAPH_CHANGED, 0, 0);
        } else if (m_columnSelection && pt.x() >= 1 && m_plot.top < pt.y() && pt.y() < m_plot.bottom) {
            // The edges are scanned in order, and the first edge right of the click picks the
            // value at the same index. A click past the last edge selects nothing.
            for (std::size_t i = 0; i < m_columnEdges.size() && i < m_columnValues.size(); ++i)
                if (int(m_columnEdges[i]) > pt.x()) {
                    m_selectedColumn = m_columnValues[i];
                    update();
                    break;
                }
        }
    }
    if (!m_dragging)
        return;
    m_dragging = false;
    m_underBand = QImage();
    m_band->hide();
    UpdateCursorShape();
    m_dragCurrent = pt;
    const int left = std::min(m_dragStart.x(), m_dragCurrent.x());
    const int top = std::min(m_dragStart.y(), m_dragCurrent.y());
    const int w = std::abs(m_dragCurrent.x() - m_dragStart.x());
    const int h = std::abs(m_dragCurrent.y() - m_dragStart.y());
    // A drag under 5 pixels both ways counts as a click; in zoom mode it zooms in to 40% around
    // the point instead of zooming to a tiny rectangle.
    if (w < 5 && h < 5) {
        if (m_zoomMode)
            ZoomAtPoint(40, pt.x(), pt.y());
        return;
    }
    ZoomToRect(QRect(left, top, w, h));
}

// Makes the window show what the dragged rectangle covered. Each new size is the rectangle's share
// of the plot times the old window, and a result of kFull or more resets that axis to the full
// range.
void CGraphWnd::ZoomToRect(const QRect& r)
{
    const int plotWidth = std::max(1, m_plot.Width());
    const int plotHeight = std::max(1, m_plot.Height());
    const int rectLeft = r.left();
    const int rectBottom = r.top() + r.height();
    {
        const int old = m_y1 - m_y0;
        int height = r.height() * old / plotHeight;
        if (height >= kFull) {
            m_y0 = 0;
            m_y1 = kFull;
        } else {
            height = std::max(height, kMinWidth);
            // The new bottom is measured down from the old top. E.g. window 0..1000, plot top 0,
            // height 500 and a rectangle with top 100 and height 100 give height 200 and m_y0 =
            // 1000 - 1000 * 200 / 500 = 600, so 600..800.
            m_y0 = ClampStart(m_y1 - old * (rectBottom - m_plot.top) / plotHeight, height);
            m_y1 = m_y0 + height;
        }
    }
    // As in ZoomAtPoint, the time axis changes only with a time cursor.
    if (m_timeCursor) {
        const int old = m_x1 - m_x0;
        int width = r.width() * old / plotWidth;
        if (width >= kFull) {
            m_x0 = 0;
            m_x1 = kFull;
        } else {
            width = std::max(width, kMinWidth);
            m_x0 = ClampStart(m_x0 + old * (rectLeft - m_plot.left) / plotWidth, width);
            m_x1 = m_x0 + width;
        }
    }
    Changed();
}

// Builds a menu whose actions carry their command ids through ui::WithCommandId; parent owns it.
// Each zoom submenu lists the six kZoomPercents entries, and the time submenu exists only when
// timeCursor is set.
QMenu* CGraphWnd::CreateGraphMenu(QWidget* parent, bool timeCursor)
{
    auto* menu = new QMenu(QStringLiteral("Graf"), parent);
    auto add = [](QMenu* m, int id, const QString& text) { return ui::WithCommandId(m->addAction(text), id); };
    QMenu* vertical = menu->addMenu(QStringLiteral("Změnit vertikální lupu"));
    for (int i = 0; i < 6; ++i)
        add(vertical, kCmdVertZoom100 + i, QStringLiteral("%1%").arg(kZoomPercents[i]));
    if (timeCursor) {
        QMenu* time = menu->addMenu(QStringLiteral("Časová lupa"));
        for (int i = 0; i < 6; ++i)
            add(time, kTimeZoomCommands[i], QStringLiteral("%1%").arg(kZoomPercents[i]));
    }
    add(menu, kCmdZoomOff, QStringLiteral("Vypnout lupy"));
    // The step zooms and the zoom selection belong to the Graf menu and the
    // graph tool bar of the view, not to this menu.
    menu->addSeparator();
    add(menu, kCmdReceivedQuantities, QStringLiteral("Přijímané veličiny ..."));
    add(menu, kCmdShownQuantities, QStringLiteral("Zobrazené veličiny ..."));
    add(menu, kCmdGrid, QStringLiteral("Rastr"));
    return menu;
}

void CGraphWnd::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_zoomMode) {
        // In zoom mode the right button zooms out instead, to 300% of the current width around the
        // point, up to the full range.
        ZoomAtPoint(300, event->pos().x(), event->pos().y());
        return;
    }
    QMenu* menu = CreateGraphMenu(this, m_timeCursor);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        // Command ids are read back from the action data, and the grid action becomes a check item
        // showing m_grid.
        const int id = action->data().toInt();
        if (id == kCmdGrid) {
            action->setCheckable(true);
            action->setChecked(m_grid);
        }
    }
    // PrepareContextMenu and listeners of ContextMenuPreparing can add or change actions before
    // the menu opens.
    PrepareContextMenu(*menu);
    emit ContextMenuPreparing(menu);
    // The command runs from the event loop once the menu's click is over,
    // not inside the menu's own signal: a command that serves the event loop
    // (a reload's wait dialog, a dialog) would otherwise free the menu, which
    // deletes itself as it closes, under its own mouse handler.
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        // Actions without data carry no command and are not forwarded.
        if (!action->data().isValid())
            return;
        const int id = action->data().toInt();
        QMetaObject::invokeMethod(this, [this, id] { emit ContextCommand(id); }, Qt::QueuedConnection);
    });
    menu->popup(event->globalPos());
}

// With Alt, the arrows move the window by a tenth through ScrollTo, and Home/End and
// PageUp/PageDown move it by half. A hidden bar passes the key on. Without Alt and with a time
// cursor, the keys become a record and page count posted to the parent.
void CGraphWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::AltModifier) {
        bool horizontal = true;
        int delta = 0;
        const int width = m_x1 - m_x0;
        const int height = m_y1 - m_y0;
        switch (event->key()) {
        case Qt::Key_Left: delta = -width / 10; break;
        case Qt::Key_Right: delta = width / 10; break;
        case Qt::Key_Home: delta = -width / 2; break;
        case Qt::Key_End: delta = width / 2; break;
        // Up lowers the bar position, which raises m_y1, so the view moves toward higher values.
        case Qt::Key_Up: horizontal = false; delta = -height / 10; break;
        case Qt::Key_Down: horizontal = false; delta = height / 10; break;
        case Qt::Key_PageUp: horizontal = false; delta = -height / 2; break;
        case Qt::Key_PageDown: horizontal = false; delta = height / 2; break;
        default: QWidget::keyPressEvent(event); return;
        }
        QScrollBar* bar = horizontal ? m_horzBar : m_vertBar;
        if (bar->isHidden()) {
            QWidget::keyPressEvent(event);
            return;
        }
        ScrollTo(horizontal, (horizontal ? m_x0 : kFull - m_y1) + delta);
        return;
    }
    if (!m_timeCursor) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Records come from the arrows, multiplied by the auto-repeat count, and pages from the other
    // four keys. A negative record count is posted in its two's-complement unsigned form.
    std::intptr_t records = 0;
    std::intptr_t pages = 0;
    switch (event->key()) {
    case Qt::Key_PageUp: pages = 1; break;
    case Qt::Key_PageDown: pages = -1; break;
    case Qt::Key_End: pages = 1; break;
    case Qt::Key_Home: pages = -1; break;
    case Qt::Key_Left: records = -std::max(1, event->count()); break;
    case Qt::Key_Right: records = std::max(1, event->count()); break;
    default: QWidget::keyPressEvent(event); return;
    }
    if (parentWidget())
        platform::PostMessageTo(parentWidget(), platform::WM_GRAPH_SCROLL_KEY, std::uintptr_t(records), pages);
    event->accept();
}
