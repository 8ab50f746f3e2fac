/*
 * Converts between stored statistics settings records and the values that the dialog fields show,
 * and keeps the derived fields consistent. Load rounds record values into CFields and replaces
 * out-of-range sets with defaults. Store writes the fields back, deriving the other voltage, the
 * power split and the current. The Edited functions recompute dependent fields while the user
 * types, gated by IsHalfTyped. Power factor positions map to signed factors both ways.
 */
#include "charts/StatSettingsMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace statsettings {

namespace {

// The products are taken in double precision and stored as floats, so a
// float just below a round value (1.15f) truncates the way users are used to.
// They are cut in double precision too: the numbers the fields take reach
// 10^15, far beyond an int.
double Cut(double v)
{
    return std::trunc(v);
}
float Round2(double v)
{
    // Rounds half up to two decimals: 220.456 → 22045.6 + 0.5 → 22046 → 220.46.
    return float(Cut(v * 100.0 + 0.5) * 0.01);
}
float Round1(double v)
{
    return float(Cut(v * 10.0 + 0.5) * 0.1);
}
float Kilo(double watts)
{
    // Converts watts to kilowatts, rounded to whole watts: 3300.4 W → 3300.9 → 3300 → 3.3.
    return float(Cut(watts + 0.5) * 0.001);
}
bool In(float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}
// Truncated, not rounded: the current never shows more than the power allows.
float CurrentOf(double powerPhaseKva, double voltageNeutral)
{
    // At 1.1 kVA and 220 V, 1100/220 = 5 → 500 → 5.00 A. At 1.0 kVA and 230 V, 434.78… is cut to
    // 434, giving 4.34 A.
    return float(Cut(powerPhaseKva * 1000.0 / voltageNeutral * 100.0) * 0.01);
}

} // namespace

QStringList WindowNames()
{
    return {QStringLiteral("1 min"), QStringLiteral("3 min"), QStringLiteral("10 min"),
            QStringLiteral("15 min"), QStringLiteral("1 hod"), QStringLiteral("2 hod")};
}

int WindowWidthAt(int index)
{
    // An out-of-range index takes the first or last width instead of reading past the table.
    return kWindowWidths[std::size_t(std::clamp(index, 0, int(kWindowWidths.size()) - 1))];
}

namespace {

// What both kinds of record share: windows, current, three-phase power and
// voltages, rounded as the fields show them.
template <class Record>
CFields LoadCommon(const Record& record)
{
    CFields f;
    f.window1 = WindowIndexOf(record.window1);
    f.window2 = WindowIndexOf(record.window2);
    f.current = Round2(record.nominalCurrent);
    f.power3 = Kilo(record.nominalPower);
    f.voltageLine = Round1(record.nominalVoltageLine);
    f.voltageNeutral = Round1(record.nominalVoltage);
    return f;
}

bool VoltagesInRange(const CFields& f)
{
    return In(f.voltageLine, kVoltageMin, kVoltageMax) && In(f.voltageNeutral, kVoltageMin, kVoltageMax);
}

template <class Record>
void StoreCommon(const CFields& f, Record& record)
{
    record.window1 = WindowWidthAt(f.window1);
    record.window2 = WindowWidthAt(f.window2);
    // Only the voltage of the chosen mode is taken as typed, and the other is derived with √3; for
    // example, 230 V L-N stores about 398.37 V L-L.
    if (f.voltage == kLineToNeutral) {
        record.nominalVoltage = f.voltageNeutral;
        record.nominalVoltageLine = f.voltageNeutral * 1.7320508f;
    } else {
        record.nominalVoltageLine = f.voltageLine;
        record.nominalVoltage = f.voltageLine * 0.57735026f;
    }
}

} // namespace

CFields Load(const CVKFamilyStatSettings& record)
{
    CFields f = LoadCommon(record);
    f.powerPhase = Kilo(record.nominalPowerPhase);
    // Any out-of-range power or voltage resets all of them together to one consistent set: 1.1 kVA
    // × 3 = 3.3 kVA, 220 V × √3 ≈ 381.05 V, and 1100 W / 220 V = 5 A. The windows are kept.
    if (!In(f.powerPhase, kPowerMin, kPowerMax) || !In(f.power3, kPowerMin, kPowerMax) || !VoltagesInRange(f)) {
        f.current = 5.0f;
        f.powerPhase = 1.1f;
        f.power3 = 3.3f;
        f.voltageLine = 381.05118f;
        f.voltageNeutral = 220.0f;
    }
    return f;
}

void Store(const CFields& f, CVKFamilyStatSettings& record)
{
    StoreCommon(f, record);
    if (f.phase == kOnePhase) {
        record.nominalPowerPhase = f.powerPhase * 1000.0f;
        // With the one-phase choice, the per-phase power is typed and the total is three times it.
        // Otherwise the total is split into thirds.
        record.nominalPower = record.nominalPowerPhase * 3.0f;
    } else {
        record.nominalPower = f.power3 * 1000.0f;
        record.nominalPowerPhase = record.nominalPower * 0.33333334f;
    }
    // The current is computed from the stored values, so it follows the voltage chosen above: 1100
    // W / 220 V = 5 A.
    record.nominalCurrent = record.nominalPowerPhase / record.nominalVoltage;
}

CFields Load(const CQorinStatSettings& record)
{
    CFields f = LoadCommon(record);
    // Choice 0 stands for fromInstrument being set, and Store maps it back the same way.
    f.powerFactorChoice = record.fromInstrument ? 0 : 1;
    if (!In(f.power3, kPowerMin, kPowerMax) || !VoltagesInRange(f)) {
        f.current = 5.0f;
        f.power3 = 3.3f;
        f.voltageLine = 381.05118f;
        f.voltageNeutral = 220.0f;
    }
    f.powerFactorPosition = PositionOf(record.requiredPowerFactor);
    return f;
}

void Store(const CFields& f, CQorinStatSettings& record)
{
    StoreCommon(f, record);
    record.nominalPower = f.power3 * 1000.0f;
    // Per-phase power is a third of the total: 3300 W / 3 / 220 V = 5 A.
    record.nominalCurrent = record.nominalPower * 0.33333334f / record.nominalVoltage;
    record.requiredPowerFactor = PowerFactorAt(f.powerFactorPosition);
    record.fromInstrument = f.powerFactorChoice == 0 ? 1 : 0;
}

bool IsHalfTyped(const QString& text, const QStringList& zeroLike)
{
    // Empty text, one of the listed zero forms, or a trailing dot counts as not finished.
    return text.isEmpty() || zeroLike.contains(text) || text.endsWith(QLatin1Char('.'));
}

QStringList VoltageZeroTexts()
{
    return {QStringLiteral("0"), QStringLiteral("0."), QStringLiteral("0.0")};
}

QStringList PowerPhaseZeroTexts()
{
    return {QStringLiteral("0"), QStringLiteral("0."), QStringLiteral("0.0"), QStringLiteral("0.00"),
            QStringLiteral(".00")};
}

QStringList PowerZeroTexts()
{
    return {QStringLiteral("0"), QStringLiteral("0.0"), QStringLiteral(".0"), QStringLiteral("0.00"),
            QStringLiteral(".00")};
}

void VoltageEdited(CFields& f, bool qorin)
{
    double neutral = f.voltageNeutral;
    if (f.voltage == kLineToLine) {
        // With L-L typed, 400 V gives 230.940… V. The field shows this rounded to 230.94, while
        // the current uses the unrounded value.
        neutral = f.voltageLine * 0.57735026;
        f.voltageNeutral = Round2(neutral);
    } else {
        // With L-N typed, 230 V → 39837.17 + 0.5 → 39837 → 398.37 V.
        f.voltageLine = float(Cut(f.voltageNeutral * 173.20508 + 0.5) * 0.01);
    }
    // A zero voltage leaves the current as it was instead of dividing by zero.
    if (neutral == 0.0)
        return;
    f.current = qorin ? float(Cut(f.power3 * 333.33334 / neutral * 100.0) * 0.01) : CurrentOf(f.powerPhase, neutral);
}

void PowerEdited(CFields& f)
{
    double phase = f.powerPhase;
    if (f.phase == kOnePhase) {
        // 1.1 kVA per phase → 3300.5 → 3300 → 3.3 kVA in total.
        f.power3 = float(Cut(f.powerPhase * 3000.0 + 0.5) * 0.001);
    } else {
        phase = f.power3 * 0.33333334;
        f.powerPhase = float(Cut(phase * 1000.0 + 0.5) * 0.001);
    }
    // The current is recomputed only when both the power and the neutral voltage are non-zero.
    if (phase != 0.0 && f.voltageNeutral != 0.0f)
        f.current = CurrentOf(phase, f.voltageNeutral);
}

void QorinPowerEdited(CFields& f)
{
    const double phase = f.power3 * 0.33333334;
    if (phase != 0.0 && f.voltageNeutral != 0.0f)
        f.current = CurrentOf(phase, f.voltageNeutral);
}

float PowerFactorAt(int position)
{
    // Positions 0 to 9 give −0.90 to −0.99, and positions 10 to 30 run from 1.00 down to 0.80; for
    // example, 12 → 0.98.
    return float(position < 10 ? -(position * 0.01 + 0.9) : 1.1 - position * 0.01);
}

QString PowerFactorText(int position)
{
    return QString::asprintf("%0.2f", double(PowerFactorAt(position)));
}

// The inverse of PowerFactorAt: 0.95 → 110 − 95 = 15, and −0.92 → 92 − 90 = 2. A factor outside
// those two ranges gives fallback.
int PositionOf(float f, int fallback)
{
    if (f >= 0) {
        const double p = 110 - Cut(f * 100.0 + 0.5);
        return p >= 10 && p <= 30 ? int(p) : fallback;
    }
    // A stored factor may be anything, also beyond an int once scaled.
    const double p = Cut(-f * 100.0 + 0.5) - 90;
    return p >= 0 && p <= 9 ? int(p) : fallback;
}

int ParsePowerFactor(const QString& text, bool& refused)
{
    const QByteArray bytes = text.left(10).trimmed().toLatin1();
    double v = std::atof(bytes.constData());
    // Accepted values are 0.8 to 1.0 and −0.99 to −0.90. Anything else, including text that atof
    // cannot read and so turns into 0, is replaced by 0.98 (position 12), and refused is set.
    refused = !((v >= 0.8 && v <= 1.0) || (v >= -0.99 && v <= -0.9));
    if (refused)
        v = 0.98;
    return v >= 0 ? 110 - int(v * 100 + 0.5) : int(-v * 100 + 0.5) - 90;
}

QString RangeProblem(const CFields& f, bool qorin)
{
    const auto message = [](const char* lo, const char* hi) {
        return QStringLiteral("Zadejte číslo od %1 do %2.").arg(QLatin1String(lo), QLatin1String(hi));
    };
    // Per-phase power is checked only outside Qorin, where that field exists. The message of the
    // first failing group is returned, and an empty string means everything is in range.
    if (!qorin && !In(f.powerPhase, kPowerMin, kPowerMax))
        return message("0.0001", "1e+015");
    if (!In(f.power3, kPowerMin, kPowerMax))
        return message("0.0001", "1e+015");
    if (!In(f.voltageLine, kVoltageMin, kVoltageMax) || !In(f.voltageNeutral, kVoltageMin, kVoltageMax))
        return message("0.01", "1e+012");
    return QString();
}

QString FloatText(float value)
{
    // Uses six significant digits, so 398.37168 shows as 398.372 and trailing zeros are dropped.
    return QString::number(double(value), 'g', 6);
}

} // namespace statsettings
