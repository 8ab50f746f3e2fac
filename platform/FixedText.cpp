#include "platform/FixedText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace platform {

namespace {

// True when the exact value lies halfway between two numbers of `decimals`
// decimals: its binary fraction ends exactly at 2^-(decimals + 1), which
// makes the decimal one end in a 5 at place decimals + 1.
bool Halfway(double value, int decimals)
{
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    auto mantissa = std::uint64_t(std::ldexp(fraction, 53));
    int lowest = exponent - 53;
    while ((mantissa & 1U) == 0) {
        mantissa >>= 1;
        ++lowest;
    }
    return lowest == -(decimals + 1);
}

// Adds one unit of the last digit of the digits in [first, last) (a point
// may lie among them); a carry out of the first digit puts a 1 before it.
char* RoundUp(char* first, char* last)
{
    for (char* p = last; p != first;) {
        --p;
        if (*p == '.')
            continue;
        if (*p != '9') {
            ++*p;
            return last;
        }
        *p = '0';
    }
    std::memmove(first + 1, first, std::size_t(last - first));
    *first = '1';
    return last + 1;
}

// The digits of `n`, at least `decimals` + 1 of them, with the point before
// the last `decimals`.
char* WriteScaled(char* out, std::uint64_t n, int decimals)
{
    char digits[24];
    char* d = digits + sizeof digits;
    for (int written = 0; n != 0 || written <= decimals; ++written) {
        *--d = char('0' + n % 10);
        n /= 10;
    }
    const auto whole = std::size_t(digits + sizeof digits - d - decimals);
    std::memcpy(out, d, whole);
    out += whole;
    if (decimals > 0) {
        *out++ = '.';
        std::memcpy(out, d + whole, std::size_t(decimals));
        out += decimals;
    }
    return out;
}

// The common case without a detour over the exact decimal: |value| x
// 10^decimals below 2^40 is the exact product within 2^-14, so unless its
// fraction lies that close to a half, it rounds as the exact value does.
// False when the case is not that.
bool WriteFast(char*& out, double value, int decimals)
{
    static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals >= int(std::size(kScale)))
        return false;
    const double scaled = std::fabs(value) * kScale[decimals];
    if (!(scaled < 0x1p40))
        return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 0x1p-12)
        return false;
    if (value < 0)
        *out++ = '-';
    out = WriteScaled(out, std::uint64_t(whole) + (fraction > 0.5 ? 1 : 0), decimals);
    return true;
}

} // namespace

char* WriteFixedText(char* out, double value, int decimals)
{
    decimals = std::clamp(decimals, 0, kFixedTextMaxDecimals);
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    if (std::isinf(value)) {
        if (value < 0)
            *out++ = '-';
        std::memcpy(out, "inf", 3);
        return out + 3;
    }
    if (value == 0)
        value = 0.0; // no sign on a negative zero
    if (WriteFast(out, value, decimals))
        return out;
    char* const end = out + kFixedTextRoom;
    if (value == 0 || !Halfway(value, decimals))
        return std::to_chars(out, end, value, std::chars_format::fixed, decimals).ptr;
    // Written with one decimal more the value is exact and ends in that 5;
    // it goes, and the rest is rounded away from zero.
    char* last = std::to_chars(out, end, value, std::chars_format::fixed, decimals + 1).ptr - 1;
    if (decimals == 0)
        --last; // the point
    return RoundUp(value < 0 ? out + 1 : out, last);
}

QString FixedText(double value, int decimals)
{
    char text[kFixedTextRoom];
    return QString::fromLatin1(text, WriteFixedText(text, value, decimals) - text);
}

} // namespace platform
