/*
 * Turns controller configuration records into settings-file bytes and back, and loads and saves
 * those files. A Qorin file holds one serialized CConfig; a Duskar file holds a CDuskarConfig
 * followed by a CIden, and both directions keep that order. Parsing goes into locals and copies
 * out only after a complete read, so the caller's records stay untouched on failure. Archive
 * errors become short Czech causes, which the file-level calls prefix with the path.
 */
#include "controllers/settings/SettingsFile.h"

#include "model/DuskarConfig.h"
#include "model/Iden.h"
#include "platform/Archive.h"
#include "platform/SaveFile.h"

#include <QFile>

namespace controllers {

namespace {

QString FileError(const QString& path, const QString& what)
{
    return QStringLiteral("Soubor nastavení \"%1\" nelze načíst: %2").arg(path, what);
}

// The other family's file, a record of an unknown version or a cut file all
// end in an archive error; the user gets one Czech sentence for each.
QString LoadErrorText(const platform::ArchiveError& e)
{
    // A generic archive error keeps the archive's own text.
    switch (e.cause()) {
    case platform::ArchiveError::BadClass:
        return QStringLiteral("soubor nepatří tomuto typu přístroje nebo je neznámé verze.");
    case platform::ArchiveError::BadSchema:
        return QStringLiteral("soubor je neznámé verze.");
    case platform::ArchiveError::EndOfFile:
    case platform::ArchiveError::BadIndex:
        return QStringLiteral("soubor je poškozen.");
    case platform::ArchiveError::Generic:
        break;
    }
    return e.Text();
}

bool ReadFile(const QString& path, QByteArray& bytes, QString& error)
{
    QFile file(path);
    // Only a failure to open is reported; the whole content is then read at once.
    if (!file.open(QIODevice::ReadOnly)) {
        error = FileError(path, QStringLiteral("soubor nelze otevřít."));
        return false;
    }
    bytes = file.readAll();
    return true;
}

} // namespace

QByteArray QorinSettingsBytes(const CConfig& config)
{
    platform::SerialArchive ar;
    // Serialize is the same call for reading and writing, so the const record is serialized
    // through a copy.
    CConfig copy(config);
    copy.Serialize(ar);
    return ar.buffer();
}

QByteArray DuskarSettingsBytes(const CDuskarConfig& config, const CIden& iden)
{
    platform::SerialArchive ar;
    CDuskarConfig copy(config);
    CIden idenCopy(iden);
    // The configuration comes first, then the identification; the parser reads them in the same
    // order.
    copy.Serialize(ar);
    idenCopy.Serialize(ar);
    return ar.buffer();
}

bool ParseQorinSettings(const QByteArray& bytes, CConfig& config, QString& error)
{
    CConfig loaded;
    // A wrong family, an unknown version or a cut file ends in an ArchiveError, which becomes the
    // cause text.
    try {
        platform::SerialArchive ar(bytes);
        loaded.Serialize(ar);
    } catch (const platform::ArchiveError& e) {
        error = LoadErrorText(e);
        return false;
    }
    // Assigned only after both steps succeed.
    config = loaded;
    return true;
}

bool ParseDuskarSettings(const QByteArray& bytes, CDuskarConfig& config, CIden& iden, QString& error)
{
    CDuskarConfig loaded;
    CIden loadedIden;
    try {
        platform::SerialArchive ar(bytes);
        loaded.Serialize(ar);
        loadedIden.Serialize(ar);
    } catch (const platform::ArchiveError& e) {
        error = LoadErrorText(e);
        return false;
    }
    config = loaded;
    iden = loadedIden;
    return true;
}

bool LoadQorinSettingsFile(const QString& path, CConfig& config, QString& error)
{
    QByteArray bytes;
    // ReadFile's error already names the path; a parse failure gets its cause wrapped with the
    // path here.
    if (!ReadFile(path, bytes, error))
        return false;
    QString why;
    if (!ParseQorinSettings(bytes, config, why)) {
        error = FileError(path, why);
        return false;
    }
    return true;
}

bool LoadDuskarSettingsFile(const QString& path, CDuskarConfig& config, CIden& iden, QString& error)
{
    QByteArray bytes;
    if (!ReadFile(path, bytes, error))
        return false;
    QString why;
    if (!ParseDuskarSettings(bytes, config, iden, why)) {
        error = FileError(path, why);
        return false;
    }
    return true;
}

bool SaveSettingsFile(const QString& path, const QByteArray& bytes, QString& error)
{
    QString why;
    // On failure the saver's reason is wrapped into a Czech sentence naming the path.
    if (platform::SaveWholeFile(path, bytes, why))
        return true;
    error = QStringLiteral("Soubor nastavení \"%1\" nelze uložit: %2").arg(path, why);
    return false;
}

} // namespace controllers
