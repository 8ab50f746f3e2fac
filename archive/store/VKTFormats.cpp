/*
 * Picks a printf-style number format and a unit multiplier (1, 1000 or 1000000) for voltages,
 * powers and currents from a channel's ratio, and turns a multiplier back into a unit name.
 * Voltage bands are a chain of comparisons; power and current bands are ascending tables that
 * PickRow scans.
 */
#include "archive/store/VKTFormats.h"

namespace {

// One band of a format table.
struct Row {
    double from; // the row applies from this ratio on (inclusive)
    int multiplier;
    const char* format;
};

// The rows of a table in ascending order: the last row whose bound the ratio
// reaches; below the first bound the first row.
template <std::size_t N>
void PickRow(const Row (&rows)[N], double ratio, QString& format, int& multiplier)
{
    // Starting from row 0 gives a ratio below every bound the first row; the loop never stops
    // early, so the last bound reached wins, e.g. current ratio 60 reaches 0, 5 and 50 and gets
    // "%0.2f" with multiplier 1.
    const Row* chosen = &rows[0];
    for (const Row& row : rows) {
        if (ratio >= row.from)
            chosen = &row;
    }
    format = QLatin1String(chosen->format);
    multiplier = chosen->multiplier;
}

} // namespace

void ChooseVoltageFormat(float ratio, QString& format, int& multiplier)
{
    multiplier = 1;
    // Ratio 20: 20*16 = 320 is below 600 and 20 exceeds 15, so "%0.1f" in volts; ratio 40: 640 is
    // not below 600 but 40 is below 150, so "%0.4f" in kilovolts.
    if (ratio > 0.99f && ratio < 1.01f) {
        format = QStringLiteral("%0.1f");
    } else if (ratio * 16.0f < 600.0f) {
        format = ratio <= 15.0f ? QStringLiteral("%0.2f") : QStringLiteral("%0.1f");
    } else if (ratio < 150.0f) {
        multiplier = 1000;
        format = QStringLiteral("%0.4f");
    } else if (ratio < 1500.0f) {
        multiplier = 1000;
        format = QStringLiteral("%0.3f");
    } else if (ratio <= 15000.0f) {
        multiplier = 1000;
        format = QStringLiteral("%0.2f");
    } else {
        multiplier = 1000;
        format = QStringLiteral("%0.1f");
    }
}

void ChoosePowerFormat(float ratio, QString& format, int& multiplier)
{
    static const Row rows[] = {
        {0.0, 1, "%0.1f"},          {20.0, 1000, "%0.5f"},      {50.0, 1000, "%0.4f"},
        {500.0, 1000, "%0.3f"},     {2000.0, 1000000, "%0.5f"}, {5000.0, 1000000, "%0.4f"},
        {50000.0, 1000000, "%0.3f"}, {500000.0, 1000000, "%0.2f"}, {50000000.0, 1000000, "%0.1f"},
    };
    PickRow(rows, double(ratio), format, multiplier);
}

void ChooseCurrentFormat(float ratio, QString& format, int& multiplier)
{
    static const Row rows[] = {
        {0.0, 1, "%0.4f"},       {5.0, 1, "%0.3f"},        {50.0, 1, "%0.2f"},        {500.0, 1, "%0.1f"},
        {2000.0, 1000, "%0.4f"}, {5000.0, 1000, "%0.3f"}, {50000.0, 1000, "%0.2f"}, {500000.0, 1000, "%0.1f"},
    };
    PickRow(rows, double(ratio), format, multiplier);
}

namespace vkt {

QString VoltageUnit(int multiplier)
{
    return multiplier == 1 ? QStringLiteral("V") : QStringLiteral("kV");
}

QString CurrentUnit(int multiplier)
{
    return multiplier == 1 ? QStringLiteral("A") : QStringLiteral("kA");
}

QString PowerUnit(const QString& base, int multiplier)
{
    if (multiplier == 1)
        return base;
    // Any multiplier other than 1 or 1000 gets "M", e.g. ("W", 1000000) gives "MW".
    return (multiplier == 1000 ? QStringLiteral("k") : QStringLiteral("M")) + base;
}

} // namespace vkt
