/*
 * Builds the Czech messages shown when an instrument's settings or its archive file are refused,
 * together with the checks that produce them. Each Check function returns an empty string when its
 * input passes and the message otherwise. Refused supplies the shared sentence; OutOfRange and
 * UnreadableValue append the notice that the instrument stays inactive. Printable keeps control
 * characters out of the messages. DescribeUnusableArchive and ArchiveFolderFault probe the file
 * system to name why an archive cannot be written, and CannotRecordNotice reports that reason.
 */
#include "archive/store/ArchivSettingsCheck.h"

#include "archive/store/ArchivHeader.h"
#include "platform/Cp1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace archive {

namespace {

// The arguments fill the template in order: instrument, entry name, shown value, allowed text.
QString Refused(const QString& instrument, const QString& entry, const QString& value, const QString& allowed)
{
    return QString::fromUtf8("Přístroj %1: nastavení \"%2\" má neplatnou hodnotu %3 (povoleno %4).")
        .arg(instrument, entry, value, allowed);
}

// Appended to each refusal that leaves the instrument inactive.
const char kStaysInactive[] = " Přístroj zůstává neaktivní.";

// Control characters would garble the message itself.
QString Printable(QString text)
{
    for (QChar& c : text) {
        // Each control character becomes U+FFFD, the replacement character.
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    }
    return text;
}

QString Span(int low, int high)
{
    return QString::fromUtf8("%1 až %2").arg(low).arg(high);
}

} // namespace

QString InvalidValue(const QString& instrument, const char* entry, int value, int low, int high)
{
    // Entry names are Latin-1 setting keys, and the value is shown as a plain number.
    return Refused(instrument, QString::fromLatin1(entry), QString::number(value), Span(low, high));
}

QString OutOfRange(const QString& instrument, const char* entry, int value, int low, int high)
{
    return InvalidValue(instrument, entry, value, low, high) + QString::fromUtf8(kStaysInactive);
}

QString ShownStoredText(const QString& text)
{
    constexpr int kShown = 40; // of a damaged file's bytes, enough to tell them
    // The text is cut to 40 characters before cleaning: a 50-character text shows its first 40
    // plus an ellipsis, inside Czech quotes.
    QString shown = Printable(text.left(kShown));
    if (text.size() > kShown)
        shown += QChar(0x2026);
    return QString::fromUtf8("„%1“").arg(shown);
}

QString UnreadableValue(const QString& instrument, const QString& entry, const QString& text, int low, int high)
{
    // When low exceeds high no range applies, and a fixed integer wording replaces it.
    return Refused(instrument, entry, ShownStoredText(text),
                   low <= high ? Span(low, high) : QString::fromUtf8("celé číslo"))
           + QString::fromUtf8(kStaysInactive)
           + QString::fromUtf8(" V souboru nastavení zůstává hodnota, jak je, dokud nastavení přístroje nezměníte.");
}

QString CheckRecordingSettings(const RecordingSettings& s)
{
    // Bounds are inclusive and are checked in this order; only the first failure is reported.
    if (s.measuringInterval < kMinMeasuringInterval || s.measuringInterval > kMaxMeasuringInterval)
        return OutOfRange(s.instrument, "intervalMereni", s.measuringInterval, kMinMeasuringInterval,
                          kMaxMeasuringInterval);
    if (s.recordsPerBlock < kMinRecordsPerBlock || s.recordsPerBlock > kMaxRecordsPerBlock)
        return OutOfRange(s.instrument, "intervalZapisovani", s.recordsPerBlock, kMinRecordsPerBlock,
                          kMaxRecordsPerBlock);
    if (s.overwritePeriod < kMinOverwritePeriod || s.overwritePeriod > kMaxOverwritePeriod)
        return OutOfRange(s.instrument, "intervalPrepisovani", s.overwritePeriod, kMinOverwritePeriod,
                          kMaxOverwritePeriod);
    return QString();
}

bool IsPlainFileName(const QString& name)
{
    const bool control =
        std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    // ".." is refused anywhere in the name, so "a..b" fails too.
    return !control && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QStringLiteral("..")) && !name.contains(QLatin1Char(':'));
}

QString CheckInstrumentName(const QString& instrument)
{
    // A name of only whitespace counts as empty.
    if (!instrument.trimmed().isEmpty() && IsPlainFileName(instrument))
        return QString();
    return QString::fromUtf8("Přístroj %1: název přístroje nesmí být prázdný ani obsahovat znaky „/“, „\\“, "
                             "„:“, „..“ či řídicí znaky, protože z něj vzniká název souboru archivu. "
                             "Přístroj zůstává neaktivní.")
        .arg(Printable(instrument));
}

QString CheckArchivePathLength(const QString& instrument, const QString& archivePath)
{
    // The path must fit the header's name field, less its terminating byte and the archive name
    // suffix, measured in CP1250 bytes. The file name must fit 255 less the suffix in the local
    // 8-bit file name encoding.
    const int pathLimit = kHeaderNameSize - 1 - kArchiveNameSuffix;
    constexpr int kFileNameLimit = 255 - kArchiveNameSuffix;
    const QString fileName = QFileInfo(archivePath).fileName();
    if (platform::ToCp1250(archivePath).size() <= pathLimit && QFile::encodeName(fileName).size() <= kFileNameLimit)
        return QString();
    return QString::fromUtf8("Přístroj %1: cesta k souboru archivu \"%2\" je příliš dlouhá (nejvýše %3 znaků, "
                             "název souboru nejvýše %4). Přístroj zůstává neaktivní.")
        .arg(instrument, QDir::toNativeSeparators(archivePath))
        .arg(pathLimit)
        .arg(kFileNameLimit);
}

QString DescribeUnusableArchive(const QString& path)
{
    const QFileInfo file(path);
    // Checked first because QFileInfo::exists follows links, so a dangling link would otherwise
    // read as a missing file.
    if (file.isSymLink() && !file.exists())
        return QString::fromUtf8("na místě souboru je odkaz na neexistující soubor");
    if (file.exists() && !file.isFile())
        return QString::fromUtf8("na místě souboru je složka, roura nebo zařízení, ne obyčejný soubor");
    if (file.exists() && !file.isWritable())
        return QString::fromUtf8("do souboru nelze zapisovat");
    // The folder is probed only for a missing file, since a folder fault is what would stop it
    // being created.
    if (!file.exists()) {
        if (const QString folder = ArchiveFolderFault(path); !folder.isEmpty())
            return folder;
    }
    // An existing, writable regular file that still failed is reported as not openable.
    if (file.exists())
        return QString::fromUtf8("soubor nelze otevřít (možná jej používá jiný program)");
    return QString::fromUtf8("soubor nelze vytvořit");
}

QString CannotRecordNotice(const QString& instrument, const QString& path, bool declined)
{
    // With `declined` the reason is the kept existing file; otherwise the file system is inspected
    // for the reason.
    return QString::fromUtf8("Přístroj %1: do archivu \"%2\" nelze zaznamenávat: %3. "
                             "Přístroj dál měří, ale nezaznamenává.")
        .arg(instrument, QDir::toNativeSeparators(path),
             declined ? QString::fromUtf8("soubor již existuje a nebyl přepsán") : DescribeUnusableArchive(path));
}

QString ArchiveFolderFault(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // absolutePath gives the file's folder, with a relative path resolved against the current
    // directory.
    if (!QFileInfo(folder).isDir())
        return QString::fromUtf8("složka archivu neexistuje");
    // Permission bits do not tell (a read-only mount, another owner): a file
    // is tried.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zapis-XXXXXX")));
    // QTemporaryFile replaces the XXXXXX with a unique name and removes the probe file when
    // `probe` goes out of scope.
    if (!probe.open())
        return QString::fromUtf8("do složky archivu nelze zapisovat");
    return QString();
}

} // namespace archive
