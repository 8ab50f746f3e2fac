/*
 * View of a stored VKR archive. It uses the live view's graph and values panes, but the front
 * panel is hidden and the values dialog is compact. When the graph's position changes, the values
 * dialog is refilled from the record the archive walk stands on, and its header shows the archive
 * file name and texts built from the navigator. The graph's shown quantities also decide which
 * columns the list shows. FillRecord and ApplyRecord move the values tab and the statistics
 * settings to and from a CVKRArchivViewRecord.
 */
#include "analysers_vk/VKRArchivView.h"

#include "analysers_vk/VKRGrafAktual.h"
#include "analysers_vk/VKRHodnotyDlg.h"
#include "analysers_vk/VKRPlochaDlg.h"
#include "archive/store/VKRDisplayValues.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"

namespace analysers_vk {

namespace {

constexpr int kArchivResourceId = 189;
// Family code of WM_UPDATE_FRAME_UI.
constexpr int kFamilyVKR = 1;

} // namespace

CVKRArchivView::CVKRArchivView(QWidget* parent) : CVKRArchivViewBase(parent, kFamilyVKR)
{
    // No instrument stands behind an archive: no front panel.
    m_hasPanel = false;
    Panel()->hide();
    Values()->SetCompact(true);
    ResetPanes();
    Graph()->setFocus();
}

CVKRArchivView::~CVKRArchivView()
{
    Close();
}

void CVKRArchivView::TakeGraphQuantities()
{
    const CVKRGrafAktual::Quantities q = HandGraphToValues();
    charts::VKRCsvColumns columns = List()->ColumnFlags();
    // Only as many flags are copied as both arrays hold. With the graph's 36 flags and a longer
    // flags array, the entries from 36 on keep the list's own values.
    for (std::size_t i = 0; i < q.shown.size() && i < columns.flags.size(); ++i)
        columns.flags[i] = q.shown[i];
    // The three line distortions go to the list's extra columns the same way.
    for (std::size_t k = 0; k < q.lineShown.size() && k < columns.extra.size(); ++k)
        columns.extra[k] = q.lineShown[k];
    List()->SetColumns(columns);
}

void CVKRArchivView::OnQuantitiesTaken()
{
    Values()->ResetLayout();
}

void CVKRArchivView::OnGraphChanged()
{
    CVKRArchivDoc* doc = GetDocument();
    if (!doc)
        return;
    CVKRArchivData& data = doc->GetFamilyArchiv();
    // The values of the record the walk stands on; a reader never measured,
    // so its own new-data flag says nothing here.
    CVKRAktData values;
    int measured = 0;
    // GetLatestValues needs an out-parameter for the measured flag, but its value is not used
    // here.
    data.GetLatestValues(values, measured);
    // A negative record position gives current = 0, any position from 0 up gives 1.
    const int current = data.GetCurrentRecordPosition() >= 0 ? 1 : 0;
    Values()->SetValues(archive::vkr::FormatValues(values, current, archive::vkr::ReadDisplaySettings(data)));
    Values()->SetHeader(data.GetArchiveFileName(), archivview::ShowWindowTexts(*Values(), data, doc->Navigator()));
    Values()->update();
}

void CVKRArchivView::FillRecord(CVKRArchivViewRecord& record) const
{
    record.tab1 = Values()->GetActiveTab();
    const CVKRStatSettings& stats = Stats()->GetSettings();
    record.statA = stats.nominalVoltage;
    record.statB = stats.nominalCurrent;
    // statSecond holds window2 and statFirst holds window1. ApplyRecord maps them back the same
    // way, so the pairing must change in both places together.
    record.statSecond = stats.window2;
    record.statFirst = stats.window1;
    archivview::FillNominals(stats, record.nominals);
}

void CVKRArchivView::ApplyRecord(const CVKRArchivViewRecord& record)
{
    // Each part is applied only if Read found it, so a shorter record leaves the tab or the
    // statistics as they are.
    if (record.hasPlacement)
        Values()->SetActiveTab(record.tab1);
    if (record.hasStatistics) {
        CVKRStatSettings& stats = Stats()->GetSettings();
        archivview::ApplyNominals(record.nominals, record.statA, record.statB, stats);
        stats.window2 = record.statSecond;
        stats.window1 = record.statFirst;
    }
}

void AddVKRArchivTemplate(ui::CDocManager& manager)
{
    manager.AddTemplate(ui::MakeDocTemplate<CVKRArchivDoc, ui::CChildFrame, CVKRArchivView>(
        kArchivResourceId, CVKRArchivDoc::DocString()));
}

} // namespace analysers_vk
