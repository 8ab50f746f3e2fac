/*
 * Builds the profile view from a scroll area whose content pane holds the graph on top and the
 * family's panel below it. The document's update hints drive it: new content replaces the panel,
 * data hands the profile to the graph, styles copy the graph's trace colours to the panel, and
 * cursor moves refresh the panel's values and redraw. Messages from the graph and the panel reach
 * the pane, which forwards them to the view's handlers registered in the constructor. Layout sizes
 * the pane after every resize and panel change.
 */
#include "charts/ProfileView.h"

#include "charts/ProfileDoc.h"
#include "charts/ProfileGraphWnd.h"
#include "charts/ProfileValuesDlg.h"
#include "charts/VKTPanelHodnotyDlg.h"
#include "charts_data/VKTProfileData.h"
#include "platform/ThreadMessages.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/ContextMenu.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QFileInfo>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

// The scrolled pane under the graph and the panel. They address their
// messages (cursor keys, changed choices, print) to their parent, which
// hands them on to the view.
class MessagePane : public QWidget {
public:
    MessagePane(QWidget* view, QWidget* parent) : QWidget(parent), m_view(view) {}

protected:
    // Only the platform's message events are forwarded, and the view's answer becomes the pane's;
    // every other event is handled as usual.
    bool event(QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::EventType())
            return QCoreApplication::sendEvent(m_view, e);
        return QWidget::event(e);
    }

private:
    QWidget* m_view;
};

} // namespace

CProfileView::CProfileView(QWidget* parent)
    : charts::CGraphView(parent),
      m_scroll(new QScrollArea(this)),
      m_content(new MessagePane(this, nullptr)),
      m_graph(new CProfileGraphWnd(m_content))
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Not resizable, so the pane keeps the size Layout gives it and scrolls when it is larger than
    // the viewport.
    m_scroll->setWidgetResizable(false);
    m_scroll->setWidget(m_content);
    m_graph->setObjectName(QStringLiteral("1"));
    m_graph->setWindowTitle(QStringLiteral("ahoj"));
    ConnectGraphMenu(m_graph);
    SetMessageHandler(platform::WM_GRAPH_CHANGED, [this](std::uintptr_t, std::intptr_t) {
        RefreshPanel();
        return 0;
    });
    SetMessageHandler(platform::WM_ARCHIVE_WINDOW_MOVED, [this](std::uintptr_t, std::intptr_t) {
        ApplyChoices();
        return 0;
    });
    // The record step is cast back through a signed type so that a backward step keeps its minus
    // sign.
    SetMessageHandler(platform::WM_GRAPH_SCROLL_KEY, [this](std::uintptr_t records, std::intptr_t pages) {
        if (CProfileDoc* doc = Document())
            doc->MoveCursor(int(std::intptr_t(records)), int(pages));
        return 0;
    });
    SetMessageHandler(platform::WM_ARCHIVE_PRINT_GRAPH, [this](std::uintptr_t, std::intptr_t) {
        PrintGraph();
        return 0;
    });
}

CProfileView::~CProfileView()
{
    // The graph's pointer to the document's profile is cleared before the view's children are
    // destroyed.
    m_graph->SetData(nullptr);
}

CProfileDoc* CProfileView::Document() const
{
    return qobject_cast<CProfileDoc*>(GetDocument());
}

void CProfileView::OnUpdate(ui::CView*, std::intptr_t hint, void*)
{
    CProfileDoc* doc = Document();
    if (!doc)
        return;
    if (hint & CProfileDoc::kHintNewContent) {
        // Deleting a null panel does nothing, so the first new content needs no check.
        delete m_panel;
        // Profile type 2 gets the VK panel (kind 0); any other type gets the VKT panel (kind 1).
        m_kind = doc->GetProfileType() == 2 ? 0 : 1;
        if (m_kind == 0) {
            m_panel = new CProfileValuesDlg(m_content);
            m_panelHeight = kVKPanelHeight;
        } else {
            m_panel = new CVKTPanelHodnotyDlg(m_content);
            m_panelHeight = kVKTPanelHeight;
        }
        m_panel->show();
        Layout();
    }
    if (hint & CProfileDoc::kHintData)
        m_graph->SetData(doc->GetProfileType() != 0 ? doc->GetProfile() : nullptr);
    if ((hint & CProfileDoc::kHintStyles) && m_panel) {
        std::array<std::uint32_t, CProfileGraphWnd::kMaxQuantities> colours{};
        std::array<int, CProfileGraphWnd::kMaxQuantities> shown{};
        m_graph->GetTraceColours(colours, shown);
        // Each quantity the panel has takes its colour from the graph's traces and its shown flag
        // from IsShown; the values are then refreshed before the panel loads its flags.
        for (int i = 0; i < m_panel->QuantityCount(); ++i) {
            m_panel->SetColour(i, colours[std::size_t(i)]);
            m_panel->SetShown(i, m_graph->IsShown(i));
        }
        RefreshPanel();
        m_panel->LoadFlags();
    }
    if (hint & CProfileDoc::kHintCursor) {
        RefreshPanel();
        m_graph->Redraw();
    }
}

void CProfileView::RefreshPanel()
{
    CProfileDoc* doc = Document();
    CProfileData* data = doc ? doc->GetProfile() : nullptr;
    if (!m_panel || !data)
        return;
    const CProfileValueTexts texts = data->GetValueTexts();
    // Bounded by both counts, so when there are fewer texts than quantities, the remaining values
    // keep their old text.
    for (int i = 0; i < m_panel->QuantityCount() && i < int(texts.values.size()); ++i)
        m_panel->SetValueText(i, texts.values[std::size_t(i)]);
    m_panel->SetTimeText(texts.time);
    if (auto* vk = qobject_cast<CProfileValuesDlg*>(m_panel))
        vk->SetCaptions(texts.voltageCaption, texts.currentCaption);
    if (auto* vkt = qobject_cast<CVKTPanelHodnotyDlg*>(m_panel)) {
        vkt->SetCaptions(texts.voltageCaption, texts.currentCaption, texts.powerCaptions[0], texts.powerCaptions[1],
                         texts.powerCaptions[2]);
        if (const auto* vktData = dynamic_cast<const CVKTProfileData*>(data)) {
            // The hour table is indexed by the cursor modulo 60, so a cursor of 125 reads entry 5;
            // an invalid entry shows "--".
            const CVKTProfileRecord& r = vktData->GetHourTable()[std::size_t(data->GetCursor() % 60)];
            vkt->SetOutagesText(r.valid ? QString::number(r.outages) : QStringLiteral("--"));
        }
        vkt->SetFileText(QFileInfo(data->GetPath()).fileName());
    }
    m_panel->update();
}

void CProfileView::ApplyChoices()
{
    CProfileDoc* doc = Document();
    if (!m_panel || !doc || !doc->GetProfile())
        return;
    std::array<std::uint32_t, CProfileGraphWnd::kMaxQuantities> colours{};
    std::array<int, CProfileGraphWnd::kMaxQuantities> shown{};
    m_graph->GetTraceColours(colours, shown);
    // The panel's choices overwrite the graph's styles only for quantities it has, up to
    // kMaxQuantities; the rest keep the graph's own. The traces are refilled before the redraw.
    for (int i = 0; i < m_panel->QuantityCount() && i < CProfileGraphWnd::kMaxQuantities; ++i) {
        shown[std::size_t(i)] = m_panel->Shown(i);
        colours[std::size_t(i)] = m_panel->Colour(i);
    }
    m_graph->SetTraceStyles(shown, colours);
    doc->GetProfile()->Prepare(CProfileData::kFillTraces);
    m_graph->Redraw();
}

CGraphWnd* CProfileView::CommandGraph() const
{
    return m_graph;
}

bool CProfileView::OnCommand(int id)
{
    // The base view's graph commands are tried first; only the settings command is handled here.
    if (CGraphView::OnCommand(id))
        return true;
    switch (id) {
    case CProfileGraphWnd::kCmdInstrumentSettings:
        if (CProfileDoc* doc = Document())
            doc->OnShowSettings(this);
        return true;
    default: return false;
    }
}

void CProfileView::FillMenu(QMenu& menu)
{
    AddGraphMenuItems(menu, QStringLiteral("Celý graf"), "Změnit vertikální lupu", "Změnit časovou lupu");
}

void CProfileView::contextMenuEvent(QContextMenuEvent* event)
{
    ui::ExecContextMenu(*this, event->globalPos(), [this](QMenu& menu) { FillMenu(menu); });
}

bool CProfileView::PrintGraph(QPrinter* printer)
{
    const ui::CChildFrame* frame = GetParentFrame();
    // The print title is the frame's window title, else the document's title, else empty.
    return m_graph->Print(printer, frame ? frame->windowTitle() : (GetDocument() ? GetDocument()->GetTitle() : QString()));
}

QSize CProfileView::sizeHint() const
{
    const int panelWidth = m_panel ? m_panel->sizeHint().width() : 0;
    // For a VKT profile this is the wider of 720 and the panel's width, by 300 + 160 = 460.
    return QSize(std::max(kFirstGraphWidth, panelWidth), kMinimumGraph + (m_panel ? m_panelHeight : 0));
}

void CProfileView::resizeEvent(QResizeEvent* event)
{
    ui::CView::resizeEvent(event);
    // The scroll area always fills the view; the pane inside it is sized by Layout.
    m_scroll->setGeometry(rect());
    Layout();
}

void CProfileView::Layout()
{
    // The graph keeps its minimum both ways and the panel its height; what
    // does not fit scrolls. A scroll bar takes room from the other
    // direction, which may then need its bar too.
    const int panel = m_panel ? m_panelHeight : 0;
    const QSize room = m_scroll->maximumViewportSize();
    const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    int w = room.width();
    int h = room.height();
    // Two passes settle the case where one bar forces the other. Example: room 500×400, VKT panel
    // 160, bar 16. Pass 0 finds 400 − 160 = 240 < 300, so w becomes 484 while h stays 400, and
    // pass 1 agrees. The pane is 484×460 with a 300-high graph and scrolls vertically.
    for (int pass = 0; pass < 2; ++pass) {
        const bool across = w < kMinimumGraph;
        const bool down = h - panel < kMinimumGraph;
        w = room.width() - (down ? bar : 0);
        h = room.height() - (across ? bar : 0);
    }
    const int width = std::max(w, kMinimumGraph);
    const int graphHeight = std::max(h - panel, kMinimumGraph);
    m_content->resize(width, graphHeight + panel);
    m_graph->setGeometry(0, 0, width, graphHeight);
    if (m_panel)
        m_panel->setGeometry(0, graphHeight, width, m_panelHeight);
}
