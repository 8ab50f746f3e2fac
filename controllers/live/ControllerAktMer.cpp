/*
 * The live-measurement window of a controller instrument, Qorin or Duskar as `duskar` chooses. It
 * has four panes (graph, current values, alarm/event list and the instrument's panel control),
 * each toggled by a layout bit, then placed by CControllerPaneLayout and shown or hidden. Each
 * new-data notice goes through OnNewData. There FeedControllerPanel reads the newest measurement's
 * panel image from the store and pushes it into the control. Values, events, the graph and the
 * floating panel then refresh. Panel keys step the menu state that selects the image. Pane flags,
 * divider positions and the Duskar values tab are restored when the document binds an entry and
 * saved when the window or document closes.
 */
#include "controllers/live/ControllerAktMer.h"

#include "archive/store/DuskarArchivData.h"
#include "archive/store/QorinArchivData.h"
#include "archive_docs/InstrumentCommands.h"
#include "charts/PanelEventList.h"
#include "controllers/graph/DuskarGraphWnd.h"
#include "controllers/graph/QuantityGraphWnd.h"
#include "controllers/live/ControllerDoc.h"
#include "controllers/panel/ControllerPlochaFrm.h"
#include "controllers/values/DuskarValuesPanel.h"
#include "controllers/values/QorinHodnotyDlg.h"
#include "controllers/values/ValuesFeed.h"
#include "controls/common/ControlFactory.h"
#include "controls/common/PanelControl.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "platform/ThreadMessages.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MenuCommand.h"
#include "shell/MavexApp.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace controllers {

namespace {

// The control's dispatch ids.
enum Dispid {
    // kTecka is 4 and kPismeno4 is 5, so the numbers are not in name order; the numbers are what
    // Invoke sends to the control.
    kPismeno1 = 1,
    kPismeno2 = 2,
    kPismeno3 = 3,
    kTecka = 4,
    kPismeno4 = 5,
    kSvetlo = 6,
    kObnov = 7,
    kSetBlikani = 8,
    kSetAlternativa = 9,
    kSetTyp = 10,
};
// These ids arrive through controlEvent: P opens the settings, and M, Up and Down step the menu.
enum PanelEvent { kStiskP = 1, kStiskM = 2, kStiskUp = 3, kStiskDown = 4 };

// The panel image and model code of the newest measurement of a store of
// `Store`'s family; false for another store.
template <class Store>
bool NewestImageOf(CArchivData* data, int selector, CControllerPanelImage& image, int& model)
{
    // The cast picks the family: a null store or one of the other family gives null, and the
    // answer is false.
    auto* store = dynamic_cast<Store*>(data);
    if (!store)
        return false;
    typename Store::Values values;
    int state = 0;
    store->GetLatestValues(values, state);
    // Only the model code is taken from the values; the image comes from FormatStatusTexts for the
    // menu selector.
    model = values.model;
    image = store->FormatStatusTexts(selector);
    return true;
}

bool NewestImage(CArchivData* data, bool duskar, int selector, CControllerPanelImage& image, int& model)
{
    return duskar ? NewestImageOf<CDuskarArchivData>(data, selector, image, model)
                  : NewestImageOf<CQorinArchivData>(data, selector, image, model);
}

} // namespace

// The caption is centred in a framed label that fills the widget with no margins.
CPanePlaceholder::CPanePlaceholder(const QString& caption, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(caption, this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFrameShape(QFrame::StyledPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
}

// If the family's panel control cannot be created, m_panel stays null and a label with the
// factory's error text stands in. LayoutPanes and sizeHint place that label in the panel slot.
// ResetPanes runs last, after every handler is connected.
CControllerAktMer::CControllerAktMer(bool duskar, QWidget* parent) : CControllerPaneView(duskar, 500, 500, parent)
{
    QString error;
    m_panel = controls::ControlFactory::create(
        duskar ? controls::ControlFactory::DuskarDialog : controls::ControlFactory::QorinDialog, this, &error);
    if (m_panel) {
        connect(m_panel, &controls::CPanelControl::controlEvent, this,
                [this](int id, const QVariantList&) { OnPanelKey(id); });
    } else {
        // Without the control's plugin the window works on without a panel.
        m_panelError = new QLabel(error, this);
        m_panelError->setWordWrap(true);
    }
    ui::CLiveViewState::RelayNewData(*this, [this] { OnNewData(); });
    // The displayed quantities changed: the legend under the values follows.
    connect(m_graph, &CControllerGraphWnd::QuantitiesChanged, this, [this] {
        if (CPristroj* entry = Pristroj())
            FillValues(*entry);
        m_values->update();
    });
    // The message opens the quantities dialog through OnQuantities and always answers 0.
    SetMessageHandler(platform::WM_QUANTITIES_CLOSED, [this](std::uintptr_t, std::intptr_t) -> std::intptr_t {
        OnQuantities();
        return 0;
    });
    ResetPanes();
}

// A window the user closes goes at once, while its instrument is there; one
// closed with its document has done this in OnDocumentClosing.
CControllerAktMer::~CControllerAktMer()
{
    SaveState();
    // The graph keeps its settings and lets go of the instrument's store.
    m_graph->Detach();
}

void CControllerAktMer::OnDocumentClosing()
{
    m_state.RememberFrame(GetParentFrame());
    SaveState();
    m_graph->Detach();
    ui::CView::OnDocumentClosing();
}

CControllerDoc* CControllerAktMer::Document() const
{
    return dynamic_cast<CControllerDoc*>(GetDocument());
}

CPristroj* CControllerAktMer::Pristroj() const
{
    const CControllerDoc* doc = Document();
    return doc ? doc->GetPristroj() : nullptr;
}

// Flips one pane flag by its layout bit; an unknown bit returns before ResetPanes. Turning the
// event pane on hands it the instrument's store at once, because OnNewData adds events only while
// the pane is on.
void CControllerAktMer::TogglePane(int bit)
{
    switch (bit) {
    case CControllerPaneLayout::kGraphBit: m_isGraf = !m_isGraf; break;
    case CControllerPaneLayout::kValuesBit: m_isData = !m_isData; break;
    case CControllerPaneLayout::kEventsBit:
        m_isAlarm = !m_isAlarm;
        if (m_isAlarm) {
            if (CPristroj* entry = Pristroj())
                m_events->AddEvent(entry->GetArchivData());
        }
        break;
    case CControllerPaneLayout::kPanelBit: m_isNahled = !m_isNahled; break;
    default: return;
    }
    ResetPanes();
}

// All four flags come from the mask, so a bit that is absent turns its pane off. For example,
// kGraphBit|kPanelBit leaves only the graph and the panel on.
void CControllerAktMer::SetPanes(int mask)
{
    m_isGraf = (mask & CControllerPaneLayout::kGraphBit) != 0;
    m_isData = (mask & CControllerPaneLayout::kValuesBit) != 0;
    m_isAlarm = (mask & CControllerPaneLayout::kEventsBit) != 0;
    m_isNahled = (mask & CControllerPaneLayout::kPanelBit) != 0;
    ResetPanes();
}

void CControllerAktMer::ResetPanes()
{
    ResetBars();
    // BindInstrument keeps the instrument active only while the graph pane is on.
    BindInstrument();
}

void CControllerAktMer::BindInstrument()
{
    if (CPristroj* entry = Pristroj())
        entry->SetActive(m_isGraf);
}

// Pane rectangles come from the mask and the dividers m_prickaX and m_prickaY, which default to
// 500. They are then scaled to the extent's pixels, and an invalid rectangle hides its pane. The
// panes array is indexed like PaneRects' result, so its order of graph, values, events, panel must
// stay in step.
void CControllerAktMer::LayoutPanes()
{
    TakeExtent();
    const auto rects = CControllerPaneLayout::PaneRects(PaneMask(), m_prickaX, m_prickaY);
    QWidget* panel = m_panel ? static_cast<QWidget*>(m_panel) : m_panelError;
    QWidget* panes[CControllerPaneLayout::kPaneCount] = {m_graph, m_values, m_events, panel};
    for (int i = 0; i < CControllerPaneLayout::kPaneCount; ++i) {
        if (!rects[i].valid) {
            panes[i]->hide();
            continue;
        }
        panes[i]->setGeometry(CControllerPaneLayout::ToPixels(rects[i], m_extent.width(), m_extent.height()));
        panes[i]->show();
    }
}

void CControllerAktMer::OnUpdate(ui::CView* sender, std::intptr_t hint, void* object)
{
    // Only the entry-bound hint attaches the graph and applies the saved state; every hint reaches
    // the base class.
    if (hint & CControllerDoc::kHintEntryBound) {
        if (CPristroj* entry = Pristroj())
            m_graph->AttachDevice(*entry);
        RestoreState();
    }
    ui::CView::OnUpdate(sender, hint, object);
}

// P opens the document's settings. M, Up and Down step the family's menu state and redraw at once
// through OnNewData. Any other id is ignored.
void CControllerAktMer::OnPanelKey(int id)
{
    if (id == kStiskP) {
        if (CControllerDoc* doc = Document())
            doc->OnSettings(this);
        return;
    }
    CControllerMenu::Key key;
    switch (id) {
    case kStiskM: key = CControllerMenu::kM; break;
    case kStiskUp: key = CControllerMenu::kUp; break;
    case kStiskDown: key = CControllerMenu::kDown; break;
    default: return;
    }
    // For example, kUp on a Qorin gives QorinStep(m_menu, kUp), and the new m_menu is the selector
    // for the next panel image.
    m_menu = m_duskar ? CControllerMenu::DuskarStep(m_menu, key) : CControllerMenu::QorinStep(m_menu, key);
    OnNewData();
}

// With no instrument, data is null and FeedControllerPanel fails, as it does for a store of the
// other family. Nothing refreshes then, so entry is non-null after that return.
void CControllerAktMer::OnNewData()
{
    CPristroj* entry = Pristroj();
    CArchivData* data = entry ? entry->GetArchivData() : nullptr;
    if (!FeedControllerPanel(m_panel, data, m_duskar, m_menu, m_model, m_type))
        return;
    FillValues(*entry);
    if (m_isAlarm)
        m_events->AddEvent(data);
    if (m_panel)
        m_panel->Invoke(kObnov);
    // m_initialised goes to m_state.Save in SaveState; it becomes true with the first data that
    // was fed.
    if (!m_initialised)
        m_initialised = true;
    m_graph->OnNewData();
    m_events->update();
    m_values->update();
    // The floating panel follows the live window's data.
    UpdateControllerPanel(*entry);
}

void CControllerAktMer::FillValues(CPristroj& entry)
{
    // If FeedValues fails, the legend stays as it was. The casts assume m_values and m_graph have
    // the family's panel and graph types.
    if (!FeedValues(static_cast<CValuesDlgBase*>(m_values), entry))
        return;
    if (m_duskar)
        static_cast<CDuskarValuesPanel*>(m_values)->SetLegend(*static_cast<CDuskarGraphWnd*>(m_graph));
    else
        static_cast<CQorinHodnotyDlg*>(m_values)->SetLegend(*static_cast<CQuantityGraphWnd*>(m_graph));
}

ui::CLiveViewState::Panes CControllerAktMer::StatePanes()
{
    return {m_isGraf, m_isData, m_isAlarm, m_isNahled, m_prickaX, m_prickaY};
}

void CControllerAktMer::RestoreState()
{
    // An entry is needed for its settings name. The family's general section gives the default
    // panes, and ResetPanes applies them. An unknown instrument then only restores the frame. A
    // known one also reads prickaX and prickaY (500 when missing), plus the tab for Duskar, and
    // lays out.
    CPristroj* entry = Pristroj();
    if (!entry)
        return;
    // Each family's general page keeps its own default panels.
    const bool known = m_state.RestorePanes(entry->SettingsName(), m_duskar ? "Obecne nastaveni Duskar" : "Obecne nastaveni",
                                            StatePanes());
    ResetPanes();
    if (!known) {
        m_state.RestoreFrame(GetParentFrame(), GetDocument());
        return;
    }
    platform::Settings settings;
    m_prickaX = settings.GetProfileInt(m_state.Section(), QStringLiteral("prickaX"), 500);
    m_prickaY = settings.GetProfileInt(m_state.Section(), QStringLiteral("prickaY"), 500);
    if (m_duskar)
        static_cast<CDuskarValuesPanel*>(m_values)->SelectTab(
            settings.GetProfileInt(m_state.Section(), QStringLiteral("iTab"), 0));
    m_state.RestoreFrame(GetParentFrame(), GetDocument());
    LayoutPanes();
}

void CControllerAktMer::SaveState()
{
    // Nothing more is written when Save refuses or for a Qorin window; only the Duskar values
    // panel has a tab to keep.
    if (!m_state.Save(m_initialised, StatePanes()) || !m_duskar)
        return;
    platform::Settings settings;
    settings.WriteProfileInt(m_state.Section(), QStringLiteral("iTab"),
                             static_cast<CDuskarValuesPanel*>(m_values)->GetSelectedTab());
}

QSize CControllerAktMer::sizeHint() const
{
    QWidget* panel = m_panel ? static_cast<QWidget*>(m_panel) : m_panelError;
    QWidget* const panes[CControllerPaneLayout::kPaneCount] = {m_graph, m_values, m_events, panel};
    return CControllerPaneLayout::FirstSize(PaneMask(), m_prickaX, m_prickaY, panes);
}

void CControllerAktMer::hideEvent(QHideEvent* event)
{
    // The frame is remembered on each hide, as well as when the document closes.
    m_state.RememberFrame(GetParentFrame());
    ui::CView::hideEvent(event);
}

bool CControllerAktMer::GraphZoomAllowed() const
{
    return m_graph && m_graph->CommandsEnabled();
}

bool CControllerAktMer::PrintView(QPrinter* printer)
{
    return m_graph && m_graph->PrintGraph(printer);
}

void CControllerAktMer::FillMenu(QMenu& menu)
{
    // Each pane item is checkable, checked from its flag, and toggles its layout bit;
    // WithCommandId attaches the command id to the action.
    auto toggle = [&](int id, const char* text, int bit, int flag) {
        QAction* action
            = ui::WithCommandId(menu.addAction(QString::fromUtf8(text), this, [this, bit] { TogglePane(bit); }), id);
        action->setCheckable(true);
        action->setChecked(flag != 0);
    };
    toggle(32138, "Panel &přístroje", CControllerPaneLayout::kPanelBit, m_isNahled);
    toggle(32139, "Panel &aktuálních dat", CControllerPaneLayout::kValuesBit, m_isData);
    toggle(32140, "Panel &grafu", CControllerPaneLayout::kGraphBit, m_isGraf);
    toggle(32179, "Panel a&larmů a událostí", CControllerPaneLayout::kEventsBit, m_isAlarm);
    menu.addSeparator();
    AddGraphMenuItems(menu, QStringLiteral("Celý graf"));
    ui::WithCommandId(menu.addAction(QStringLiteral("Zobrazené veličiny ..."), this, [this] { OnQuantities(); }), 32181);
    CControllerDoc* doc = Document();
    // Without a document the menu ends after the pane and graph items.
    if (!doc)
        return;
    menu.addSeparator();
    instrument::CCommandMenu commands(
        menu, instrument::kController, this,
        {.currentFile = doc->OpenCurrentFileEnabled(), .archiveToOpen = CMavexApp::OpenByInstrumentEnabled()});
    using namespace instrument::cmd;
    // The floating-panel item is offered only while an instrument is bound, and its lambda keeps
    // the entry pointer from when the menu was built.
    if (CPristroj* entry = Pristroj())
        commands.Add(kFloatingPanel, [entry] { OpenControllerPanel(*entry); });
    commands.Add(kSettings, [doc, this] { doc->OnSettings(this); });
    commands.Add(kSwitchStatistics, [doc, this] { doc->OnSwitchStatistics(this); });
    commands.Add(kSpecialFunctions, [doc, this] { doc->OnSpecialFunctions(this); });
    commands.Add(kOpenCurrentFile, [doc] { doc->OnOpenCurrentFile(); });
    commands.Add(kOpenPreviousFile, [doc, this] { doc->OnOpenPreviousFile(this); });
    commands.Add(kOpenByControllerInstrument, [doc, this] { doc->OnOpenByInstrument(this); });
    commands.Add(kInfo, [doc, this] { doc->OnInfo(this); });
    commands.Add(kHide, [doc] { doc->OnHide(); });
}

void CControllerAktMer::OnQuantities()
{
    // On OK the graph takes the choice and says so: the values follow. The
    // window may be gone after the dialog.
    const QPointer<CControllerAktMer> alive(this);
    m_graph->EditQuantities();
    if (alive)
        m_graph->Redraw();
}

// This is shared by the live window and the floating panel, and is false when the store is missing
// or of the other family. A new model code updates cached and type and sends kSetTyp. Without a
// control it returns true after that, so cached and type still follow the data.
bool FeedControllerPanel(controls::CPanelControl* panel, CArchivData* data, bool duskar, int menu, int& cached,
                         int& type)
{
    CControllerPanelImage image;
    int model = 0;
    if (!NewestImage(data, duskar, menu, image, model))
        return false;
    if (model != cached) {
        cached = model;
        // One rule for the live window and the floating panel.
        type = duskar ? CControllerPanelRules::DuskarType(model) : CControllerPanelRules::QorinType(model);
        if (panel) {
            panel->Invoke(kSetTyp, {type});
            panel->update();
        }
    }
    if (!panel)
        return true;
    // Result bits 0 to 2 become the three blink flags, so result 5 gives true, false, true.
    panel->Invoke(kSetBlikani, {(image.result & 1) != 0, (image.result & 2) != 0, (image.result & 4) != 0});
    panel->Invoke(kPismeno1, {int(image.cells[0])});
    panel->Invoke(kPismeno2, {int(image.cells[1])});
    panel->Invoke(kPismeno3, {int(image.cells[2])});
    panel->Invoke(kPismeno4, {int(image.cells[3])});
    // The Duskar control takes the point's place, the Qorin control whether
    // its one point (after cell 1) is lit.
    panel->Invoke(kTecka, {duskar ? QVariant(image.point) : QVariant(image.point == 1)});
    panel->Invoke(kSvetlo, {qlonglong(image.lamps)});
    const CControllerPanelRules::Alternative alt =
        duskar ? CControllerPanelRules::Alternative{} : CControllerPanelRules::QorinAlternative(menu);
    panel->Invoke(kSetAlternativa, {alt.on, alt.c1, alt.c2, alt.c3, alt.c4});
    return true;
}

void AddQorinLiveTemplate(ui::CDocManager& manager)
{
    // Registers the Qorin document type with a child frame and a CAktMer view.
    manager.AddTemplate(ui::MakeDocTemplate<CQorin01Doc, ui::CChildFrame, CAktMer>(182, CQorin01Doc::DocString()));
}

void AddDuskarLiveTemplate(ui::CDocManager& manager)
{
    manager.AddTemplate(
        ui::MakeDocTemplate<CDuskarDoc, ui::CChildFrame, CDuskarAktMer>(316, CDuskarDoc::DocString()));
}

ui::CView* OpenControllerLive(ui::CDocManager& manager, CPristroj& entry)
{
    // The entry's type picks the document type name: every type except kDuskar opens as
    // "Qorin01.Document".
    const bool duskar = entry.GetType() == CPristroj::kDuskar;
    return ui::OpenLiveDocument<CControllerDoc>(
        manager, duskar ? QStringLiteral("Duskar.Document") : QStringLiteral("Qorin01.Document"), entry);
}

} // namespace controllers
