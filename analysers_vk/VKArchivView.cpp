/*
 * Archive view of the VK family on the TVKArchivView template. TakeGraphQuantities copies the
 * graph's 36 quantity flags and colours into the values pane and into the record list's columns.
 * OnGraphChanged shows the values of the record under the cursor, with the file name and record
 * time as header. FillRecord and ApplyRecord move the tabs and statistics settings into and out of
 * the record kept in the archive.
 */
#include "analysers_vk/VKArchivView.h"

#include "analysers_vk/VKGrafAktual.h"
#include "analysers_vk/VKHodnotyDlg.h"
#include "archive/store/VKDisplayValues.h"
#include "charts/PanelEventList.h"
#include "controls/common/PanelControl.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"

#include <QLabel>

namespace analysers_vk {

namespace {

constexpr int kArchivResourceId = 188;
// Family code of WM_UPDATE_FRAME_UI.
constexpr int kFamilyVK = 1;

} // namespace

// An archive has no instrument, so the front panel and its error display are hidden before the
// panes are laid out.
CVKArchivView::CVKArchivView(QWidget* parent) : CVKArchivViewBase(parent, kFamilyVK)
{
    if (PanelControl())
        PanelControl()->hide();
    if (PanelError())
        PanelError()->hide();
    ResetPanes();
    OnViewCreated();
}

CVKArchivView::~CVKArchivView()
{
    // Close runs here while this class's FillRecord override still exists, so the record SaveState
    // writes includes the tabs and statistics.
    Close();
}

void CVKArchivView::TakeGraphQuantities()
{
    std::array<int, 36> shown{};
    std::array<std::uint32_t, 36> colours{};
    Graph()->GetAllQuantities(shown, colours);
    Values()->SetGraphQuantities(shown, colours);
    charts::VKCsvColumns columns;
    // Each of the 36 graph flags becomes the list column with the same index.
    for (std::size_t i = 0; i < shown.size(); ++i)
        columns.flags[i] = shown[i];
    List()->SetColumns(columns);
}

void CVKArchivView::OnQuantitiesTaken()
{
    Values()->ResetLayout();
}

void CVKArchivView::OnViewCreated()
{
    // Unlike the live view, the values dialog keeps its header here.
    Values()->SetKeepHeader(true);
    Graph()->setFocus();
}

void CVKArchivView::OnGraphChanged()
{
    CVKArchivDoc* doc = GetDocument();
    if (!doc)
        return;
    CVKArchivData& data = doc->GetFamilyArchiv();
    // The values of the record the walk stands on; a reader never measured,
    // so its own new-data flag says nothing here.
    CVKAktData values;
    int measured = 0;
    data.GetLatestValues(values, measured);
    // 1 only while the walk stands on a record (position 0 or more).
    const int current = data.GetCurrentRecordPosition() >= 0 ? 1 : 0;
    Values()->SetValues(archive::vk::FormatValues(values, current, archive::vk::ReadDisplaySettings(data)));
    // The header pairs the archive file name with the current record's time as ShowWindowTexts
    // returns it.
    Values()->SetHeader(data.GetArchiveFileName(), archivview::ShowWindowTexts(*Values(), data, doc->Navigator()));
    Values()->update();
}

void CVKArchivView::FillRecord(CVKArchivViewRecord& record) const
{
    Values()->GetTabs(record.tab1, record.tab2, record.tab3);
    const CVKStatSettings& stats = Stats()->GetSettings();
    record.nominalVoltage = stats.nominalVoltage;
    record.nominalCurrent = stats.nominalCurrent;
    record.window1 = stats.window1;
    record.window2 = stats.window2;
    record.voltageMultiplier = stats.voltageMultiplier;
    record.currentMultiplier = stats.currentMultiplier;
    archivview::FillNominals(stats, record.nominals);
}

void CVKArchivView::ApplyRecord(const CVKArchivViewRecord& record)
{
    // Each part is applied only when the record marks it present; otherwise the current tabs and
    // statistics settings stay.
    if (record.hasPlacement)
        Values()->SetTabs(record.tab1, record.tab2, record.tab3);
    if (record.hasStatistics) {
        CVKStatSettings& stats = Stats()->GetSettings();
        // Nominal voltage and current go through ApplyNominals, which also sets or derives the
        // line voltage and powers.
        archivview::ApplyNominals(record.nominals, record.nominalVoltage, record.nominalCurrent, stats);
        stats.window1 = record.window1;
        stats.window2 = record.window2;
        stats.voltageMultiplier = record.voltageMultiplier;
        stats.currentMultiplier = record.currentMultiplier;
    }
}

void AddVKArchivTemplate(ui::CDocManager& manager)
{
    manager.AddTemplate(
        ui::MakeDocTemplate<CVKArchivDoc, ui::CChildFrame, CVKArchivView>(kArchivResourceId, CVKArchivDoc::DocString()));
}

} // namespace analysers_vk
