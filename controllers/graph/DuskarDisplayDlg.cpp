/*
 * The Duskar family's "Zobrazené veličiny" dialog: the shared dialog with the Duskar form, section
 * "Obecne nastaveni Duskar", prefix "duskar" and type 5. Here "Výchozí" resets import/export too.
 * Storing passes the shared options, then one SetCurve call per graph quantity.
 */
#include "controllers/graph/DuskarDisplayDlg.h"

#include "controllers/graph/DuskarGraphWnd.h"

namespace controllers {

namespace {

// The dialog's "Výchozí" shows Iact as well; the page does not.
std::vector<CDisplaySettingsForm::Defaults> DialogDefaults()
{
    std::vector<CDisplaySettingsForm::Defaults> defaults = CDisplaySettingsForm::DuskarDefaults();
    // Only this copy changes: index 7 is shown by default in the dialog, while the page uses
    // DuskarDefaults as returned.
    defaults[7].shown = 1;
    return defaults;
}

} // namespace

CDuskarDisplayDlg::CDuskarDisplayDlg(QWidget* parent)
    : CGraphQuantitiesDlg(CDisplaySettingsForm::DuskarContents(false), DialogDefaults(), "Obecne nastaveni Duskar",
                          QStringLiteral("duskar"), 5, false, parent)
{
}

bool CDuskarDisplayDlg::LoadFromGraph(const CDuskarGraphWnd& graph)
{
    return LoadGraph(graph);
}

bool CDuskarDisplayDlg::StoreToGraph(CDuskarGraphWnd& graph) const
{
    if (!graph.HasSource())
        return false;
    const CDisplaySettingsForm::Values v = GiveOptions(graph);
    for (int i = 0; i < CDuskarGraphWnd::kQuantityCount; ++i)
        graph.SetCurve(i, v.shown[std::size_t(i)], v.colours[std::size_t(i)]);
    return true;
}

bool EditDuskarGraph(QWidget* parent, CDuskarGraphWnd& graph)
{
    return EditGraphQuantities<CDuskarDisplayDlg>(parent, graph);
}

} // namespace controllers
