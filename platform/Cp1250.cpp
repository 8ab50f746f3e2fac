/*
 * Converts between code page 1250 bytes and QString at one UTF-16 unit per byte. Bytes below 0x80
 * pass through unchanged, and higher bytes go through the 128-entry kHigh table indexed by b -
 * 0x80. Encoding searches that table for the unit instead. The string and field functions are
 * built on the two single-character converters, and the field pair adds the zero-padded
 * fixed-width layout that records use.
 */
#include "platform/Cp1250.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {
namespace {

// Upper half of the code page; 0x00-0x7F are ASCII.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

} // namespace

char16_t FromCp1250Char(unsigned char b)
{
    return b < 0x80 ? char16_t(b) : kHigh[b - 0x80];
}

char ToCp1250Char(char16_t c)
{
    if (c < 0x80)
        return char(c);
    // A linear search over all 128 entries where the first match wins: a unit equal to kHigh[3]
    // gives byte 0x80 + 3 = 0x83.
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

QString FromCp1250(const char* data, qsizetype size)
{
    // One QChar per byte, so the result has exactly size units; leaving it uninitialized is fine
    // because the loop writes every slot.
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = QChar(FromCp1250Char(static_cast<unsigned char>(data[i])));
    return out;
}

QString FromCp1250(const QByteArray& bytes)
{
    return FromCp1250(bytes.constData(), bytes.size());
}

QByteArray ToCp1250(const QString& text)
{
    // Sized for one byte per unit as the worst case; a surrogate pair consumes two units but
    // yields one byte, so n can end below the size and the truncate drops the unused tail.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    const QChar* src = text.constData();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = src[i].unicode();
        // A surrogate pair is one character the code page cannot carry: one '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(src[i + 1].unicode()))
            ++i;
        // For a pair, c is the high surrogate, which is neither ASCII nor any kHigh entry, so it
        // becomes '?'.
        dst[n++] = ToCp1250Char(c);
    }
    out.truncate(n);
    return out;
}

QString FromCp1250Field(const void* field, qsizetype size)
{
    const auto* begin = static_cast<const char*>(field);
    // The search stops at the first zero byte; with none found, all size bytes are decoded, so a
    // completely filled field needs no terminator.
    const void* zero = std::memchr(begin, 0, std::size_t(size));
    return FromCp1250(begin, zero ? static_cast<const char*>(zero) - begin : size);
}

void ToCp1250Field(void* field, qsizetype size, qsizetype limit, const QString& text)
{
    const QByteArray bytes = ToCp1250(text);
    // Zeroing first pads the field; with limit below size, as in SetRecordName's kNameBytes into
    // kNameBytes + 1, the last byte always stays zero, and a longer text is cut at limit bytes.
    std::memset(field, 0, std::size_t(size));
    std::memcpy(field, bytes.constData(), std::size_t(std::min(bytes.size(), limit)));
}

} // namespace platform
