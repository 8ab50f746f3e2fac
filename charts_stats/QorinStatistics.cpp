/*
 * Turns the decoded records of a Qorin controller archive into per-segment statistics: current,
 * current distortion, active power by direction, and how the power factor kept to a required one.
 * ComputeQorinStatistics hands a CQorinStatEngine to CStatWalk. The walk reads the key in force
 * and the default settings, counts segments, then calls UseKey, Reset, AddRecord for each
 * measurement in the window, and Finish once per segment. AddRecord splits each record into
 * AddCurrents and AddPowers, which feed running means, extremes, threshold ratios and two sliding
 * windows. Finish scales the accumulated raw values to amperes and watts and fills one
 * CQorinStatResult. UseKey must run before Reset and AddRecord, because the target factor and its
 * tangent decide each record's side.
 */
#include "charts_stats/QorinStatistics.h"

#include "archive/store/QorinArchivData.h"
#include "charts_stats/StatWalk.h"

#include <cmath>

namespace charts::stats {

namespace {

// ReadKey yields an int8 value, so no key read from a record equals this one, and UseKey treats it
// as out of range and falls back to the settings.
constexpr int kNoKey = 0x7FFF;          // no required power factor in force
constexpr std::int16_t kNoWord = 0x7FFF; // no active or reactive current
// No effective current: the marker the records and every other display of
// them know. 0x7FFF is a current of 8.19 A there, and is one here too.
constexpr WORD kNoCurrent = 0xFFFF;
constexpr double kRawAmpere = 0.00025;  // one unit of the current words
// GetThdI readings at or above this are treated as absent and enter neither the means, the maximum
// nor the window.
constexpr float kThdNoValue = 850.0f;

// Index of the two-element per-side arrays: whether a record's shifted power factor lies at or
// below the target, or above it.
enum Side { kAtOrBelow = 0, kAbove = 1 };

// Second-window channels.
enum Channel { kChImport, kChExport, kChQBelow, kChQAbove, kChPBelow, kChPAbove, kChannels };

// Cosine of the angle of (p, q) in the shifted 0..2 form. For example, p = 3, q = 4 gives 0.6, and
// p = -3, q = 4 gives -0.6, shifted to 1.4. Callers skip p = q = 0, which would divide by zero.
float PowerFactor(float p, float q)
{
    return ShiftPowerFactor(p / std::sqrt(p * p + q * q));
}

class CQorinStatEngine {
public:
    using Key = int;
    using Result = CQorinStatResult;

    explicit CQorinStatEngine(CQorinStatSettings& settings) : m_settings(settings) {}

    Key InitialKey() const { return kNoKey; }
    bool ReadKey(const CArchivRecord& r, Key& key) const
    {
        CConfig config;
        if (!CQorinArchivData::ConfigFromRecord(r, config))
            return false;
        // The required factor is read as a signed byte in hundredths: a stored 95 becomes key 95,
        // which UseKey turns into a target of 0.95.
        key = static_cast<std::int8_t>(config.tarif1.t0);
        return true;
    }
    bool NeedsDefaults() const { return m_settings.filled == 0; }
    void TakeDefaults(const CArchivRecord& r)
    {
        CConfig config;
        if (!CQorinArchivData::ConfigFromRecord(r, config))
            return;
        // A CT primary of 100 A gives a nominal power of 3 × 220 × 100 = 66000 W and a line
        // voltage of 220 × √3 ≈ 381 V.
        m_settings.nominalVoltage = 220.0f;
        m_settings.window1 = m_settings.window2 = 60;
        m_settings.nominalCurrent = float(config.GetCtPrimaryCurrent());
        m_settings.nominalPower = 3.0f * m_settings.nominalVoltage * m_settings.nominalCurrent;
        m_settings.nominalVoltageLine = m_settings.nominalVoltage * 1.7320508f;
        m_settings.fromInstrument = 1;
    }
    void MarkFilled() { m_settings.filled = 1; }
    void UseKey(Key key);
    void UseSettings(const CArchivRecord&) {}
    // Full and changed-only records both decode into the one m_values that AddRecord reads; any
    // other record type is not a measurement to the walk.
    bool Decode(const CArchivRecord& r)
    {
        if (r.type == kRecordFull)
            return CQorinArchivData::DecodeFullRecord(m_values, r) != 0;
        if (r.type == kRecordChanged)
            return CQorinArchivData::DecodeDeltaRecord(m_values, r) != 0;
        return false;
    }
    // With no status-record periods and no block kinds, intervals come only from one-word records
    // and record spacing, and segments split only on key changes.
    StatusPeriodFn StatusPeriods() const { return {}; }
    static constexpr bool kBlockKinds = false;
    void SetDownloaded(bool) {}
    CStatEngineCore& Core() { return m_core; }

    void Reset(CTime start, Key key);
    void SetInterval(int seconds);
    void AddRecord(const CArchivRecord& r);
    void Finish(Result& out, CTime end);

private:
    void AddCurrents(CTime t, BOOL minute, bool w1, double r);
    void AddPowers(CTime t, bool w2, double r);
    void AddWindowValues(CTime t);
    // The pending flag tells the mean that a minute began since it was last fed. Clearing it after
    // the first value keeps the mark for the first value that arrives, even when the condition was
    // false on the minute's own record.
    void AddMean(CStatMean& mean, int pending, float value)
    {
        mean.Add(value, m_pending[std::size_t(pending)]);
        m_pending[std::size_t(pending)] = FALSE;
    }

    // Pending-minute flags of the means fed only under a condition.
    enum Pending { kPendImport, kPendExport, kPendMissBelow, kPendMissAbove, kPendPfAbove, kPendPfBelow, kPendCount };

    CQorinStatSettings& m_settings;
    CStatEngineCore m_core;
    CQorinAktData m_values;
    Key m_key = kNoKey;
    // Shifted target factor and the tangent of its angle, signed like the unshifted target; both
    // are set by UseKey.
    float m_target = 1.0f; // shifted
    float m_tan = 0.0f;

    CStatMean m_currentMean;
    CStatMinMax m_currentMinMax;
    CStatAverages m_currentWindow;
    CStatLimitRatio m_current50, m_current100;
    CStatMean m_thdMean;
    CStatExtreme m_thdMax;
    CStatAverages m_thdWindow;
    CStatAverages m_window2;
    std::array<CStatMean, 2> m_powerMean;
    std::array<CStatMinMax, 2> m_powerMinMax;
    std::array<CStatMean, 2> m_missingMean;
    std::array<CStatMinMax, 2> m_missingMinMax;
    std::array<CStatMinMax, 2> m_missingWindow;
    std::array<CStatLimitRatio, 2> m_dir50, m_dir100, m_side, m_side2;
    std::array<CStatMean, 2> m_pfMean;
    CStatMinMax m_pf;
    std::array<CStatMinMax, 2> m_pfWindow;
    CStatLimitRatio m_pfBelow095, m_pfExport;
    std::array<BOOL, kPendCount> m_pending{};
    // Per-record input of m_window2, indexed by Channel and rebuilt in every AddPowers.
    std::array<float, kChannels> m_channels{};
    std::array<BOOL, kChannels> m_channelValid{};
};

void CQorinStatEngine::UseKey(Key key)
{
    m_key = key;
    // An instrument's value outside the power-factor range (or none in
    // force) leaves the required power factor of the settings.
    const bool fromKey = m_settings.fromInstrument && key >= -100 && key <= 100;
    // For example, key 95 gives 0.95 and tan(acos 0.95) ≈ 0.329, while key -90 gives -0.9, a
    // tangent of about -0.484 and a shifted target of 1.1.
    float target = fromKey ? float(key) * 0.01f : m_settings.requiredPowerFactor;
    // The clamp keeps acos in its domain when a settings value lies outside -1..1.
    target = std::clamp(target, -1.0f, 1.0f);
    m_tan = float(std::tan(std::acos(std::fabs(double(target)))));
    if (target < 0.0f)
        m_tan = -m_tan;
    m_target = ShiftPowerFactor(target);
}

// The key is unused here; UseKey has already set the target for the new segment.
void CQorinStatEngine::Reset(CTime start, Key)
{
    m_core.BeginSegment(start);
    const float inom = m_settings.nominalCurrent;
    m_currentMean.Reset();
    m_currentMinMax = {};
    // Thresholds are in raw units times the CT ratio. At 0.00025 A per unit, inom × 2000 is half
    // the nominal current and inom × 4000 the full one, e.g. 50 A and 100 A for inom 100.
    m_current50.Init(1, inom * 2000.0f);
    m_current100.Init(1, inom * 4000.0f);
    m_thdMean.Reset();
    m_thdMax.Reset();
    for (int i = 0; i < 2; ++i) {
        m_powerMean[i].Reset();
        m_powerMinMax[i] = {};
        m_missingMean[i].Reset();
        m_missingMinMax[i] = {};
        m_missingWindow[i] = {};
        m_dir50[i].Init(1, inom * 2000.0f);
        m_dir100[i].Init(1, inom * 4000.0f);
        // Side samples are fed as 0 or 2, so a threshold of 1 separates them and the ratio gives
        // the share of records on that side.
        m_side[i].Init(1, 1.0f);
        m_side2[i].Init(1, 1.0f);
        m_pfMean[i].Reset();
        m_pfWindow[i] = {};
    }
    m_pf = {};
    // Both compare the shifted factor, in which values above 1 stand for factors of zero or below.
    m_pfBelow095.Init(0, 0.95f);
    m_pfExport.Init(1, 1.0f);
    // AddRecord sets all of these again on each minute record.
    m_pending.fill(FALSE);
    m_currentWindow.Init(1, WindowWidthInUse(m_settings.window1), start);
    m_thdWindow.Init(1, WindowWidthInUse(m_settings.window1), start);
    // All six channels share one window, so their averages cover the same records.
    m_window2.Init(kChannels, WindowWidthInUse(m_settings.window2), start);
    // This runs after BeginSegment, so the windows count with the interval the core carries over
    // from the previous segment.
    SetInterval(m_core.Interval());
}

void CQorinStatEngine::SetInterval(int seconds)
{
    m_currentWindow.SetInterval(seconds);
    m_thdWindow.SetInterval(seconds);
    m_window2.SetInterval(seconds);
}

void CQorinStatEngine::AddRecord(const CArchivRecord& rec)
{
    const CTime t(rec.time);
    // AddCovered counts the covered time and tells whether this record starts a new minute; when
    // it does, every conditional mean is owed a minute mark.
    const BOOL minute = m_core.AddCovered(t);
    if (minute)
        m_pending.fill(TRUE);
    // A window counts as filled once the time since the segment start plus one interval reaches
    // its width. With a start of 12:00:00, an interval of 2 s and a width of 60 s, it is filled
    // from 12:00:58.
    const bool w1 = m_core.WindowFilled(t, WindowWidthInUse(m_settings.window1));
    const bool w2 = m_core.WindowFilled(t, WindowWidthInUse(m_settings.window2));
    // Every current and power below is the raw word times this CT ratio; Finish applies the unit
    // factors.
    const double r = m_values.GetCtRatio();
    AddCurrents(t, minute, w1, r);
    AddPowers(t, w2, r);
}

void CQorinStatEngine::AddCurrents(CTime t, BOOL minute, bool w1, double r)
{
    // A missing current still enters the 50 % and 100 % ratios as 0, counting as a record under
    // both thresholds.
    const bool present = m_values.current != kNoCurrent;
    const float current = present ? float(m_values.current * r) : 0.0f;
    if (present) {
        const float v = current;
        const BOOL valid = TRUE;
        m_currentWindow.AddSample(&v, &valid, t, w1);
        m_currentMean.Add(current, minute);
        m_currentMinMax.Add(current, t);
    } else if (minute) {
        m_currentMean.CloseInterval();
    }
    m_current50.Add(current);
    m_current100.Add(current);

    const float thd = float(m_values.GetThdI());
    if (thd < kThdNoValue) {
        const BOOL valid = TRUE;
        m_thdWindow.AddSample(&thd, &valid, t, w1);
        m_thdMean.Add(thd, minute);
        m_thdMax.AddMax(thd, t);
    } else if (minute) {
        m_thdMean.CloseInterval();
    }
}

void CQorinStatEngine::AddPowers(CTime t, bool w2, double r)
{
    m_channels.fill(0.0f);
    m_channelValid.fill(FALSE);
    const bool hasP = m_values.activeCurrent != kNoWord;
    const bool hasQ = m_values.reactiveCurrent != kNoWord;
    const float p = hasP ? float(m_values.activeCurrent * r) : 0.0f;
    const float q = hasQ ? float(m_values.reactiveCurrent * r) : 0.0f;

    // Negative active current is export. A record without one falls on the import side and adds 0
    // to its 50 % and 100 % ratios.
    const int dir = p < 0.0f ? 1 : 0;
    if (hasP) {
        // Only the record's own direction channel gets p, but both are marked valid, so a record
        // of the other direction enters this channel's window as 0.
        m_channels[std::size_t(dir == 1 ? kChExport : kChImport)] = p;
        AddMean(m_powerMean[std::size_t(dir)], dir == 1 ? kPendExport : kPendImport, std::fabs(p));
        m_powerMinMax[std::size_t(dir)].Add(std::fabs(p), t);
        m_channelValid[kChImport] = m_channelValid[kChExport] = TRUE;
    }
    m_dir50[std::size_t(dir)].Add(std::fabs(p));
    m_dir100[std::size_t(dir)].Add(std::fabs(p));

    // A factor needs both parts and a nonzero vector. Otherwise the record counts on neither side
    // and adds 0 to both side ratios.
    const bool hasPf = hasP && hasQ && !(p == 0.0f && q == 0.0f);
    float pf = 0.0f;
    bool above = false;
    if (hasPf) {
        pf = PowerFactor(p, q);
        above = pf > m_target;
        // d is the reactive current the target allows at this p minus the actual one; the
        // at-or-below side takes d and the above side -d. With a tangent of 0.329 and p = 100, q =
        // 50 gives pf 0.894 and adds 32.9 - 50 = -17.1 below, and q = 10 gives pf 0.995 and adds
        // 10 - 32.9 = -22.9 above.
        const float d = p * m_tan - q;
        if (above) {
            m_channels[kChQAbove] = q;
            m_channels[kChPAbove] = p;
            AddMean(m_missingMean[kAbove], kPendMissAbove, -d);
            m_missingMinMax[kAbove].Add(-d, t);
        } else {
            m_channels[kChQBelow] = q;
            m_channels[kChPBelow] = p;
            AddMean(m_missingMean[kAtOrBelow], kPendMissBelow, d);
            m_missingMinMax[kAtOrBelow].Add(d, t);
        }
        m_side[kAbove].Add(above ? 2.0f : 0.0f);
        m_side[kAtOrBelow].Add(above ? 0.0f : 2.0f);
        // The four side channels are valid together; the other side's pair stays 0 for this
        // record.
        for (int c = kChQBelow; c <= kChPAbove; ++c)
            m_channelValid[std::size_t(c)] = TRUE;
    } else {
        m_side[kAbove].Add(0.0f);
        m_side[kAtOrBelow].Add(0.0f);
    }

    // The window is fed on every record, with w2 telling it whether it has filled; its averages
    // are read only once it has.
    m_window2.AddSample(m_channels.data(), m_channelValid.data(), t, w2);
    if (w2)
        AddWindowValues(t);

    if (hasPf) {
        // Extremes of the factor are kept in the shifted form, so lowest and highest follow the
        // 0..2 order, not the signed one.
        m_pf.Add(pf, t);
        m_pfBelow095.Add(pf);
        m_pfExport.Add(pf);
        m_side2[kAtOrBelow].Add(above ? 0.0f : 2.0f);
        m_side2[kAbove].Add(above ? 2.0f : 0.0f);
        if (above)
            AddMean(m_pfMean[kAbove], kPendPfAbove, pf);
        else
            AddMean(m_pfMean[kAtOrBelow], kPendPfBelow, pf);
    } else {
        m_side2[kAtOrBelow].Add(0.0f);
        m_side2[kAbove].Add(0.0f);
    }
}

void CQorinStatEngine::AddWindowValues(CTime t)
{
    std::array<float, kChannels> avg{};
    std::array<BOOL, kChannels> present{};
    m_window2.GetAverages(avg.data(), present.data());
    // A window without enough values gives nothing: its average is no number.
    if (present[kChQAbove] && present[kChPAbove]) {
        // Zero averages on both parts have no angle, so only the missing reactive value is taken
        // then.
        if (!(avg[kChQAbove] == 0.0f && avg[kChPAbove] == 0.0f))
            m_pfWindow[kAbove].Add(PowerFactor(avg[kChPAbove], avg[kChQAbove]), t);
        // These use the same signs as AddPowers, but from the window averages: avg Q - avg P × tan
        // above, and avg P × tan - avg Q at or below.
        m_missingWindow[kAbove].Add(avg[kChQAbove] - avg[kChPAbove] * m_tan, t);
    }
    if (present[kChQBelow] && present[kChPBelow]) {
        if (!(avg[kChQBelow] == 0.0f && avg[kChPBelow] == 0.0f))
            m_pfWindow[kAtOrBelow].Add(PowerFactor(avg[kChPBelow], avg[kChQBelow]), t);
        m_missingWindow[kAtOrBelow].Add(avg[kChPBelow] * m_tan - avg[kChQBelow], t);
    }
}

void CQorinStatEngine::Finish(Result& out, CTime end)
{
    const float amps = float(kRawAmpere);
    // Here 0.00075 = 3 × 0.00025, so one unit is three phases of kRawAmpere at the nominal
    // voltage; 220 V gives 0.165 W per unit.
    const float watts = m_settings.nominalVoltage * 0.00075f;
    out.settings = &m_settings;

    out.currentAverageValid = m_currentMean.GetMean(out.currentAverage);
    out.currentAverage *= amps;
    out.currentExtremesValid = m_currentMinMax.Get(out.currentMin);
    m_currentMinMax.GetMax(out.currentMax);
    m_currentMinMax.GetMinTime(out.currentMinTime);
    m_currentMinMax.GetMaxTime(out.currentMaxTime);
    out.currentMin *= amps;
    out.currentMax *= amps;
    const auto& cmax = m_currentWindow.GetLargest(0);
    const auto& cmin = m_currentWindow.GetSmallest(0);
    out.currentWindowValid = cmax.set;
    out.currentWindowMax = cmax.value * amps;
    out.currentWindowMin = cmin.value * amps;
    out.currentWindowMaxTime = cmax.time;
    out.currentWindowMinTime = cmin.time;
    // Ratios are fractions of the records, shown in percent.
    out.currentAbove50 = float(m_current50.GetRatio() * 100.0);
    out.currentAbove100 = float(m_current100.GetRatio() * 100.0);

    out.thdAverageValid = m_thdMean.GetMean(out.thdAverage);
    out.thdMaxValid = m_thdMax.Get(out.thdMax);
    m_thdMax.GetTime(out.thdMaxTime);
    const auto& tmax = m_thdWindow.GetLargest(0);
    out.thdWindowValid = tmax.set;
    out.thdWindowMax = tmax.value;
    out.thdWindowMaxTime = tmax.time;

    for (std::size_t i = 0; i < 2; ++i) {
        out.powerAverageValid[i] = m_powerMean[i].GetMean(out.powerAverage[i]);
        out.powerAverage[i] *= watts;
        out.powerExtremesValid[i] = m_powerMinMax[i].Get(out.powerMin[i]);
        m_powerMinMax[i].GetMax(out.powerMax[i]);
        m_powerMinMax[i].GetMinTime(out.powerMinTime[i]);
        m_powerMinMax[i].GetMaxTime(out.powerMaxTime[i]);
        out.powerMin[i] *= watts;
        out.powerMax[i] *= watts;
        const int channel = i == 0 ? kChImport : kChExport;
        const auto& wmax = m_window2.GetLargest(channel);
        const auto& wmin = m_window2.GetSmallest(channel);
        out.powerWindowValid[i] = wmax.set;
        out.powerWindowMax[i] = wmax.value * watts;
        out.powerWindowMin[i] = wmin.value * watts;
        out.powerWindowMaxTime[i] = wmax.time;
        out.powerWindowMinTime[i] = wmin.time;
        out.powerAbove50[i] = float(m_dir50[i].GetRatio() * 100.0);
        out.powerAbove100[i] = float(m_dir100[i].GetRatio() * 100.0);

        out.targetShare[i] = float(m_side[i].GetRatio() * 100.0);
        out.targetShare2[i] = float(m_side2[i].GetRatio() * 100.0);

        out.missingAverageValid[i] = m_missingMean[i].GetMean(out.missingAverage[i]);
        out.missingAverage[i] *= watts;
        out.missingMinValid[i] = m_missingMinMax[i].Get(out.missingMin[i]);
        m_missingMinMax[i].GetMinTime(out.missingMinTime[i]);
        out.missingMin[i] *= watts;
        out.missingWindowMinValid[i] = m_missingWindow[i].Get(out.missingWindowMin[i]);
        m_missingWindow[i].GetMinTime(out.missingWindowMinTime[i]);
        out.missingWindowMin[i] *= watts;

        out.pfAverageValid[i] = m_pfMean[i].GetMean(out.pfAverage[i]);
        // Means of the shifted factor are turned back into the signed form only after averaging.
        out.pfAverage[i] = SignedPowerFactor(out.pfAverage[i]);
    }

    float lowest = 0.0f, highest = 0.0f;
    const BOOL pfValid = m_pf.Get(lowest);
    m_pf.GetMax(highest);
    m_pf.GetMinTime(out.pfLowestTime);
    m_pf.GetMaxTime(out.pfHighestTime);
    // Both extremes come from one min/max over all records. The lowest is reported only when it
    // lies at or below the target, and the highest only when it lies above it.
    out.pfLowestValid = pfValid && lowest <= m_target;
    out.pfHighestValid = pfValid && highest > m_target;
    out.pfLowest = SignedPowerFactor(lowest);
    out.pfHighest = SignedPowerFactor(highest);

    float windowLowest = 0.0f, windowHighest = 0.0f;
    // The window lowest comes from the at-or-below list and the window highest from the above
    // list.
    out.pfWindowLowestValid = m_pfWindow[kAtOrBelow].Get(windowLowest);
    m_pfWindow[kAtOrBelow].GetMinTime(out.pfWindowLowestTime);
    out.pfWindowHighestValid = m_pfWindow[kAbove].GetMax(windowHighest);
    m_pfWindow[kAbove].GetMaxTime(out.pfWindowHighestTime);
    out.pfWindowLowest = SignedPowerFactor(windowLowest);
    out.pfWindowHighest = SignedPowerFactor(windowHighest);

    out.pfBelow095 = float(m_pfBelow095.GetRatio() * 100.0);
    out.pfExport = float(m_pfExport.GetRatio() * 100.0);

    m_core.FillTail(out.tail, end);
    // Out of range, including kNoKey, the text is "--/--" whatever target the settings supplied.
    if (m_key < -100 || m_key > 100)
        out.powerFactorText = QStringLiteral("--/--");
    else
        out.powerFactorText = QString::asprintf("%0.2f / %0.2f", double(SignedPowerFactor(m_target)), m_key * 0.01);
}

} // namespace

std::vector<CQorinStatResult> ComputeQorinStatistics(const CArchivWindow& window, CQorinStatSettings& settings,
                                                     const ProgressFn& progress)
{
    // The engine writes defaults into settings during the walk's first pass, so the caller's
    // object is updated even when the run is cancelled later.
    CQorinStatEngine engine(settings);
    return CStatWalk<CQorinStatEngine>(window, engine, progress).Run();
}

std::vector<CQorinStatResult> ComputeQorinStatistics(CQorinArchivData& data, CQorinStatSettings& settings,
                                                     const ProgressFn& progress)
{
    // as_const selects the const Window() of the data.
    return ComputeQorinStatistics(std::as_const(data).Window(), settings, progress);
}

} // namespace charts::stats
