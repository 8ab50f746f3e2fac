// The reading side of the VK archive: rows of the value list and their
// value rules.
#include "archive/store/VKArchivData.h"

#include "archive/store/VKDisplayValues.h"

#include <algorithm>
#include <cmath>

using platform::CTime;

namespace {

// Raw power codes become watts by multiplying by the current ratio and voltage ratio and dividing
// by this unit.
constexpr double kPowerUnit = 320000.0;
const QString kMissing = QStringLiteral("--");
const QString kTwoDecimals = QStringLiteral("%0.2f");
const QString kOneDecimal = QStringLiteral("%0.1f");

bool PowerPresent(std::int32_t code)
{
    return code != CVKAktData::kNoPower;
}

QString Total(bool present, double value, const CArchivNumberFormat& format)
{
    return present ? FormatScaled(format, value) : kMissing;
}

} // namespace

// Example factor: ct 100 and vt 1 give 100/320000, so code 3200000 becomes 1000 W. In the totals
// layout slot 0 is taken as-is, and hasPF keeps its default.
CVKArchivData::Totals CVKArchivData::ComputeTotals(const CVKAktData& v, double currentRatio, double voltageRatio,
                                                   int connectionMode2)
{
    const double factor = currentRatio * voltageRatio / kPowerUnit;
    Totals t;
    if (v.HasTotals()) {
        t.hasP = PowerPresent(v.GetP(0));
        t.hasQ = PowerPresent(v.GetQ(0));
        t.hasS = PowerPresent(v.GetS(0));
        t.p = v.GetP(0) * factor;
        t.q = v.GetQ(0) * factor;
        t.s = v.GetS(0) * factor;
        return t;
    }
    // A sum is present only when phases 0 and 2 are present and phase 1 is too, unless in mode 2.
    // Mode 2 also leaves phase 1 out of the sum.
    auto sum = [&](std::int32_t (CVKAktData::*get)(int) const, bool& present) {
        const bool second = PowerPresent((v.*get)(1));
        present = PowerPresent((v.*get)(0)) && PowerPresent((v.*get)(2)) && (second || connectionMode2);
        const double p2 = connectionMode2 ? 0.0 : double((v.*get)(1));
        return (double((v.*get)(0)) + double((v.*get)(2)) + p2) * factor;
    };
    t.p = sum(&CVKAktData::GetP, t.hasP);
    t.q = sum(&CVKAktData::GetQ, t.hasQ);
    t.hasS = t.hasP && t.hasQ;
    // Total S is derived from the summed P and Q, not from the stored S codes.
    t.s = std::sqrt(t.p * t.p + t.q * t.q);
    // PF needs |S| ≥ |P| and S at least 1e-8. Example: P 3 and Q 4 give S 5 and pf 0.6.
    t.hasPF = t.hasS && std::fabs(t.s) >= std::fabs(t.p) && std::fabs(t.s) >= 1e-8;
    t.pf = t.hasPF ? std::fabs(t.p) / t.s : 0.0;
    return t;
}

// The time text comes first, then one text per nonzero selection flag in column order. Columns:
// 0–2 U, 3–5 I, 6–8 PF, 9 frequency, 10 temperature, 11–13 cos phi, 14–16 line U, 17–25 P/Q/S per
// phase, 26–31 THD, 32 total PF, 33 total P, 34 total Q; any later column gives total S. Null
// values give "--" for each column.
QStringList CVKArchivData::FormatRecordRow(const int* selection, const CVKAktData* values, CTime time,
                                           float currentRatio, float voltageRatio, float temperatureOffset,
                                           float temperatureSlope, int variantBit0, int connectionMode2) const
{
    QStringList texts;
    const auto checked = std::count_if(selection, selection + kColumnCount, [](int flag) { return flag != 0; });
    texts.reserve(1 + int(checked));
    texts << time.Format(QStringLiteral("%d.%m %H:%M:%S"));
    const CVKWindowScales w = GetWindowScales();
    const double vt = voltageRatio;
    const double ct = currentRatio;
    // Totals are computed once per row and shared by columns 32 and up.
    const Totals totals = values ? ComputeTotals(*values, ct, vt, connectionMode2) : Totals{};
    for (int c = 0; c < kColumnCount; ++c) {
        if (!selection[c])
            continue;
        if (!values) {
            texts << kMissing;
            continue;
        }
        const CVKAktData& v = *values;
        QString text;
        if (c <= 2) {
            text = archive::vk::VoltageText(v.GetU(c), vt, w.voltage);
        } else if (c <= 5) {
            text = archive::vk::CurrentText(v.GetI(c - 3), ct, w.current, false);
        } else if (c <= 8) {
            text = archive::vk::FactorText(v.GetPF(c - 6), false);
        } else if (c == 9) {
            text = archive::vk::DecodedText(v.GetFrequency());
        } else if (c == 10) {
            const BYTE code = v.GetTemperatureCode();
            // Example: code 50, slope 0.5 and offset -20 give 5.0.
            text = !variantBit0 || code == CVKAktData::kNoCode
                       ? kMissing
                       : FormatArchivNumber(kOneDecimal, code * double(temperatureSlope) + temperatureOffset);
        } else if (c <= 13) {
            text = archive::vk::FactorText(v.GetCos(c - 11), false);
        } else if (c <= 16) {
            text = archive::vk::VoltageText(v.GetULine(c - 14), vt, w.voltage);
        } else if (c <= 25) {
            // The phase powers are not measured in connection mode 2; with the
            // totals layout the first P slot holds 3P, not P1.
            const bool hidden = connectionMode2 || (c <= 19 && v.HasTotals());
            // Example: c = 20 reads Q of phase 0, and c = 25 reads S of phase 2.
            const int k = (c - 17) % 3;
            const std::int32_t code = c <= 19 ? v.GetP(k) : c <= 22 ? v.GetQ(k) : v.GetS(k);
            text = hidden ? kMissing : archive::vk::PowerText(code, ct, vt, w.power);
        } else if (c <= 28) {
            text = archive::vk::DecodedText(v.GetVoltageHarmonics().GetThd(c - 26));
        } else if (c <= 31) {
            text = archive::vk::DecodedText(v.GetCurrentHarmonics().GetThd(c - 29));
        } else if (c == 32) {
            text = totals.hasPF ? FormatArchivNumber(kTwoDecimals, totals.pf) : kMissing;
        } else if (c == 33) {
            text = Total(totals.hasP, totals.p, w.power);
        } else if (c == 34) {
            text = Total(totals.hasQ, totals.q, w.power);
        } else {
            text = Total(totals.hasS, totals.s, w.power);
        }
        texts << text;
    }
    return texts;
}

// A record that does not decode as a config leaves every setting as it was. Mode 2 is set only for
// the Aron connection.
void CVKArchivData::RowSettings::Take(const CArchivRecord& record)
{
    CVKConfig config;
    if (!DecodeConfigRecord(record, config))
        return;
    vt = float(config.GetVtRatio());
    ct = float(config.GetCtRatio());
    double lineSlope = 0, lineOffset = 0;
    config.GetTemperatureLine(lineSlope, lineOffset);
    slope = float(lineSlope);
    offset = float(lineOffset);
    mode2 = config.GetConnection() == CVKConfig::Aron ? 1 : 0;
}

std::vector<QStringList> CVKArchivData::GetRecordRows(int index, const int* selection, int& count, int& first,
                                                      std::vector<int>* offsets)
{
    // The starting settings come from the store. Each row is formatted with the settings
    // CollectRows hands to the formatting callback.
    RowSettings held;
    held.vt = GetRatioU();
    held.ct = GetRatioI();
    GetTemperatureScale(held.slope, held.offset);
    held.bit0 = HasVariantBit0();
    held.mode2 = IsConnectionMode2();
    return CollectRows(
        m_rows, index, held, [](CVKAktData& values, const CArchivRecord& r) { return DecodeMeasurement(values, r) != 0; },
        [this, selection](const RowSettings& s, const CVKAktData* values, CTime time) {
            return FormatRecordRow(selection, values, time, s.ct, s.vt, s.offset, s.slope, s.bit0, s.mode2);
        },
        count, first, offsets);
}

QStringList CVKArchivData::GetAxisNames(const int* selection) const
{
    return ColumnAxisNames(selection);
}
