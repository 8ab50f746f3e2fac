/*
 * Base of the live controller window, owning the graph, values and event panes and tiling them
 * with two draggable bars. The family flag picks which graph and values widgets are built. The
 * subclass supplies the pane mask and the layout, and every resize or bar drag calls LayoutPanes
 * again.
 */
#include "controllers/live/ControllerPaneView.h"

#include "charts/PanelEventList.h"
#include "controllers/graph/DuskarGraphWnd.h"
#include "controllers/graph/QuantityGraphWnd.h"
#include "controllers/values/DuskarValuesPanel.h"
#include "controllers/values/QorinHodnotyDlg.h"
#include "platform/ui/ContextMenu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace controllers {

CControllerPaneView::CControllerPaneView(bool duskar, int ratioX, int ratioY, QWidget* parent)
    : charts::CGraphView(parent), m_duskar(duskar), m_prickaX(ratioX), m_prickaY(ratioY)
{
    setMouseTracking(true);
    CValuesDlgBase* values = nullptr;
    if (duskar) {
        m_graph = new CDuskarGraphWnd(this);
        values = new CDuskarValuesPanel(this);
    } else {
        m_graph = new CQuantityGraphWnd(this);
        values = new CQorinHodnotyDlg(this);
    }
    // A right click in the values pane raises its PanelMenu signal; the menu then carries the
    // view's items followed by that pane's own commands.
    connect(values, &CValuesDlgBase::PanelMenu, this, [this, values](const QPoint& at) { ShowMenu(at, values); });
    m_values = values;
    m_events = new CPanelEventList(this);
}

CGraphWnd* CControllerPaneView::CommandGraph() const
{
    return m_graph;
}

void CControllerPaneView::ResetBars()
{
    // The reset geometry depends only on which panes are shown, so after the mask changes this
    // puts the bars back to the defaults for that mask.
    const CControllerPaneLayout::Reset reset = CControllerPaneLayout::ResetFor(PaneMask());
    m_scrollSize = reset.scrollSize;
    m_prickaX = reset.ratioX;
    m_prickaY = reset.ratioY;
    // The reset scroll size also becomes the minimum size of the window.
    setMinimumSize(m_scrollSize);
    LayoutPanes();
}

void CControllerPaneView::TakeExtent()
{
    // Each side takes the larger of the scroll size and the widget's own size: scroll 800x600 in a
    // 1000x500 widget gives 1000x600.
    m_extent = QSize(std::max(m_scrollSize.width(), width()), std::max(m_scrollSize.height(), height()));
}

void CControllerPaneView::ShowMenu(const QPoint& globalPos, CValuesDlgBase* pane)
{
    ui::ExecContextMenu(*this, globalPos, [this, pane](QMenu& menu) {
        FillMenu(menu);
        if (pane)
            pane->AddPanelCommands(menu);
    });
}

void CControllerPaneView::resizeEvent(QResizeEvent* event)
{
    ui::CView::resizeEvent(event);
    LayoutPanes();
}

void CControllerPaneView::mousePressEvent(QMouseEvent* event)
{
    m_bars.Press(this, PaneMask(), m_prickaX, m_prickaY, m_extent, event->position().toPoint());
    ui::CView::mousePressEvent(event);
}

void CControllerPaneView::mouseMoveEvent(QMouseEvent* event)
{
    // Only a move that changed the bars lays the panes out again; plain hovering, reported through
    // mouse tracking, does not.
    if (m_bars.Move(this, PaneMask(), m_prickaX, m_prickaY, m_extent, event->position().toPoint()))
        LayoutPanes();
    ui::CView::mouseMoveEvent(event);
}

void CControllerPaneView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bars.Release(this, PaneMask(), m_prickaX, m_prickaY, m_extent, event->position().toPoint()))
        LayoutPanes();
    ui::CView::mouseReleaseEvent(event);
}

void CControllerPaneView::contextMenuEvent(QContextMenuEvent* event)
{
    ShowMenu(event->globalPos());
}

} // namespace controllers
