/*
 * Draws the VKT family's archive records as graph points. ExtractVKTSeries walks the records with
 * WalkSeries, and every record passes through a CVKTRecordDecoder's Observe. Settings records
 * refresh a copy of the scales, and a fault state shared by the two callbacks decides whether a
 * record is drawn at all. Each drawn record gets a short-lived VKTDrawer that reads the average
 * slot of the decoded CAktData. Guided by Connection's rules on which inputs and line voltages
 * exist, it draws per-input series first, then line voltages, unbalance, frequency, temperature
 * and the three-phase totals.
 */
#include "archive/store/ArchivSeriesExtract.h"

#include "archive/store/ArchivSeriesPoints.h"
#include "archive/store/ArchivVKTRecords.h"
#include "model/AktData.h"
#include "model/VKTConfig.h"
#include "model/VKTStatus.h"

#include <algorithm>
#include <array>
#include <cmath>

using platform::CTime;

namespace archive {

namespace {

// Below this apparent power no power factor is computed, which keeps |p| / s from dividing by
// zero.
constexpr double kLeastApparent = 1e-18;
// A power factor the record gives above this is not drawn.
constexpr double kMostPowerFactor = 1.01;
// Fault states whose values are not drawn: the record is a hole like an outage.
constexpr BYTE kFaultMask = 0x0B;
// Every reading in this file uses this slot of CAktData.
constexpr int kAverageSlot = CAktData::Average;

// Names of VKTQuantityNames by their number.
constexpr std::array<int, 4> kU = {0, 1, 2, 3};
// Per-input series numbers, indexed by input 0 to 3. The fourth input's PF, P, Q and S skip one
// number because the matching total (k3PF 11, k3P 26, k3Q 31, k3S 36) sits between the third input
// and the fourth.
constexpr std::array<int, 4> kI = {4, 5, 6, 7};
constexpr std::array<int, 4> kPF = {8, 9, 10, 12};
constexpr std::array<int, 4> kCos = {15, 16, 17, 18};
constexpr std::array<int, 3> kULine = {19, 20, 21};
constexpr std::array<int, 4> kP = {23, 24, 25, 27};
constexpr std::array<int, 4> kQ = {28, 29, 30, 32};
constexpr std::array<int, 4> kS = {33, 34, 35, 37};
constexpr std::array<int, 4> kThdU = {38, 39, 40, 41};
constexpr std::array<int, 4> kThdI = {42, 43, 44, 45};
constexpr int k3PF = 11;
constexpr int kFr = 13;
constexpr int kT = 14;
constexpr int kUnbalance = 22;
constexpr int k3P = 26;
constexpr int k3Q = 31;
constexpr int k3S = 36;

// kNoValue marks a reading the record does not hold.
bool Valid(double v)
{
    return v != kNoValue;
}

// Which quantities the connection type has.
struct Connection {
    int type;

    // Input 3 exists only in four-phase; single-phase has input 0, two-phase inputs 0 and 1, and
    // every other type inputs 0 to 2.
    bool Phase(int i) const
    {
        if (i == 3)
            return type == CVKTConfig::FourPhase;
        return type == CVKTConfig::Single ? i == 0 : type == CVKTConfig::TwoPhase ? i < 2 : true;
    }
    // Aron has no phase voltages, so every voltage-gated per-input series (U, cos, P, Q, S, PF,
    // THD U) is absent; Current also drops Aron's input 1.
    bool Voltage(int i) const { return Phase(i) && type != CVKTConfig::Aron; }
    bool Current(int i) const { return Phase(i) && !(type == CVKTConfig::Aron && i == 1); }
    // Single-phase has no line voltages, two-phase only the first, Aron the first and third, and
    // other types all three.
    bool LineVoltage(int j) const
    {
        return type == CVKTConfig::Single ? false
               : type == CVKTConfig::TwoPhase ? j == 0
               : type == CVKTConfig::Aron     ? j != 1
                                              : true;
    }
    // Inputs the three-phase totals are made of.
    bool InTotals(int i) const
    {
        // Two-phase sums inputs 0 and 1, Aron inputs 0 and 2, and other types inputs 0 to 2.
        return type == CVKTConfig::TwoPhase ? i < 2 : type == CVKTConfig::Aron ? i == 0 || i == 2 : i < 3;
    }
};

// Holds references to the output, the values and the scales, so it must not outlive the call that
// built it.
class VKTDrawer {
public:
    // IsDescribed chooses between the record's own power factors and ones computed from P and S.
    VKTDrawer(SeriesPoints& out, int index, CTime t, const CAktData& v, const CVKTSeriesScales& s)
        : m_out(out)
        , m_index(index)
        , m_t(t)
        , m_v(v)
        , m_s(s)
        , m_c{s.connectionType}
        , m_described(v.IsDescribed())
    {
    }

    void Draw()
    {
        for (int i = 0; i < CAktData::kInputs; ++i)
            DrawInput(i);
        for (int j = 0; j < 3; ++j) {
            const double u = m_v.GetLineVoltage(j, kAverageSlot);
            // Line voltage j shares status B bit j with phase voltage j; a set bit draws 0 rather
            // than a hole when the value is valid.
            const bool failed = (m_v.GetStatusB() >> j) & 1U;
            m_out.ValueOr(kULine[std::size_t(j)], m_index, m_t, m_c.LineVoltage(j) && Valid(u),
                          failed ? 0.0 : u * m_s.voltageRatio, false);
        }
        const double unbalance = m_v.GetVoltageUnbalance(kAverageSlot);
        // Requires a connection type at or after Star in the enum and not Aron, a valid value, not
        // kNoUnbalance, and a value not within 1e-6 of 655.35.
        const bool hasUnbalance = m_c.type >= CVKTConfig::Star && m_c.type != CVKTConfig::Aron && Valid(unbalance) &&
                                  unbalance != CAktData::kNoUnbalance && std::fabs(unbalance - 655.35) > 1e-6;
        m_out.ValueOr(kUnbalance, m_index, m_t, hasUnbalance, unbalance, false);
        const double fr = m_v.GetFrequency(kAverageSlot);
        m_out.ValueOr(kFr, m_index, m_t, m_v.HasFrequency(kAverageSlot) && Valid(fr), fr, false);
        const double temperature = m_v.GetTemperature(kAverageSlot);
        m_out.ValueOr(kT, m_index, m_t, m_v.HasTemperature(kAverageSlot) && Valid(temperature), temperature, false);
        DrawTotals();
    }

private:
    // Input 3 has its own voltage and current ratios.
    double VoltageRatio(int i) const { return i == 3 ? m_s.voltageRatio4 : m_s.voltageRatio; }
    double CurrentRatio(int i) const { return i == 3 ? m_s.currentRatio4 : m_s.currentRatio; }
    // An overload or phase flag hides the input's cos and power factor.
    bool Blocked(int i) const { return m_v.HasOverloadFlag(i) || m_v.HasPhaseFlag(i); }

    void DrawInput(int i)
    {
        const std::size_t n = std::size_t(i);
        const BYTE a = m_v.GetStatusA();
        const BYTE b = m_v.GetStatusB();
        // In status B, bit i marks a failed voltage and bit i + 4 a failed current; a failed
        // reading is still drawn, as 0.
        const bool voltageFailed = (b >> i) & 1U;
        const bool currentFailed = (b >> (i + 4)) & 1U;

        const double u = m_v.GetVoltage(i, kAverageSlot);
        m_out.ValueOr(kU[n], m_index, m_t, m_c.Voltage(i) && Valid(u), voltageFailed ? 0.0 : u * VoltageRatio(i),
                      false);
        const double current = m_v.GetCurrent(i, kAverageSlot);
        m_out.ValueOr(kI[n], m_index, m_t, m_c.Current(i) && Valid(current),
                      currentFailed ? 0.0 : current * CurrentRatio(i), false);

        const double angle = m_v.GetCosPhi(i);
        const double c = std::cos(angle);
        // The cosine is drawn coded: c 1 draws 1.0, c 0.5 draws 1.5, and c -0.5 draws 0.5.
        m_out.ValueOr(kCos[n], m_index, m_t, m_c.Voltage(i) && Valid(angle) && !Blocked(i), c < 0 ? -c : 2 - c,
                      false);

        const double power = VoltageRatio(i) * CurrentRatio(i);
        // A phase flag zeroes P, Q and S but, unlike Blocked, keeps them drawn.
        const bool flagged = m_v.HasPhaseFlag(i);
        const double p = m_v.GetActivePower(i, kAverageSlot, 0);
        const double q = m_v.GetReactivePower(i, kAverageSlot, 0);
        const double s = m_v.GetApparentPower(i, kAverageSlot);
        m_out.ValueOr(kP[n], m_index, m_t, m_c.Voltage(i) && Valid(p), flagged ? 0.0 : p * power, false);
        m_out.ValueOr(kQ[n], m_index, m_t, m_c.Voltage(i) && Valid(q), flagged ? 0.0 : q * power, false);
        m_out.ValueOr(kS[n], m_index, m_t, m_c.Voltage(i) && Valid(s), flagged ? 0.0 : s * power, false);

        if (m_described) {
            // The instrument's own power factor, as the record gives it.
            const double pf = m_v.GetPowerFactor(i, kAverageSlot);
            m_out.ValueOr(kPF[n], m_index, m_t, m_c.Voltage(i) && Valid(pf) && pf <= kMostPowerFactor && !Blocked(i),
                          pf, false);
        } else {
            const bool ok = m_c.Voltage(i) && Valid(p) && Valid(s) && s >= kLeastApparent && !Blocked(i);
            // p 80 and s 100 draw 2 - 0.8 = 1.2; when |p| exceeds s the ratio is clamped to 1,
            // which draws 1.0.
            m_out.ValueOr(kPF[n], m_index, m_t, ok, ok ? 2 - std::min(std::fabs(p) / s, 1.0) : 0.0, false);
        }

        const double thdU = m_v.GetThdU(i, kAverageSlot);
        // Without a description, bit i of status A or B hides THD U, and bit i + 4 hides THD I.
        const bool thdUOk = Valid(thdU) && (m_described || !(((a | b) >> i) & 1U));
        m_out.ValueOr(kThdU[n], m_index, m_t, m_c.Voltage(i) && thdUOk, thdU, false);
        const double thdI = m_v.GetThdI(i, kAverageSlot);
        const bool thdIOk = !m_v.IsThdIMissing(i, kAverageSlot) && (m_described || !(((a | b) >> (i + 4)) & 1U));
        m_out.ValueOr(kThdI[n], m_index, m_t, m_c.Current(i) && thdIOk, thdI, false);
    }

    // Marks the four totals as gaps at this index, for a connection with no totals.
    void GapTotals()
    {
        for (int q : {k3PF, k3P, k3Q, k3S})
            m_out.Gap(q, m_index, false);
    }

    // Only inputs 0 to 2 that InTotals admits count, so an overload on the fourth input leaves the
    // totals' power factor drawn.
    bool UsedInputOverloaded() const
    {
        for (int i = 0; i < 3; ++i)
            if (m_c.InTotals(i) && m_v.HasOverloadFlag(i))
                return true;
        return false;
    }

    // Totals follow the connection type and are scaled by the first three inputs' ratios, never
    // the fourth input's.
    void DrawTotals()
    {
        if (m_c.type == CVKTConfig::Single) {
            GapTotals();
            return;
        }
        // The record's own sums, as the values and the list show them.
        const int c = m_c.type;
        const double power = m_s.voltageRatio * m_s.currentRatio;
        const double p = m_v.GetTotalActivePower(c, kAverageSlot, 0);
        const double q = m_v.GetTotalReactivePower(c, kAverageSlot, 0);
        const double s = m_v.GetTotalApparentPower(c, kAverageSlot);
        m_out.ValueOr(k3P, m_index, m_t, Valid(p), p * power, false);
        m_out.ValueOr(k3Q, m_index, m_t, Valid(q), q * power, false);
        m_out.ValueOr(k3S, m_index, m_t, Valid(s), s * power, false);
        if (m_described) {
            const double pf = m_v.GetTotalPowerFactor(c, kAverageSlot);
            m_out.ValueOr(k3PF, m_index, m_t, Valid(pf) && pf <= kMostPowerFactor && !UsedInputOverloaded(), pf,
                          false);
            return;
        }
        // Same computed power factor as per input, held back when any summed input is overloaded.
        const bool ok = Valid(p) && Valid(s) && s >= kLeastApparent && !UsedInputOverloaded();
        m_out.ValueOr(k3PF, m_index, m_t, ok, ok ? 2 - std::min(std::fabs(p) / s, 1.0) : 0.0, false);
    }

    SeriesPoints& m_out;
    int m_index;
    CTime m_t;
    const CAktData& m_v;
    const CVKTSeriesScales& m_s;
    Connection m_c;
    bool m_described;
};

} // namespace

// Only a settings record at least CVKTConfig::kImageSize bytes long is read, as a raw image; a
// shorter one leaves the scales as they are.
void FollowVKTSettings(const CArchivRecord& r, CVKTSeriesScales& scales)
{
    if (r.type != kRecordSettings || r.data.size() < CVKTConfig::kImageSize)
        return;
    CVKTConfig config;
    config.FromRaw(reinterpret_cast<const BYTE*>(r.data.constData()));
    scales.voltageRatio = config.GetPrimary();
    scales.voltageRatio4 = config.GetSecondVtRatio();
    scales.currentRatio = config.GetRatio();
    scales.currentRatio4 = config.GetCt4Ratio();
    scales.connectionType = config.GetConnection();
}

// `scales` is a copy that each settings record updates for the records after it.
int ExtractVKTSeries(const CArchivSeriesRegistry& registry, const CArchivRecordList& records, int channel,
                     int endIndex, int startIndex, CVKTSeriesScales scales)
{
    CVKTRecordDecoder decoder;
    // Shared by both callbacks: a status record resets it to 0, any other decoded non-VKT record
    // replaces it, and kRecordVKT records keep it.
    BYTE faultState = 0;
    return WalkSeries(
        registry, kFamilyVKT, records, channel, endIndex, startIndex, 0,
        [&](const CArchivRecord& r) {
            // Every record reaches the decoder, whether or not it is drawn.
            decoder.Observe(r);
            if (r.type == kRecordSettings) {
                FollowVKTSettings(r, scales);
            } else if (r.type == kRecordStatus) {
                faultState = 0;
            }
        },
        [&](SeriesPoints& out, int index, const CArchivRecord& r, int) {
            // The int state from WalkSeries is unused, because the decoder holds what carries
            // over; a record that fails to decode is not drawn.
            if (!decoder.Decode(r))
                return false;
            const CAktData& v = decoder.Values();
            // The instrument's own records carry no fault state: the one
            // before them stays in force.
            if (r.type != kRecordVKT)
                faultState = v.GetFaultState();
            if (faultState & kFaultMask)
                return false;
            VKTDrawer(out, index, CTime(r.time), v, scales).Draw();
            return true;
        });
}

} // namespace archive
