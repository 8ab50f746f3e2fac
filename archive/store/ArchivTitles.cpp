/*
 * Derives an archive's directory, title and start hour from its path by splitting at the last
 * slash or backslash and testing the file name for the period form: "_Y" yy "D" mmdd "H" hh,
 * followed by exactly the extension. BaseTitleOf, PeriodTitleOf and PeriodHourOf all ask
 * PeriodSuffixAt, so a name is a period file for all three or for none.
 */
#include "archive/store/ArchivTitles.h"

namespace archive {

namespace {

qsizetype LastSeparator(const QString& path)
{
    // With neither separator both searches give -1, so a caller's +1 yields 0 and the whole path
    // counts as the name.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString FileNameOf(const QString& path)
{
    return path.mid(LastSeparator(path) + 1);
}

// Position of "_Y" when the name has the period form, else -1.
qsizetype PeriodSuffixAt(const QString& name, const QString& extension)
{
    const qsizetype p = name.lastIndexOf(QLatin1String("_Y"));
    // Only the last "_Y" and the letters 'D' and 'H' are tested here, not the digits, so
    // PeriodHourOf checks the fields itself.
    if (p < 0 || name.size() < p + 12 || name.at(p + 4) != QLatin1Char('D') || name.at(p + 9) != QLatin1Char('H'))
        return -1;
    return name.mid(p + 12) == extension ? p : -1;
}

QString WithoutLeadingZero(const QString& digits)
{
    return digits.startsWith(QLatin1Char('0')) ? digits.mid(1) : digits;
}

} // namespace

QString DirectoryOf(const QString& path)
{
    return path.left(LastSeparator(path) + 1);
}

QString BaseTitleOf(const QString& path, const QString& extension)
{
    const QString name = FileNameOf(path);
    const qsizetype p = PeriodSuffixAt(name, extension);
    if (p >= 0)
        return name.left(p);
    // indexOf finds the first occurrence, so "a.arc.arc" with ".arc" gives "a".
    const qsizetype e = extension.isEmpty() ? -1 : name.indexOf(extension);
    return e < 0 ? QString() : name.left(e);
}

QString PeriodTitleOf(const QString& path, const QString& extension)
{
    const QString name = FileNameOf(path);
    const qsizetype p = PeriodSuffixAt(name, extension);
    if (p < 0)
        return BaseTitleOf(path, extension);
    // For "Linka_Y24D0310H07.arc" the day "10", the month "03" shortened to "3" and the year "24"
    // give "Linka (10.3.2024)".
    return name.left(p) + QLatin1String(" (") + WithoutLeadingZero(name.mid(p + 7, 2)) + QLatin1Char('.')
           + WithoutLeadingZero(name.mid(p + 5, 2)) + QLatin1String(".20") + name.mid(p + 2, 2) + QLatin1Char(')');
}

std::optional<QDateTime> PeriodHourOf(const QString& path, const QString& extension)
{
    const QString name = FileNameOf(path);
    const qsizetype p = PeriodSuffixAt(name, extension);
    if (p < 0)
        return std::nullopt;
    // "_Y" yy "D" mm dd "H" hh
    const auto number = [&name, p](qsizetype at) {
        bool ok = false;
        const int value = name.mid(p + at, 2).toInt(&ok);
        return ok ? value : -1;
    };
    const int year = number(2);
    const int hour = number(10);
    // A field that fails to parse becomes -1, which QDate rejects as a month or day; the year is
    // tested apart because 2000 + -1 is still a valid year.
    const QDate date(2000 + year, number(5), number(7));
    if (year < 0 || !date.isValid() || hour < 0 || hour > 23)
        return std::nullopt;
    return QDateTime(date, QTime(hour, 0));
}

} // namespace archive
