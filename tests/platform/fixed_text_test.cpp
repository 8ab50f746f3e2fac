// Fixed-decimal texts must be byte for byte what QString::number(v, 'f', n)
// and QString::asprintf("%0.nf", v) write: archive values go to lists, printouts and exported files that
// users compare with what the program wrote before.
#include "platform/FixedText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using platform::FixedText;

// Both of Qt's ways to the form: the archives' formats use the first, the
// meter tables the second.
void ExpectAsQt(double value, int decimals)
{
    const QString text = FixedText(value, decimals);
    EXPECT_EQ(text, QString::number(value, 'f', decimals)) << std::hexfloat << value << " with " << decimals;
    EXPECT_EQ(text, QString::asprintf("%0.*f", decimals, value)) << std::hexfloat << value << " with " << decimals;
}

TEST(FixedTextTest, AwkwardValuesAsQtWritesThem)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        // Halves the binary value holds exactly go away from zero.
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {-0.5, 0, "-1"},
        {0.125, 2, "0.13"},
        {228.5, 0, "229"},
        {9.5, 0, "10"},
        {-99.95, 1, "-100.0"}, // not a half in binary: 99.9500000000000028...
        {999.5, 0, "1000"},
        // Decimal halves the binary value misses round by what it holds.
        {0.15, 1, "0.1"},
        {2.675, 2, "2.67"},
        {99999.995, 2, "99999.99"},
        // Signs: none on a negative zero, kept on what rounds to zero.
        {-0.0, 2, "0.00"},
        {-0.0, 0, "0"},
        {-0.001, 2, "-0.00"},
        {-1e-7, 3, "-0.000"},
        {1e-7, 3, "0.000"},
        {5e-324, 2, "0.00"},
        // Large values keep every digit.
        {1e21, 1, "1000000000000000000000.0"},
        {123456789012345678.0, 2, "123456789012345680.00"},
        {4503599627370495.5, 0, "4503599627370496"},
        {nan, 2, "nan"},
        {-nan, 2, "nan"},
        {inf, 1, "inf"},
        {-inf, 1, "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FixedText(c.value, c.decimals), QLatin1String(c.text)) << c.value << " with " << c.decimals;
        ExpectAsQt(c.value, c.decimals);
    }
}

TEST(FixedTextTest, EveryHalfStepAtEachPrecisionAsQt)
{
    // Steps of half the last place, and of a quarter, both around the
    // values where an exact half is met and where the product with the
    // scale lands next to one.
    for (int decimals = 0; decimals <= 9; ++decimals) {
        for (int i = -4000; i <= 4000; ++i) {
            ExpectAsQt(std::ldexp(double(i), -decimals - 1), decimals);
            ExpectAsQt(std::ldexp(double(i), -decimals - 2), decimals);
            ExpectAsQt(i * 0.5 * std::pow(10.0, -decimals), decimals);
            ExpectAsQt(i * 0.005 + 0.0005, decimals);
            ExpectAsQt((i + 0.5) * 1e7, decimals);
        }
    }
}

TEST(FixedTextTest, ScaledMeasurementsAndRandomDoublesAsQt)
{
    // As the archives make them: codes times a ratio, divided by a unit.
    for (int code = -40000; code <= 40000; code += 13)
        for (double ratio : {1.0, 0.4, 40.0, 100.0, 2000.0, 1.0 / 3.0})
            for (int decimals = 0; decimals <= 4; ++decimals) {
                ExpectAsQt(code * ratio / 10.0, decimals);
                ExpectAsQt(code * ratio / 3200.0, decimals);
                ExpectAsQt(code * 0.01, decimals);
            }
    // Any bit pattern, and values of every magnitude near the fast path's
    // bound.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 50000; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        ExpectAsQt(value, i % 10);
        int exponent = 0;
        ExpectAsQt(std::ldexp(std::frexp(value, &exponent), int(bits % 70) - 20), i % 10);
    }
}

TEST(FixedTextTest, DecimalsOutsideTheRangeAreClamped)
{
    EXPECT_EQ(FixedText(1.25, -3), QStringLiteral("1"));
    EXPECT_EQ(FixedText(0.1, 40), QString::number(0.1, 'f', platform::kFixedTextMaxDecimals));
    EXPECT_EQ(FixedText(-std::numeric_limits<double>::max(), platform::kFixedTextMaxDecimals),
              QString::number(-std::numeric_limits<double>::max(), 'f', platform::kFixedTextMaxDecimals));
}

} // namespace
