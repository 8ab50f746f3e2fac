/*
 * Builds a time value from calendar fields, converts it back to local or UTC fields, and formats
 * it as text. The constructor checks the fields and hands them to mktime. The getters and Format
 * read local fields through GetLocalTm, and FormatGmt reads UTC fields through GetGmtTm; a time
 * failing IsValid gives 0 or empty text. FormatTm writes the common numeric conversions itself and
 * passes the rest to strftime.
 */
#include "platform/Time32.h"

#include <QByteArray>

#include <array>
#include <cstdio>

namespace platform {
namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Callers check the month first, so m is 1 to 12: (2024, 2) gives 29, while (1900, 2) gives
    // 28, since 1900 is divisible by 100 but not by 400.
    return m == 2 && IsLeap(y) ? 29 : days[std::size_t(m - 1)];
}

} // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
{
    // Set first so that every early return leaves an invalid time.
    m_time = kInvalid;
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0
        || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative dst lets mktime decide whether summer time applies.
    tm.tm_isdst = dst < 0 ? -1 : (dst > 0 ? 1 : 0);
    const std::time_t t = std::mktime(&tm);
    // A mktime failure, a time before the epoch, or one at or past kInvalid each leave the time
    // invalid.
    if (t == std::time_t(-1) || t < 0 || t >= std::time_t(kInvalid))
        return;
    m_time = time_type(t);
}

CTime CTime::GetCurrentTime()
{
    return CTime(time_type(std::time(nullptr)));
}

bool CTime::GetLocalTm(std::tm& out) const
{
    if (!IsValid())
        return false;
    const std::time_t t = m_time;
    return localtime_r(&t, &out) != nullptr;
}

bool CTime::GetGmtTm(std::tm& out) const
{
    if (!IsValid())
        return false;
    const std::time_t t = m_time;
    return gmtime_r(&t, &out) != nullptr;
}

// Each getter converts the time afresh. GetDayOfWeek counts from 1 for Sunday, since tm_wday is 0
// on Sunday.
int CTime::GetYear() const { std::tm tm{}; return GetLocalTm(tm) ? tm.tm_year + 1900 : 0; }
int CTime::GetMonth() const { std::tm tm{}; return GetLocalTm(tm) ? tm.tm_mon + 1 : 0; }
int CTime::GetDay() const { std::tm tm{}; return GetLocalTm(tm) ? tm.tm_mday : 0; }
int CTime::GetHour() const { std::tm tm{}; return GetLocalTm(tm) ? tm.tm_hour : 0; }
int CTime::GetMinute() const { std::tm tm{}; return GetLocalTm(tm) ? tm.tm_min : 0; }
int CTime::GetSecond() const { std::tm tm{}; return GetLocalTm(tm) ? tm.tm_sec : 0; }
int CTime::GetDayOfWeek() const { std::tm tm{}; return GetLocalTm(tm) ? tm.tm_wday + 1 : 0; }

QString CTime::Format(const QString& format) const
{
    std::tm tm{};
    return GetLocalTm(tm) ? FormatTm(tm, format) : QString();
}

QString CTime::FormatGmt(const QString& format) const
{
    std::tm tm{};
    return GetGmtTm(tm) ? FormatTm(tm, format) : QString();
}

QString FormatTm(const std::tm& tm, const QString& format)
{
    QString out;
    out.reserve(format.size() + 16);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A '%' at the very end has no conversion after it and is copied as it is.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        bool noPad = false;
        QChar conversion = format[++i];
        // "%#d" drops the zero padding, so day 5 gives "5" instead of "05".
        if (conversion == u'#' && i + 1 < format.size()) {
            noPad = true;
            conversion = format[++i];
        }
        // Digits go straight into the text: a long export formats a time
        // for every row.
        auto num = [&](int v, int width) {
            if (v < 0) {
                out += noPad ? QString::number(v) : QString::number(v).rightJustified(width, u'0');
                return;
            }
            // Digits are gathered lowest first and written in reverse after the padding: 7 at
            // width 2 gives "07".
            char16_t digits[12];
            int n = 0;
            do {
                digits[n++] = char16_t(u'0' + v % 10);
                v /= 10;
            } while (v != 0);
            for (int pad = noPad ? 0 : width - n; pad > 0; --pad)
                out += u'0';
            while (n > 0)
                out += QChar(digits[--n]);
        };
        switch (conversion.unicode()) {
        case 'd': num(tm.tm_mday, 2); break;
        case 'm': num(tm.tm_mon + 1, 2); break;
        case 'y': num(tm.tm_year % 100, 2); break;
        case 'Y': num(tm.tm_year + 1900, 4); break;
        case 'H': num(tm.tm_hour, 2); break;
        // Midnight and noon both show as 12, and hour 13 shows as "01".
        case 'I': num(tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, 2); break;
        case 'M': num(tm.tm_min, 2); break;
        case 'S': num(tm.tm_sec, 2); break;
        case 'j': num(tm.tm_yday + 1, 3); break;
        case 'w': out += QString::number(tm.tm_wday); break;
        case '%': out += u'%'; break;
        default: {
            // Names and the remaining fields: the C library in the "C" locale.
            char buf[128];
            const char f[3] = {'%', char(conversion.toLatin1()), 0};
            const std::size_t n = std::strftime(buf, sizeof buf, f, &tm);
            // When strftime returns 0 (nothing to write, or no room in buf), nothing is added.
            out += QString::fromLatin1(buf, qsizetype(n));
            break;
        }
        }
    }
    return out;
}

} // namespace platform
