#pragma once

#include <QString>

// Numbers with a fixed count of decimals, written exactly as
// QString::number(value, 'f', decimals) and QString::asprintf("%0.Nf")
// write them, without their cost: the value lists and their exports write
// millions of them, and Qt's own path makes a locale pass and several
// strings for each.
//
// What that form is: the exact value of the double rounded to the decimals,
// a half away from zero (2.5 -> "3", 0.125 -> "0.13"; printf and
// std::to_chars would round it to even); every integer digit, however large;
// "-" only for a value below zero, so -0.0 is "0.00" but -0.001 is "-0.00";
// "nan" without a sign, "inf" and "-inf".
namespace platform {

// The most decimals taken; more are written as this many.
inline constexpr int kFixedTextMaxDecimals = 17;
// Room WriteFixedText needs for any value: sign, 309 digits, point,
// decimals, and one digit more for the half it rounds away.
inline constexpr int kFixedTextRoom = 1 + 309 + 1 + kFixedTextMaxDecimals + 1;

// Writes the text at `out` (kFixedTextRoom bytes at least); returns its end.
// `decimals` below 0 counts as 0.
char* WriteFixedText(char* out, double value, int decimals);
QString FixedText(double value, int decimals);

} // namespace platform
