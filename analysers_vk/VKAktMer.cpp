/*
 * Live view of one VK instrument. Each new measurement reaches OnNewData, which does four things
 * in turn: it fills the values dialog from the live archive data, fits the front panel's screen
 * number to the data's model, sends the panel its outputs and connection flag, and repaints the
 * graph, alarm list, values and floating panel. The first call that finds data attaches the graph
 * to the instrument and gives the values dialog the graph's shown quantities and colours. A change
 * of quantities repeats that hand-over and republishes the data to the graphs. The view also
 * builds its context menu of instrument commands.
 */
#include "analysers_vk/VKAktMer.h"

#include "analysers_vk/VK01Doc.h"
#include "analysers_vk/VKGrafAktual.h"
#include "analysers_vk/VKHodnotyDlg.h"
#include "analysers_vk/VKPristrojPlochaFrm.h"
#include "archive/store/VKArchivData.h"
#include "archive_docs/InstrumentCommands.h"
#include "archive/store/VKDisplayValues.h"
#include "charts/GraphWnd.h"
#include "charts/PanelEventList.h"
#include "charts/ProfileSettingsDlg.h"
#include "controls/common/PanelControl.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MenuCommand.h"

#include <QListWidget>
#include <QMenu>

namespace analysers_vk {

namespace {

// Selectors passed to the front panel control's Invoke in OnNewData.
constexpr int kLiveScenar = 1;
constexpr int kIsAron = 2;
constexpr int kSetUdaje = 3;
constexpr int kLiveResourceId = 183;

} // namespace

CVKAktMer::CVKAktMer(QWidget* parent) : CVKLiveViewBase(parent, "Obecne nastaveni vk", true)
{
    OnViewCreated();
}

CVKAktMer::~CVKAktMer()
{
    SaveState();
}

// Copies which quantities the graph shows, with their colours, into the values dialog and lays it
// out again, so its status boxes follow the graph.
void CVKAktMer::HandGraphToValues()
{
    std::array<int, CVKHodnotyDlg::kStatusBoxes> shown{};
    std::array<std::uint32_t, CVKHodnotyDlg::kStatusBoxes> colours{};
    Graph()->GetAllQuantities(shown, colours);
    Values()->SetGraphQuantities(shown, colours);
    Values()->ResetLayout();
}

void CVKAktMer::OnFirstRefresh()
{
    // Without an instrument entry the graph stays unattached, but the quantities are still handed
    // over.
    if (CPristroj* entry = Pristroj())
        Graph()->AttachOnline(*entry);
    HandGraphToValues();
}

void CVKAktMer::OnQuantitiesChanged()
{
    HandGraphToValues();
    // Without live data only the values dialog follows the new quantities.
    if (CVKArchivData* data = LiveData())
        data->PublishToGraphs();
}

void CVKAktMer::OnViewCreated()
{
    Values()->SetKeepHeader(false);
    Graph()->setFocus();
}

void CVKAktMer::OnScenarioChanged()
{
    OnNewData();
}

void CVKAktMer::OnSettingsRequested()
{
    if (CVK01Doc* doc = GetDocument())
        doc->OnSettings(this);
}

void CVKAktMer::OnNewData()
{
    CPristroj* entry = Pristroj();
    CVKArchivData* data = LiveData();
    // Without live data nothing is shown and m_initialised stays unset, so the first refresh waits
    // for real data.
    if (!data)
        return;
    Values()->SetValues(archive::vk::FillValuesDialog(*data));

    controls::CPanelControl* panel = PanelControl();
    // Without a panel control the screen normalised on the last measurement is used again.
    int scenar = panel ? panel->Invoke(kLiveScenar).toInt() : m_scenar;
    const int model = data->GetModelIndex();
    // Set and offset are read from the data's model on every measurement, so a change of model
    // takes effect at once.
    m_scenarioSet = CVKScenario::SetOf(model);
    m_scenarioOffset = CVKScenario::Offset(model);
    const int normalised = CVKScenario::Normalise(scenar, model);
    // A fresh control has no screen yet (-1) and would show nothing: it
    // gets the first screen of its set.
    if (normalised != scenar && panel)
        panel->Invoke(kLiveScenar, {normalised});
    scenar = normalised;
    m_scenar = scenar;

    // Panel values are indexed from the model's first screen: screen 5 with offset 3 asks for
    // index 2.
    const CVKPanelValues values = archive::vk::GetPanelValues(*data, scenar - m_scenarioOffset);
    if (panel) {
        // Three output values and two bits, passed as bools.
        panel->Invoke(kSetUdaje,
                      {values.out[0], values.out[1], values.out[2], values.bits[0] != 0, values.bits[1] != 0});
        if (m_scenarioSet == 0 && ScenarioList()->isVisible())
            ScenarioList()->viewport()->update();
        // kIsAron goes to the panel only when connectionMode2 changes, not on every measurement.
        // Without a panel the value is still kept, so the comparison later starts from the current
        // mode.
        if (values.connectionMode2 != m_isAron) {
            m_isAron = values.connectionMode2;
            panel->Invoke(kIsAron, {m_isAron != 0});
        }
    } else {
        m_isAron = values.connectionMode2;
    }

    CPristrojStatusTexts texts;
    if (entry->FillVKStatusTexts(texts))
        Values()->SetStatusTexts(texts);
    Values()->SetHeader(entry->m_nazev, texts.newest);
    // Alarm events are collected only while the alarm pane is shown.
    if (m_isAlarm)
        Alarms()->AddEvent(data);

    if (!m_initialised) {
        OnFirstRefresh();
        m_initialised = 1;
    }
    if (panel)
        panel->update();
    // The traces and the time marker move on with every measurement.
    Graph()->update();
    Alarms()->update();
    Values()->update();
    // The floating panel follows the live window's values.
    UpdateVKPanel(*entry);
}

void CVKAktMer::RestoreTabs(const std::array<int, 3>& tabs)
{
    Values()->SetTabs(tabs[0], tabs[1], tabs[2]);
}

void CVKAktMer::SaveTabs()
{
    int t1 = -1, t2 = -1, t3 = -1;
    Values()->GetTabs(t1, t2, t3);
    m_state.SaveTabs({t1, t2, t3});
}

// Without a document only the base class's entries remain. The flags say which commands can be
// chosen; the close-panel entry depends on a floating panel being open for this instrument.
void CVKAktMer::FillMenu(QMenu& menu)
{
    CVK01View::FillMenu(menu);
    CVK01Doc* doc = GetDocument();
    if (!doc)
        return;
    menu.addSeparator();
    CPristroj* entry = Pristroj();
    instrument::CCommandMenu commands(menu, instrument::kVK, this,
                                      {.panelOpen = entry && FindVKPanel(*entry) != nullptr,
                                       .energyMeter = doc->EnergyMeterEnabled(),
                                       .currentFile = doc->OpenCurrentFileEnabled(),
                                       .archiveToOpen = doc->OpenByInstrumentEnabled()});
    using namespace instrument::cmd;
    // The floating panel commands need an instrument entry, so they are left out without one.
    if (entry) {
        commands.Add(kFloatingPanel, [entry] { OpenVKPanel(*entry); });
        // Closing the floating panel also clears the entry's m_onp.
        commands.Add(kCloseFloatingPanel, [entry] {
            CloseVKPanel(*entry);
            entry->m_onp = 0;
        });
    }
    commands.Add(kSettings, [doc, this] { doc->OnSettings(this); });
    commands.Add(kTime, [doc, this] { doc->OnTime(this); });
    commands.Add(kInfo, [doc, this] { doc->OnInfo(this); });
    commands.Add(kEnergyMeter, [doc, this] { doc->OnEnergyMeter(this); });
    // The profile command looks the instrument up again when chosen, rather than using the entry
    // found when the menu was built.
    commands.Add(kProfiles, [this] {
        if (CPristroj* entry = Pristroj())
            charts::OpenProfileSettings(this, *entry);
    });
    commands.Add(kOpenCurrentFile, [doc] { doc->OnOpenCurrentFile(); });
    commands.Add(kOpenPreviousFile, [doc, this] { doc->OnOpenPreviousFile(this); });
    commands.Add(kOpenByVKInstrument, [doc, this] { doc->OnOpenByInstrument(this); });
    commands.Add(kReceiveData, [doc, this] { doc->OnReceiveData(this); });
    commands.Add(kHide, [doc] { doc->OnHide(); });
}

// Registers the document, frame and view types of the live window under resource 183.
void AddVKLiveTemplate(ui::CDocManager& manager)
{
    manager.AddTemplate(
        ui::MakeDocTemplate<CVK01Doc, ui::CChildFrame, CVKAktMer>(kLiveResourceId, CVK01Doc::DocString()));
}

ui::CView* OpenVKLive(ui::CDocManager& manager, CPristroj& entry)
{
    return ui::OpenLiveDocument<CVK01Doc>(manager, QStringLiteral("VK01.Document"), entry);
}

} // namespace analysers_vk
