/*
 * Turns three measured floats into the 4-position code windows, point slot and unit prefix of a
 * vk::Display. format removes the 100 offset and picks a formatter by quantity: magnitudes,
 * ratios, power, screen 5, or distortion. The formatters share a common path: beginWindow either
 * clears a window or fills it with out-of-range marks, fillDigits writes a clamped number, and
 * blankLeading removes zeros ahead of the point. pointSlot and the aron functions translate point
 * and screen numbers for the dialog controls.
 */
#include "controls/vk/VKFormat.h"

#include <algorithm>
#include <cmath>

namespace controls::vk {

namespace {

using Window = std::array<std::uint8_t, 4>;

// Out-of-range fill for most formatters: a blank and then three minus marks. Screen 5 uses four
// dashes instead.
constexpr Window kOutOfRange{CodeBlank, CodeMinus, CodeMinus, CodeMinus};
constexpr Window kDashes{CodeMinus, CodeMinus, CodeMinus, CodeMinus};

// Rounds half up.
long long roundScaled(double v, int p)
{
    // Example: v = 0.456, p = 2 gives floor(45.6 + 0.5) = 46.
    return static_cast<long long>(std::floor(v * std::pow(10.0, p) + 0.5));
}

// The digits of a voltage or current as the instrument's own display gives
// them: scaled by 10^p, 0.5 * 10^-p added and the rest cut off. With decimals
// shown that cuts the last digit rather than rounding it (87.67 kV reads
// 87.6); the half of the last place keeps a value a float holds just below
// its digits (23.4 as 23.39999) from losing one.
long long cutScaled(double v, int p)
{
    return static_cast<long long>(std::floor(v * std::pow(10.0, p) + 0.5 * std::pow(10.0, -p)));
}

// Positions 1-3 from n; a fourth digit goes to position 0 when it is free,
// otherwise the number is held at 999 rather than shown wrapped.
void fillDigits(Window& w, long long n)
{
    // Negative values read 0. For example, 1234 puts 1 in position 0 only if that position is
    // still blank; if a C or minus mark is there, the window shows 999.
    n = std::clamp<long long>(n, 0, 9999);
    if (n >= 1000) {
        if (w[0] == CodeBlank)
            w[0] = static_cast<std::uint8_t>(n / 1000);
        else
            n = 999;
    }
    w[1] = static_cast<std::uint8_t>(n / 100 % 10);
    w[2] = static_cast<std::uint8_t>(n / 10 % 10);
    w[3] = static_cast<std::uint8_t>(n % 10);
}

// The window cleared for digits, or null when it shows out of range.
Window* beginWindow(Display& d, std::size_t k, bool out, const Window& outCodes = kOutOfRange)
{
    Window& w = d.windows[k];
    // When the window is out of range it keeps the out codes, and the null return makes the caller
    // skip it.
    w = out ? outCodes : Window{CodeBlank, CodeBlank, CodeBlank, CodeBlank};
    return out ? nullptr : &w;
}

// Leading zeros before the point are blanked when no digit stands before them.
void blankLeading(Window& w, int p)
{
    // For example, with p = 1, the value 57 fills blank, 0, 5, 7, and position 1 is blanked to
    // read "5.7". With p = 2, position 1 holds the units digit and is kept.
    const bool digitBefore = w[0] <= 9;
    if (!digitBefore && w[1] == 0 && p < 2) {
        w[1] = CodeBlank;
        if (w[2] == 0 && p == 0)
            w[2] = CodeBlank;
    }
}

// Times m can be divided by 10 while it stays 10 or more.
int decade(double m)
{
    // Example: 4567 gives 3; 0 and values below 10 give 0.
    int i = 0;
    while (m >= 10.0) {
        m /= 10.0;
        ++i;
    }
    return i;
}

void magnitude(Display& d, const std::array<float, 3>& values)
{
    std::array<double, 3> v{};
    std::array<bool, 3> out{};
    double m = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        v[k] = std::fabs(static_cast<double>(values[k]));
        // The negated comparison also marks NaN as out of range. Values from 1e7 up to 1e8 are
        // held at 9999000 so they still fit four digits in kilo.
        out[k] = !(v[k] < 1e8);
        if (!out[k] && v[k] >= 1e7)
            v[k] = 9999000.0;
        if (!out[k])
            m = std::max(m, v[k]);
    }
    // All windows share the scale of the largest in-range value. Example: 23.4 gives decade 1,
    // point 1, and cutScaled 234, read "23.4"; 230.4 gives decade 2 and no point.
    const int i = decade(m);
    static constexpr int kPoint[7] = {2, 1, 0, 2, 1, 0, 0};
    d.point = kPoint[std::min(i, 6)];
    d.prefix = i > 2 ? PrefixKilo : PrefixNone;
    for (std::size_t k = 0; k < 3; ++k) {
        Window* pw = beginWindow(d, k, out[k]);
        if (!pw)
            continue;
        Window& w = *pw;
        if (m < 1.0) {
            // Below 1, three decimals are shown with a forced leading zero, as in "0.123".
            d.point = 3;
            fillDigits(w, cutScaled(v[k], 3));
            if (w[0] == CodeBlank)
                w[0] = 0;
        } else if (m >= 1e6) {
            // From 1e6 up the value is shown in kilo with no point; for example, 2.5e6 reads
            // "2500".
            fillDigits(w, std::min(roundScaled(v[k] / 1000.0, 0), 9999LL));
        } else {
            const double shown = d.prefix == PrefixKilo ? v[k] / 1000.0 : v[k];
            fillDigits(w, cutScaled(shown, d.point));
        }
        blankLeading(w, d.point);
    }
}

void ratio(Display& d, int screen, const std::array<float, 3>& values)
{
    d.point = 2;
    d.prefix = PrefixNone;
    for (std::size_t k = 0; k < 3; ++k) {
        double v = values[k];
        const bool marked = screen == 4 && v < 0;
        // Values within 0.005 of -1 become 0.001, which rounds to 0. Window 0 is out only above
        // 1.004, while the other windows are also out at exactly 1.004.
        if (v > -1.005 && v < -0.995)
            v = 0.001;
        v = std::fabs(v);
        Window* w = beginWindow(d, k, k == 0 ? v > 1.004 : v >= 1.004);
        if (!w)
            continue;
        // On screen 4 a negative value gets the C mark in position 0, which stops fillDigits from
        // using that position.
        if (marked)
            (*w)[0] = CodeC;
        fillDigits(*w, std::min(roundScaled(v, 2), 999LL));
    }
}

void power(Display& d, int screen, const std::array<float, 3>& values)
{
    std::array<double, 3> v{};
    std::array<bool, 3> out{};
    std::array<bool, 3> marked{};
    double m = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        // Only screens 6, 7 and 9 mark negative values. Q (screen 7, and window 1 of screen 9)
        // gets C, and the others get a minus.
        marked[k] = (screen == 6 || screen == 7 || screen == 9) && values[k] < 0;
        v[k] = std::fabs(static_cast<double>(values[k]));
        out[k] = !(v[k] < 1e9);
        if (!out[k])
            m = std::max(m, v[k]);
    }
    const int i = decade(m);
    // The point and prefix follow the decade of the largest in-range value. Example: 45600 gives
    // decade 4, point 1, kilo, and roundScaled(45.6, 1) = 456, read "45.6".
    d.point = (i == 1 || i == 4 || i == 7) ? 1 : (i == 2 || i == 5) ? 0 : i > 7 ? 0 : 2;
    d.prefix = i > 5 ? PrefixMega : i > 2 ? PrefixKilo : PrefixNone;
    const double divisor = d.prefix == PrefixMega ? 1e6 : d.prefix == PrefixKilo ? 1e3 : 1.0;
    for (std::size_t k = 0; k < 3; ++k) {
        Window* pw = beginWindow(d, k, out[k]);
        if (!pw)
            continue;
        Window& w = *pw;
        if (marked[k])
            w[0] = (screen == 7 || (screen == 9 && k == 1)) ? CodeC : CodeMinus;
        fillDigits(w, roundScaled(v[k] / divisor, d.point));
        blankLeading(w, d.point);
    }
}

void screen5(Display& d, const std::array<float, 3>& values)
{
    // Point 5 gives PF two decimals in window 0, and frequency and the third value one decimal
    // each. Each out window shows four dashes.
    d.point = 5;
    d.prefix = PrefixNone;
    const double pf = values[0];
    const double f = values[1];
    const double t = values[2];
    struct Item {
        bool out;
        long long n;
        bool minus;
    };
    const Item items[3] = {
        {pf < 0 || pf > 1.004, roundScaled(pf, 2), false},
        {!(f >= 37.19 && f <= 93.01), roundScaled(f, 1), false},
        {!(t <= 999.99 && t > -100), roundScaled(std::fabs(t), 1), t < 0},
    };
    for (std::size_t k = 0; k < 3; ++k) {
        Window* pw = beginWindow(d, k, items[k].out, kDashes);
        if (!pw)
            continue;
        Window& w = *pw;
        const long long n = std::clamp<long long>(items[k].n, 0, 9999);
        w[0] = items[k].minus ? std::uint8_t{CodeMinus} : (n / 1000 == 0 ? std::uint8_t{CodeBlank} : static_cast<std::uint8_t>(n / 1000));
        w[1] = static_cast<std::uint8_t>(n / 100 % 10);
        w[2] = static_cast<std::uint8_t>(n / 10 % 10);
        w[3] = static_cast<std::uint8_t>(n % 10);
        // Windows 1 and 2 blank a leading zero, so 5.3 reads "5.3". Window 0 keeps its zero, as in
        // "0.95".
        if (k > 0 && w[0] == CodeBlank && w[1] == 0)
            w[1] = CodeBlank;
    }
}

void distortion(Display& d, const std::array<float, 3>& values)
{
    const double a = values[0];
    const double b = values[1];
    const double c = values[2];
    // Distortion is never negative; a negative value is a failed measurement.
    const bool out1 = a < 0 || a >= 840.5;
    // A failed first value marks all three windows out.
    const bool out2 = out1 || b < 0 || b >= 840.5;
    const bool out3 = out1 || c < 0 || c >= 840.5;
    const bool out[3] = {out1, out2, out3};
    // One decimal is shown only when all three values are below 100.
    d.point = (a < 100 && b < 100 && c < 100) ? 1 : 0;
    d.prefix = PrefixNone;
    for (std::size_t k = 0; k < 3; ++k) {
        Window* pw = beginWindow(d, k, out[k]);
        if (!pw)
            continue;
        Window& w = *pw;
        fillDigits(w, roundScaled(values[k], d.point));
        blankLeading(w, d.point);
    }
}

} // namespace

Display format(int screen, const std::array<float, 3>& values, bool aron, const Display& previous)
{
    const int s = screen >= 100 ? screen - 100 : screen;
    // Screens outside 0-11 after the offset (for example -1 or 50) leave the previous display
    // unchanged.
    if (s < 0 || s > 11)
        return previous;
    Display d;
    switch (s) {
    case 0:
    case 1:
    case 3:
        magnitude(d, values);
        break;
    case 2:
    case 4:
        ratio(d, s, values);
        break;
    case 5:
        screen5(d, values);
        break;
    case 10:
    case 11:
        distortion(d, values);
        break;
    default:
        // Screens 6-9 are the power screens.
        power(d, s, values);
        break;
    }
    // Under aron, window 1 of screens 3 and 10 is blanked.
    if (aron && (s == 3 || s == 10))
        d.windows[1] = {CodeBlank, CodeBlank, CodeBlank, CodeBlank};
    return d;
}

int pointSlot(int point, int window)
{
    // Point 5 puts the point in slot 2 of window 0 and slot 1 of the other windows. Points 1-4 are
    // used as slots directly, and anything else means no point.
    if (point == 5)
        return window == 0 ? 2 : 1;
    return point >= 1 && point <= 4 ? point : 0;
}

int aronForward(int screen)
{
    // Screens hidden under aron move on to the next available screen; all other screens return
    // unchanged.
    switch (screen) {
    case 0: return 1;
    case 2: return 3;
    case 4: return 5;
    case 6: case 7: case 8: return 9;
    case 100: return 101;
    case 102: return 103;
    case 104: return 105;
    case 106: case 107: case 108: return 109;
    default: return screen;
    }
}

int aronBackward(int screen)
{
    // Mirrors aronForward going backwards; screen 0 wraps to 11, and 100 to 111.
    switch (screen) {
    case 0: return 11;
    case 2: return 1;
    case 4: return 3;
    case 6: case 7: case 8: return 5;
    case 100: return 111;
    case 102: return 101;
    case 104: return 103;
    case 106: case 107: case 108: return 105;
    default: return screen;
    }
}

} // namespace controls::vk
