/*
 * This code builds the VKR form view's graph, alarm list, values dialog and front panel, and hands
 * them to the pane arrangement. It routes the panel's screen changes and menu requests to the
 * view, and passes the graph's quantity choices to the values dialog.
 */
#include "analysers_vk/VKR01View.h"

#include "analysers_vk/VKRGrafAktual.h"
#include "analysers_vk/VKRHodnotyDlg.h"
#include "analysers_vk/VKRPlochaDlg.h"
#include "analysers_vk/VKRZobrazeneVelicinyDlg.h"
#include "charts/PanelEventList.h"
#include "platform/ui/ContextMenu.h"

#include <QMenu>

namespace analysers_vk {

CVKR01View::CVKR01View(QWidget* parent) : CVKFormView(parent)
{
    m_graph = new CVKRGrafAktual(this);
    m_graph->setWindowTitle(QStringLiteral("ahoj"));
    m_alarms = new CPanelEventList(this);
    m_values = new CVKRHodnotyDlg(this);
    m_panel = new CVKRPlochaDlg(this);
    connect(m_panel, &CVKRPlochaDlg::screenChanged, this, [this] { OnScreenChanged(); });
    connect(m_panel, &CVKRPlochaDlg::menuRequested, this, [this](QPoint at) {
        // The context menu opens at the point the panel reports, filled by the view's FillMenu.
        ui::ExecContextMenu(*this, at, [this](QMenu& menu) { FillMenu(menu); });
    });
    SetPaneWidgets(m_graph, m_values, m_alarms, m_panel);
    // The panes are reset only after SetPaneWidgets has given the arrangement its widgets.
    ResetPanes();
}

CVKR01View::~CVKR01View() = default;

CVKRGrafAktual::Quantities CVKR01View::HandGraphToValues()
{
    // The quantities are read once, handed over and returned, so a caller can use the same
    // snapshot.
    const CVKRGrafAktual::Quantities q = m_graph->AllQuantities();
    m_values->SetGraphQuantities(q.shown, q.colours, q.lineShown, q.lineColours);
    return q;
}

void CVKR01View::OnDisplayedQuantities()
{
    EditDisplayedQuantities<CVKRZobrazeneVelicinyDlg>(*m_graph);
}

} // namespace analysers_vk
