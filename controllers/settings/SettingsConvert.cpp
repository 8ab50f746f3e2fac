/*
 * Converts between the codes the controllers store and the values the settings pages show or step
 * through. Power factors are held as signed hundredths on a scale that runs from the inductive end
 * up to 1.00 and wraps into the capacitive part; the line-up and line-down helpers walk it and
 * report false at its ends. Duskar tariff targets mix power-factor codes with phase-angle codes
 * 101 to 121. Switching-program multipliers are read from the program names, and printed numbers
 * are grouped in thousands.
 */
#include "controllers/settings/SettingsConvert.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace controllers::convert {

namespace {

// Both ranges include their ends.
bool InRanges(double v, double lowA, double highA, double lowB, double highB)
{
    return (v >= lowA && v <= highA) || (v >= lowB && v <= highB);
}

} // namespace

bool IsPfTyped(double value, double capacitiveEnd)
{
    // Rounding to thousandths first lets a typed end such as 0.8 or -0.9 count even when binary
    // error puts it a hair outside.
    const double h = std::round(value * 1000.0) / 1000.0;
    return InRanges(h, 0.8, 1.0, -0.99, capacitiveEnd);
}

int QorinPfCode(double value)
{
    // The factor 1.005 lifts a value sitting just under its hundredth before truncation: 0.95
    // gives 95.475, so 95; -0.95 gives -95.475, truncated toward zero to -95.
    return int(std::trunc(value * 1.005 * 100.0));
}

double QorinPfValue(int code)
{
    const double v = code * 0.01;
    // Half-hundredth margins keep the ends in: code 80 shows 0.80, while code -89 (-0.89) is
    // outside both ranges and shows 1.00.
    return InRanges(v, 0.795, 1.005, -0.995, -0.895) ? v : 1.0;
}

bool QorinPfLineUp(double& value)
{
    bool moved = false;
    // Only values on the scale move; from -0.90, the top of the capacitive part, nothing moves and
    // false is returned. From 1.00 the step gives 1.01, which wraps to -0.99.
    if (value < -0.905 || value > 0.79) {
        value += 0.01;
        moved = true;
    }
    if (value > 1.005)
        value = -0.99;
    return moved;
}

bool QorinPfLineDown(double& value)
{
    bool moved = false;
    // From 0.80 nothing moves; from -0.99 the step gives -1.00, which wraps to 1.00.
    if (value > 0.805 || value < -0.89) {
        value -= 0.01;
        moved = true;
    }
    if (value < -0.995)
        value = 1.0;
    return moved;
}

int DuskarChokeCode(double value)
{
    // The 0.01 nudge away from zero absorbs binary error before truncation: 0.29 * 100 is
    // 28.999999..., which becomes 29.
    return value >= 0 ? int(std::trunc(value * 100.0 + 0.01)) : int(std::trunc(value * 100.0 - 0.01));
}

double DuskarChokeValue(int code)
{
    const double v = code * 0.01;
    return InRanges(v, 0.795, 1.005, -0.995, -0.795) ? v : 1.0;
}

bool DuskarChokeLineUp(double& value)
{
    bool moved = false;
    // The same scheme as the Qorin steps, but the capacitive part ends at -0.80, so a step up from
    // -0.80 does not move.
    if (value < -0.805 || value > 0.79) {
        value += 0.01;
        moved = true;
    }
    if (value > 1.005)
        value = -0.99;
    return moved;
}

bool DuskarChokeLineDown(double& value)
{
    bool moved = false;
    if (value > 0.805 || value < -0.79) {
        value -= 0.01;
        moved = true;
    }
    if (value < -0.995)
        value = 1.0;
    return moved;
}

bool IsAngleCode(int code)
{
    return code >= 101 && code <= 121;
}

QString DuskarTargetText(int code)
{
    if ((code >= 80 && code <= 100) || (code >= -99 && code <= -80))
        return QString::asprintf("%0.2f", code * 0.01);
    // Codes outside the power-factor ranges are shown as the angle 111 - code: 106 gives "5°", 121
    // gives "-10°".
    return QString::asprintf("%d", 111 - code) + QChar(0x00B0);
}

bool ReadDuskarAngle(const QString& text, int& angle)
{
    QString t = text.trimmed();
    // A Unicode minus sign is read as a hyphen.
    t.replace(QChar(0x2212), QLatin1Char('-'));
    // An optional sign, one to four digits, optional blanks and the degree sign, with nothing
    // before or after.
    static const QRegularExpression wholeDegrees(QStringLiteral("^([+-]?\\d{1,4})\\s*\\x{00B0}$"));
    const auto match = wholeDegrees.match(t);
    if (!match.hasMatch())
        return false;
    angle = match.captured(1).toInt();
    return true;
}

int ParseDuskarTarget(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QChar(0x2212), QLatin1Char('-'));
    // A decimal comma is read as a point, so "0,95" gives 95.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Any degree sign takes the angle path; an unreadable angle stays 0 and gives code 111, and
    // "15°" is clamped to 10 and gives 101.
    if (t.contains(QChar(0x00B0))) {
        int angle = 0;
        ReadDuskarAngle(t, angle);
        return 111 - std::clamp(angle, kDuskarLowestAngle, kDuskarHighestAngle);
    }
    bool ok = false;
    double v = t.toDouble(&ok);
    // Text that does not parse to a finite number is taken as 1.00, code 100.
    if (!ok || !std::isfinite(v))
        v = 1.0;
    return DuskarTargetCode(IsPfTyped(v, kDuskarCapacitiveEnd) ? v : 1.0);
}

int DuskarTargetCode(double value)
{
    // Rounds half away from zero: 0.954 gives 95, -0.955 gives -96.
    return value >= 0 ? int(std::trunc(value * 100.0 + 0.5)) : int(std::trunc(value * 100.0 - 0.5));
}

bool StepDuskarTarget(int& code, bool up)
{
    const int old = code;
    int c = up ? old + 1 : old - 1;
    bool ok = true;
    // The wraps: up from 100 goes to -99 and up from -80 goes to 101; down from 101 goes to -80
    // and down from -99 goes to 100. Checking `old` keeps ordinary steps such as 102 down to 101
    // and 99 up to 100.
    if (c == 101 && old == 100)
        c = -99;
    else if (c == -79)
        c = 101;
    else if (c == -100)
        c = 100;
    else if (c > 121) {
        c = 121;
        ok = false;
    } else if (c == 100 && old == 101)
        c = -80;
    else if (c == 79) {
        c = 80;
        ok = false;
    }
    code = c;
    return ok;
}

const QStringList& SwitchingProgramNames()
{
    static const QStringList names{
        QStringLiteral("1:1:1:1:1"), QStringLiteral("1:1:2:2:2 "), QStringLiteral("1:1:2:2:4"),
        QStringLiteral("1:1:2:3:3"), QStringLiteral("1:1:2:4:4"),  QStringLiteral("1:1:2:4:8"),
        QStringLiteral("1:2:2:2:2"), QStringLiteral("1:2:3:3:3"),  QStringLiteral("1:2:3:4:4"),
        QStringLiteral("1:2:3:6:6"), QStringLiteral("1:2:4:4:4"),  QStringLiteral("1:2:4:8:8")};
    return names;
}

std::array<int, 5> ProgramMultipliers(int program)
{
    std::array<int, 5> m{1, 1, 1, 1, 1};
    const QStringList& names = SwitchingProgramNames();
    // A program outside the list gives all ones.
    if (program < 0 || program >= names.size())
        return m;
    // Trimmed first, since a name may carry a trailing blank; e.g. "1:1:2:4:8" gives {1, 1, 2, 4,
    // 8}.
    const QStringList parts = names[program].trimmed().split(QLatin1Char(':'));
    for (int i = 0; i < 5 && i < parts.size(); ++i)
        m[std::size_t(i)] = parts[i].toInt();
    return m;
}

QString GroupThousands(long long value)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    // Blanks are inserted from the right, every three digits: 1234567 becomes "1 234 567".
    for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3)
        digits.insert(pos, QLatin1Char(' '));
    return negative ? QLatin1Char('-') + digits : digits;
}

} // namespace controllers::convert
