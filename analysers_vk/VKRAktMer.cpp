/*
 * Live-measurement view of a VKR instrument. Each arrival of live data refills the values dialog,
 * its status texts and header, feeds the front panel, optionally logs an alarm event, and repaints
 * the graph, alarm list and values. On the first arrival that has data, the graph is attached to
 * the instrument online and its quantities are handed to the values dialog. A later change of
 * quantities repeats that handover and republishes the live data to the graphs. The context menu
 * adds instrument commands bound to the document and the instrument entry, and two free functions
 * register the document template and open a live document for an instrument.
 */
#include "analysers_vk/VKRAktMer.h"

#include "analysers_vk/VKR01Doc.h"
#include "analysers_vk/VKRGrafAktual.h"
#include "analysers_vk/VKRHodnotyDlg.h"
#include "analysers_vk/VKRPlochaDlg.h"
#include "analysers_vk/VKRPristrojPlochaFrm.h"
#include "archive_docs/InstrumentCommands.h"
#include "archive/store/VKRArchivData.h"
#include "archive/store/VKRDisplayValues.h"
#include "charts/PanelEventList.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MenuCommand.h"

#include <QMenu>

namespace analysers_vk {

namespace {

constexpr int kLiveResourceId = 184;

} // namespace

CVKRAktMer::CVKRAktMer(QWidget* parent) : CVKRLiveViewBase(parent, "Obecne nastaveni vkr", false)
{
    Graph()->setFocus();
}

CVKRAktMer::~CVKRAktMer()
{
    // State is saved as the view is destroyed, so closing the window records it without a separate
    // call.
    SaveState();
}

void CVKRAktMer::OnQuantitiesChanged()
{
    HandGraphToValues();
    Values()->ResetLayout();
    // With no live data there is nothing to republish, and the graphs keep what they already show.
    if (CVKRArchivData* data = LiveData())
        data->PublishToGraphs();
}

void CVKRAktMer::OnNewData()
{
    CPristroj* entry = Pristroj();
    CVKRArchivData* data = LiveData();
    // Without live data, nothing is refreshed and the one-time graph attachment waits for the
    // first call that has data.
    if (!data)
        return;
    Values()->SetValues(archive::vkr::FillValuesDialog(*data));
    CPristrojStatusTexts texts;
    // Status texts are applied only when the instrument fills them, but the header is set either
    // way from texts.newest as the call left it.
    if (entry->FillVKStatusTexts(texts))
        Values()->SetStatusTexts(texts);
    Values()->SetHeader(entry->m_nazev, texts.newest);
    m_feed.Update(Panel()->Control(), *data);
    if (m_isAlarm)
        Alarms()->AddEvent(data);
    // The graph goes online only once, on the first data. The values dialog then takes the graph's
    // quantities and resets its layout to match, and m_initialised keeps this from repeating.
    if (!m_initialised) {
        Graph()->AttachOnline(*entry);
        HandGraphToValues();
        Values()->ResetLayout();
        m_initialised = 1;
    }
    Graph()->update();
    Alarms()->update();
    Values()->update();
    // The floating panel follows the live window's values.
    UpdateVKRPanel(*entry);
}

void CVKRAktMer::RestoreTabs(const std::array<int, 3>& tabs)
{
    // Only the first of the three stored tabs is used, matching SaveTabs, which stores only the
    // values dialog's tab.
    Values()->SetActiveTab(tabs[0]);
}

void CVKRAktMer::SaveTabs()
{
    m_state.SaveTabs({Values()->GetActiveTab()});
}

void CVKRAktMer::FillMenu(QMenu& menu)
{
    CVKR01View::FillMenu(menu);
    CVKR01Doc* doc = GetDocument();
    // Without a document only the base view's items are shown.
    if (!doc)
        return;
    menu.addSeparator();
    CPristroj* entry = Pristroj();
    // Enable states are taken when the menu is built: whether the floating panel is open, and
    // whether the document can open the current file or an archive by instrument.
    instrument::CCommandMenu commands(menu, instrument::kVKR, this,
                                      {.panelOpen = entry && IsVKRPanelOpen(*entry),
                                       .currentFile = doc->OpenCurrentFileEnabled(),
                                       .archiveToOpen = doc->OpenByInstrumentEnabled()});
    using namespace instrument::cmd;
    // Both panel commands need the instrument entry, so they are not added without one.
    if (entry) {
        commands.Add(kFloatingPanel, [entry] { OpenVKRPanel(*entry); });
        commands.Add(kCloseFloatingPanel, [entry] {
            CloseVKRPanel(*entry);
            // Closing the panel from here also clears the entry's m_onp.
            entry->m_onp = 0;
        });
    }
    commands.Add(kSettings, [doc, this] { doc->OnInstrumentSettings(this); });
    commands.Add(kInfo, [doc, this] { doc->OnInfo(this); });
    commands.Add(kOpenCurrentFile, [doc] { doc->OnOpenCurrentFile(); });
    commands.Add(kOpenPreviousFile, [doc, this] { doc->OnOpenPreviousFile(this); });
    commands.Add(kOpenByVKRInstrument, [doc, this] { doc->OnOpenByInstrument(this); });
    commands.Add(kHide, [doc] { doc->OnHide(); });
}

void AddVKRLiveTemplate(ui::CDocManager& manager)
{
    manager.AddTemplate(
        ui::MakeDocTemplate<CVKR01Doc, ui::CChildFrame, CVKRAktMer>(kLiveResourceId, CVKR01Doc::DocString()));
}

ui::CView* OpenVKRLive(ui::CDocManager& manager, CPristroj& entry)
{
    return ui::OpenLiveDocument<CVKR01Doc>(manager, QStringLiteral("VKR01.Document"), entry);
}

} // namespace analysers_vk
