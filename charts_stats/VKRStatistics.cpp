/*
 * Computes statistics for one instrument family's archive by plugging an engine into the generic
 * CStatWalk, which drives it through keys, defaults, decoding and records. The engine decodes full
 * or changed records into one value set. It then feeds each phase's voltages, currents, THD and
 * powers into a shared CVKFamilyStatEngine. The connection mode of the current segment decides
 * which channels count as measured. Finish marks the same channels applicable or not, so the
 * feeding and the final flags must follow the same mode rules.
 */
#include "charts_stats/VKRStatistics.h"

#include "archive/store/VKRArchivData.h"
#include "charts_stats/StatWalk.h"
#include "charts_stats/VKFamilyStatEngine.h"

#include <cmath>

namespace charts::stats {

namespace {

using Engine = CVKFamilyStatEngine;

// The defaulted comparison covers all four fields, so a change in either unset flag or in the
// connection makes two keys differ.
struct VKRKey {
    bool known = false;
    bool vtUnset = false;
    bool ctUnset = false;
    int connection = 2;
    bool operator==(const VKRKey&) const = default;
};

// Absolute value, except that negatives between -1e-18 and zero pass through unchanged: -5.0 gives
// 5.0, but -1e-20 stays -1e-20.
float Magnitude(float v)
{
    return v < -1e-18f ? -v : v;
}

class CVKRStatEngine {
public:
    using Key = VKRKey;
    using Result = CVKRStatResult;

    CVKRStatEngine(CVKRStatSettings& settings, int connection) : m_core(settings, {}), m_initialConnection(connection)
    {
    }

    // Before any configuration record is read, the key carries the connection given at
    // construction, with both unset flags false.
    Key InitialKey() const { return {false, false, false, m_initialConnection}; }
    // Returns false and leaves key untouched when the record does not decode as a configuration.
    bool ReadKey(const CArchivRecord& r, Key& key) const
    {
        CVKRConfig config;
        if (!CVKRArchivData::DecodeConfigRecord(r, config))
            return false;
        key = {true, config.IsVtRatioUnset() != 0, config.IsCtRatioUnset() != 0, config.GetConnection()};
        return true;
    }
    // Defaults are taken only while the shared settings have filled == 0, and MarkFilled sets it
    // to 1.
    bool NeedsDefaults() const { return m_core.Settings().filled == 0; }
    void TakeDefaults(const CArchivRecord& r);
    void MarkFilled() { m_core.Settings().filled = 1; }
    void UseKey(const Key&) {}
    void UseSettings(const CArchivRecord&) {}
    // Both record kinds decode into the same m_values, which carries over from record to record.
    // Any other record type yields false.
    bool Decode(const CArchivRecord& r)
    {
        if (r.type == kRecordFull)
            return CVKRArchivData::DecodeFullRecord(m_values, r) != 0;
        if (r.type == kRecordChanged)
            return CVKRArchivData::DecodeDeltaRecord(m_values, r) != 0;
        return false;
    }
    StatusPeriodFn StatusPeriods() const { return {}; }
    static constexpr bool kBlockKinds = false;
    void SetDownloaded(bool) {}
    CStatEngineCore& Core() { return m_core.Core(); }

    // The segment's key sets m_mode, so every Taken rule below follows the connection of the
    // current segment.
    void Reset(CTime start, const Key& key)
    {
        m_mode = key.connection;
        m_core.Reset(start);
    }
    void SetInterval(int seconds) { m_core.SetInterval(seconds); }
    void AddRecord(const CArchivRecord& r);
    void Finish(Result& out, CTime end);

private:
    // Mode 0 keeps only phase 1 and mode 1 keeps phases 1 and 2; every other mode takes all three.
    bool PhaseVoltageTaken(int i) const { return !(m_mode == 0 && i >= 1) && !(m_mode == 1 && i >= 2); }
    // No line voltages in mode 0, only U1,2 in mode 1, and all three otherwise.
    bool LineVoltageTaken(int i) const { return m_mode != 0 && !(m_mode == 1 && i >= 1); }
    // Same as the phase voltages, except that mode 4 also drops phase 2.
    bool CurrentTaken(int i) const
    {
        return !(m_mode == 0 && i >= 1) && !(m_mode == 1 && i >= 2) && !(m_mode == 4 && i == 1);
    }
    // No phase powers in mode 4, only phase 1 in mode 0, and phases 1 and 2 in mode 1.
    bool PowerTaken(int i) const { return m_mode != 4 && !(m_mode == 0 && i >= 1) && !(m_mode == 1 && i == 2); }

    Engine m_core;
    int m_initialConnection;
    int m_mode = 2;
    CVKRAktData m_values;
};

void CVKRStatEngine::TakeDefaults(const CArchivRecord& r)
{
    CVKRConfig config;
    if (!CVKRArchivData::DecodeConfigRecord(r, config))
        return;
    CVKFamilyStatSettings& s = m_core.Settings();
    const DWORD vt = config.GetVtPrimary();
    // Bit 0x80 of the mode or an unset VT primary falls back to 230. For example, VT 400 and CT
    // 100 give a phase power of 40000, a total of 120000 and a line voltage of 400 × √3 ≈ 692.8.
    s.nominalVoltage = !(config.GetMode() & 0x80) && vt != CVKRConfig::kUnset ? float(vt) : 230.0f;
    const DWORD ct = config.GetCtPrimary();
    // The top bit of the CT primary is masked off; an unset value gives 5.
    s.nominalCurrent = ct == CVKRConfig::kUnset ? 5.0f : float(ct & 0x7FFFFFFFu);
    s.nominalPowerPhase = s.nominalVoltage * s.nominalCurrent;
    s.nominalPower = 3.0f * s.nominalPowerPhase;
    s.nominalVoltageLine = s.nominalVoltage * 1.7320508f;
    s.window1 = s.window2 = 60;
}

void CVKRStatEngine::AddRecord(const CArchivRecord& r)
{
    Engine& e = m_core;
    e.BeginRecord(CTime(r.time));
    // Line voltages come as U3,1, U1,2, U2,3; the statistics count from U1,2.
    auto line = [this](int i) { return Magnitude(m_values.GetULine((i + 1) % 3)); };
    std::array<float, 3> s{};
    for (int i = 0; i < 3; ++i) {
        const float u = Magnitude(m_values.GetUPhase(i));
        if (PhaseVoltageTaken(i))
            e.Voltage(i, u);
        else
            e.VoltageMissing(i, false);
        // A channel that is not taken still gets a low-voltage check, fed with 0 rather than
        // skipped.
        e.VoltageLow(i, PhaseVoltageTaken(i) ? u : 0.0f);
        if (LineVoltageTaken(i))
            e.Voltage(3 + i, line(i));
        else
            e.VoltageMissing(3 + i, false);
        e.VoltageLow(3 + i, LineVoltageTaken(i) ? line(i) : 0.0f);

        const float current = Magnitude(m_values.GetI(i));
        if (CurrentTaken(i))
            e.Current(i, current);
        else
            e.CurrentMissing(i);
        e.CurrentLimits(i, CurrentTaken(i) ? current : 0.0f);

        // THD is stored in hundredths, so 345 is fed as 3.45. Indices run phase voltages 0–2, line
        // voltages 3–5, currents 6–8; an untaken channel or the no-value marker reports missing.
        const std::int16_t thd[3] = {m_values.GetThdU(i), m_values.GetThdULine(i), m_values.GetThdI(i)};
        const bool thdTaken[3] = {PhaseVoltageTaken(i), LineVoltageTaken(i), CurrentTaken(i)};
        const int thdIndex[3] = {i, 3 + i, 6 + i};
        for (int k = 0; k < 3; ++k) {
            if (thdTaken[k] && thd[k] != CVKRAktData::kNoValue16)
                e.Thd(thdIndex[k], float(thd[k]) * 0.01f);
            else
                e.ThdMissing(thdIndex[k]);
        }

        // Apparent power is |I|·|U| of the phase. It is stored even for untaken phases because the
        // sum below still uses it, as in mode 4.
        s[std::size_t(i)] = current * u;
        if (!PowerTaken(i))
            continue;
        const float p = m_values.GetP(i);
        const float q = m_values.GetQ(i);
        e.ActivePower(i, p);
        e.ReactivePower(i, q);
        e.ApparentPower(i, s[std::size_t(i)]);
        e.ActiveByClass(i, p, q);
        // The power factor is skipped when P is exactly zero.
        if (p != 0.0f)
            e.PowerFactor(i, p, q, s[std::size_t(i)], true);
    }

    if (LineVoltageTaken(0) && LineVoltageTaken(1) && LineVoltageTaken(2))
        e.Unbalance(line(0), line(1), line(2));
    else
        e.UnbalanceMissing();

    // The sums skip phase 2 in mode 4 and phase 3 in mode 1. In mode 4 the sum is fed although no
    // single phase power is; mode 0 reports the sum missing.
    if (m_mode != 0) {
        float sumP = 0.0f, sumQ = 0.0f, sumS = 0.0f;
        for (int i = 0; i < 3; ++i) {
            if ((m_mode == 4 && i == 1) || (m_mode == 1 && i == 2))
                continue;
            sumP += m_values.GetP(i);
            sumQ += m_values.GetQ(i);
            sumS += s[std::size_t(i)];
        }
        e.ActivePower(Engine::kSum, sumP);
        e.ReactivePower(Engine::kSum, sumQ);
        e.ApparentPower(Engine::kSum, sumS);
        e.ActiveByClass(Engine::kSum, sumP, sumQ);
        if (sumP != 0.0f)
            e.PowerFactor(Engine::kSum, sumP, sumQ, sumS, true);
    } else {
        e.PowerMissing(Engine::kSum);
    }

    if (m_mode != 0 && m_mode != 1 && m_mode != 4) {
        for (int i = 0; i < 3; ++i) {
            const std::int16_t angle = m_values.GetAngle(i);
            // The angle is in units of 1e-4 rad, so 10472 gives cos(1.0472) ≈ 0.5. A negative Q is
            // passed as the sign flag.
            if (angle != CVKRAktData::kNoValue16)
                e.Displacement(i, float(std::cos(angle * 0.0001)), m_values.GetQ(i) < 0.0f);
        }
    }
    e.EndRecord();
}

void CVKRStatEngine::Finish(Result& out, CTime end)
{
    Engine::Applicable a = Engine::Applicable::All();
    for (int i = 0; i < 3; ++i) {
        a.voltage[std::size_t(i)] = a.voltageThd[std::size_t(i)] = PhaseVoltageTaken(i);
        a.voltage[std::size_t(3 + i)] = a.voltageThd[std::size_t(3 + i)] = LineVoltageTaken(i);
        a.current[std::size_t(i)] = a.currentThd[std::size_t(i)] = CurrentTaken(i);
    }
    a.unbalance = LineVoltageTaken(0) && LineVoltageTaken(1) && LineVoltageTaken(2);
    // Powers, power factors and energies of a phase the connection does not
    // measure read "not measured", not "no value"; so does the sum of a
    // single phase.
    for (int c = 0; c < 4; ++c) {
        // Column c below kSum is a phase, and the sum column counts as measured in every mode but
        // 0. Each array holds four columns per kind at 4*kind+c: 5 power kinds, 2 power factors
        // and 4 energies.
        const bool taken = c < Engine::kSum ? PowerTaken(c) : m_mode != 0;
        for (int k = 0; k < 5; ++k)
            a.power[std::size_t(4 * k + c)] = taken;
        for (int m = 0; m < 2; ++m)
            a.powerFactor[std::size_t(4 * m + c)] = taken;
        for (int r = 0; r < 4; ++r)
            a.energy[std::size_t(4 * r + c)] = taken;
    }
    for (int i = 0; i < 3; ++i)
        a.displacement[std::size_t(i)] = m_mode != 0 && m_mode != 1 && m_mode != 4;
    m_core.Finish(out, end, a);
}

} // namespace

// Display units are copied into the settings before the walk, and the engine's starting connection
// comes from the archive's connection type.
std::vector<CVKRStatResult> ComputeVKRStatistics(CVKRArchivData& data, CVKRStatSettings& settings,
                                                 const ProgressFn& progress)
{
    CopyDisplayUnits(data.GetWindowScales(), settings);
    CVKRStatEngine engine(settings, data.GetConnectionType());
    return CStatWalk<CVKRStatEngine>(std::as_const(data).Window(), engine, progress).Run();
}

} // namespace charts::stats
