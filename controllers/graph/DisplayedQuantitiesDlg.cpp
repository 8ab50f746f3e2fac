/*
 * The Qorin family's "Zobrazené veličiny" dialog: the shared dialog bound to the Qorin form and
 * defaults, section "Obecne nastaveni", prefix "qorin", type 1, with "Výchozí" keeping the
 * import/export box. Storing passes the shared options and then five curves to the graph.
 */
#include "controllers/graph/DisplayedQuantitiesDlg.h"

#include "controllers/graph/QuantityGraphWnd.h"

namespace controllers {

namespace {

using Q = CQuantityGraphWnd;

} // namespace

CDisplayedQuantitiesDlg::CDisplayedQuantitiesDlg(QWidget* parent)
    : CGraphQuantitiesDlg(CDisplaySettingsForm::QorinContents(false), CDisplaySettingsForm::QorinDefaults(),
                          "Obecne nastaveni", QStringLiteral("qorin"), 1, true, parent)
{
}

bool CDisplayedQuantitiesDlg::LoadFromGraph(const CQuantityGraphWnd& graph)
{
    return LoadGraph(graph);
}

bool CDisplayedQuantitiesDlg::StoreToGraph(CQuantityGraphWnd& graph) const
{
    if (!graph.HasSource())
        return false;
    const CDisplaySettingsForm::Values v = GiveOptions(graph);
    // The results are joined by bitwise or, so the answer is true only when each of the five
    // ShowCurve calls returned zero.
    int changed = 0;
    for (Q::Curve c : {Q::kReactive, Q::kCos, Q::kCurrent, Q::kThd, Q::kActive})
        changed |= graph.ShowCurve(c, v.shown[std::size_t(c)], v.colours[std::size_t(c)]);
    return changed == 0;
}

bool EditQorinGraph(QWidget* parent, CQuantityGraphWnd& graph)
{
    return EditGraphQuantities<CDisplayedQuantitiesDlg>(parent, graph);
}

} // namespace controllers
