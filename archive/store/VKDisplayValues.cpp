/*
 * Turns the latest VK measurement into texts for a values dialog and into floats for a panel, and
 * keeps dialog captions in step with unit multipliers. The text helpers scale raw codes by the
 * transformer ratios, format them with the chosen number formats, and give "--" for missing codes.
 * PanelValues instead gives floats, with a fixed marker per quantity for missing values.
 * FillValuesDialog and GetPanelValues read the latest values and display settings from the store,
 * then hand them to FormatValues or PanelValues. CValuesDialogCaptions remembers the last
 * multipliers and reports only captions whose multiplier changed.
 */
#include "archive/store/VKDisplayValues.h"

#include "archive/store/VKArchivData.h"

#include <cmath>

namespace {

constexpr double kDisplayPowerUnit = 320000.0;
constexpr double kCurrentUnit = 3200.0;
const QString kDisplayMissing = QStringLiteral("--");

// Panel markers of a missing value, by quantity.
constexpr float kPanelNoVoltage = -1e17f;
constexpr float kPanelNoFactor = -2.0f;
constexpr float kPanelNoPower = -1e12f;
constexpr float kPanelNoThd = -1.0f;
constexpr float kPanelNoTotalFactor = 2.0f;
constexpr float kPanelNoFrequency = 100.0f;
constexpr float kPanelNoTemperature = 100000.0f;
constexpr float kPanelNoTotalP = -1e14f;

// Decoded values equal to kNoValue become the given marker.
float PanelDecoded(double value, float missing)
{
    return value == kNoValue ? missing : float(value);
}

} // namespace

// ---- Captions ------------------------------------------------------------------

QString CValuesDialogCaptions::PowerCaption(int kind, int multiplier)
{
    static const char* const units[3] = {"W", "var", "VA"};
    static const char* const names[3] = {"P[", "Q[", "S["};
    // A kind outside 0..2 falls back to P, and any multiplier other than 1 or 1000 gives "M".
    // Example: kind 1 with 1000 gives "Q[kvar]".
    const int k = kind >= 0 && kind < 3 ? kind : 0;
    const QString prefix = multiplier == 1 ? QString() : multiplier == 1000 ? QStringLiteral("k") : QStringLiteral("M");
    return QLatin1String(names[k]) + prefix + QLatin1String(units[k]) + QLatin1Char(']');
}

QString CValuesDialogCaptions::VoltageCaption(bool line, int multiplier)
{
    // Any multiplier other than 1 is shown as kV.
    return (line ? QStringLiteral("U L-L[") : QStringLiteral("U L-N["))
           + (multiplier == 1 ? QStringLiteral("V]") : QStringLiteral("kV]"));
}

QString CValuesDialogCaptions::CurrentCaption(int multiplier)
{
    return multiplier == 1 ? QStringLiteral("I[A]") : QStringLiteral("I[kA]");
}

// Only groups whose multiplier differs from the remembered one are returned and remembered.
// Example: power moving from 1 to 1000 yields the three power captions only.
std::vector<CValuesDialogCaption> CValuesDialogCaptions::Update(int voltageMultiplier, int currentMultiplier,
                                                                int powerMultiplier)
{
    std::vector<CValuesDialogCaption> captions;
    if (powerMultiplier != m_power) {
        m_power = powerMultiplier;
        captions.push_back({m_ids.power, PowerCaption(0, powerMultiplier)});
        captions.push_back({m_ids.reactive, PowerCaption(1, powerMultiplier)});
        captions.push_back({m_ids.apparent, PowerCaption(2, powerMultiplier)});
    }
    if (voltageMultiplier != m_voltage) {
        m_voltage = voltageMultiplier;
        captions.push_back({m_ids.phaseVoltage, VoltageCaption(false, voltageMultiplier)});
        captions.push_back({m_ids.lineVoltage, VoltageCaption(true, voltageMultiplier)});
    }
    if (currentMultiplier != m_current) {
        m_current = currentMultiplier;
        captions.push_back({m_ids.current, CurrentCaption(currentMultiplier)});
    }
    return captions;
}

// ---- VK ------------------------------------------------------------------------

bool CVKValuesLayout::Take(const CVKValueTexts& texts)
{
    // Without values the layout is left alone and false returned. true means the variant bit or
    // the connection mode changed.
    if (!texts.hasValues || (texts.variantBit0 == variantBit0 && texts.connectionMode2 == connectionMode2))
        return false;
    variantBit0 = texts.variantBit0;
    connectionMode2 = texts.connectionMode2;
    return true;
}

namespace archive::vk {

QString VoltageText(WORD code, double voltageRatio, const CArchivNumberFormat& format)
{
    // Codes are tenths of a volt: code 2300 with ratio 1 gives 230.0 V before scaling.
    return code == CVKAktData::kNoVoltage ? kDisplayMissing : FormatScaled(format, code * voltageRatio / 10.0);
}

QString CurrentText(std::int16_t code, double currentRatio, const CArchivNumberFormat& format, bool magnitude)
{
    if (code == CVKAktData::kNoCurrent)
        return kDisplayMissing;
    // 3200 units per ampere: code 3200 with current ratio 50 gives 50 A. magnitude drops the sign.
    const double amperes = code * currentRatio / kCurrentUnit;
    return FormatScaled(format, magnitude ? std::fabs(amperes) : amperes);
}

QString FactorText(std::int8_t code, bool magnitude)
{
    if (code == CVKAktData::kNoFactor)
        return kDisplayMissing;
    // Codes are hundredths: code -85 gives -0.85.
    const double value = code * 0.01;
    return FormatArchivNumber(QStringLiteral("%0.2f"), magnitude ? std::fabs(value) : value);
}

QString PowerText(std::int32_t code, double currentRatio, double voltageRatio, const CArchivNumberFormat& format)
{
    return code == CVKAktData::kNoPower ? kDisplayMissing
                                        : FormatScaled(format, code * currentRatio * voltageRatio / kDisplayPowerUnit);
}

QString DecodedText(double value)
{
    return value == kNoValue ? kDisplayMissing : FormatArchivNumber(QStringLiteral("%0.1f"), value);
}

QString TemperatureText(BYTE code, const CVKDisplaySettings& s)
{
    // Temperature is shown only when variant bit 0 is set and the code is not the missing code.
    if (!s.variantBit0 || code == CVKAktData::kNoCode)
        return kDisplayMissing;
    return FormatArchivNumber(QStringLiteral("%0.1f"),
                              code * double(s.temperatureSlope) + double(s.temperatureOffset));
}

CVKValueTexts FormatValues(const CVKAktData& v, int newData, const CVKDisplaySettings& settings)
{
    const CVKRatioScales& s = settings.scales;
    CVKValueTexts t;
    t.modelIndex = settings.modelIndex;
    // Without new data every text becomes "--" and every bar kNoBar. The multipliers, variant bit
    // and connection mode are left unset.
    if (!newData) {
        for (auto* texts : {&t.u, &t.pf, &t.cosPhi, &t.uLine, &t.thdU, &t.p, &t.q, &t.s, &t.i, &t.thdI})
            texts->fill(kDisplayMissing);
        for (QString* text : {&t.frequency, &t.temperature, &t.p3, &t.q3, &t.s3, &t.pf3})
            *text = kDisplayMissing;
        for (auto* bars : {&t.voltageOdd, &t.voltageEven, &t.currentOdd, &t.currentEven})
            bars->fill(CVKValueTexts::kNoBar);
        return t;
    }
    t.hasValues = true;
    t.variantBit0 = settings.variantBit0;
    t.connectionMode2 = settings.connectionMode2;
    t.voltageMultiplier = s.voltage.multiplier;
    t.currentMultiplier = s.current.multiplier;
    t.powerMultiplier = s.power.multiplier;
    const double vt = s.voltageRatio;
    const double ct = s.currentRatio;
    // Phase powers are not measured in connection mode 2; with the totals
    // layout the first slots hold the three-phase values, not the phases'.
    const bool noPhasePowers = settings.connectionMode2 != 0;
    // In the totals layout only the per-phase P is hidden; Q and S still show.
    const bool noPhaseP = noPhasePowers || v.HasTotals();
    for (int k = 0; k < 3; ++k) {
        const auto at = std::size_t(k);
        t.u[at] = VoltageText(v.GetU(k), vt, s.voltage);
        t.pf[at] = FactorText(v.GetPF(k), true);
        t.cosPhi[at] = FactorText(v.GetCos(k), false);
        t.uLine[at] = VoltageText(v.GetULine(k), vt, s.voltage);
        t.thdU[at] = DecodedText(v.GetVoltageHarmonics().GetThd(k));
        t.p[at] = noPhaseP ? kDisplayMissing : PowerText(v.GetP(k), ct, vt, s.power);
        t.q[at] = noPhasePowers ? kDisplayMissing : PowerText(v.GetQ(k), ct, vt, s.power);
        t.s[at] = noPhasePowers ? kDisplayMissing : PowerText(v.GetS(k), ct, vt, s.power);
        t.i[at] = CurrentText(v.GetI(k), ct, s.current, true);
        t.thdI[at] = DecodedText(v.GetCurrentHarmonics().GetThd(k));
        for (int h = 0; h < CVKHarmonicBlock::kOrders; ++h) {
            // Each phase owns 12 bars per array. Even orders go to the even arrays and odd orders
            // to the odd ones. Example: phase 1, h = 5 lands at bar 14 of the odd arrays.
            const auto bar = std::size_t(12 * k + h / 2);
            const bool odd = h % 2 != 0;
            (odd ? t.voltageOdd : t.voltageEven)[bar] = float(v.GetVoltageHarmonics().GetHarmonic(k, h));
            (odd ? t.currentOdd : t.currentEven)[bar] = float(v.GetCurrentHarmonics().GetHarmonic(k, h));
        }
    }
    t.frequency = DecodedText(v.GetFrequency());
    t.temperature = TemperatureText(v.GetTemperatureCode(), settings);
    const CVKArchivData::Totals totals = CVKArchivData::ComputeTotals(v, ct, vt, settings.connectionMode2);
    t.p3 = totals.hasP ? FormatScaled(s.power, totals.p) : kDisplayMissing;
    t.q3 = totals.hasQ ? FormatScaled(s.power, totals.q) : kDisplayMissing;
    t.s3 = totals.hasS ? FormatScaled(s.power, totals.s) : kDisplayMissing;
    // Total PF is shown as a magnitude.
    t.pf3 = totals.hasPF ? FormatArchivNumber(QStringLiteral("%0.2f"), std::fabs(totals.pf)) : kDisplayMissing;
    return t;
}

CVKPanelValues PanelValues(const CVKAktData& v, int newData, const CVKDisplaySettings& s, int kind)
{
    CVKPanelValues panel;
    panel.connectionMode2 = s.connectionMode2;
    // Without new data only the connection mode is filled in.
    if (!newData)
        return panel;
    const double vt = s.scales.voltageRatio;
    const double ct = s.scales.currentRatio;
    const BYTE flags = v.GetPowerLayout();
    // The two lowest flag bits are reported as given.
    panel.bits = {flags & 1, flags & 2};
    auto& out = panel.out;

    if (kind == 5 || kind == 9) {
        // The panel sums the phases whatever layout the flags byte names.
        CVKAktData phases = v;
        phases.SetPowerLayout(0);
        const CVKArchivData::Totals totals = CVKArchivData::ComputeTotals(phases, ct, vt, s.connectionMode2);
        if (kind == 5) {
            out[0] = totals.hasPF ? float(std::fabs(totals.pf)) : kPanelNoTotalFactor;
            out[1] = PanelDecoded(v.GetFrequency(), kPanelNoFrequency);
            const BYTE code = v.GetTemperatureCode();
            out[2] = !s.variantBit0 || code == CVKAktData::kNoCode
                         ? kPanelNoTemperature
                         : float(code * double(s.temperatureSlope) + double(s.temperatureOffset));
        } else {
            // Kind 9 gives total P, Q and S; a missing P uses its own marker.
            out[0] = totals.hasP ? float(totals.p) : kPanelNoTotalP;
            out[1] = totals.hasQ ? float(totals.q) : kPanelNoPower;
            out[2] = totals.hasS ? float(totals.s) : kPanelNoPower;
        }
        return panel;
    }

    const double powerFactor = ct * vt / kDisplayPowerUnit;
    auto power = [powerFactor](std::int32_t code) {
        return code == CVKAktData::kNoPower ? kPanelNoPower : float(code * powerFactor);
    };
    auto factor = [](std::int8_t code) { return code == CVKAktData::kNoFactor ? kPanelNoFactor : float(code * 0.01); };
    for (int k = 0; k < 3; ++k) {
        float& o = out[std::size_t(k)];
        switch (kind) {
        case 0:
            o = v.GetU(k) == CVKAktData::kNoVoltage ? kPanelNoVoltage : float(v.GetU(k) * vt * 0.1);
            break;
        case 1:
            // A missing current uses the same marker as a missing voltage.
            o = v.GetI(k) == CVKAktData::kNoCurrent ? kPanelNoVoltage : float(v.GetI(k) * ct / kCurrentUnit);
            break;
        case 2:
            o = factor(v.GetPF(k));
            break;
        case 3:
            // The panel shows magnitudes: a missing line voltage marked -1
            // would read 1 V. It is out of range like a missing phase voltage.
            o = v.GetULine(k) == CVKAktData::kNoVoltage ? kPanelNoVoltage : float(v.GetULine(k) * vt * 0.1);
            break;
        case 4:
            o = factor(v.GetCos(k));
            break;
        case 6:
            o = power(v.GetP(k));
            break;
        case 7:
            o = power(v.GetQ(k));
            break;
        case 8:
            o = power(v.GetS(k));
            break;
        case 10:
            o = PanelDecoded(v.GetVoltageHarmonics().GetThd(k), kPanelNoThd);
            break;
        case 11:
            o = PanelDecoded(v.GetCurrentHarmonics().GetThd(k), kPanelNoThd);
            break;
        // Kinds with no case leave the entry as constructed.
        default:
            break;
        }
    }
    return panel;
}

CVKDisplaySettings ReadDisplaySettings(const CVKArchivData& store)
{
    CVKDisplaySettings s;
    s.scales = ReadRatioScales(store);
    store.GetTemperatureScale(s.temperatureSlope, s.temperatureOffset);
    s.variantBit0 = store.HasVariantBit0();
    s.connectionMode2 = store.IsConnectionMode2();
    s.modelIndex = store.GetModelIndex();
    return s;
}

CVKRatioScales ReadRatioScales(const CVKFamilyArchivData& store)
{
    // The default constructor's formats are overwritten by the store's stored ratios and formats,
    // and the changed flags stay as the constructor left them.
    CVKRatioScales s;
    store.GetScaleU(s.voltageRatio, s.voltage.format, s.voltage.multiplier);
    store.GetScaleI(s.currentRatio, s.current.format, s.current.multiplier);
    store.GetScalePower(s.power.format, s.power.multiplier);
    return s;
}

CVKValueTexts FillValuesDialog(const CVKArchivData& store)
{
    CVKAktData values;
    int newData = 0;
    // newData stays 0 unless the store reports new values, in which case the dialog shows all
    // "--".
    store.GetLatestValues(values, newData);
    return FormatValues(values, newData, ReadDisplaySettings(store));
}

CVKPanelValues GetPanelValues(const CVKArchivData& store, int kind)
{
    CVKAktData values;
    int newData = 0;
    store.GetLatestValues(values, newData);
    return PanelValues(values, newData, ReadDisplaySettings(store), kind);
}

} // namespace archive::vk
