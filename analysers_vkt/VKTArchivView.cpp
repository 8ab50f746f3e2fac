/*
 * Archive VKT window. It hides the front panel and keeps the graph waiting until the range is
 * ready. It shows the current record's values with the graph's off-line choice and hands the
 * graph's quantity choice to the values boxes and the list's columns. It also saves and restores
 * the tabs and statistics settings through the view record.
 */
#include "analysers_vkt/VKTArchivView.h"

#include "analysers_vkt/VKTGrafAktual.h"
#include "analysers_vkt/VKTHodnotyDlg.h"
#include "archive_docs/ArchivNavigator.h"
#include "archive/store/VKTDisplayValues.h"
#include "controls/common/PanelControl.h"
#include "link/Pristroj.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"

#include <QFileInfo>
#include <QLabel>

namespace analysers_vkt {

namespace {

constexpr int kArchivResourceId = 303;
// Family code of WM_UPDATE_FRAME_UI.
constexpr int kFamilyVKT = 3;

} // namespace

CVKTArchivView::CVKTArchivView(QWidget* parent) : CVKTArchivViewBase(parent, kFamilyVKT)
{
    // The front panel and its error label belong to live windows only.
    if (PanelControl())
        PanelControl()->hide();
    if (PanelError())
        PanelError()->hide();
    Values()->SetArchiveMode(true);
    // Graph pane and zoom stay off until OnReady reports the range.
    m_graphReady = 0;
    m_exportOutsideList = true;
    m_valuesFollowQuantities = true;
    // The archive view's own dividers until its record is read.
    ResetPanes();
    // Set after ResetPanes so they replace its defaults, then LayoutPanes applies them.
    m_prickaX = 600;
    m_prickaY = 620;
    LayoutPanes();
    Graph()->setFocus();
}

CVKTArchivView::~CVKTArchivView()
{
    Close();
}

void CVKTArchivView::OnReady(bool ready)
{
    CVKTArchivViewBase::OnReady(ready);
    // The base handles readiness first; the flag then opens the graph pane and zoom.
    m_graphReady = ready;
}

void CVKTArchivView::RedrawGraph()
{
    Graph()->update();
}

void CVKTArchivView::TakeGraphQuantities()
{
    std::array<int, CVKTGrafAktual::kQuantityCount> shown{};
    std::array<std::uint32_t, CVKTGrafAktual::kQuantityCount> colours{};
    Graph()->GetAllQuantities(shown, colours);
    Values()->SetGraphQuantities(shown, colours);
    CVKTArchivData::Selection columns{};
    // The shown flags become the list's column choice, element by element in the graph's order.
    std::copy(shown.begin(), shown.end(), columns.begin());
    List()->SetColumns(columns);
    Values()->ResetLayout();
}

void CVKTArchivView::OnQuantitiesTaken()
{
    // The range bar takes the same kind of value that the graph's off-line choice names.
    Modes().RangeBar()->SetValueKind(Graph()->OffLineZob());
}

void CVKTArchivView::OnGraphChanged()
{
    CVKTArchivDoc* doc = GetDocument();
    // Without a document there is nothing to read, and the values stay as they were.
    if (!doc)
        return;
    CVKTArchivData& data = doc->GetFamilyArchiv();
    // The record the walk stands on, shown with the kind of values the
    // graph's off-line choice names.
    const int current = data.HasCurrentRecord() ? 1 : 0;
    Values()->SetValues(archive::vkt::FormatValues(data.GetCurrentValues(), current,
                                                   archive::vkt::ReadDisplaySettings(data), Values()->DialogRows(),
                                                   Graph()->OffLineZob()));
    // The record span the window shows and its file where a live window has
    // its recording's, as the VK and VKR archive windows say them.
    const CVKTArchivData::WindowTexts texts = data.GetWindowTexts();
    // Only the file's name is shown, without its folder.
    Values()->SetStatusTexts(doc->Navigator().WindowStatus(QFileInfo(texts.fileName).fileName(), texts.currentTime));
    Values()->update();
}

void CVKTArchivView::FillRecord(CVKTArchivViewRecord& record) const
{
    // The record takes the three active tabs and the statistics settings, so ApplyRecord can bring
    // them back.
    Values()->GetActiveTab(record.tab1, record.tab2, record.tab3);
    const CVKTStatSettings& stats = Stats()->GetSettings();
    record.SetA(stats.nominalVoltage);
    record.SetB(stats.nominalPowerPhase);
    record.window1 = stats.window1;
    record.window2 = stats.window2;
    record.voltageMultiplier = stats.voltageMultiplier;
    record.currentMultiplier = stats.currentMultiplier;
    analysers_vk::archivview::FillNominals(stats, record.nominals);
}

void CVKTArchivView::ApplyRecord(const CVKTArchivViewRecord& record)
{
    // Placement and statistics are restored independently, each only where the record holds it.
    if (record.hasPlacement)
        Values()->SetActiveTab(record.tab1, record.tab2, record.tab3);
    if (record.hasStatistics) {
        CVKTStatSettings& stats = Stats()->GetSettings();
        stats.nominalVoltage = record.A();
        stats.nominalPowerPhase = record.B();
        // What the user set, where the record keeps it; else as the settings
        // dialog derives it from a and b.
        stats.nominalVoltageLine = record.nominals.read ? record.nominals.voltageLine : record.LineVoltage();
        stats.nominalPower = record.nominals.read ? record.nominals.power : record.ThreePhasePower();
        // Without a current in the record, the nominal current keeps its present value.
        if (record.HasCurrent())
            stats.nominalCurrent = record.Current();
        stats.window1 = record.window1;
        stats.window2 = record.window2;
        stats.voltageMultiplier = record.voltageMultiplier;
        stats.currentMultiplier = record.currentMultiplier;
    }
}

void AddVKTArchivTemplate(ui::CDocManager& manager)
{
    // Registers the archive window under its resource id and the archive document's string.
    manager.AddTemplate(ui::MakeDocTemplate<CVKTArchivDoc, ui::CChildFrame, CVKTArchivView>(
        kArchivResourceId, CVKTArchivDoc::DocString()));
}

} // namespace analysers_vkt
