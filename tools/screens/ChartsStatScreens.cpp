// The statistics settings dialogs of the VK and VKT, VKR and Qorin archives,
// the period dialogs beside the statistics tabs, and the result tabs of a VK
// archive recorded by the store.
#include "tools/screens/Screens.h"

#include "tools/screens/ScreensArchive.h"

#include "archive_docs/ArchivDocData.h"
#include "archive/store/VKArchivData.h"
#include "charts/StatPeriodDlg.h"
#include "charts/StatQorinSettingsDlg.h"
#include "charts/StatSettingsDlg.h"
#include "charts/StatPanel.h"
#include "charts_core/CalendarTime.h"

#include <QTabBar>


QORIN_SCREENS(ChartsStatistics)
{
    {
        CStatSettingsDlg dialog;
        // Each settings dialog loads a default-constructed settings record of its archive kind.
        dialog.Load(CVKStatSettings());
        shot.save(&dialog, QStringLiteral("CStatSettingsDlg"));
    }
    {
        CStatSettingsDlg2 dialog;
        dialog.Load(CVKRStatSettings());
        shot.save(&dialog, QStringLiteral("CStatSettingsDlg2"));
    }
    {
        CQorinStatSettingsDlg dialog;
        CQorinStatSettings record;
        // Only fromInstrument is set before Load; the rest of the record keeps its defaults.
        record.fromInstrument = 0;
        dialog.Load(record);
        shot.save(&dialog, QStringLiteral("CQorinStatSettingsDlg"));
    }
    {
        CArchivePeriodDlg period(CArchivePeriodDlg::kVK);
        period.resize(240, 330);
        // A day of one-minute records with two of them missing.
        const platform::CTime from(2009, 2, 1, 10, 0, 0);
        period.periodStart = from.Format(QStringLiteral("%H:%M:%S %d.%m.%Y"));
        period.periodEnd = (from + platform::CTimeSpan(86400)).Format(QStringLiteral("%H:%M:%S %d.%m.%Y"));
        period.total = charts::FormatDuration(86400);
        // 86280 of 86400 s is 120 s short, two one-minute records; 86280 / 86400 = 99.86 %, shown
        // as 99.9%.
        period.recordDuration = charts::FormatDuration(86280) + QStringLiteral(" (99.9%)");
        period.recordInterval = QStringLiteral("60 [s]");
        // UpdateData runs after every text has been set, so the dialog shows them.
        period.UpdateData();
        shot.save(&period, QStringLiteral("CArchivePeriodDlg"));
    }
    {
        CQorinPeriodDlg period;
        period.resize(240, 380);
        // Eight hours of records every 15 s, a quarter of an hour missing.
        const platform::CTime from(2009, 2, 1, 10, 0, 0);
        period.periodStart = from.Format(QStringLiteral("%H:%M:%S %d.%m.%Y"));
        period.periodEnd = (from + platform::CTimeSpan(8 * 3600)).Format(QStringLiteral("%H:%M:%S %d.%m.%Y"));
        period.total = charts::FormatDuration(8 * 3600);
        // 7 h 45 min of 8 h: 27900 / 28800 = 96.875 %, shown as 96.9%.
        period.recordDuration = charts::FormatDuration(7 * 3600 + 45 * 60) + QStringLiteral(" (96.9%)");
        period.recordInterval = QStringLiteral("15 [s]");
        period.powerFactor = QStringLiteral("0.98 / 0.95");
        period.UpdateData();
        shot.save(&period, QStringLiteral("CQorinPeriodDlg"));
    }
    {
        const QString path = screens::WriteVKArchive(shot.scratchDir(), QStringLiteral("statistika"),
                                                     QStringLiteral(".vk"), QStringLiteral("Rozvodna R1"),
                                                     platform::CTime(1233478800), 240);
        TArchivDocData<CVKArchivData> data;
        // Failing to write the archive, to open it or to open it at its end fails the shot and
        // ends this function's screens.
        if (path.isEmpty() || !data.Open(path) || !data.OpenAtEnd()) {
            shot.fail(QStringLiteral("no VK archive for the statistics"));
            return;
        }
        platform::CTime first;
        platform::CTime last;
        data.GetFileRange(first, last);
        data.SetWindow(first, last);
        CVKStatPanel panel;
        panel.resize(980, 520);
        // The same data object is passed for both arguments.
        panel.SetArchivData(&data, &data);
        // Opens on its first segment.
        panel.Refresh();
        shot.save(&panel, QStringLiteral("CVKStatPanel"));
        // Tab 2 of the quantity tabs is selected, and only the tab control is saved.
        panel.Tabs().Quantities().SelectTab(2);
        shot.save(&panel.Tabs(), QStringLiteral("CStatTabCtrl-power"));
        // The results are freed before the archive is closed.
        panel.FreeResults();
        data.Close();
    }
}

namespace {

// A day of a VKT analyser on a star connection with a loaded neutral, as
// the computation leaves it.
CVKTStatResult VKTDay(const CVKTStatSettings& settings)
{
    CVKTStatResult r;
    // The result keeps a pointer to the caller's settings, so they must outlive it;
    // ChartsStatisticsVKT declares them before the result.
    r.settings = &settings;
    const platform::CTime at(1233478800);
    r.tail.segmentStart = at;
    // The texts as the computation writes them for this day.
    const platform::CTime end = at + platform::CTimeSpan(86400);
    r.tail.startText = at.Format(QStringLiteral("%H:%M:%S %d.%m.%Y"));
    r.tail.endText = end.Format(QStringLiteral("%H:%M:%S %d.%m.%Y"));
    r.tail.lengthText = charts::FormatDuration(86400);
    // 86280 * 100 / 86400 = 99.86, printed as " (99.9%)".
    r.tail.coveredText = charts::FormatDuration(86280) + QString::asprintf(" (%0.1f%%)", 86280 * 100.0 / 86400);
    r.tail.intervalText = QStringLiteral("60 [s]");
    // Extremes lie at plus and minus spread, window extremes at plus and minus spread / 2, with
    // the maximum at 4 h and the minimum at 19 h, all marked present. Example: average 229.4 and
    // spread 6.5 give 235.9 / 222.9 and a window of 232.65 / 226.15.
    const auto fill = [&at](CStatValueGroup& g, float average, float spread) {
        g.average = average;
        g.max = average + spread;
        g.min = average - spread;
        g.windowMax = average + spread / 2;
        g.windowMin = average - spread / 2;
        g.maxTime = at + platform::CTimeSpan(3600 * 4);
        g.minTime = at + platform::CTimeSpan(3600 * 19);
        g.windowMaxTime = g.maxTime;
        g.windowMinTime = g.minTime;
        g.averageState = g.extremesState = g.windowState = vkstat::kPresent;
    };
    for (int k = 0; k < 7; ++k) {
        CVKTVoltageStat& v = r.voltages[std::size_t(k)];
        // k 0..2 give 229.4, 230.4 and 231.4; k 3 gives 1.8 with spread 0.9; k 4..6 give 398.2 +
        // k, that is 402.2 to 404.2. Only k 1 has drops and a share below 90.
        fill(v, k < 3 ? 229.4f + k : k == 3 ? 1.8f : 398.2f + k, k == 3 ? 0.9f : 6.5f);
        v.below90 = k == 1 ? 0.4f : 0.0f;
        v.dropState = v.overloadState = vkstat::kPresent;
        v.drops = k == 1 ? 2 : 0;
    }
    for (int k = 0; k < 4; ++k) {
        CVKTCurrentStat& i = r.currents[std::size_t(k)];
        // Currents 0..2 are 3.2, 3.5 and 3.8 and the fourth is 0.8, all with spread 1.4.
        fill(i, k < 3 ? 3.2f + 0.3f * k : 0.8f, 1.4f);
        i.aboveHalf = k < 3 ? 41.0f + k : 0.0f;
        i.overloadState = vkstat::kPresent;
        CStatPeakGroup& u = r.voltageThd[std::size_t(k)];
        u.average = 1.6f;
        u.max = 2.9f;
        u.windowMax = 2.1f;
        u.maxTime = u.windowMaxTime = at + platform::CTimeSpan(7200);
        u.averageState = u.maxState = u.windowState = vkstat::kPresent;
        // currentThd copies the voltage THD group and then changes only its average, to 7.5.
        r.currentThd[std::size_t(k)] = u;
        r.currentThd[std::size_t(k)].average = 7.5f;
    }
    for (int n = 0; n < 25; ++n) {
        const int block = n / 5;
        const int position = n % 5;
        // There are five blocks of five: blocks 0 and 4 take 720, blocks 1 and 3 take 40 and block
        // 2 takes 180. Within a block, position 4 is three times the value and position 3 is 0 and
        // marked not applicable, and the spread is a third of the block's value. Example: n 9 is
        // block 1, position 4, with average 120 and spread about 13.33.
        const float phase = block == 1 || block == 3 ? 40.0f : block == 2 ? 180.0f : 720.0f;
        fill(r.powers[std::size_t(n)], position == 4 ? 3 * phase : position == 3 ? 0 : phase, phase / 3);
        if (position == 3)
            r.powers[std::size_t(n)].averageState = r.powers[std::size_t(n)].extremesState =
                r.powers[std::size_t(n)].windowState = vkstat::kNotApplicable;
        // Only n 0..19, blocks 0 to 3, get energies: n 0 gives 720 * 24 = 17280 and n 4 gives 3 *
        // 720 * 24 = 51840.
        if (n < 20) {
            // A day of these powers, in watt-hours as the powers are in watts.
            r.energies[std::size_t(n)].value = position == 4 ? 3 * phase * 24 : phase * 24;
            r.energies[std::size_t(n)].state = position == 3 ? vkstat::kNotApplicable : vkstat::kPresent;
        }
    }
    for (CVKTOverloadStat& o : r.overloads)
        o.state = vkstat::kPresent;
    for (int n = 0; n < 10; ++n) {
        CVKTPowerFactorStat& pf = r.powerFactors[std::size_t(n)];
        pf.average = n < 5 ? 0.97f : 0.99f;
        pf.worst = n < 5 ? 0.86f : 0.95f;
        pf.windowWorst = n < 5 ? 0.91f : 0.97f;
        pf.worstTime = pf.windowWorstTime = at + platform::CTimeSpan(3600 * 7);
        pf.below095 = n < 5 ? 12.5f : 0.0f;
        // Indices 3 and 8, position 3 of each group of five, are marked not applicable, as for the
        // powers.
        pf.averageState = pf.worstState = pf.windowState = n % 5 == 3 ? vkstat::kNotApplicable : vkstat::kPresent;
    }
    // Every phase-angle entry gets the same pair of values.
    for (CVKTPhaseAngleStat& a : r.phaseAngles) {
        a.classShare = {93.0f, 7.0f};
        a.worst = {0.88f, 0.97f};
        a.worstTime = {at + platform::CTimeSpan(3600 * 7), at + platform::CTimeSpan(3600 * 22)};
        a.state = {vkstat::kPresent, vkstat::kPresent};
        a.below095 = {9.5f, 0.0f};
    }
    r.unbalance.average = 0.42f;
    r.unbalance.max = 1.1f;
    r.unbalance.maxTime = at + platform::CTimeSpan(3600 * 9);
    r.unbalance.averageState = r.unbalance.maxState = vkstat::kPresent;
    return r;
}

} // namespace

QORIN_SCREENS(ChartsStatisticsVKT)
{
    CVKTStatSettings settings;
    settings.window1 = 600;
    settings.window2 = 900;
    const CVKTStatResult day = VKTDay(settings);
    CStatTabCtrl tabs(CStatQuantityTabs::kVKT);
    tabs.resize(1100, 560);
    // The tab control is given a single result, the day built above.
    tabs.SetResults(std::vector<const CVKTStatResult*>{&day});
    const char* names[] = {"voltage", "current", "power", "pf", "energy", "unbalance"};
    // names[t] labels the shot of tab t, so the names follow the tab order 0 to 5.
    for (int t = 0; t < 6; ++t) {
        tabs.Quantities().SelectTab(t);
        shot.save(&tabs, QStringLiteral("CStatTabCtrl-VKT-%1").arg(QLatin1String(names[t])));
    }
    CVKTStatPanel panel;
    panel.resize(1100, 560);
    // The panel is saved with no results given, after SetShowFlag(0).
    panel.SetShowFlag(0);
    shot.save(&panel, QStringLiteral("CVKTStatPanel-settingTime"));
}
