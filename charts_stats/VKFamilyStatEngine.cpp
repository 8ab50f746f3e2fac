/*
 * Turns what CVKFamilyStatEngine's inline feeders gather over a walk of records into a
 * CVKStatResult. Reset arms every accumulator and sliding window for a new segment, with limits
 * taken from the nominal settings scaled into raw units. EndRecord pushes each record's channel
 * values into the windows and, once the second window is filled, works out power factors from the
 * window averages. Finish reads everything out, divides by the display scale and tags each value
 * with a state. Merge joins the results of engines that split one run's parts, copying only the
 * fields of the given parts.
 */
#include "charts_stats/VKFamilyStatEngine.h"

#include "archive/store/VKArchivFormats.h"
#include "model/ValueChecks.h"

#include <cmath>

namespace charts::stats {

namespace {

// Not applicable wins over validity: a channel the wiring does not deliver reads kNotApplicable
// even when its accumulator holds a value; otherwise the accumulator's own success flag picks
// present or no value.
int StateOf(bool applicable, BOOL valid)
{
    return !applicable ? vkstat::kNotApplicable : valid ? vkstat::kPresent : vkstat::kNoValue;
}

float Percent(const CStatLimitRatio& r)
{
    // A ratio of 0.25 reads 25.
    return float(r.GetRatio() * 100.0);
}

// Values are divided by `scale` and times are not; only the success of GetMean and of the minimum
// read set the states, so the maximum and both times share the minimum's state, and the window
// state follows `largest.set` alone.
void ReadGroup(CStatValueGroup& g, const CStatMean& mean, const CStatMinMax& minMax, const CStatAverages& window,
               int channel, bool applicable, float scale)
{
    BOOL ok = mean.GetMean(g.average);
    // Divided even when the mean failed, since the state already marks it; with 10 raw units per
    // volt and multiplier 1, a raw mean of 2300 reads 230.
    g.average /= scale;
    g.averageState = StateOf(applicable, ok);
    ok = minMax.Get(g.min);
    minMax.GetMax(g.max);
    minMax.GetMinTime(g.minTime);
    minMax.GetMaxTime(g.maxTime);
    g.min /= scale;
    g.max /= scale;
    g.extremesState = StateOf(applicable, ok);
    const auto& largest = window.GetLargest(channel);
    const auto& smallest = window.GetSmallest(channel);
    g.windowMax = largest.value / scale;
    g.windowMin = smallest.value / scale;
    g.windowMaxTime = largest.time;
    g.windowMinTime = smallest.time;
    g.windowState = StateOf(applicable, largest.set);
}

} // namespace

// Finish divides by these multipliers (floored at 1) on top of the raw units.
void CopyDisplayUnits(const CVKWindowScales& window, CVKFamilyStatSettings& settings)
{
    settings.voltageFormat = window.voltage.format;
    settings.voltageMultiplier = window.voltage.multiplier;
    settings.currentFormat = window.current.format;
    settings.currentMultiplier = window.current.multiplier;
    settings.powerFormat = window.power.format;
    settings.powerMultiplier = window.power.multiplier;
}

float WorstPowerFactor(float min, float max, bool& fromMax)
{
    // On the 0..2 scale one kind of factor lies below 1 and the other above it, with 2 - x
    // mirroring the upper side. Min 0.9 and max 1.2 give 2 - 1.2 = 0.8 < 0.9, so the result is 0.8
    // from the maximum; min 0.9 and max 1.05 give 0.95 >= 0.9, so the result is 0.9 from the
    // minimum; a minimum above 1 always takes the maximum.
    fromMax = !(min <= 1.0f && (max <= 1.0f || 2.0f - max >= min));
    return fromMax ? 2.0f - max : min;
}

CVKFamilyStatEngine::Applicable CVKFamilyStatEngine::Applicable::All()
{
    // A default Applicable has every flag false; this sets them all.
    Applicable a;
    a.voltage.fill(true);
    a.current.fill(true);
    a.voltageThd.fill(true);
    a.currentThd.fill(true);
    a.power.fill(true);
    a.powerFactor.fill(true);
    a.displacement.fill(true);
    a.energy.fill(true);
    a.unbalance = true;
    return a;
}

void CVKFamilyStatEngine::Reset(CTime start)
{
    m_core.BeginSegment(start);
    const CVKFamilyStatSettings& s = m_settings;
    for (int k = 0; k < 6; ++k) {
        // Indices 0-2 take the phase nominal and 3-5 the line nominal, in raw units; a nominal of
        // 230 with unit 1 gives limits 264.5, 207 and 23.
        const float nominal = (k < 3 ? s.nominalVoltage : s.nominalVoltageLine) * m_units.voltage;
        m_uMean[k].Reset();
        // Value-initialising clears the kept extremes and their times.
        m_uMinMax[k] = {};
        m_uDrops[k].Reset();
        m_u115[k].Init(1, nominal * 1.15f);
        m_u90[k].Init(0, nominal * 0.9f);
        m_u10[k].Init(0, nominal * 0.1f);
    }
    for (int k = 0; k < 3; ++k) {
        m_iMean[k].Reset();
        m_iMinMax[k] = {};
        m_iHalf[k].Init(1, s.nominalCurrent * m_units.current * 0.5f);
        m_iNominal[k].Init(1, s.nominalCurrent * m_units.current);
    }
    for (int k = 0; k < 9; ++k) {
        m_thdMean[k].Reset();
        m_thdMax[k].Reset();
    }
    // 20 power elements: five types times four, indexed 4 * type + phase, with phase 3 the sum.
    for (int e = 0; e < 20; ++e) {
        m_pMean[e].Reset();
        m_pMinMax[e] = {};
    }
    // The 12 limit ratios are P import, P export and S, each for phases 0-2 and the sum, in the
    // order FeedPower maps them; i = 7 is the P export sum and takes nominalPower.
    for (int i = 0; i < 12; ++i) {
        const float nominal = (i % 4 == kSum ? s.nominalPower : s.nominalPowerPhase) * m_units.power;
        m_pHalf[i].Init(1, nominal * 0.5f);
        m_pNominal[i].Init(1, nominal);
    }
    // Each energy reads no value until FeedPower feeds it.
    m_energyFed.fill(false);
    for (int i = 0; i < 8; ++i) {
        m_pfP[i].Reset();
        m_pfS[i].Reset();
        m_pfSample[i] = {};
        m_pfWindow[i] = {};
        // PowerFactor feeds the class ratio 2.0 for the record's own kind and 0.0 for the other,
        // so against the 1.0 limit it gives each kind's share of records; the other kind's 1.0
        // never counts below 0.95.
        m_pfBelow[i].Init(0, 0.95f);
        m_pfClass[i].Init(1, 1.0f);
    }
    for (int i = 0; i < 6; ++i) {
        m_disp[i] = {};
        m_dispBelow[i].Init(0, 0.95f);
        m_dispClass[i].Init(1, 1.0f);
    }
    m_unbMax.Reset();
    m_unbMean.Reset();
    // Starts the level windows on window1, the power window on window2, and the energy integrals.
    m_win.Start(start, s);
    // Its averages alone are read: it keeps no extremes.
    m_factorWindow.window.Init(int(kFactorChannels), WindowWidthInUse(s.window2), start, 0);
    // Run after the windows are started, so that they and the factor window take the core's record
    // interval.
    SetInterval(m_core.Interval());
}

void CVKFamilyStatEngine::SetInterval(int seconds)
{
    // The level windows, power window, energy integrals and factor window always take the same
    // interval.
    m_win.SetInterval(seconds);
    m_factorWindow.window.SetInterval(seconds);
}

void CVKFamilyStatEngine::EndRecord()
{
    // Whether the core has covered a full width of each window up to this record; passed on as
    // `filled`.
    const bool w1 = m_core.WindowFilled(m_t, WindowWidthInUse(m_settings.window1));
    const bool w2 = m_core.WindowFilled(m_t, WindowWidthInUse(m_settings.window2));
    m_win.AddLevelSamples(m_t, w1, Takes(kVoltages), Takes(kCurrents));
    if (Takes(kPowerWindows))
        m_win.powers.Add(m_t, w2);
    // Engines not taking factor windows stop here, keeping their factor accumulators empty for
    // Merge.
    if (!Takes(kFactorWindows))
        return;
    m_factorWindow.Add(m_t, w2);
    // Window averages are read only once the second window is full.
    if (!w2)
        return;
    // All the averages come first and all the factors after: each step is
    // then a run of divisions and roots that do not wait for one another.
    const CStatAverages& window = m_factorWindow.window;
    constexpr std::size_t n = 8; // 4 * kind + phase
    std::array<float, n> avgP{}, avgQ{}, factor{};
    std::array<BOOL, n> okP{}, okQ{};
    std::array<bool, n> taken{};
    for (std::size_t i = 0; i < n; ++i) {
        // Channel i = 4 * kind + phase holds the active power of that kind and channel 8 + i the
        // reactive power of the matching direction (8-11 for Q >= 0, 12-15 for Q < 0).
        window.GetAverage(int(i), avgP[i], okP[i]);
        window.GetAverage(kFactorReactive + int(i), avgQ[i], okQ[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        // A missing average, or both averages zero, would make PowerFactorOf divide 0 by 0, so
        // that window sample is skipped.
        taken[i] = okP[i] && okQ[i] && !(avgP[i] == 0.0f && avgQ[i] == 0.0f);
        if (taken[i])
            factor[i] = PowerFactorOf(avgP[i], avgQ[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (taken[i])
            m_pfWindow[i].Add(factor[i], m_t);
    }
}

// Voltages carry unbalance and currents carry distortion; the power groups and power factors are
// split by field, since different parts own them.
void CVKFamilyStatEngine::Merge(CVKStatResult& into, const CVKStatResult& from, unsigned parts)
{
    if (parts & kVoltages) {
        into.voltages = from.voltages;
        into.unbalance = from.unbalance;
    }
    if (parts & kCurrents) {
        into.currents = from.currents;
        into.voltageThd = from.voltageThd;
        into.currentThd = from.currentThd;
    }
    if (parts & kRecordPowers) {
        into.powerAboveHalf = from.powerAboveHalf;
        into.powerAboveNominal = from.powerAboveNominal;
        into.energies = from.energies;
        into.displacement = from.displacement;
    }
    // The powers and the power factors are shared out field by field.
    for (std::size_t e = 0; e < into.powers.size(); ++e) {
        CStatValueGroup& g = into.powers[e];
        const CStatValueGroup& taken = from.powers[e];
        if (parts & kPowerLevels) {
            g.average = taken.average;
            g.averageState = taken.averageState;
            g.max = taken.max;
            g.min = taken.min;
            g.extremesState = taken.extremesState;
            g.maxTime = taken.maxTime;
            g.minTime = taken.minTime;
        }
        if (parts & kPowerWindows) {
            g.windowMax = taken.windowMax;
            g.windowMin = taken.windowMin;
            g.windowState = taken.windowState;
            g.windowMaxTime = taken.windowMaxTime;
            g.windowMinTime = taken.windowMinTime;
        }
    }
    // Record factors go with kRecordPowers, window factors with kFactorWindows.
    for (std::size_t i = 0; i < into.powerFactors.size(); ++i) {
        CVKPowerFactorStat& pf = into.powerFactors[i];
        const CVKPowerFactorStat& taken = from.powerFactors[i];
        if (parts & kRecordPowers) {
            pf.classShare = taken.classShare;
            pf.below095 = taken.below095;
            pf.average = taken.average;
            pf.averageState = taken.averageState;
            pf.worst = taken.worst;
            pf.worstTime = taken.worstTime;
            pf.worstState = taken.worstState;
        }
        if (parts & kFactorWindows) {
            pf.windowWorst = taken.windowWorst;
            pf.windowWorstTime = taken.windowWorstTime;
            pf.windowState = taken.windowState;
        }
    }
}

void CVKFamilyStatEngine::Finish(CVKStatResult& out, CTime end, const Applicable& a)
{
    const CVKFamilyStatSettings& s = m_settings;
    // Points at the settings object the engine refers to, not at a copy.
    out.settings = &m_settings;
    // The multiplier is floored at 1, so zero or a negative value cannot divide by zero or flip
    // signs; voltage unit 10 with multiplier 1000 gives 10000, and raw 2300000 reads 230.
    const float uScale = m_units.voltage * float(std::max(s.voltageMultiplier, 1));
    const float iScale = m_units.current * float(std::max(s.currentMultiplier, 1));
    const float pScale = m_units.power * float(std::max(s.powerMultiplier, 1));

    for (int k = 0; k < 6; ++k) {
        CVKVoltageStat& v = out.voltages[k];
        ReadGroup(v, m_uMean[k], m_uMinMax[k], m_win.voltages.window, k, a.voltage[k], uScale);
        v.above115 = Percent(m_u115[k]);
        v.below90 = Percent(m_u90[k]);
        v.below10 = Percent(m_u10[k]);
        v.dropState = StateOf(a.voltage[k], m_uDrops[k].GetChanges(v.drops));
    }
    for (int k = 0; k < 3; ++k) {
        CVKCurrentStat& c = out.currents[k];
        ReadGroup(c, m_iMean[k], m_iMinMax[k], m_win.currents.window, k, a.current[k], iScale);
        c.aboveHalf = Percent(m_iHalf[k]);
        c.aboveNominal = Percent(m_iNominal[k]);
    }
    for (int k = 0; k < 9; ++k) {
        // k 0-5 are voltage THD, 6-8 current THD; percentages are not scaled.
        CStatPeakGroup& g = k < 6 ? out.voltageThd[k] : out.currentThd[k - 6];
        const bool applicable = k < 6 ? a.voltageThd[k] : a.currentThd[k - 6];
        g.averageState = StateOf(applicable, m_thdMean[k].GetMean(g.average));
        g.maxState = StateOf(applicable, m_thdMax[k].Get(g.max));
        m_thdMax[k].GetTime(g.maxTime);
        const auto& largest = m_win.thd.window.GetLargest(k);
        g.windowMax = largest.value;
        g.windowMaxTime = largest.time;
        g.windowState = StateOf(applicable, largest.set);
    }
    for (int e = 0; e < 20; ++e)
        ReadGroup(out.powers[e], m_pMean[e], m_pMinMax[e], m_win.powers.window, e, a.power[e], pScale);
    for (int i = 0; i < 12; ++i) {
        out.powerAboveHalf[i] = Percent(m_pHalf[i]);
        out.powerAboveNominal[i] = Percent(m_pNominal[i]);
    }
    for (int i = 0; i < 8; ++i) {
        CVKPowerFactorStat& pf = out.powerFactors[i];
        pf.classShare = Percent(m_pfClass[i]);
        pf.below095 = Percent(m_pfBelow[i]);
        float p = 0.0f, apparent = 0.0f;
        // The apparent mean is read only if the active mean succeeded.
        const BOOL means = m_pfP[i].GetMean(p) && m_pfS[i].GetMean(apparent);
        // No factor from an apparent power of nothing, nor one above 1.
        const bool averageOk = means && apparent > 0.0f && std::fabs(p) <= apparent;
        // A P mean of -40 with an S mean of 50 gives 0.8: the sign of P is dropped.
        pf.average = averageOk ? std::fabs(p) / apparent : 0.0f;
        pf.averageState = StateOf(a.powerFactor[i], averageOk);
        bool fromMax = false;
        float min = 0.0f, max = 0.0f;
        BOOL ok = m_pfSample[i].Get(min);
        m_pfSample[i].GetMax(max);
        pf.worst = WorstPowerFactor(min, max, fromMax);
        // The time comes from whichever end WorstPowerFactor chose.
        fromMax ? m_pfSample[i].GetMaxTime(pf.worstTime) : m_pfSample[i].GetMinTime(pf.worstTime);
        pf.worstState = StateOf(a.powerFactor[i], ok);
        ok = m_pfWindow[i].Get(min);
        m_pfWindow[i].GetMax(max);
        pf.windowWorst = WorstPowerFactor(min, max, fromMax);
        fromMax ? m_pfWindow[i].GetMaxTime(pf.windowWorstTime) : m_pfWindow[i].GetMinTime(pf.windowWorstTime);
        pf.windowState = StateOf(a.powerFactor[i], ok);
    }
    for (int phase = 0; phase < 3; ++phase) {
        CVKDisplacementStat& d = out.displacement[phase];
        for (int kind = 0; kind < 2; ++kind) {
            // Same index as Displacement's `own`: 2 * phase + kind.
            const int i = 2 * phase + kind;
            d.classShare[kind] = Percent(m_dispClass[i]);
            d.below095[kind] = Percent(m_dispBelow[i]);
            float min = 0.0f, max = 0.0f;
            const BOOL ok = m_disp[i].Get(min);
            m_disp[i].GetMax(max);
            bool fromMax = false;
            const float worst = WorstPowerFactor(min, max, fromMax);
            // Negated when taken from the side above 1: a maximum of 1.2 gives worst 0.8, stored
            // as -0.8.
            d.worst[kind] = fromMax ? -worst : worst;
            fromMax ? m_disp[i].GetMaxTime(d.worstTime[kind]) : m_disp[i].GetMinTime(d.worstTime[kind]);
            d.state[kind] = StateOf(a.displacement[phase], ok);
        }
    }
    for (int e = 0; e < 16; ++e) {
        out.energies[e].value = m_win.energy[e].GetValue() / pScale;
        // State follows whether FeedPower ever fed this energy during the segment.
        out.energies[e].state = StateOf(a.energy[e], m_energyFed[e]);
    }
    out.unbalance.maxState = StateOf(a.unbalance, m_unbMax.Get(out.unbalance.max));
    m_unbMax.GetTime(out.unbalance.maxTime);
    out.unbalance.averageState = StateOf(a.unbalance, m_unbMean.GetMean(out.unbalance.average));
    // The core writes the tail for the segment's end.
    m_core.FillTail(out.tail, end);
}

} // namespace charts::stats
