#pragma once

#include "charts_stats/VKStatResult.h"
#include "model/ValueChecks.h"

#include <array>
#include <cmath>

struct CVKWindowScales;

namespace charts::stats {

// The units and formats the archive window's value list and graph show
// (chosen for the loaded window, not for the settings record the walk
// stands on) into the settings, on every run: the statistics show a
// quantity in the unit the rest of the window does.
void CopyDisplayUnits(const CVKWindowScales& window, CVKFamilyStatSettings& settings);

// A sliding window over N channels with the channel values of the record
// being added.
template <std::size_t N>
struct CWindowChannels {
    CStatAverages window;
    std::array<float, N> value{};
    std::array<BOOL, N> valid{};
    void Set(std::size_t channel, float v)
    {
        value[channel] = v;
        valid[channel] = TRUE;
    }
    void Clear()
    {
        value.fill(0.0f);
        valid.fill(FALSE);
    }
    void Add(CTime t, bool filled) { window.AddSample(value.data(), valid.data(), t, filled); }
};

// The sliding windows of an analyser engine (voltages, currents and
// distortion over the first window, powers over the second) with the
// channel values of the record being added, and its energy integrals;
// started together and told the record interval together.
template <std::size_t U, std::size_t I, std::size_t T, std::size_t P, std::size_t Energies>
struct CAnalyserWindows {
    CWindowChannels<U> voltages;
    CWindowChannels<I> currents;
    CWindowChannels<T> thd;
    CWindowChannels<P> powers;
    std::array<CStatIntegral, Energies> energy;

    void Start(CTime start, const CVKFamilyStatSettings& s)
    {
        voltages.window.Init(int(U), WindowWidthInUse(s.window1), start);
        currents.window.Init(int(I), WindowWidthInUse(s.window1), start);
        thd.window.Init(int(T), WindowWidthInUse(s.window1), start);
        powers.window.Init(int(P), WindowWidthInUse(s.window2), start);
        for (CStatIntegral& e : energy)
            e.Start(start);
    }
    void SetInterval(int seconds)
    {
        for (CStatAverages* a : {&voltages.window, &currents.window, &thd.window, &powers.window})
            a->SetInterval(seconds);
        for (CStatIntegral& e : energy)
            e.SetInterval(seconds);
    }
    // An engine that takes only some of the quantities leaves the other
    // windows alone.
    void BeginRecord(bool voltageValues = true, bool currentValues = true, bool powerValues = true)
    {
        if (voltageValues)
            voltages.Clear();
        if (currentValues) {
            currents.Clear();
            thd.Clear();
        }
        if (powerValues)
            powers.Clear();
    }
    // The record's channels into the windows; the power averages when the
    // second window is filled.
    bool EndRecord(CTime t, bool w1, bool w2, std::array<float, P>& averages, std::array<BOOL, P>& present)
    {
        AddLevelSamples(t, w1);
        powers.Add(t, w2);
        if (w2)
            powers.window.GetAverages(averages.data(), present.data());
        return w2;
    }
    void AddLevelSamples(CTime t, bool w1, bool voltageValues = true, bool currentValues = true)
    {
        if (voltageValues)
            voltages.Add(t, w1);
        if (currentValues) {
            currents.Add(t, w1);
            thd.Add(t, w1);
        }
    }
};

// The accumulators the VK and VKR statistics share, fed quantity by
// quantity by the family engines. Values arrive in the family's raw units;
// `Units` says how many raw units make one volt, ampere and watt.
class CVKFamilyStatEngine {
public:
    struct Units {
        float voltage = 1.0f;
        float current = 1.0f;
        float power = 1.0f;
    };
    // What the segment's wiring and recording deliver; the rest reads state 2.
    struct Applicable {
        std::array<bool, 6> voltage{};
        std::array<bool, 3> current{};
        std::array<bool, 6> voltageThd{};
        std::array<bool, 3> currentThd{};
        std::array<bool, 20> power{};
        std::array<bool, 8> powerFactor{};
        std::array<bool, 3> displacement{};
        std::array<bool, 16> energy{};
        bool unbalance = false;
        static Applicable All();
    };

    enum PowerType { kPImport = 0, kPExport = 1, kQImport = 2, kQExport = 3, kS = 4 };
    static constexpr int kSum = 3; // phase index of the three-phase value

    // Which quantities an engine takes: a run may be split among engines
    // that walk the same records side by side, each on a thread of its own
    // (Merge puts their results together); each leaves the others'
    // accumulators empty. Every accumulator is then fed by one engine alone,
    // in the order of the records, so a split run gives what one engine
    // taking everything gives, to the bit.
    enum Part : unsigned {
        kVoltages = 1,       // voltages and unbalance
        kCurrents = 2,       // currents and distortion
        kRecordPowers = 4,   // what each record's powers give alone: the shares
                             // above the power limits, energies, displacement,
                             // the power factors of the records
        kPowerLevels = 8,    // the powers' means and extremes
        kPowerWindows = 16,  // the extremes of the powers' window averages
        kFactorWindows = 32, // the power factors of the windows' averages
        kAll = 63
    };

    CVKFamilyStatEngine(CVKFamilyStatSettings& settings, Units units, unsigned parts = kAll)
        : m_settings(settings), m_units(units), m_parts(parts)
    {
    }
    // The fields of `parts` that another engine of a split run worked out,
    // into `into`.
    static void Merge(CVKStatResult& into, const CVKStatResult& from, unsigned parts);

    bool TakesVoltages() const { return Takes(kVoltages); }
    bool TakesCurrents() const { return Takes(kCurrents); }
    bool TakesPowers() const { return Takes(kRecordPowers | kPowerLevels | kPowerWindows | kFactorWindows); }
    CStatEngineCore& Core() { return m_core; }
    CVKFamilyStatSettings& Settings() { return m_settings; }
    const CVKFamilyStatSettings& Settings() const { return m_settings; }
    void Reset(CTime start);
    void SetInterval(int seconds);

    // One record: begin, feed, end.
    void BeginRecord(CTime t);
    BOOL Minute() const { return m_minute; }
    void Voltage(int k, float value);
    void VoltageMissing(int k, bool countsAsDrop);
    void VoltageLow(int k, float value); // the below-10 % share, every record
    void Current(int k, float value);
    void CurrentMissing(int k);
    void CurrentLimits(int k, float value); // every record
    void Thd(int k, float percent);         // 0-5 voltage, 6-8 current
    void ThdMissing(int k);
    // Active and reactive power (signed) of a phase or the sum; apparent power.
    void ActivePower(int phase, float p);
    void ReactivePower(int phase, float q);
    void ApparentPower(int phase, float s);
    void PowerMissing(int phase); // closes the open minutes of its means
    // The active power's window channel of the class that Q gives.
    void ActiveByClass(int phase, float p, float q);
    // Power factor from P, Q (kind by Q) and S; `means`: P and S join the
    // class averages.
    void PowerFactor(int phase, float p, float q, float s, bool means);
    // The instrument's own power factor of a phase (signed), kind by Q.
    void Displacement(int phase, float pf, bool qNegative);
    void Unbalance(float u12, float u23, float u31);
    void UnbalanceMissing();
    void EndRecord();

    void Finish(CVKStatResult& out, CTime end, const Applicable& applicable);

private:
    // The window the power factors of the window averages come from:
    // channel 4 * kind + phase (kind 0: Q >= 0, 1: Q < 0) the active power
    // of the samples of that kind (0 in the others), then the reactive
    // powers as the power window has them (their elements, 8 to 15).
    static constexpr std::size_t kFactorChannels = 16;
    static constexpr int kFactorReactive = 4 * kQImport;

    bool Takes(unsigned parts) const { return (m_parts & parts) != 0; }
    static float PowerFactorOf(float p, float q) { return ShiftPowerFactor(p / std::sqrt(p * p + q * q)); }
    void FeedPower(int element, float magnitude);

    CVKFamilyStatSettings& m_settings;
    Units m_units;
    unsigned m_parts;
    CStatEngineCore m_core;
    CTime m_t;
    BOOL m_minute = FALSE;

    std::array<CStatMean, 6> m_uMean;
    std::array<CStatMinMax, 6> m_uMinMax;
    std::array<CStatChangeCounter, 6> m_uDrops;
    std::array<CStatLimitRatio, 6> m_u115, m_u90, m_u10;
    std::array<CStatMean, 3> m_iMean;
    std::array<CStatMinMax, 3> m_iMinMax;
    std::array<CStatLimitRatio, 3> m_iHalf, m_iNominal;
    std::array<CStatMean, 9> m_thdMean;
    std::array<CStatExtreme, 9> m_thdMax;
    std::array<CStatMean, 20> m_pMean;
    std::array<CStatMinMax, 20> m_pMinMax;
    std::array<CStatLimitRatio, 12> m_pHalf, m_pNominal;
    std::array<bool, 16> m_energyFed{};
    std::array<CStatMean, 8> m_pfP, m_pfS;
    std::array<CStatMinMax, 8> m_pfSample, m_pfWindow;
    std::array<CStatLimitRatio, 8> m_pfBelow, m_pfClass;
    std::array<CStatMinMax, 6> m_disp; // 2 x phase + kind
    std::array<CStatLimitRatio, 6> m_dispBelow, m_dispClass;
    CStatExtreme m_unbMax;
    CStatMean m_unbMean;

    CAnalyserWindows<6, 3, 9, 20, 16> m_win;
    CWindowChannels<kFactorChannels> m_factorWindow;
};

// Each record feeds some two hundred accumulators through these: they are
// inline so that a walk does not pay a call for every value.
inline void CVKFamilyStatEngine::BeginRecord(CTime t)
{
    m_t = t;
    m_minute = m_core.AddCovered(t);
    m_win.BeginRecord(Takes(kVoltages), Takes(kCurrents), Takes(kPowerWindows));
    if (Takes(kFactorWindows))
        m_factorWindow.Clear();
}

inline void CVKFamilyStatEngine::Voltage(int k, float value)
{
    if (!Takes(kVoltages))
        return;
    const float nominal = (k < 3 ? m_settings.nominalVoltage : m_settings.nominalVoltageLine) * m_units.voltage;
    m_uMean[k].Add(value, m_minute);
    m_uMinMax[k].Add(value, m_t);
    m_u115[k].Add(value);
    m_u90[k].Add(value);
    m_uDrops[k].Update(value < nominal * 0.1f ? 1 : 0);
    m_win.voltages.Set(std::size_t(k), value);
}

inline void CVKFamilyStatEngine::VoltageMissing(int k, bool countsAsDrop)
{
    if (!Takes(kVoltages))
        return;
    if (m_minute)
        m_uMean[k].CloseInterval();
    if (countsAsDrop)
        m_uDrops[k].Update(1);
}

inline void CVKFamilyStatEngine::VoltageLow(int k, float value)
{
    if (!Takes(kVoltages))
        return;
    m_u10[k].Add(value);
}

inline void CVKFamilyStatEngine::Current(int k, float value)
{
    if (!Takes(kCurrents))
        return;
    m_iMean[k].Add(value, m_minute);
    m_iMinMax[k].Add(value, m_t);
    m_win.currents.Set(std::size_t(k), value);
}

inline void CVKFamilyStatEngine::CurrentMissing(int k)
{
    if (!Takes(kCurrents))
        return;
    if (m_minute)
        m_iMean[k].CloseInterval();
}

inline void CVKFamilyStatEngine::CurrentLimits(int k, float value)
{
    if (!Takes(kCurrents))
        return;
    m_iHalf[k].Add(value);
    m_iNominal[k].Add(value);
}

inline void CVKFamilyStatEngine::Thd(int k, float percent)
{
    if (!Takes(kCurrents))
        return;
    m_thdMean[k].Add(percent, m_minute);
    m_thdMax[k].AddMax(percent, m_t);
    m_win.thd.Set(std::size_t(k), percent);
}

inline void CVKFamilyStatEngine::ThdMissing(int k)
{
    if (!Takes(kCurrents))
        return;
    if (m_minute)
        m_thdMean[k].CloseInterval();
}

inline void CVKFamilyStatEngine::FeedPower(int element, float magnitude)
{
    if (Takes(kPowerLevels)) {
        m_pMean[element].Add(magnitude, m_minute);
        m_pMinMax[element].Add(magnitude, m_t);
    }
    if (Takes(kPowerWindows))
        m_win.powers.Set(std::size_t(element), magnitude);
    if (Takes(kFactorWindows) && element >= kFactorReactive && element < kFactorReactive + 8)
        m_factorWindow.Set(std::size_t(element), magnitude);
    if (!Takes(kRecordPowers))
        return;
    const int type = element / 4;
    const int phase = element % 4;
    const int limit = type == kPImport ? phase : type == kPExport ? 4 + phase : type == kS ? 8 + phase : -1;
    if (limit >= 0) {
        m_pHalf[limit].Add(magnitude);
        m_pNominal[limit].Add(magnitude);
    }
    if (element < 16) {
        m_win.energy[element].Add(magnitude, m_t);
        m_energyFed[element] = true;
    }
}

inline void CVKFamilyStatEngine::ActivePower(int phase, float p)
{
    FeedPower(p >= 0.0f ? 4 * kPImport + phase : 4 * kPExport + phase, std::fabs(p));
    if (Takes(kPowerWindows))
        m_win.powers.valid[std::size_t(4 * kPImport + phase)] = m_win.powers.valid[std::size_t(4 * kPExport + phase)] =
            TRUE;
}

inline void CVKFamilyStatEngine::ReactivePower(int phase, float q)
{
    FeedPower(q >= 0.0f ? 4 * kQImport + phase : 4 * kQExport + phase, std::fabs(q));
    const auto import = std::size_t(4 * kQImport + phase);
    const auto exported = std::size_t(4 * kQExport + phase);
    if (Takes(kPowerWindows))
        m_win.powers.valid[import] = m_win.powers.valid[exported] = TRUE;
    if (Takes(kFactorWindows))
        m_factorWindow.valid[import] = m_factorWindow.valid[exported] = TRUE;
}

inline void CVKFamilyStatEngine::ApparentPower(int phase, float s)
{
    FeedPower(4 * kS + phase, std::fabs(s));
}

inline void CVKFamilyStatEngine::PowerMissing(int phase)
{
    if (!Takes(kPowerLevels))
        return;
    if (!m_minute)
        return;
    for (int type = 0; type < 5; ++type)
        m_pMean[4 * type + phase].CloseInterval();
}

inline void CVKFamilyStatEngine::ActiveByClass(int phase, float p, float q)
{
    if (!Takes(kFactorWindows))
        return;
    m_factorWindow.Set(std::size_t((q < 0.0f ? 0 : 4) + phase), 0.0f);
    m_factorWindow.Set(std::size_t((q < 0.0f ? 4 : 0) + phase), p);
}

inline void CVKFamilyStatEngine::PowerFactor(int phase, float p, float q, float s, bool means)
{
    if (!Takes(kRecordPowers))
        return;
    const float pf = PowerFactorOf(p, q);
    const int kind = q < 0.0f ? 1 : 0;
    const int own = 4 * kind + phase;
    const int other = 4 * (1 - kind) + phase;
    m_pfBelow[own].Add(std::fabs(SignedPowerFactor(pf)));
    m_pfBelow[other].Add(1.0f);
    m_pfClass[own].Add(2.0f);
    m_pfClass[other].Add(0.0f);
    if (means) {
        m_pfP[own].Add(p, m_minute);
        m_pfS[own].Add(s, m_minute);
    }
    m_pfSample[own].Add(pf, m_t);
}

inline void CVKFamilyStatEngine::Displacement(int phase, float pf, bool qNegative)
{
    if (!Takes(kRecordPowers))
        return;
    const int kind = qNegative ? 1 : 0;
    const int own = 2 * phase + kind;
    const int other = 2 * phase + 1 - kind;
    m_dispBelow[own].Add(std::fabs(pf));
    m_dispBelow[other].Add(1.0f);
    m_dispClass[own].Add(2.0f);
    m_dispClass[other].Add(0.0f);
    m_disp[own].Add(ShiftPowerFactor(pf), m_t);
}

inline void CVKFamilyStatEngine::Unbalance(float u12, float u23, float u31)
{
    if (!Takes(kVoltages))
        return;
    float unbalance = 0.0f;
    if (!ComputeVoltageUnbalance(u12, u23, u31, unbalance)) {
        UnbalanceMissing();
        return;
    }
    m_unbMax.AddMax(unbalance, m_t);
    m_unbMean.Add(unbalance, m_minute);
}

inline void CVKFamilyStatEngine::UnbalanceMissing()
{
    if (!Takes(kVoltages))
        return;
    if (m_minute)
        m_unbMean.CloseInterval();
}

// The farthest from 1 of power factors on the 0..2 scale: the smaller in
// magnitude of the minimum (up to 1) and 2 - maximum (above 1). `fromMax`
// tells which was chosen.
float WorstPowerFactor(float min, float max, bool& fromMax);

} // namespace charts::stats
