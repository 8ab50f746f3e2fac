/*
 * Computes per-segment statistics of a VKT archive window by plugging CVKTStatEngine into
 * CStatWalk. The engine supplies hooks to the walk: it reads the segment key and nominal defaults
 * from settings records, takes transformer ratios and status layouts, decodes each record into
 * m_values, and resets its accumulators per segment. Decode stores the values that AddRecord then
 * spreads over voltage, current, distortion, power, power-factor, phase-angle and unbalance
 * accumulators, plus the sliding windows in m_win. Finish turns them into a CVKTStatResult,
 * dividing by the display multipliers and marking each figure present, absent or not applicable.
 */
#include "charts_stats/VKTStatistics.h"

#include "archive/store/VKTArchivData.h"
#include "charts_stats/StatWalk.h"
#include "charts_stats/VKFamilyStatEngine.h"
#include "model/AktData.h"
#include "model/VKTConfig.h"
#include "model/VKTStatus.h"

#include <cmath>
#include <optional>

namespace charts::stats {

namespace {

// Form selectors passed to the CAktData getters, so one lambda can fetch the average, minimum or
// maximum of a quantity.
constexpr int kAvg = CAktData::Average;
constexpr int kMin = CAktData::Minimum;
constexpr int kMax = CAktData::Maximum;
constexpr int kTotal = 4;          // power position of the three-phase value
constexpr int kPfChannel = 25;     // + 5 x class + position: P; + 10: S
// 25 power channels (five blocks of five positions), then ten active-power and ten apparent-power
// channels for the power-factor windows: 25 + 10 + 10 = 45.
constexpr int kChannels = 45;
// Unbalance values above this are dropped in AddUnbalance rather than averaged.
constexpr float kUnbalanceLimit = 101.0f;

// A power index is 5 x block + position, where positions 0-3 are phases and 4 is the three-phase
// total, giving the 25 entries of m_power.
enum Block { kPImport = 0, kPExport = 1, kQImport = 2, kQExport = 3, kS = 4 };

// The limit shares of a power, by its index; -1 for those without.
int ShareIndex(int power)
{
    // Active-power indices keep their own index (0-9), apparent-power indices map to 10-14, and
    // reactive ones get none; e.g. power 7 gives 7, power 22 gives 12 and power 12 gives -1.
    const int block = power / 5;
    return block == kPImport ? power : block == kPExport ? power : block == kS ? 10 + power % 5 : -1;
}

int StateOf(bool excluded, bool valid)
{
    // Exclusion wins over validity, so an excluded figure is not applicable even when its
    // accumulator holds a value.
    return excluded ? vkstat::kNotApplicable : valid ? vkstat::kPresent : vkstat::kNoValue;
}

float Percent(double share)
{
    // A share of 0.25 becomes 25.
    return float(share * 100.0);
}

// Worst power factor or cosine of shifted values (0 to 2, 1 at unity).
float Worst(const CStatMinMax& tracker, CTime& time, BOOL& valid)
{
    // Validity comes from the minimum alone, and the time reported belongs to whichever end
    // WorstPowerFactor picked, so the value and its time stay paired.
    float min = 0.0f, max = 0.0f;
    valid = tracker.Get(min);
    tracker.GetMax(max);
    bool fromMax = false;
    const float worst = WorstPowerFactor(min, max, fromMax);
    fromMax ? tracker.GetMaxTime(time) : tracker.GetMinTime(time);
    return worst;
}

// Segment key compared member by member through the defaulted ==, so a change in either the
// transformer state or the connection code gives an unequal key.
struct VKTKey {
    bool vtUnset = false;
    int connection = 0;
    bool operator==(const VKTKey&) const = default;
};

// Average and separate minimum and maximum trackers of one quantity, with
// what the records held of it.
struct ValueAcc {
    CStatMean mean;
    CStatExtreme min, max;
    // Set once any record gave the average of the quantity; heldExtreme is set once a record
    // carried a minimum or maximum form for it.
    bool held = false;
    bool heldExtreme = false;
    void Reset() { *this = ValueAcc(); }
};

struct Ratios {
    // Multipliers applied to raw readings: u and i for the first three phases, u4 and i4 for the
    // fourth position; 1 leaves a reading unscaled.
    float u = 1.0f, u4 = 1.0f, i = 1.0f, i4 = 1.0f;
};

// The unset word maps to 1; otherwise the low 15 bits are the value, scaled by 0.2 when the top
// bit is set, e.g. 0x8019 gives 25 x 0.2 = 5 and 0x0019 gives 25.
float CtRatio(WORD word)
{
    if (word == CVKTConfig::kUnset)
        return 1.0f;
    const float v = float(word & 0x7FFF);
    return (word & 0x8000) ? v * 0.2f : v;
}

class CVKTStatEngine {
public:
    using Key = VKTKey;
    using Result = CVKTStatResult;
    // Compile-time traits that select how CStatWalk treats blocks, intervals and keys for this
    // engine.
    static constexpr bool kBlockKinds = true;
    static constexpr bool kIntervalAtBlockHead = true;
    static constexpr bool kKeyFromBlockHead = true;

    CVKTStatEngine(CVKTStatSettings& settings, Ratios ratios) : m_settings(settings), m_ratios(ratios) {}

    Key InitialKey() const { return {}; }
    // Only settings records at least one configuration image long are parsed; anything else leaves
    // config untouched and returns false.
    static bool Config(const CArchivRecord& r, CVKTConfig& config)
    {
        if (r.type != kRecordSettings || r.data.size() < CVKTConfig::kImageSize)
            return false;
        config.FromRaw(reinterpret_cast<const BYTE*>(r.data.constData()));
        return true;
    }
    bool ReadKey(const CArchivRecord& r, Key& key) const
    {
        CVKTConfig config;
        if (!Config(r, config))
            return false;
        key = {config.IsVtRatioUnset(), config.GetConnection()};
        return true;
    }
    // Defaults are taken only while the settings are marked unfilled, so values filled earlier or
    // by the user are kept.
    bool NeedsDefaults() const { return m_settings.filled == 0; }
    void TakeDefaults(const CArchivRecord& r);
    void MarkFilled() { m_settings.filled = 1; }
    void UseKey(const Key&) {}
    // Replaces the ratios passed at construction with those of the settings record; a record too
    // short for a configuration leaves them as they were.
    void UseSettings(const CArchivRecord& r)
    {
        CVKTConfig config;
        if (!Config(r, config))
            return;
        m_ratios.u = float(config.GetPrimary());
        m_ratios.u4 = float(config.GetSecondVtRatio());
        m_ratios.i = CtRatio(config.GetCtPrimary());
        m_ratios.i4 = CtRatio(config.GetCt4());
    }
    bool Decode(const CArchivRecord& r);
    StatusPeriodFn StatusPeriods() const
    {
        // Reports 0 for a record too short for a status image.
        return [](const CArchivRecord& r) {
            if (r.data.size() < CVKTStatus::kImageSize)
                return 0;
            CVKTStatus status;
            status.FromRaw(reinterpret_cast<const BYTE*>(r.data.constData()));
            return int(status.GetArch().GetInterval());
        };
    }
    void SetDownloaded(bool) {}
    // A block recorded on line describes its records itself.
    void BeginBlock(std::span<const CArchivRecord> block)
    {
        // Dropping the archived layout and the status means kRecordVKT records of this block fail
        // to decode until a status record arrives, since Decode needs m_status for them.
        if (block.empty() || block.front().type != kRecordStatus) {
            m_values.ClearArchived();
            m_status.reset();
        }
    }
    CStatEngineCore& Core() { return m_core; }

    void Reset(CTime start, const Key& key);
    void SetInterval(int seconds);
    void AddRecord(const CArchivRecord& r);
    void Finish(Result& out, CTime end);

private:
    // Which positions the connection samples.
    bool PhaseVoltageSampled(int i) const;
    bool LineVoltageSampled(int k) const;
    bool PhaseSampled(int i) const; // currents, THD
    bool PhasePowerSampled(int i) const;
    bool PowerExcluded(int position) const;
    bool OverloadExcluded(int position) const;

    // Status word B holds zero flags (voltage in bits 0-3, current in bits 4-7) and word A
    // overload flags in the same layout.
    bool ZeroU(int i) const { return (m_values.GetStatusB() >> i) & 1; }
    bool ZeroI(int i) const { return (m_values.GetStatusB() >> (4 + i)) & 1; }
    bool OverU(int i) const { return (m_values.GetStatusA() >> i) & 1; }
    bool OverI(int i) const { return (m_values.GetStatusA() >> (4 + i)) & 1; }

    void AddVoltage(int pos, bool sampled, bool present, float value, std::optional<float> min,
                    std::optional<float> max, bool overload);
    void AddCurrent(int i, bool sampled, float ratio);
    void AddThd(int pos, bool sampled, float value, std::optional<float> max);
    void Extremes(ValueAcc& acc, float value, std::optional<float> min, std::optional<float> max);
    // A power given by its getters (component 0 net, 1 import, 2 export part).
    template <class Has, class Get>
    std::optional<float> AddSignedPower(int block, int position, Has has, Get get, float ratio, bool zero);
    template <class Has, class Get>
    std::optional<float> AddApparent(int position, Has has, Get get, float ratio, bool zero);
    void FeedPower(int index, float value, bool extremes);
    void ZeroShare(int index);
    void AddPowerFactor(int position, std::optional<float> p, std::optional<float> q, std::optional<float> s,
                        bool flagsClear);
    void AddPhaseAngle(int i, std::optional<float> q);
    void AddUnbalance();

    CVKTStatSettings& m_settings;
    Ratios m_ratios;
    CStatEngineCore m_core;
    CAktData m_values;
    bool m_valuesValid = false;
    std::optional<CVKTStatus> m_status;
    int m_connection = 0;

    CTime m_t;
    BOOL m_minute = FALSE;
    // Decided per record from whether the decoded values carry an extra part; while true, minima
    // and maxima come from the stored forms instead of the average.
    bool m_carried = false;     // the record carries extreme forms
    bool m_carriedSeen = false; // some record of the segment did

    std::array<ValueAcc, 7> m_u;
    std::array<CStatLimitRatio, 7> m_u115, m_u90, m_u10;
    std::array<CStatEventRatio, 7> m_uOverload;
    std::array<CStatChangeCounter, 7> m_uDrops, m_uOverloadChanges;
    std::array<ValueAcc, 4> m_i;
    std::array<CStatLimitRatio, 4> m_iHalf, m_iNominal;
    std::array<CStatEventRatio, 4> m_iOverload;
    std::array<CStatChangeCounter, 4> m_iOverloadChanges;
    std::array<ValueAcc, 8> m_thd;
    std::array<ValueAcc, 25> m_power;
    std::array<CStatLimitRatio, 20> m_pHalf, m_pNominal;
    std::array<CStatEventRatio, 5> m_overload;
    std::array<CStatChangeCounter, 5> m_overloadChanges;
    std::array<CStatMinMax, 8> m_angle; // 2 x phase + class
    std::array<CStatLimitRatio, 8> m_angleClass, m_angleLow;
    std::array<bool, 4> m_angleHeld{};
    std::array<CStatMinMax, 10> m_pf, m_pfWindow; // 5 x class + position
    std::array<CStatMean, 10> m_pfP, m_pfS;
    std::array<CStatLimitRatio, 10> m_pfClass, m_pfLow;
    std::array<bool, 5> m_pfHeld{};
    ValueAcc m_unbalance;

    // Sliding windows over 7 voltage, 4 current, 8 distortion and 45 power channels, plus 20
    // energy integrators.
    CAnalyserWindows<7, 4, 8, kChannels, 20> m_win;
};

bool CVKTStatEngine::Decode(const CArchivRecord& r)
{
    const BYTE* data = reinterpret_cast<const BYTE*>(r.data.constData());
    const int size = int(r.data.size());
    // A status record only sets the layout for later archived records and yields no values.
    if (r.type == kRecordStatus) {
        if (size >= CVKTStatus::kImageSize) {
            CVKTStatus status;
            status.FromRaw(data);
            m_status = status;
        }
        return false;
    }
    CAktData decoded;
    bool ok = false;
    switch (r.type) {
    case kRecordFull:
        ok = decoded.Unpack(data, size, true) > 0;
        break;
    case kRecordChanged:
        // Changes build on a record of the program's own layout.
        decoded = m_values;
        ok = m_valuesValid && !m_values.IsDescribed() && decoded.Unpack(data, size, false) > 0;
        break;
    case kRecordVKT:
        if (m_status) {
            decoded.SetArchiveLayout(*m_status);
            ok = decoded.Unpack(data, size, true) > 0;
        }
        break;
    default:
        return false;
    }
    // On failure the previous values are discarded, so a following changed record cannot build on
    // stale data and also fails.
    m_values = ok ? std::move(decoded) : CAktData();
    m_valuesValid = ok;
    return ok;
}

void CVKTStatEngine::TakeDefaults(const CArchivRecord& r)
{
    CVKTConfig config;
    if (!Config(r, config))
        return;
    CVKFamilyStatSettings& s = m_settings;
    const float field = config.GetNominalVoltage();
    // With the transformer ratio set, a field of 3800 gives 380; a NaN or non-positive result is
    // forced to 0.
    float u = config.IsVtRatioUnset() ? field * 0.057803467f : field * 0.1f;
    if (!(u > 0.0f))
        u = 0.0f;
    s.nominalVoltage = u;
    const float power = config.GetNominalPower();
    // A power field of 0 or 65535 counts as absent and the power is built from the CT primary
    // instead; e.g. CT 100 and u 230 give 69000, so 23000 per phase and a current of 100.
    s.nominalPower = power != 0.0f && power != 65535.0f ? power * 1000.0f : float(config.GetCtPrimary()) * u * 3.0f;
    s.nominalPowerPhase = s.nominalPower * 0.33333334f;
    // No current follows from a nominal voltage of nothing.
    s.nominalCurrent = u > 0.0f ? s.nominalPowerPhase / u : 0.0f;
    // Line nominal is the phase nominal times the square root of three, e.g. 230 gives about
    // 398.4.
    s.nominalVoltageLine = u * 1.7320508f;
    s.window1 = s.window2 = 60;
}

// Connection 0 samples phase 0 only, 1 phases 0-1, 4 none, 5 all four, and any other code the
// first three.
bool CVKTStatEngine::PhaseVoltageSampled(int i) const
{
    switch (m_connection) {
    case 0: return i == 0;
    case 1: return i <= 1;
    case 4: return false;
    case 5: return true;
    default: return i <= 2;
    }
}

bool CVKTStatEngine::LineVoltageSampled(int k) const
{
    switch (m_connection) {
    case 0: return false;
    case 1: return k == 0;
    case 4: return k == 0 || k == 2;
    default: return true;
    }
}

bool CVKTStatEngine::PhaseSampled(int i) const
{
    switch (m_connection) {
    case 0: return i == 0;
    case 1: return i <= 1;
    case 4: return i == 0 || i == 2;
    case 5: return true;
    default: return i <= 2;
    }
}

// Gives the same answer as PhaseVoltageSampled for every connection code.
bool CVKTStatEngine::PhasePowerSampled(int i) const
{
    return m_connection != 4 && (m_connection == 5 || i <= 2) && (m_connection != 0 || i == 0) &&
           (m_connection != 1 || i <= 1);
}

bool CVKTStatEngine::PowerExcluded(int position) const
{
    // The three-phase total is excluded only for connection 0; a phase power follows the phase
    // sampling.
    if (position == kTotal)
        return m_connection == 0;
    return !PhasePowerSampled(position);
}

// Position 4 is the any-phase overload, which is excluded only for connection 0.
bool CVKTStatEngine::OverloadExcluded(int position) const
{
    switch (m_connection) {
    case 0: return position != 0;
    case 1: return position == 2;
    case 4: return position <= 3;
    default: return false;
    }
}

void CVKTStatEngine::Reset(CTime start, const Key& key)
{
    // Every accumulator is rebuilt here, so no figure leaks from one segment into the next; limits
    // come from the nominal values current at this call.
    m_connection = key.connection;
    m_core.BeginSegment(start);
    m_carriedSeen = false;
    const CVKFamilyStatSettings& s = m_settings;
    for (int k = 0; k < 7; ++k) {
        const float nominal = k < 4 ? s.nominalVoltage : s.nominalVoltageLine;
        m_u[k].Reset();
        // With nominal 230 the limits are 264.5, 207 and 23; positions 4-6 use the line nominal
        // instead.
        m_u115[k].Init(1, nominal * 1.15f);
        m_u90[k].Init(0, nominal * 0.9f);
        m_u10[k].Init(0, nominal * 0.1f);
        m_uOverload[k].Reset();
        m_uDrops[k].Reset();
        m_uOverloadChanges[k].Reset();
    }
    for (int i = 0; i < 4; ++i) {
        m_i[i].Reset();
        m_iHalf[i].Init(1, s.nominalCurrent * 0.5f);
        m_iNominal[i].Init(1, s.nominalCurrent);
        m_iOverload[i].Reset();
        m_iOverloadChanges[i].Reset();
    }
    for (ValueAcc& a : m_thd)
        a.Reset();
    for (ValueAcc& a : m_power)
        a.Reset();
    for (int n = 0; n < 20; ++n) {
        // The three-phase position compares against the whole nominal power, phases against a
        // third of it.
        const float nominal = n % 5 == kTotal ? s.nominalPower : s.nominalPowerPhase;
        m_pHalf[n].Init(1, nominal * 0.5f);
        m_pNominal[n].Init(1, nominal);
    }
    for (int n = 0; n < 5; ++n) {
        m_overload[n].Reset();
        m_overloadChanges[n].Reset();
    }
    for (int n = 0; n < 8; ++n) {
        m_angle[n] = {};
        // Class shares are fed 2 for the record's own class and 0 for the other against a limit of
        // 1, so the share counts records of that class; the low share compares against 0.95.
        m_angleClass[n].Init(1, 1.0f);
        m_angleLow[n].Init(0, 0.95f);
    }
    m_angleHeld.fill(false);
    for (int n = 0; n < 10; ++n) {
        m_pf[n] = {};
        m_pfWindow[n] = {};
        m_pfP[n].Reset();
        m_pfS[n].Reset();
        m_pfClass[n].Init(1, 1.0f);
        m_pfLow[n].Init(0, 0.95f);
    }
    m_pfHeld.fill(false);
    m_unbalance.Reset();
    // The windows restart at the segment start and take the interval that BeginSegment left in the
    // core.
    m_win.Start(start, s);
    SetInterval(m_core.Interval());
}

void CVKTStatEngine::SetInterval(int seconds)
{
    m_win.SetInterval(seconds);
}

void CVKTStatEngine::Extremes(ValueAcc& acc, float value, std::optional<float> min, std::optional<float> max)
{
    // Without carried forms the average stands for both ends; with them only the forms actually
    // given feed the trackers.
    if (!m_carried) {
        acc.min.AddMin(value, m_t);
        acc.max.AddMax(value, m_t);
        return;
    }
    if (min) {
        acc.min.AddMin(*min, m_t);
        acc.heldExtreme = true;
    }
    if (max) {
        acc.max.AddMax(*max, m_t);
        acc.heldExtreme = true;
    }
}

void CVKTStatEngine::AddVoltage(int pos, bool sampled, bool present, float value, std::optional<float> min,
                                std::optional<float> max, bool overload)
{
    const float nominal = pos < 4 ? m_settings.nominalVoltage : m_settings.nominalVoltageLine;
    ValueAcc& acc = m_u[std::size_t(pos)];
    // Only a sampled and present voltage feeds the mean, extremes and lower limit shares;
    // otherwise a minute boundary still closes the mean's interval.
    if (sampled && present) {
        acc.held = true;
        acc.mean.Add(value, m_minute);
        Extremes(acc, value, min, max);
        m_u90[pos].Add(value);
        m_u10[pos].Add(value);
        m_uOverload[pos].Add(overload);
        // The change counter sees 1 while the voltage is below a tenth of nominal, so each entry
        // into and exit from that state counts.
        m_uDrops[pos].Update(value < nominal * 0.1f ? 1 : 0);
        m_uOverloadChanges[pos].Update(overload ? 1 : 0);
        m_win.voltages.Set(std::size_t(pos), value);
    } else if (m_minute) {
        acc.mean.CloseInterval();
    }
    // An absent voltage is fed as 0, so it counts in the denominator of the share above 115 % but
    // never above the limit.
    m_u115[pos].Add(sampled && present ? value : 0.0f);
}

void CVKTStatEngine::AddCurrent(int i, bool sampled, float ratio)
{
    ValueAcc& acc = m_i[std::size_t(i)];
    const bool present = sampled && m_values.HasCurrent(i, kAvg);
    float value = 0.0f;
    if (present) {
        const bool zero = ZeroI(i);
        auto form = [&](int k) -> std::optional<float> {
            if (!m_values.HasCurrent(i, k))
                return std::nullopt;
            // A zero flag forces 0 regardless of the stored reading.
            return zero ? 0.0f : float(m_values.GetCurrent(i, k)) * ratio;
        };
        value = *form(kAvg);
        acc.held = true;
        acc.mean.Add(value, m_minute);
        Extremes(acc, value, form(kMin), form(kMax));
        m_iOverload[i].Add(OverI(i));
        m_iOverloadChanges[i].Update(OverI(i) ? 1 : 0);
        m_win.currents.Set(std::size_t(i), value);
    } else if (m_minute) {
        acc.mean.CloseInterval();
    }
    // Left at 0 when the current is absent, so those records lower the shares above half and above
    // nominal.
    m_iHalf[i].Add(value);
    m_iNominal[i].Add(value);
}

void CVKTStatEngine::AddThd(int pos, bool sampled, float value, std::optional<float> max)
{
    ValueAcc& acc = m_thd[std::size_t(pos)];
    if (!sampled) {
        if (m_minute)
            acc.mean.CloseInterval();
        return;
    }
    acc.held = true;
    acc.mean.Add(value, m_minute);
    // Distortion keeps only a maximum; readings are not scaled by a ratio.
    if (!m_carried) {
        acc.max.AddMax(value, m_t);
    } else if (max) {
        acc.max.AddMax(*max, m_t);
        acc.heldExtreme = true;
    }
    m_win.thd.Set(std::size_t(pos), value);
}

void CVKTStatEngine::FeedPower(int index, float value, bool extremes)
{
    ValueAcc& acc = m_power[std::size_t(index)];
    acc.mean.Add(value, m_minute);
    // Callers pass false when forms are carried, because those extremes are fed separately from
    // the stored minimum and maximum.
    if (extremes) {
        acc.min.AddMin(value, m_t);
        acc.max.AddMax(value, m_t);
    }
    const int share = ShareIndex(index);
    if (share >= 0) {
        m_pHalf[share].Add(value);
        m_pNominal[share].Add(value);
    }
    // Only active and reactive blocks (indices below 20) integrate energy; apparent power does
    // not.
    if (index < 20)
        m_win.energy[std::size_t(index)].Add(value, m_t);
    m_win.powers.Set(std::size_t(index), value);
}

// The direction not taken by a net reading counts as 0 in the limit shares and the window, but its
// mean is left untouched.
void CVKTStatEngine::ZeroShare(int index)
{
    const int share = ShareIndex(index);
    if (share >= 0) {
        m_pHalf[share].Add(0.0f);
        m_pNominal[share].Add(0.0f);
    }
    m_win.powers.Set(std::size_t(index), 0.0f);
}

template <class Has, class Get>
std::optional<float> CVKTStatEngine::AddSignedPower(int block, int position, Has has, Get get, float ratio,
                                                     bool zero)
{
    // Example: block kQImport and position 1 give import index 11 and export index 16.
    const int imp = 5 * block + position;
    const int exp = 5 * (block + 1) + position;
    auto value = [&](int k, int c) -> std::optional<float> {
        if (!has(k, c))
            return std::nullopt;
        return zero ? 0.0f : float(get(k, c)) * ratio;
    };
    std::optional<float> net;
    const bool parts = has(kAvg, 1) && has(kAvg, 2);
    // With separate import and export parts, both are fed and export is taken as a magnitude; the
    // net is component 0 if given, else import minus export.
    if (parts) {
        const float p = *value(kAvg, 1);
        const float n = std::fabs(*value(kAvg, 2));
        FeedPower(imp, p, !m_carried);
        FeedPower(exp, n, !m_carried);
        net = has(kAvg, 0) ? value(kAvg, 0) : std::optional<float>(p - n);
    } else if (has(kAvg, 0)) {
        const float v = *value(kAvg, 0);
        // A net reading alone is routed by sign: 5 feeds import, -5 feeds 5 to export.
        if (v >= 0.0f) {
            FeedPower(imp, v, !m_carried);
            ZeroShare(exp);
        } else {
            FeedPower(exp, -v, !m_carried);
            ZeroShare(imp);
        }
        net = v;
    } else {
        return std::nullopt;
    }
    m_power[std::size_t(imp)].held = m_power[std::size_t(exp)].held = true;
    if (m_carried) {
        auto feed = [&](int index, std::optional<float> v, bool asMin) {
            if (!v)
                return;
            ValueAcc& acc = m_power[std::size_t(index)];
            asMin ? acc.min.AddMin(*v, m_t) : acc.max.AddMax(*v, m_t);
            acc.heldExtreme = true;
        };
        if (parts) {
            feed(imp, value(kMin, 1), true);
            feed(imp, value(kMax, 1), false);
            const auto n1 = value(kMin, 2);
            const auto n2 = value(kMax, 2);
            if (n1 && n2) {
                // Both export forms are needed, since the smaller magnitude is the minimum and the
                // larger the maximum, whatever their signs.
                feed(exp, std::min(std::fabs(*n1), std::fabs(*n2)), true);
                feed(exp, std::max(std::fabs(*n1), std::fabs(*n2)), false);
            }
        } else {
            // Each net form goes to the direction of its sign as a magnitude; minimum -3 and
            // maximum 5 put 3 into the export minimum and 5 into the import maximum.
            for (const int k : {kMin, kMax}) {
                const auto v = value(k, 0);
                if (v)
                    feed(*v >= 0.0f ? imp : exp, std::fabs(*v), k == kMin);
            }
        }
    }
    return net;
}

template <class Has, class Get>
std::optional<float> CVKTStatEngine::AddApparent(int position, Has has, Get get, float ratio, bool zero)
{
    if (!has(kAvg))
        return std::nullopt;
    auto value = [&](int k) -> std::optional<float> {
        if (!has(k))
            return std::nullopt;
        return zero ? 0.0f : float(get(k)) * ratio;
    };
    const int index = 5 * kS + position;
    const float s = *value(kAvg);
    ValueAcc& acc = m_power[std::size_t(index)];
    acc.held = true;
    // Extremes are left to Extremes below, which uses the average or the carried forms as for
    // voltages.
    FeedPower(index, s, false);
    Extremes(acc, s, value(kMin), value(kMax));
    return s;
}

void CVKTStatEngine::AddPowerFactor(int position, std::optional<float> p, std::optional<float> q,
                                    std::optional<float> s, bool flagsClear)
{
    // Needs active and apparent power, a non-zero apparent power and no overload or zero flags on
    // the position.
    if (!p || !s || *s == 0.0f || !flagsClear)
        return;
    const float pf = ShiftPowerFactor(*p / *s);
    if (!(pf >= 0.0f && pf <= 2.0f))
        return;
    // Negative reactive power selects class 1, anything else (including no reactive reading) class
    // 0.
    const int cls = q && *q < 0.0f ? 1 : 0;
    const int own = 5 * cls + position;
    const int other = 5 * (1 - cls) + position;
    // Factors above 1 are mirrored for the low share, so 1.2 counts as 0.8; the other class is fed
    // 1 so it never counts below 0.95.
    m_pfLow[own].Add(pf > 1.0f ? 2.0f - pf : pf);
    m_pfLow[other].Add(1.0f);
    m_pfClass[own].Add(2.0f);
    m_pfClass[other].Add(0.0f);
    m_pf[own].Add(pf, m_t);
    // P and S means for the average factor are built only when reactive power decided the class.
    if (q) {
        m_pfP[own].Add(*p, m_minute);
        m_pfS[own].Add(*s, m_minute);
    }
    const int ownCh = kPfChannel + 5 * cls + position;
    const int otherCh = kPfChannel + 5 * (1 - cls) + position;
    m_win.powers.Set(std::size_t(ownCh), *p);
    m_win.powers.Set(std::size_t(ownCh + 10), *s);
    // Zeroing the other class's channels keeps its window average from reusing this record's
    // power.
    m_win.powers.Set(std::size_t(otherCh), 0.0f);
    m_win.powers.Set(std::size_t(otherCh + 10), 0.0f);
}

void CVKTStatEngine::AddPhaseAngle(int i, std::optional<float> q)
{
    if (!PhasePowerSampled(i) || !m_values.HasCosPhi(i))
        return;
    // Held is marked before the flag check, so a record with overload or zero flags still makes
    // the angle applicable.
    m_angleHeld[std::size_t(i)] = true;
    if (OverU(i) || OverI(i) || ZeroU(i) || ZeroI(i))
        return;
    const float c = float(std::cos(m_values.GetCosPhi(i)));
    const int cls = q && *q < 0.0f ? 1 : 0;
    const int own = 2 * i + cls;
    const int other = 2 * i + 1 - cls;
    m_angleLow[own].Add(std::fabs(c));
    m_angleLow[other].Add(1.0f);
    m_angleClass[own].Add(2.0f);
    m_angleClass[other].Add(0.0f);
    // Negative cosines are moved up by 2, so -0.5 is stored as 1.5 on the 0 to 2 scale.
    m_angle[own].Add(c > 0.0f ? c : c + 2.0f, m_t);
}

void CVKTStatEngine::AddUnbalance()
{
    // Unbalance is measured only for connections other than 0, 1 and 4.
    const bool measured = m_connection != 0 && m_connection != 1 && m_connection != 4;
    const bool overload = OverU(0) || OverU(1) || OverU(2);
    bool added = false;
    if (measured && m_values.HasVoltageUnbalance(kAvg)) {
        m_unbalance.held = true;
        const float value = float(m_values.GetVoltageUnbalance(kAvg));
        // Values during a voltage overload or above the limit are skipped and, at a minute
        // boundary, close the mean's interval instead.
        if (!overload && value <= kUnbalanceLimit) {
            m_unbalance.mean.Add(value, m_minute);
            added = true;
            if (!m_carried) {
                m_unbalance.max.AddMax(value, m_t);
            } else if (m_values.HasVoltageUnbalance(kMax)) {
                m_unbalance.heldExtreme = true;
                const float max = float(m_values.GetVoltageUnbalance(kMax));
                if (max <= kUnbalanceLimit)
                    m_unbalance.max.AddMax(max, m_t);
            }
        }
    }
    if (!added && m_minute)
        m_unbalance.mean.CloseInterval();
}

void CVKTStatEngine::AddRecord(const CArchivRecord& r)
{
    m_t = CTime(r.time);
    // m_minute is true when this record completes an averaging interval; each accumulator then
    // either takes the value or closes its interval.
    m_minute = m_core.AddCovered(m_t);
    m_carried = m_values.GetExtra() != nullptr;
    m_carriedSeen = m_carriedSeen || m_carried;
    m_win.BeginRecord();

    // Voltages.
    for (int i = 0; i < 4; ++i) {
        const float ratio = i < 3 ? m_ratios.u : m_ratios.u4;
        const bool zero = ZeroU(i);
        auto form = [&](int k) -> std::optional<float> {
            if (!m_values.HasVoltage(i, k))
                return std::nullopt;
            return zero ? 0.0f : float(m_values.GetVoltage(i, k)) * ratio;
        };
        const auto avg = form(kAvg);
        AddVoltage(i, PhaseVoltageSampled(i), avg.has_value(), avg.value_or(0.0f), form(kMin), form(kMax), OverU(i));
    }
    for (int k = 0; k < 3; ++k) {
        const int second = (k + 1) % 3;
        // A line value is zeroed when both of its phases are flagged zero, or for connection 4
        // when its first phase is.
        const bool zero = (ZeroU(k) && ZeroU(second)) || (ZeroU(k) && m_connection == 4);
        auto form = [&](int kind) -> std::optional<float> {
            if (!m_values.HasLineVoltage(k, kind))
                return std::nullopt;
            return zero ? 0.0f : float(m_values.GetLineVoltage(k, kind)) * m_ratios.u;
        };
        // For connection 4 only the first phase's overload counts for a line voltage.
        const bool overload = OverU(k) || (m_connection != 4 && OverU(second));
        const auto avg = form(kAvg);
        AddVoltage(4 + k, LineVoltageSampled(k), avg.has_value(), avg.value_or(0.0f), form(kMin), form(kMax),
                   overload);
    }

    // Currents and distortion.
    for (int i = 0; i < 4; ++i) {
        AddCurrent(i, PhaseSampled(i), i < 3 ? m_ratios.i : m_ratios.i4);
        // Voltage distortion is skipped while its phase is overloaded or flagged zero.
        const bool uSampled = PhaseSampled(i) && m_values.HasThdU(i, kAvg) && !OverU(i) && !ZeroU(i);
        const std::optional<float> uMax =
            m_values.HasThdU(i, kMax) ? std::optional<float>(float(m_values.GetThdU(i, kMax))) : std::nullopt;
        AddThd(i, uSampled, uSampled ? float(m_values.GetThdU(i, kAvg)) : 0.0f, uMax);
        // Current distortion also needs the reading not marked missing; the maximum is dropped
        // when missing too.
        const bool iSampled = PhaseSampled(i) && m_values.HasThdI(i, kAvg) && !OverI(i) && !ZeroI(i) &&
                              !m_values.IsThdIMissing(i, kAvg);
        const std::optional<float> iMax = m_values.HasThdI(i, kMax) && !m_values.IsThdIMissing(i, kMax)
                                              ? std::optional<float>(float(m_values.GetThdI(i, kMax)))
                                              : std::nullopt;
        AddThd(4 + i, iSampled, iSampled ? float(m_values.GetThdI(i, kAvg)) : 0.0f, iMax);
    }

    // Overloads.
    for (int i = 0; i < 4; ++i) {
        const bool state = OverU(i) || OverI(i);
        m_overload[i].Add(state);
        m_overloadChanges[i].Update(state ? 1 : 0);
    }
    const bool any = OverU(0) || OverI(0) || OverU(1) || OverI(1) || OverU(2) || OverI(2);
    m_overload[4].Add(any);
    m_overloadChanges[4].Update(any ? 1 : 0);

    // Phase powers, phase angles and power factors.
    for (int i = 0; i < 4; ++i) {
        if (!PhasePowerSampled(i))
            continue;
        // Phase powers scale by current ratio times voltage ratio, using the fourth-position
        // ratios for position 3.
        const float ratio = i < 3 ? m_ratios.i * m_ratios.u : m_ratios.i4 * m_ratios.u4;
        const bool zero = ZeroU(i) || ZeroI(i);
        const auto p = AddSignedPower(
            kPImport, i, [&](int k, int c) { return m_values.HasActivePower(i, k, c); },
            [&](int k, int c) { return m_values.GetActivePower(i, k, c); }, ratio, zero);
        const auto s = AddApparent(
            i, [&](int k) { return m_values.HasApparentPower(i, k); },
            [&](int k) { return m_values.GetApparentPower(i, k); }, ratio, zero);
        const auto q = AddSignedPower(
            kQImport, i, [&](int k, int c) { return m_values.HasReactivePower(i, k, c); },
            [&](int k, int c) { return m_values.GetReactivePower(i, k, c); }, ratio, zero);
        AddPhaseAngle(i, q);
        if (m_values.HasPowerFactor(i, kAvg))
            m_pfHeld[std::size_t(i)] = true;
        AddPowerFactor(i, p, q, s, !(OverU(i) || OverI(i) || ZeroU(i) || ZeroI(i)));
    }

    // Three-phase values.
    const int c = m_connection;
    const float totalRatio = m_ratios.i * m_ratios.u;
    const auto p = AddSignedPower(
        kPImport, kTotal, [&](int k, int comp) { return m_values.HasTotalActivePower(c, k, comp); },
        [&](int k, int comp) { return m_values.GetTotalActivePower(c, k, comp); }, totalRatio, false);
    const auto s = AddApparent(
        kTotal, [&](int k) { return m_values.HasTotalApparentPower(c, k); },
        [&](int k) { return m_values.GetTotalApparentPower(c, k); }, totalRatio, false);
    const auto q = AddSignedPower(
        kQImport, kTotal, [&](int k, int comp) { return m_values.HasTotalReactivePower(c, k, comp); },
        [&](int k, int comp) { return m_values.GetTotalReactivePower(c, k, comp); }, totalRatio, false);
    // A missing three-phase power feeds no mean, so its interval is closed here at minute
    // boundaries.
    if (m_minute) {
        for (int block = 0; block < 5; ++block) {
            const bool absent = block == kS ? !s : (block < kQImport ? !p : !q);
            if (absent)
                m_power[std::size_t(5 * block + kTotal)].mean.CloseInterval();
        }
    }
    bool flagsClear = !OverI(0) && !ZeroI(0);
    // Phase mask: 0x3 checks phases 0-1 for connection 1, 0x5 phases 0 and 2 for connection 4,
    // otherwise all three.
    const int phases = c == 1 ? 0x3 : c == 4 ? 0x5 : 0x7;
    for (int i = 0; i < 3; ++i)
        if ((phases >> i) & 1)
            flagsClear = flagsClear && !OverU(i) && !OverI(i);
    if (m_values.HasTotalPowerFactor(c, kAvg))
        m_pfHeld[kTotal] = true;
    AddPowerFactor(kTotal, p, q, s, flagsClear);

    AddUnbalance();

    const bool w1 = m_core.WindowFilled(m_t, WindowWidthInUse(m_settings.window1));
    const bool w2 = m_core.WindowFilled(m_t, WindowWidthInUse(m_settings.window2));
    std::array<float, kChannels> avg{};
    std::array<BOOL, kChannels> ok{};
    // Only when the windows produce averages are the windowed power factors computed.
    if (!m_win.EndRecord(m_t, w1, w2, avg, ok))
        return;
    for (int cls = 0; cls < 2; ++cls) {
        for (int k = 0; k < 5; ++k) {
            const std::size_t pc = std::size_t(kPfChannel + 5 * cls + k);
            const std::size_t sc = pc + 10;
            if (!ok[pc] || !ok[sc] || avg[sc] == 0.0f)
                continue;
            // Each window factor divides the averaged active by the averaged apparent channel of
            // the same class and position, and is kept only inside 0 to 2.
            const float pf = ShiftPowerFactor(avg[pc] / avg[sc]);
            if (pf >= 0.0f && pf <= 2.0f)
                m_pfWindow[std::size_t(5 * cls + k)].Add(pf, m_t);
        }
    }
}

void CVKTStatEngine::Finish(Result& out, CTime end)
{
    const CVKFamilyStatSettings& s = m_settings;
    out.settings = &m_settings;
    // Multipliers below 1 are treated as 1, so a division never goes by zero.
    const float uDiv = float(std::max(s.voltageMultiplier, 1));
    const float iDiv = float(std::max(s.currentMultiplier, 1));
    const float pDiv = float(std::max(s.powerMultiplier, 1));
    // With no records at all, a figure is not applicable only through exclusion.
    const bool any = m_core.RecordCount() > 0;

    auto group = [&](CStatValueGroup& g, const ValueAcc& a, const CStatAverages& win, int ch, float div,
                     bool excluded) {
        const bool notHeld = excluded || (any && !a.held);
        g.averageState = StateOf(notHeld, a.mean.GetMean(g.average));
        g.average /= div;
        const BOOL minOk = a.min.Get(g.min);
        a.max.Get(g.max);
        a.min.GetTime(g.minTime);
        a.max.GetTime(g.maxTime);
        g.min /= div;
        g.max /= div;
        // Extremes read not applicable when the segment carried forms but none reached this value
        // and no minimum exists.
        g.extremesState = StateOf(notHeld || (m_carriedSeen && !a.heldExtreme && !minOk), minOk);
        if (ch >= 0) {
            const auto& largest = win.GetLargest(ch);
            const auto& smallest = win.GetSmallest(ch);
            g.windowMax = largest.value / div;
            g.windowMin = smallest.value / div;
            g.windowMaxTime = largest.time;
            g.windowMinTime = smallest.time;
            g.windowState = StateOf(notHeld, largest.set);
        }
        return notHeld;
    };

    for (int k = 0; k < 7; ++k) {
        CVKTVoltageStat& v = out.voltages[std::size_t(k)];
        // Positions 0-3 are phases, 4-6 line voltages.
        const bool excluded = k < 4 ? !PhaseVoltageSampled(k) : !LineVoltageSampled(k - 4);
        const bool notHeld = group(v, m_u[std::size_t(k)], m_win.voltages.window, k, uDiv, excluded);
        v.above115 = Percent(m_u115[k].GetRatio());
        v.below90 = Percent(m_u90[k].GetRatio());
        v.below10 = Percent(m_u10[k].GetRatio());
        v.dropState = StateOf(notHeld, m_uDrops[k].GetChanges(v.drops));
        v.overloadShare = Percent(m_uOverload[k].GetRatio());
        v.overloadState = StateOf(notHeld, m_uOverloadChanges[k].GetChanges(v.overloadChanges));
    }
    for (int i = 0; i < 4; ++i) {
        CVKTCurrentStat& c = out.currents[std::size_t(i)];
        const bool notHeld = group(c, m_i[std::size_t(i)], m_win.currents.window, i, iDiv, !PhaseSampled(i));
        c.aboveHalf = Percent(m_iHalf[i].GetRatio());
        c.aboveNominal = Percent(m_iNominal[i].GetRatio());
        c.overloadShare = Percent(m_iOverload[i].GetRatio());
        c.overloadState = StateOf(notHeld, m_iOverloadChanges[i].GetChanges(c.overloadChanges));
    }
    for (int n = 0; n < 8; ++n) {
        CStatPeakGroup& g = n < 4 ? out.voltageThd[std::size_t(n)] : out.currentThd[std::size_t(n - 4)];
        const ValueAcc& a = m_thd[std::size_t(n)];
        const bool notHeld = !PhaseSampled(n % 4) || (any && !a.held);
        g.averageState = StateOf(notHeld, a.mean.GetMean(g.average));
        const BOOL maxOk = a.max.Get(g.max);
        a.max.GetTime(g.maxTime);
        g.maxState = StateOf(notHeld || (m_carriedSeen && !a.heldExtreme && !maxOk), maxOk);
        const auto& largest = m_win.thd.window.GetLargest(n);
        g.windowMax = largest.value;
        g.windowMaxTime = largest.time;
        g.windowState = StateOf(notHeld, largest.set);
    }
    for (int n = 0; n < 25; ++n) {
        // The position is the index modulo 5, so one exclusion rule covers all five blocks.
        const bool excluded = PowerExcluded(n % 5);
        const bool notHeld = group(out.powers[std::size_t(n)], m_power[std::size_t(n)], m_win.powers.window, n, pDiv, excluded);
        if (n < 20) {
            // Energy has no own validity; its state follows the power's.
            out.energies[std::size_t(n)].value = m_win.energy[std::size_t(n)].GetValue() / pDiv;
            out.energies[std::size_t(n)].state = notHeld ? vkstat::kNotApplicable : vkstat::kPresent;
            out.powerAboveHalf[std::size_t(n)] = Percent(m_pHalf[n].GetRatio());
            out.powerAboveNominal[std::size_t(n)] = Percent(m_pNominal[n].GetRatio());
        }
    }
    for (int n = 0; n < 5; ++n) {
        CVKTOverloadStat& o = out.overloads[std::size_t(n)];
        o.share = Percent(m_overload[n].GetRatio());
        // Overloads have no held check, only connection exclusion.
        o.state = StateOf(OverloadExcluded(n), m_overloadChanges[n].GetChanges(o.changes));
    }
    for (int n = 0; n < 10; ++n) {
        CVKTPowerFactorStat& pf = out.powerFactors[std::size_t(n)];
        const int position = n % 5;
        const bool notHeld = PowerExcluded(position) || (any && !m_pfHeld[std::size_t(position)]);
        pf.classShare = Percent(m_pfClass[n].GetRatio());
        pf.below095 = Percent(m_pfLow[n].GetRatio());
        float p = 0.0f, apparent = 0.0f;
        const bool means = m_pfP[n].GetMean(p) && m_pfS[n].GetMean(apparent);
        // No factor from an apparent power of nothing or smaller than the active.
        const bool averageOk = means && apparent > 0.0f && apparent >= std::fabs(p);
        pf.average = averageOk ? std::fabs(p) / apparent : 0.0f;
        pf.averageState = StateOf(notHeld, averageOk);
        BOOL ok = FALSE;
        pf.worst = Worst(m_pf[n], pf.worstTime, ok);
        pf.worstState = StateOf(notHeld, ok);
        pf.windowWorst = Worst(m_pfWindow[n], pf.windowWorstTime, ok);
        pf.windowState = StateOf(notHeld, ok);
    }
    for (int i = 0; i < 4; ++i) {
        CVKTPhaseAngleStat& a = out.phaseAngles[std::size_t(i)];
        const bool notHeld = !PhasePowerSampled(i) || (any && !m_angleHeld[std::size_t(i)]);
        for (int cls = 0; cls < 2; ++cls) {
            const int n = 2 * i + cls;
            a.classShare[std::size_t(cls)] = Percent(m_angleClass[n].GetRatio());
            a.below095[std::size_t(cls)] = Percent(m_angleLow[n].GetRatio());
            BOOL ok = FALSE;
            a.worst[std::size_t(cls)] = Worst(m_angle[n], a.worstTime[std::size_t(cls)], ok);
            a.state[std::size_t(cls)] = StateOf(notHeld, ok);
        }
    }
    // Unbalance is not applicable for connections 0, 1 and 4, or when records exist but none
    // carried it.
    const bool unbalanceExcluded =
        m_connection == 0 || m_connection == 1 || m_connection == 4 || (any && !m_unbalance.held);
    out.unbalance.averageState = StateOf(unbalanceExcluded, m_unbalance.mean.GetMean(out.unbalance.average));
    const BOOL maxOk = m_unbalance.max.Get(out.unbalance.max);
    m_unbalance.max.GetTime(out.unbalance.maxTime);
    out.unbalance.maxState =
        StateOf(unbalanceExcluded || (m_carriedSeen && !m_unbalance.heldExtreme && !maxOk), maxOk);
    // FillTail writes the segment's closing figures into the tail as of the segment end.
    m_core.FillTail(out.tail, end);
}

} // namespace

std::vector<CVKTStatResult> ComputeVKTStatistics(const CVKTArchivData& data, CVKTStatSettings& settings,
                                                 const ProgressFn& progress)
{
    // Display units are copied before the walk so Finish divides by them.
    CopyDisplayUnits(data.GetWindowScales(), settings);
    // The archive's ratios are the starting values; a settings record in the window replaces them
    // through UseSettings.
    CVKTStatEngine engine(settings, {data.GetRatioU(), data.GetRatioU4(), data.GetRatioI(), data.GetRatioI4()});
    return CStatWalk<CVKTStatEngine>(data.Window(), engine, progress).Run();
}

} // namespace charts::stats
