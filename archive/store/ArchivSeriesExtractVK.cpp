/*
 * Turns the VK family's archive records into graph points. ExtractVKSeries walks the records
 * through WalkSeries and hands settings records to FollowVKSettings, so its copy of the scales
 * follows the configured ratios, connection and temperature line. Full records and changed-fields
 * records decode into one CVKAktData that carries over from record to record. DrawVK converts each
 * quantity's raw counts with the step constants and the scales, and DrawTotals adds the
 * three-phase sums and their power factor. Presence masks decide which coded fields a
 * changed-fields record supplies; a full record supplies all of them.
 */
#include "archive/store/ArchivSeriesExtract.h"

#include "archive/store/ArchivSeriesPoints.h"
#include "archive/store/VKArchivData.h"

#include <cmath>
#include <cstdlib>

using platform::CTime;

namespace archive {

namespace {

// Units per raw count, multiplied by the scale ratios: a voltage of 2300 counts at ratio 1 draws
// 230, and a current of 3200 counts at ratio 1 draws 1.0.
constexpr double kVoltageStep = 0.1;
constexpr double kCurrentStep = 0.0003125;
constexpr double kPowerStep = 0.000003125;
// A decoded THD above this is drawn as no value.
constexpr double kThdLimit = 850.0;

// Names of VKQuantityNames by their number.
enum VKQuantity {
    // Each first-phase number is the base of three consecutive series, reached as base + phase;
    // kI1 is the base of four, one per current input (3 to 6).
    kU1 = 0, kI1 = 3, kPF1 = 7, kFr = 10, kT = 11, kCos1 = 12, kULine1 = 15, kP1 = 18, kQ1 = 21, kS1 = 24,
    kThdU1 = 27, kThdI1 = 30, kPF3 = 33, kP3 = 34, kQ3 = 35, kS3 = 36,
};

// Which byte-coded fields a changed-fields record carries; a full record
// carries all of them.
struct VKPresence {
    // All bits are set, so a default-built VKPresence marks every field present, as a full record
    // needs.
    std::uint32_t first = ~0U;
    std::uint32_t second = ~0U;
    std::uint32_t third = ~0U;
};

// Power-factor code: 0x7F no value; 1.0 is unity, 2.0 zero.
bool PowerFactorFromCode(std::int8_t code, double& value)
{
    if (code == 0x7F)
        return false;
    // Both signs map symmetrically onto 1.0 to 2.0: code 100 or -100 gives 1.0, 20 or -20 gives
    // 1.8, and 0 gives 2.0.
    value = code < 0 ? (code + 200) / 100.0 : (200 - code) / 100.0;
    return true;
}

bool PowerCodePresent(std::int32_t v)
{
    return v != CVKAktData::kNoPower;
}

// Draws three-phase P, Q, S and power factor, either from the record's own totals or summed from
// the phases.
void DrawTotals(SeriesPoints& out, int index, CTime t, const CVKAktData& v, const CVKSeriesScales& s)
{
    // Converts counts to power: voltage ratio 100 and current ratio 40 give 0.0125 per count.
    const double factor = s.voltageRatio * s.currentRatio * kPowerStep;
    if (v.HasTotals()) {
        // In connection mode 2 the record's totals are all drawn as missing.
        const bool ok = !s.connectionMode2;
        // When the record has totals, GetP's first three slots are read as total P, Q and S.
        const std::int32_t p = v.GetP(0);
        const std::int32_t q = v.GetP(1);
        const std::int32_t sum = v.GetP(2);
        out.ValueOr(kP3, index, t, ok && PowerCodePresent(p), p * factor, false);
        out.ValueOr(kQ3, index, t, ok && PowerCodePresent(q), q * factor, false);
        out.ValueOr(kS3, index, t, ok && PowerCodePresent(sum), sum * factor, false);
        // The totals' own power factor, from 3P and 3Q as for the phases.
        const double apparent = std::sqrt(double(p) * p + double(q) * q);
        const bool pf = ok && PowerCodePresent(p) && PowerCodePresent(q) && apparent >= 1e-8;
        const double ratio = pf ? p / apparent : 0.0;
        // Uses the same 1-to-2 coding as the codes: a ratio of 0.8 or -0.8 draws 1.2, and a ratio
        // of 1 draws 1.0.
        out.ValueOr(kPF3, index, t, pf, ratio < 0 ? ratio + 2 : 2 - ratio, false);
        return;
    }
    if (!out.Has(kPF3) && !out.Has(kP3) && !out.Has(kQ3) && !out.Has(kS3))
        return; // the power dwords are read only for a series that needs them
    // Phases 1 and 3, and 2 unless the Aron connection leaves it out.
    const auto sum = [&v, &s](std::int32_t (CVKAktData::*get)(int) const, bool& present) {
        // Sums one power kind over the phases through a member pointer; `present` requires every
        // summed phase to have a value, so in mode 2 the middle phase (index 1) is neither summed
        // nor checked.
        present = PowerCodePresent((v.*get)(0)) && PowerCodePresent((v.*get)(2)) &&
                  (s.connectionMode2 || PowerCodePresent((v.*get)(1)));
        return double((v.*get)(0)) + double((v.*get)(2)) + (s.connectionMode2 ? 0.0 : double((v.*get)(1)));
    };
    bool hasP = false;
    bool hasQ = false;
    const double p = sum(&CVKAktData::GetP, hasP);
    const double q = sum(&CVKAktData::GetQ, hasQ);
    // S is derived from the summed P and Q: P 300 and Q 400 give 500 counts.
    const double apparent = std::sqrt(p * p + q * q);
    out.ValueOr(kP3, index, t, hasP, p * factor, false);
    out.ValueOr(kQ3, index, t, hasQ, q * factor, false);
    out.ValueOr(kS3, index, t, hasP && hasQ, apparent * factor, false);
    // The 1e-8 floor keeps p / apparent from dividing by zero when both sums are zero.
    const bool pf = hasP && hasQ && std::fabs(p) <= apparent && apparent >= 1e-8;
    const double ratio = pf ? p / apparent : 0.0;
    out.ValueOr(kPF3, index, t, pf, ratio < 0 ? ratio + 2 : 2 - ratio, false);
}

void DrawVK(SeriesPoints& out, int index, CTime t, const CVKAktData& v, const CVKSeriesScales& s, VKPresence m)
{
    const double power = s.voltageRatio * s.currentRatio * kPowerStep;
    for (int k = 0; k < 3; ++k) {
        const WORD u = v.GetU(k);
        out.ValueOr(kU1 + k, index, t, u != CVKAktData::kNoVoltage, u * s.voltageRatio * kVoltageStep, false);
        const WORD line = v.GetULine(k);
        out.ValueOr(kULine1 + k, index, t, line != CVKAktData::kNoVoltage, line * s.voltageRatio * kVoltageStep,
                    false);
        // The bit says whether this record carries the field; the lambda returns false when the
        // code means no value.
        out.CodedOrHold(kPF1 + k, index, t, Bit(m.first, 8 + k),
                    [&](double& x) { return PowerFactorFromCode(v.GetPF(k), x); });
        out.CodedOrHold(kCos1 + k, index, t, Bit(m.first, 13 + k),
                    [&](double& x) { return CosFromCode(v.GetCos(k), x); });
        out.CodedOrHold(kThdU1 + k, index, t, Bit(m.second, k), [&](double& x) {
            x = CPrevodTyp::DecodeVKThd(v.GetVoltageHarmonics().GetThdCode(k));
            return x <= kThdLimit;
        });
        out.CodedOrHold(kThdI1 + k, index, t, Bit(m.third, k), [&](double& x) {
            x = CPrevodTyp::DecodeVKThd(v.GetCurrentHarmonics().GetThdCode(k));
            return x <= kThdLimit;
        });
        // Per-phase powers are drawn only when the record has no totals and the connection is not
        // mode 2.
        const bool phases = !v.HasTotals() && !s.connectionMode2;
        const std::int32_t p = v.GetP(k);
        const std::int32_t q = v.GetQ(k);
        const std::int32_t apparent = v.GetS(k);
        out.ValueOr(kP1 + k, index, t, phases && PowerCodePresent(p), p * power, false);
        out.ValueOr(kQ1 + k, index, t, phases && PowerCodePresent(q), q * power, false);
        out.ValueOr(kS1 + k, index, t, phases && PowerCodePresent(apparent), apparent * power, false);
    }
    for (int k = 0; k < 4; ++k) {
        // The current code's sign is dropped before the no-current test and the scaling.
        const int current = std::abs(int(v.GetI(k)));
        out.ValueOr(kI1 + k, index, t, current != CVKAktData::kNoCurrent, current * s.currentRatio * kCurrentStep,
                    false);
    }
    out.CodedOrHold(kFr, index, t, Bit(m.first, 11), [&](double& x) {
        x = CPrevodTyp::DecodeVKFrequency(v.GetFrequencyCode());
        // The code is decoded first, but the result counts only when it is not kNoCode.
        return v.GetFrequencyCode() != CVKAktData::kNoCode;
    });
    // The last temperature code stays in force: T is drawn from it always.
    const BYTE code = v.GetTemperatureCode();
    // Drawn only when the scales enable temperature, as code × slope + offset.
    out.ValueOr(kT, index, t, s.temperature && code != CVKAktData::kNoCode,
                code * s.temperatureSlope + s.temperatureOffset, false);
    DrawTotals(out, index, t, v, s);
}

} // namespace

// Leaves the scales untouched unless the record is a settings record whose configuration decodes;
// the temperature flag is not set here.
void FollowVKSettings(const CArchivRecord& r, CVKSeriesScales& scales)
{
    CVKConfig config;
    if (r.type != kRecordSettings || !CVKArchivData::DecodeConfigRecord(r, config))
        return;
    scales.voltageRatio = config.GetVtRatio();
    scales.currentRatio = config.GetCtRatio();
    scales.connectionMode2 = config.GetConnection() == CVKConfig::Aron;
    config.GetTemperatureLine(scales.temperatureSlope, scales.temperatureOffset);
}

// `scales` is taken by value, so settings records met during the walk change only this call's
// copy.
int ExtractVKSeries(const CArchivSeriesRegistry& registry, const CArchivRecordList& records, int channel,
                    int endIndex, int startIndex, CVKSeriesScales scales)
{
    // The CVKAktData passed here is the state every record decodes into, so a changed-fields
    // record updates the values earlier records left.
    return WalkSeries(
        registry, kFamilyVK, records, channel, endIndex, startIndex, CVKAktData(),
        [&scales](const CArchivRecord& r) { FollowVKSettings(r, scales); },
        [&scales](SeriesPoints& out, int index, const CArchivRecord& r, CVKAktData& v) {
            const CTime t(r.time);
            if (r.type == kRecordFull) {
                // A record that fails to decode returns false and draws nothing at this index.
                if (!CVKArchivData::DecodeFullRecord(v, r))
                    return false;
                DrawVK(out, index, t, v, scales, VKPresence{});
                return true;
            }
            if (!CVKArchivData::DecodeDeltaRecord(v, r))
                return false;
            const qsizetype size = r.data.size();
            const char* p = r.data.constData();
            // The masks are the three 32-bit words that close a changed-fields record's data, in
            // first, second, third order.
            DrawVK(out, index, t, v, scales,
                   VKPresence{ReadU32(p + size - 12), ReadU32(p + size - 8), ReadU32(p + size - 4)});
            return true;
        });
}

} // namespace archive
