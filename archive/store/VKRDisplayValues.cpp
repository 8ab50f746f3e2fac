/*
 * Turns a VKR measurement into display texts for the values dialog and into floats for a panel,
 * hiding cells with the same rules the archive value list uses through IsColumnHidden.
 * FillValuesDialog and GetPanelValues read the newest values from a store with GetLatestValues.
 * The first adds the ratio scales and connection type from ReadDisplaySettings and passes
 * everything to FormatValues; the second passes the connection type to PanelValues. Both give
 * empty results when there are no new data or any value is invalid. ThdText, HundredthsText and
 * CosPhiText turn 16-bit codes into texts, and the no-value code shows as "--".
 */
#include "archive/store/VKRDisplayValues.h"

#include "archive/store/VKRArchivData.h"

#include <cmath>

namespace {

// These are the same texts the value list uses for no value and for an unmeasured cell.
const QString kDisplayMissing = QStringLiteral("--");
const QString kDisplayNotMeasured = QStringLiteral("-N-");
const QString kDisplayTwoDecimals = QStringLiteral("%0.2f");
// Angle codes in 0.0001 rad; 15707 is just below a right angle.
constexpr int kRightAngle = 15707;
// Below these a dialog value counts as negative, a panel value likewise.
constexpr double kDialogNegative = -1e-18;
// The panel treats values down to -1e-8 as non-negative; the dialog treats values only down to
// -1e-18 that way.
constexpr double kPanelNegative = -1e-8;

// Columns of the value list, whose hiding rules the dialog shares.
enum Column {
    // Each per-phase quantity takes three columns, with phase k at its base plus k, so kColP + 2
    // is 19. The numbers match the value list's columns, so IsColumnHidden applies to them.
    kColU = 0,
    kColI = 3,
    kColPF = 6,
    kColFrequency = 9,
    kColTemperature = 10,
    kColCos = 11,
    kColULine = 14,
    kColP = 17,
    kColQ = 20,
    kColS = 23,
    kColThdU = 26,
    kColThdI = 29,
    kColPF3 = 32,
    kColP3 = 33,
    kColQ3 = 34,
    kColS3 = 35,
    // Columns 36..38 are the extra line-voltage THD columns.
    kColThdULine = 36,
};

bool NoCode(std::int16_t code)
{
    return code == CVKRAktData::kNoValue16;
}

// The magnitude after "E" when `negative`.
QString Signed(const CArchivNumberFormat& format, double value, bool negative)
{
    // With `negative` set, -5 shows as "E" followed by the text of 5; otherwise the value is
    // formatted with its own sign.
    return negative ? QStringLiteral("E") + FormatScaled(format, std::fabs(value)) : FormatScaled(format, value);
}

// Phases a connection type leaves out of the totals: phase 2 with type 4
// (Aron), phase 3 with type 1 (two phases).
bool Counted(int phase, int connectionType)
{
    // Phases are 0-based here, so phase 1 is the second phase and phase 2 the third.
    return !((phase == 1 && connectionType == CVKRConfig::Aron) || (phase == 2 && connectionType == CVKRConfig::TwoPhases));
}

} // namespace

namespace archive::vkr {

// The code in hundredths of a per cent to tenths, rounded once, half up: a
// half added before the format rounds again would show 2.50 % as "2.6".
QString ThdText(std::int16_t code)
{
    if (NoCode(code))
        return kDisplayMissing;
    // Code 255 gives floor(26.0) = 26 tenths, shown as "2.6"; code 254 gives floor(25.9) = 25,
    // shown as "2.5".
    const double tenths = std::floor((code + 5) / 10.0);
    return FormatArchivNumber(QStringLiteral("%0.1f"), tenths / 10.0);
}

// A 16-bit no-value code is no frequency or temperature either; read as a
// number it would show -327.67. The code is shown as it is, in hundredths:
// half a hundredth added to it would show 50.00 Hz as "50.01".
QString HundredthsText(std::int16_t code)
{
    // Code 5000 shows as "50.00".
    return NoCode(code) ? kDisplayMissing : FormatArchivNumber(kDisplayTwoDecimals, code / 100.0);
}

QString CosPhiText(std::int16_t a)
{
    if (NoCode(a))
        return kDisplayMissing;
    // Angles above 15707 give "C-", 0..15707 give "L+", below -15707 give "L-", and -15707..-1
    // give "C+". The number is |cos| of the angle in radians, so code 5236 shows as "L+0.87".
    const char* prefix = a > kRightAngle ? "C-" : a >= 0 ? "L+" : a < -kRightAngle ? "L-" : "C+";
    return QLatin1String(prefix) + FormatArchivNumber(kDisplayTwoDecimals, std::fabs(std::cos(a * 0.0001)));
}

CVKRValueTexts FormatValues(const CVKRAktData& v, int newData, const CVKRDisplaySettings& settings)
{
    const CVKRatioScales& s = settings.scales;
    CVKRValueTexts t;
    // No new data or any invalid value fills every text with "--" and returns before the
    // connection type and multipliers are set.
    if (!newData || v.HasInvalidValues()) {
        for (auto* texts : {&t.u, &t.i, &t.pf, &t.cosPhi, &t.uLine, &t.p, &t.q, &t.s, &t.thdU, &t.thdI, &t.thdULine})
            texts->fill(kDisplayMissing);
        for (QString* text : {&t.frequency, &t.temperature, &t.pf3, &t.p3, &t.q3, &t.s3})
            *text = kDisplayMissing;
        return t;
    }
    t.hasValues = true;
    const int c = settings.connectionType;
    t.connectionType = c;
    t.voltageMultiplier = s.voltage.multiplier;
    t.currentMultiplier = s.current.multiplier;
    t.powerMultiplier = s.power.multiplier;
    // A cell the connection does not measure reads "-N-" whatever its value.
    auto cell = [c](int column, auto&& text) { return CVKRArchivData::IsColumnHidden(column, c) ? kDisplayNotMeasured : text(); };

    double p3 = 0, q3 = 0, s3 = 0, allUI = 0;
    for (int k = 0; k < 3; ++k) {
        const auto at = std::size_t(k);
        const double u = v.GetUPhase(k);
        const double i = v.GetI(k);
        const double uLine = v.GetULine(k);
        const double ui = u * i;
        // A negative current marks the phase's P and Q with "E", as well as the current itself.
        const bool negativeI = i < kDialogNegative;
        // S is marked when either the voltage or the current is negative.
        const bool negativeS = u < kDialogNegative || negativeI;
        allUI += ui;
        // Totals skip the phases the connection leaves out; allUI counts all three phases and only
        // guards the total power factor.
        if (Counted(k, c)) {
            p3 += v.GetP(k);
            q3 += v.GetQ(k);
            s3 += ui;
        }
        t.u[at] = cell(kColU + k, [&] { return Signed(s.voltage, u, u < kDialogNegative); });
        t.i[at] = cell(kColI + k, [&] { return Signed(s.current, i, negativeI); });
        // Power factor is P / (U·I), shown as "--" when |U·I| < 1e-8.
        t.pf[at] = cell(kColPF + k, [&] {
            return std::fabs(ui) < 1e-8 ? kDisplayMissing : FormatArchivNumber(kDisplayTwoDecimals, v.GetP(k) / ui);
        });
        t.cosPhi[at] = cell(kColCos + k, [&] { return CosPhiText(v.GetAngle(k)); });
        t.uLine[at] = cell(kColULine + k, [&] { return Signed(s.voltage, uLine, uLine < kDialogNegative); });
        t.p[at] = cell(kColP + k, [&] { return Signed(s.power, v.GetP(k), negativeI); });
        t.q[at] = cell(kColQ + k, [&] { return Signed(s.power, v.GetQ(k), negativeI); });
        t.s[at] = cell(kColS + k, [&] { return Signed(s.power, ui, negativeS); });
        t.thdU[at] = cell(kColThdU + k, [&] { return ThdText(v.GetThdU(k)); });
        t.thdI[at] = cell(kColThdI + k, [&] { return ThdText(v.GetThdI(k)); });
        t.thdULine[at] = cell(kColThdULine + k, [&] { return ThdText(v.GetThdULine(k)); });
    }
    t.frequency = cell(kColFrequency, [&] { return HundredthsText(v.GetFrequency()); });
    t.temperature = cell(kColTemperature, [&] { return HundredthsText(v.GetTemperature()); });
    // The total power factor divides p3 by s3 and shows "--" if s3 < 1e-8 or allUI < 1e-9.
    t.pf3 = cell(kColPF3, [&] {
        return s3 < 1e-8 || allUI < 1e-9 ? kDisplayMissing : FormatArchivNumber(kDisplayTwoDecimals, p3 / s3);
    });
    t.p3 = cell(kColP3, [&] { return FormatScaled(s.power, p3); });
    t.q3 = cell(kColQ3, [&] { return FormatScaled(s.power, q3); });
    t.s3 = cell(kColS3, [&] { return FormatScaled(s.power, s3); });
    return t;
}

CVKRPanelValues PanelValues(const CVKRAktData& v, int newData, int connectionType, int kind)
{
    using P = CVKRPanelValues;
    P panel;
    panel.connectionType = connectionType;
    // Without new valid values the panel keeps its default outputs and carries only the connection
    // type.
    if (!newData || v.HasInvalidValues())
        return panel;
    auto& out = panel.out;
    // Scales a 16-bit code, or gives P::kMissing for the no-value code; for example, frequency
    // code 5000 becomes 50.0.
    auto code = [](std::int16_t c, double scale) { return NoCode(c) ? P::kMissing : float(c * scale); };
    auto negativeUI = [&v](int k) { return v.GetUPhase(k) < kPanelNegative || v.GetI(k) < kPanelNegative; };

    // Kinds 5, 7 and 9 (totals) and kinds 14 and 15 fill only out[1] and return here; the other
    // kinds fill out[0..2] in the loop below.
    switch (kind) {
    case 5:
    case 7:
    case 9: {
        double p3 = 0, q3 = 0, s3 = 0;
        bool negative = false;
        for (int k = 0; k < 3; ++k) {
            if (!Counted(k, connectionType))
                continue;
            p3 += v.GetP(k);
            q3 += v.GetQ(k);
            s3 += double(v.GetUPhase(k)) * v.GetI(k);
            negative = negative || negativeUI(k);
        }
        if (kind == 9) {
            // Kind 9 is |p3| / s3, missing when s3 < 1e-8; it sets no negative flag.
            out[1] = s3 < 1e-8 ? P::kMissing : float(std::fabs(p3) / s3);
        } else {
            // Kind 5 is the P total and kind 7 the Q total, flagged negative when any counted
            // phase has a negative U or I.
            out[1] = float(kind == 5 ? p3 : q3);
            if (negative)
                panel.connectionType |= P::kNegativeTotal;
        }
        return panel;
    }
    case 14:
        out[1] = code(v.GetFrequency(), 0.01);
        return panel;
    case 15:
        // A temperature without a value must not read as -327.68 degrees.
        out[1] = code(v.GetTemperature(), 0.01);
        return panel;
    default:
        break;
    }

    // Kinds 1 to 3 store a magnitude and flag a value below -1e-8; kinds 4 and 6 store P or Q with
    // its sign and take the flag from U and I.
    for (int k = 0; k < 3; ++k) {
        float& o = out[std::size_t(k)];
        bool negative = false;
        auto magnitude = [&negative](double value) {
            negative = value < kPanelNegative;
            return float(std::fabs(value));
        };
        switch (kind) {
        case 1:
            o = magnitude(v.GetULine(k));
            break;
        case 2:
            o = magnitude(v.GetUPhase(k));
            break;
        case 3:
            o = magnitude(v.GetI(k));
            break;
        case 4:
        case 6:
            o = kind == 4 ? v.GetP(k) : v.GetQ(k);
            negative = negativeUI(k);
            break;
        case 8: {
            const double u = v.GetUPhase(k);
            const double i = v.GetI(k);
            o = u >= 1e-8 && i >= 1e-8 ? float(std::fabs(v.GetP(k) / (u * i))) : P::kMissing;
            break;
        }
        case 10:
            // Angle codes are in 0.0001 rad, so 15707 becomes 1.5707.
            o = code(v.GetAngle(k), 0.0001);
            break;
        case 11:
            o = code(v.GetThdULine(k), 0.01);
            break;
        case 12:
            o = code(v.GetThdU(k), 0.01);
            break;
        case 13:
            o = code(v.GetThdI(k), 0.01);
            break;
        // Any other kind leaves out[k] at its default.
        default:
            break;
        }
        // Each flagged phase ORs its own bit into connectionType, so that one field carries both
        // the type and the signs.
        if (negative)
            panel.connectionType |= P::NegativePhase(k);
    }
    return panel;
}

CVKRDisplaySettings ReadDisplaySettings(const CVKRArchivData& store)
{
    CVKRDisplaySettings s;
    s.scales = archive::vk::ReadRatioScales(store);
    s.connectionType = store.GetConnectionType();
    return s;
}

CVKRValueTexts FillValuesDialog(const CVKRArchivData& store)
{
    CVKRAktData values;
    int newData = 0;
    // newData says whether the values are new; FormatValues shows "--" everywhere when it is 0.
    store.GetLatestValues(values, newData);
    return FormatValues(values, newData, ReadDisplaySettings(store));
}

CVKRPanelValues GetPanelValues(const CVKRArchivData& store, int kind)
{
    const int connectionType = store.GetConnectionType();
    CVKRAktData values;
    int newData = 0;
    // As in the dialog, a zero newData makes PanelValues return the defaults.
    store.GetLatestValues(values, newData);
    return PanelValues(values, newData, connectionType, kind);
}

} // namespace archive::vkr
