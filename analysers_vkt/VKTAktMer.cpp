/*
 * Live VKT window. Each new-data call fills the values display from the live archive, sends the
 * chosen panel screen's values to the front panel, updates status texts and alarms, and repaints.
 * The first call with data also attaches the graph to the instrument online and hands the graph's
 * quantity choice to the values display. The context menu adds the instrument's commands, and the
 * destructor saves the view state.
 */
#include "analysers_vkt/VKTAktMer.h"

#include "analysers_vkt/VKT01Doc.h"
#include "analysers_vkt/VKTGrafAktual.h"
#include "analysers_vkt/VKTHodnotyDlg.h"
#include "analysers_vkt/VKTPrijimanaDataDlg.h"
#include "analysers_vkt/VKTPristrojPlochaFrm.h"
#include "analysers_vkt/VKTVlnySource.h"
#include "archive/store/VKTArchivData.h"
#include "archive/store/VKTDisplayValues.h"
#include "archive_docs/InstrumentCommands.h"
#include "charts/PanelEventList.h"
#include "charts/ProfileSettingsDlg.h"
#include "controls/common/PanelControl.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MenuCommand.h"

#include <QApplication>
#include <QMenu>

namespace analysers_vkt {

namespace {

constexpr int kPanelDispidScenar = 2;
constexpr int kPanelDispidSetUdaje = 3;
constexpr int kLiveResourceId = 185;

} // namespace

CVKTAktMer::CVKTAktMer(QWidget* parent) : CVKTLiveViewBase(parent, "Obecne nastaveni vkt", true)
{
    // Live mode, unlike the archive view built on the same base.
    Values()->SetArchiveMode(false);
    Graph()->setFocus();
}

CVKTAktMer::~CVKTAktMer()
{
    SaveState();
}

void CVKTAktMer::HandGraphToValues()
{
    // Zeroed so that quantities the graph does not fill count as hidden.
    std::array<int, CVKTGrafAktual::kQuantityCount> shown{};
    std::array<std::uint32_t, CVKTGrafAktual::kQuantityCount> colours{};
    Graph()->GetAllQuantities(shown, colours);
    Values()->SetGraphQuantities(shown, colours);
    // The new set of boxes changes what the display must fit, so the arrangement is chosen again.
    Values()->ResetLayout();
}

void CVKTAktMer::OnFirstRefresh()
{
    if (CPristroj* entry = Pristroj())
        Graph()->AttachOnline(*entry);
    HandGraphToValues();
}

void CVKTAktMer::OnQuantitiesChanged()
{
    HandGraphToValues();
    if (CVKTArchivData* data = LiveData())
        data->PublishToGraphs();
}

void CVKTAktMer::OnScenarioChanged()
{
    // Refreshes at once, so the panel shows the new screen's values without waiting for the next
    // data.
    OnNewData();
}

void CVKTAktMer::OnSettingsRequested()
{
    if (CVKT01Doc* doc = GetDocument())
        doc->OnInstrumentSettings(this);
}

void CVKTAktMer::OnNewData()
{
    CPristroj* entry = Pristroj();
    CVKTArchivData* data = LiveData();
    // With no live data nothing is updated, including the first refresh.
    if (!data)
        return;
    Values()->SetReceivedMask(entry->GetValueMask());
    Values()->SetValues(archive::vkt::FillValuesDialog(*data, Values()->DialogRows(), 0));

    controls::CPanelControl* panel = PanelControl();
    // No panel means screen 0, and a negative answer from the panel is clamped to 0.
    const int screen = panel ? std::max(0, panel->Invoke(kPanelDispidScenar).toInt()) : 0;
    const CVKTPanelValues values = archive::vkt::GetPanelValues(*data, screen);
    if (panel)
        panel->Invoke(kPanelDispidSetUdaje,
                      {values.values[0], values.values[1], values.values[2], values.values[3], values.flags});

    CPristrojStatusTexts texts;
    // Status texts change only when the entry can supply them; otherwise the old ones stay.
    if (entry->FillVKTStatusTexts(texts))
        Values()->SetStatusTexts(texts);
    if (m_isAlarm)
        Alarms()->AddEvent(data);
    // The first refresh runs only after the values have been filled, and the flag makes sure it
    // runs just once.
    if (!m_initialised) {
        OnFirstRefresh();
        m_initialised = 1;
    }
    Graph()->update();
    Alarms()->update();
    Values()->update();
    if (panel)
        panel->update();
    // The floating panel follows the live window's values.
    UpdateVKTPanel(*entry);
}

bool CVKTAktMer::ReceivedQuantitiesEnabled() const
{
    // Needs the graph shown and ready, or the data shown.
    return (m_isGraf && m_graphReady) || m_isData;
}

void CVKTAktMer::OnReceivedQuantities()
{
    if (CPristroj* entry = Pristroj())
        OpenVKTPrijimanaData(this, *entry);
}

void CVKTAktMer::OnWaveforms()
{
    if (CPristroj* entry = Pristroj())
        OpenVKTVlny(this, *entry, Values());
}

void CVKTAktMer::RestoreTabs(const std::array<int, 3>& tabs)
{
    Values()->SetActiveTab(tabs[0], tabs[1], tabs[2]);
}

void CVKTAktMer::SaveTabs()
{
    // The values stay -1 if GetActiveTab does not fill them.
    int t1 = -1, t2 = -1, t3 = -1;
    Values()->GetActiveTab(t1, t2, t3);
    m_state.SaveTabs({t1, t2, t3});
}

bool CVKTAktMer::OnCommand(int id)
{
    if (id == CGraphWnd::kCmdReceivedQuantities) {
        if (ReceivedQuantitiesEnabled())
            OnReceivedQuantities();
        // The command is taken as handled even when disabled, so the base class never sees it.
        return true;
    }
    return CVKTLiveViewBase::OnCommand(id);
}

bool CVKTAktMer::IsCommandEnabled(int id)
{
    if (id == CGraphWnd::kCmdReceivedQuantities)
        return ReceivedQuantitiesEnabled();
    return CVKTLiveViewBase::IsCommandEnabled(id);
}

void CVKTAktMer::FillMenu(QMenu& menu)
{
    CVKT01View::FillMenu(menu);
    CVKT01Doc* doc = GetDocument();
    CPristroj* entry = Pristroj();
    // Without a document or an entry, the menu keeps only the base view's items.
    if (!doc || !entry)
        return;
    instrument::CCommandMenu commands(menu, instrument::kVKT, this,
                                      {.panelOpen = FindVKTPanel(*entry) != nullptr,
                                       .currentFile = doc->OpenCurrentFileEnabled(),
                                       .archiveToOpen = doc->OpenByInstrumentEnabled(),
                                       .receivedQuantities = ReceivedQuantitiesEnabled()});
    using namespace instrument::cmd;
    commands.Add(kReceivedQuantities, [this] { OnReceivedQuantities(); });
    commands.Add(kWaveforms, [this] { OnWaveforms(); });
    commands.Add(kProfiles, [entry, this] { charts::OpenProfileSettings(this, *entry); });
    menu.addSeparator();
    commands.Add(kFloatingPanel, [entry] { OpenVKTPanel(*entry); });
    commands.Add(kCloseFloatingPanel, [entry] {
        CloseVKTPanel(*entry);
        // Closing the panel also clears the entry's m_onp.
        entry->m_onp = 0;
    });
    menu.addSeparator();
    commands.Add(kOpenByVKTInstrument, [doc, this] { doc->OnOpenByInstrument(this); });
    commands.Add(kOpenCurrentFile, [doc] { doc->OnOpenCurrentFile(); });
    commands.Add(kOpenPreviousFile, [doc, this] { doc->OnOpenPreviousVKTFile(this); });
    commands.Add(kReceiveData, [doc, this] { doc->OnReceiveData(this); });
    commands.Add(kSettings, [doc, this] { doc->OnInstrumentSettings(this); });
    commands.Add(kEnergyMeter, [doc, this] { doc->OnElectricityMeter(this); });
    commands.Add(kTime, [doc, this] { doc->OnTime(this); });
    commands.Add(kInfo, [doc, this] { doc->OnInfo(this); });
    commands.Add(kHide, [doc] { doc->OnHide(); });
}

void AddVKTLiveTemplate(ui::CDocManager& manager)
{
    manager.AddTemplate(
        ui::MakeDocTemplate<CVKT01Doc, ui::CChildFrame, CVKTAktMer>(kLiveResourceId, CVKT01Doc::DocString()));
}

ui::CView* OpenVKTLive(ui::CDocManager& manager, CPristroj& entry)
{
    // Opens by the document type name that DocString also carries.
    return ui::OpenLiveDocument<CVKT01Doc>(manager, QStringLiteral("VKT01.Document"), entry);
}

} // namespace analysers_vkt
