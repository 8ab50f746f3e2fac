/*
 * Builds the texts of the statistics result cells and captions. Values and times are shown only in
 * their valid state, otherwise as "--" or "-N-". Unit names take a "k" or "M" prefix from the
 * scale, and window labels come from the settings' name table.
 */
#include "charts/StatCells.h"

#include "charts/StatSettingsMath.h"

#include <algorithm>

namespace statcells {

namespace {

QString Format(const QString& format, double value)
{
    // The format goes through Latin-1 to asprintf with one double argument, so it must hold
    // exactly one floating conversion.
    return QString::asprintf(format.toLatin1().constData(), value);
}

QString Scaled(int scale, const char* unit)
{
    const QString base = QString::fromUtf8(unit);
    // Only exact scales of 1000 and 1000000 take a prefix; any other scale gives the bare unit.
    if (scale == 1000)
        return QStringLiteral("k") + base;
    if (scale == 1000000)
        return QStringLiteral("M") + base;
    return base;
}

} // namespace

QString VKValue(float value, const QString& format, int state)
{
    if (state == 0)
        return Format(format, double(value));
    // State 1 gives "--", and every other non-zero state gives "-N-".
    return state == 1 ? QStringLiteral("--") : QStringLiteral("-N-");
}

QString VKTime(platform::CTime time, int state)
{
    if (state == 0)
        return time.Format(QStringLiteral("%H:%M:%S %d.%m.%Y"));
    return state == 1 ? QStringLiteral("--") : QStringLiteral("-N-");
}

QString VKShareCount(float share, int count, int state)
{
    if (state == 0)
        return QString::asprintf("%0.1f%% / %d", double(share), count);
    return state == 1 ? QStringLiteral("--") : QStringLiteral("-N-");
}

QString QorinValue(float value, const QString& format, int valid)
{
    return valid ? Format(format, double(value)) : QStringLiteral("--");
}

QString QorinTime(platform::CTime time, int valid)
{
    return valid ? time.Format(QStringLiteral("%H:%M:%S %d.%m.%Y")) : QStringLiteral("--");
}

bool PercentOfNominal(int scale, float average, float nominal, float& percent)
{
    if (nominal == 0.0f)
        return false;
    // Example: scale 1000, average 0.23 and nominal 230 give 1000 × 0.23 × 100 / 230 = 100.
    percent = float(double(scale) * average * 100.0 / nominal);
    return true;
}

QString WindowLabel(int seconds)
{
    const QStringList names = statsettings::WindowNames();
    // An index outside the names list yields an empty string from value().
    return names.value(statsettings::WindowIndexOf(seconds));
}

QString VoltageUnit(int scale)
{
    return Scaled(scale, "V");
}

QString CurrentUnit(int scale)
{
    return Scaled(scale, "A");
}

QString PowerUnit(int scale, int kind)
{
    static const char* const units[] = {"W", "var", "VA"};
    // The kind is clamped, so -1 gives "W" and 5 gives "VA".
    return Scaled(scale, units[std::clamp(kind, 0, 2)]);
}

QString EnergyUnit(int scale)
{
    return Scaled(scale, "Wh");
}

} // namespace statcells
