/*
 * Table-driven checks of the format choosers. For each transformer ratio, ChooseVoltageFormat,
 * ChoosePowerFormat and ChooseCurrentFormat must return a unit multiplier (1, 1000 or 1000000) and
 * a printf precision. The vkt unit helpers must put the matching prefix on a unit text. Each table
 * lists ratios on both sides of a switch point, so a shifted threshold fails at one named ratio.
 */
#include "archive/store/VKTFormats.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    float ratio;
    int multiplier;
    const char* format;
};

using Choose = void (*)(float, QString&, int&);

void CheckTable(Choose choose, const char* what, std::initializer_list<FormatCase> cases)
{
    for (const FormatCase& c : cases) {
        QString format;
        // Starts at -1, a value no row expects, so a chooser that never writes the multiplier
        // fails.
        int multiplier = -1;
        choose(c.ratio, format, multiplier);
        EXPECT_EQ(multiplier, c.multiplier) << what << " ratio " << c.ratio;
        EXPECT_EQ(format, QLatin1String(c.format)) << what << " ratio " << c.ratio;
    }
}

TEST(VKTFormats, VoltageRows)
{
    // Below 15 only a ratio of exactly 1.0 gets one decimal; 0.99, 1.01, zero and negative ratios
    // get two.
    CheckTable(ChooseVoltageFormat, "voltage",
               {{1.0f, 1, "%0.1f"},     {0.99f, 1, "%0.2f"},    {1.01f, 1, "%0.2f"},   {0.0f, 1, "%0.2f"},
                {-3.0f, 1, "%0.2f"},    {15.0f, 1, "%0.2f"},    {15.5f, 1, "%0.1f"},   {37.4f, 1, "%0.1f"},
                {37.5f, 1000, "%0.4f"}, {149.9f, 1000, "%0.4f"}, {150.0f, 1000, "%0.3f"}, {1500.0f, 1000, "%0.2f"},
                {15000.0f, 1000, "%0.2f"}, {15001.0f, 1000, "%0.1f"}});
}

TEST(VKTFormats, PowerRows)
{
    // At 20 the power switches to thousands and at 2000 to millions, with fewer decimals as the
    // ratio grows within each range.
    CheckTable(ChoosePowerFormat, "power",
               {{-1.0f, 1, "%0.1f"},          {19.9f, 1, "%0.1f"},           {20.0f, 1000, "%0.5f"},
                {50.0f, 1000, "%0.4f"},       {500.0f, 1000, "%0.3f"},       {1999.0f, 1000, "%0.3f"},
                {2000.0f, 1000000, "%0.5f"},  {5000.0f, 1000000, "%0.4f"},   {50000.0f, 1000000, "%0.3f"},
                {500000.0f, 1000000, "%0.2f"}, {50000000.0f, 1000000, "%0.1f"}});
}

TEST(VKTFormats, CurrentRows)
{
    // Current stays in base units up to 500 and is in thousands by 2000; 499999 still keeps two
    // decimals, while 500000 gets one.
    CheckTable(ChooseCurrentFormat, "current",
               {{0.0f, 1, "%0.4f"},       {4.99f, 1, "%0.4f"},       {5.0f, 1, "%0.3f"},       {50.0f, 1, "%0.2f"},
                {500.0f, 1, "%0.1f"},     {2000.0f, 1000, "%0.4f"},  {5000.0f, 1000, "%0.3f"}, {50000.0f, 1000, "%0.2f"},
                {499999.0f, 1000, "%0.2f"}, {500000.0f, 1000, "%0.1f"}});
}

TEST(VKTFormats, UnitTextsByMultiplier)
{
    EXPECT_EQ(::vkt::PowerUnit(QStringLiteral("var"), 1000), QStringLiteral("kvar"));
    EXPECT_EQ(::vkt::PowerUnit(QStringLiteral("VA"), 1000000), QStringLiteral("MVA"));
    EXPECT_EQ(::vkt::VoltageUnit(1000), QStringLiteral("kV"));
}

} // namespace
