// The controllers' quantity tabs: "Proud", "Výkon" and "Cos", one column
// each. Controller cells show "--" where the result's valid flag is 0; the
// shares are always shown.
#include "charts/StatQuantityTabs.h"

#include "charts/ReportPrinter.h"
#include "charts/StatCells.h"

using namespace statcells;

namespace {

using R = CQorinStatResult;
using QorinRow = TStatRow<R>;

// Cell formats: one decimal for shares and the current's percent of nominal, two for every other
// value and for the power's percent.
const QString kFixed1 = QStringLiteral("%0.1f");
const QString kFixed2 = QStringLiteral("%0.2f");
// Label of the row under each extreme that holds that extreme's time; the leading spaces set it
// apart from the value rows.
const QString kTimeRow = QStringLiteral("      Čas:");

// Each caption passed here has a single %s placeholder, filled with arg through
// charts::FillPlaceholders.
QString Fill(const QString& format, const QString& arg)
{
    return charts::FillPlaceholders(format, {arg});
}

// A section row carries only its caption; its empty cell function makes FillRows skip it when
// values are written.
QorinRow Section(const QString& label)
{
    return {label, true, {}};
}

// The column index is ignored because every Qorin tab has a single column. The result's valid flag
// goes with the number, so the header rule above applies cell by cell.
QorinRow Value(const QString& label, std::function<float(const R&)> value, std::function<int(const R&)> valid,
               const QString& format = kFixed2)
{
    return {label, false, [value, valid, format](const R& r, int) { return QorinValue(value(r), format, valid(r)); }};
}

// A time row is gated by the same valid function as the value above it, so a value and its time
// are shown or hidden together.
QorinRow Time(std::function<CTime(const R&)> time, std::function<int(const R&)> valid)
{
    return {kTimeRow, false, [time, valid](const R& r, int) { return QorinTime(time(r), valid(r)); }};
}

QorinRow Share(const QString& label, std::function<float(const R&)> share)
{
    // The flag is fixed at 1 rather than read from the result, and shares always use one decimal.
    return {label, false, [share](const R& r, int) { return QorinValue(share(r), kFixed1, 1); }};
}

// Average, percent of nominal, the extremes and the window extremes, each
// extreme with its time.
struct FullGroup {
    std::function<float(const R&)> average;
    std::function<int(const R&)> averageValid;
    // Read only by the percent row; NominalOf gives 0 when the result has no settings.
    std::function<float(const R&)> nominal;
    // Format of the percent row alone; the other rows of the group use the two-decimal default.
    QString percentFormat;
    std::function<float(const R&)> max, min, windowMax, windowMin;
    std::function<CTime(const R&)> maxTime, minTime, windowMaxTime, windowMinTime;
    // extremesValid gates both instantaneous extremes and their times; windowValid gates both
    // window extremes and theirs.
    std::function<int(const R&)> extremesValid, windowValid;
};

// Emits ten rows in a fixed order: average, percent of nominal, then max, window max, min and
// window min, each followed by its time row. The window label is put into both window captions.
void AddFullGroup(std::vector<QorinRow>& rows, const FullGroup& g, const QString& window)
{
    rows.push_back(Value(QStringLiteral("Průměrný:"), g.average, g.averageValid));
    rows.push_back({QStringLiteral("Tj. v % nom:"), false, [g](const R& r, int) {
                        float percent = 0;
                        // The scale passed is 1. When PercentOfNominal reports that no percent can
                        // be computed, the flag becomes 0; otherwise the average's own flag is
                        // used, so the percent is never shown where the average is not.
                        const bool known = PercentOfNominal(1, g.average(r), g.nominal(r), percent);
                        return QorinValue(percent, g.percentFormat, known ? g.averageValid(r) : 0);
                    }});
    rows.push_back(Value(QStringLiteral("Max. okamžitý:"), g.max, g.extremesValid));
    rows.push_back(Time(g.maxTime, g.extremesValid));
    rows.push_back(Value(Fill(QStringLiteral("Max. klouzavý (%s)"), window), g.windowMax, g.windowValid));
    rows.push_back(Time(g.windowMaxTime, g.windowValid));
    rows.push_back(Value(QStringLiteral("Min. okamžitý:"), g.min, g.extremesValid));
    rows.push_back(Time(g.minTime, g.extremesValid));
    rows.push_back(Value(Fill(QStringLiteral("Min. klouzavý (%s)"), window), g.windowMin, g.windowValid));
    rows.push_back(Time(g.windowMinTime, g.windowValid));
}

// A member of a result, or element i of a member pair.
template <class T>
std::function<T(const R&)> Field(T R::*field)
{
    // The returned function reads the member from whatever result it is later called with, so a
    // layout can be built before the values it shows.
    return [field](const R& r) { return r.*field; };
}
template <class T, std::size_t N>
std::function<T(const R&)> Field(std::array<T, N> R::*field, std::size_t i)
{
    // For example, Field(&R::powerAverage, 1) reads element 1 of powerAverage, which is the export
    // side in the power tab.
    return [field, i](const R& r) { return (r.*field)[i]; };
}

float NominalOf(const R& r, float CQorinStatSettings::*field)
{
    // With no settings pointer the nominal is 0.
    return r.settings ? r.settings->*field : 0.0f;
}

void AddCurrentTab(std::vector<QorinRow>& rows, const QString& window)
{
    // Qorin captions use fixed units (A, W, var) instead of units derived from scales.
    rows.push_back(Section(Fill(QStringLiteral("Proud [%s]"), QStringLiteral("A"))));
    // The current tab uses the first window and a one-decimal percent of the nominal current.
    AddFullGroup(rows,
                 {Field(&R::currentAverage), Field(&R::currentAverageValid),
                  [](const R& r) { return NominalOf(r, &CQorinStatSettings::nominalCurrent); }, kFixed1,
                  Field(&R::currentMax), Field(&R::currentMin), Field(&R::currentWindowMax), Field(&R::currentWindowMin),
                  Field(&R::currentMaxTime), Field(&R::currentMinTime), Field(&R::currentWindowMaxTime),
                  Field(&R::currentWindowMinTime), Field(&R::currentExtremesValid), Field(&R::currentWindowValid)},
                 window);
    rows.push_back(Share(QStringLiteral("Doba nad 50% Inom [%]:"), Field(&R::currentAbove50)));
    rows.push_back(Share(QStringLiteral("Doba nad 100% Inom [%]:"), Field(&R::currentAbove100)));
    // THD has no minimum rows and no percent: only average, max and window max, the two maxima
    // with times.
    rows.push_back(Section(QStringLiteral("Harmonické zkreslení THD [%]")));
    rows.push_back(Value(QStringLiteral("Průměrný:"), Field(&R::thdAverage), Field(&R::thdAverageValid)));
    rows.push_back(Value(QStringLiteral("Max. okamžitý:"), Field(&R::thdMax), Field(&R::thdMaxValid)));
    rows.push_back(Time(Field(&R::thdMaxTime), Field(&R::thdMaxValid)));
    rows.push_back(Value(Fill(QStringLiteral("Max. klouzavý (%s)"), window), Field(&R::thdWindowMax),
                         Field(&R::thdWindowValid)));
    rows.push_back(Time(Field(&R::thdWindowMaxTime), Field(&R::thdWindowValid)));
}

void AddPowerTab(std::vector<QorinRow>& rows, const QString& window)
{
    // Index 0 is import and 1 is export; the same i selects element i of every power pair read in
    // the loop.
    const char* active[] = {"Činný výkon Import  [%s]", "Činný výkon Export [%s]"};
    for (std::size_t i = 0; i < 2; ++i) {
        rows.push_back(Section(Fill(QString::fromUtf8(active[i]), QStringLiteral("W"))));
        // Both sides compare with the same nominal power and use a two-decimal percent.
        AddFullGroup(rows,
                     {Field(&R::powerAverage, i), Field(&R::powerAverageValid, i),
                      [](const R& r) { return NominalOf(r, &CQorinStatSettings::nominalPower); }, kFixed2,
                      Field(&R::powerMax, i), Field(&R::powerMin, i), Field(&R::powerWindowMax, i),
                      Field(&R::powerWindowMin, i), Field(&R::powerMaxTime, i), Field(&R::powerMinTime, i),
                      Field(&R::powerWindowMaxTime, i), Field(&R::powerWindowMinTime, i),
                      Field(&R::powerExtremesValid, i), Field(&R::powerWindowValid, i)},
                     window);
        // The share rows follow each side's full group, reading element i of the share pairs.
        rows.push_back(Share(QStringLiteral("Doba nad 50% Pnom [%]:"), Field(&R::powerAbove50, i)));
        rows.push_back(Share(QStringLiteral("Doba nad 100% Pnom [%]:"), Field(&R::powerAbove100, i)));
    }
    // The side at or below the required power factor, then the side above.
    const char* reactive[] = {"Jalový chybějící [%s]", "Jalový přebývající [%s]"};
    const char* average[] = {"Průměrný nedokompenzováno:", "Průměrný překompenzováno:"};
    const char* extreme[] = {"Max. nedokompenzováno:", "Max. překompenzováno:"};
    const char* sliding[] = {"Max. klouz. nedokomp. (%s):", "Max. klouz. překomp. (%s):"};
    // Here i picks the side of every missing pair and of targetShare, in the order given by the
    // comment above the captions.
    for (std::size_t i = 0; i < 2; ++i) {
        rows.push_back(Section(Fill(QString::fromUtf8(reactive[i]), QStringLiteral("var"))));
        rows.push_back(Share(QStringLiteral("Doba trvání [% ]"), Field(&R::targetShare, i)));
        rows.push_back(
            Value(QString::fromUtf8(average[i]), Field(&R::missingAverage, i), Field(&R::missingAverageValid, i)));
        rows.push_back(Value(QString::fromUtf8(extreme[i]), Field(&R::missingMin, i), Field(&R::missingMinValid, i)));
        rows.push_back(Time(Field(&R::missingMinTime, i), Field(&R::missingMinValid, i)));
        rows.push_back(Value(Fill(QString::fromUtf8(sliding[i]), window), Field(&R::missingWindowMin, i),
                             Field(&R::missingWindowMinValid, i)));
        rows.push_back(Time(Field(&R::missingWindowMinTime, i), Field(&R::missingWindowMinValid, i)));
    }
}

void AddCosTab(std::vector<QorinRow>& rows, const QString& window)
{
    // Bundles what differs between the two sides; the duration share and the average are read from
    // pairs by index instead.
    struct Side {
        const char* caption;
        std::function<float(const R&)> extreme, windowExtreme, share;
        std::function<CTime(const R&)> extremeTime, windowTime;
        std::function<int(const R&)> extremeValid, windowValid;
        const char* shareLabel;
    };
    const Side sides[] = {
        {"Cos nedokompenzováno", Field(&R::pfLowest), Field(&R::pfWindowLowest), Field(&R::pfBelow095),
         Field(&R::pfLowestTime), Field(&R::pfWindowLowestTime), Field(&R::pfLowestValid),
         Field(&R::pfWindowLowestValid), "Doba pod 0.95 [%]"},
        // The row keeps its label; what it holds is the share of samples
        // exported (power factor above 1).
        {"Cos překompenzováno", Field(&R::pfHighest), Field(&R::pfWindowHighest), Field(&R::pfExport),
         Field(&R::pfHighestTime), Field(&R::pfWindowHighestTime), Field(&R::pfHighestValid),
         Field(&R::pfWindowHighestValid), "Doba pod 1.00 [%]"},
    };
    // Here i also indexes targetShare2 and pfAverage, so the order of sides must match the order
    // of those pairs.
    for (std::size_t i = 0; i < 2; ++i) {
        const Side& side = sides[i];
        rows.push_back(Section(QString::fromUtf8(side.caption)));
        rows.push_back(Share(QStringLiteral("Doba trvání [% ]"), Field(&R::targetShare2, i)));
        rows.push_back(Value(QStringLiteral("Průměrný:"), Field(&R::pfAverage, i), Field(&R::pfAverageValid, i)));
        rows.push_back(Value(QStringLiteral("Min. okamžitý:"), side.extreme, side.extremeValid));
        rows.push_back(Time(side.extremeTime, side.extremeValid));
        rows.push_back(Value(Fill(QStringLiteral("Min. klouzavý (%s)"), window), side.windowExtreme, side.windowValid));
        rows.push_back(Time(side.windowTime, side.windowValid));
        rows.push_back(Share(QString::fromUtf8(side.shareLabel), side.share));
    }
}

} // namespace

// The layout depends only on the tab and the result's windows. With a null result or null settings
// both windows fall back to 60, and a tab outside 0 to 2 yields a layout with no columns and no
// rows.
CStatQuantityTabs::QorinLayout CStatQuantityTabs::QorinLayoutOf(int tab, const CQorinStatResult* result) const
{
    // The current's window is the first, the power's and power factor's the
    // second.
    const CQorinStatSettings* settings = result ? result->settings : nullptr;
    const QString window1 = WindowLabel(settings ? settings->window1 : 60);
    const QString window2 = WindowLabel(settings ? settings->window2 : 60);
    QorinLayout layout;
    switch (tab) {
    case 0:
        // Each Qorin tab has exactly one column, which is why the cell functions above ignore the
        // column index.
        layout.columns = {QStringLiteral("1")};
        AddCurrentTab(layout.rows, window1);
        break;
    case 1:
        layout.columns = {QStringLiteral("3f")};
        AddPowerTab(layout.rows, window2);
        break;
    case 2:
        layout.columns = {QStringLiteral("1")};
        AddCosTab(layout.rows, window2);
        break;
    default:
        break;
    }
    return layout;
}
