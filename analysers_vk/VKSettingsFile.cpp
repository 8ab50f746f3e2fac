/*
 * Loads and saves VK settings files and turns failures into one Czech message naming the file.
 * Loading reads the whole file and hands the bytes to a parser callback. Saving writes the whole
 * file and, if the file's folder is missing, creates the given folder and tries again once.
 */
#include "analysers_vk/VKSettingsFile.h"

#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace analysers_vk {

namespace {

bool TrySave(const QString& path, const QByteArray& bytes, QString& why)
{
    return platform::SaveWholeFile(path, bytes, why);
}

} // namespace

QString SettingsLoadErrorText(const platform::ArchiveError& e)
{
    // Class and schema errors share one message; Generic falls through to the error's own text.
    switch (e.cause()) {
    case platform::ArchiveError::BadClass:
    case platform::ArchiveError::BadSchema:
        return QStringLiteral("soubor nepatří tomuto typu přístroje nebo je neznámé verze.");
    case platform::ArchiveError::EndOfFile:
        return QStringLiteral("soubor je zkrácen.");
    case platform::ArchiveError::BadIndex:
        return QStringLiteral("soubor je poškozen.");
    case platform::ArchiveError::Generic:
        break;
    }
    return e.Text();
}

bool LoadSettingsFile(const QString& path, const std::function<bool(const QByteArray&, QString&)>& parse,
                      QString& error)
{
    QFile file(path);
    QString why;
    // An open failure skips the parser and reports that the file cannot be opened.
    if (!file.open(QIODevice::ReadOnly))
        why = QStringLiteral("soubor nelze otevřít.");
    else if (parse(file.readAll(), why))
        return true;
    error = QStringLiteral("Soubor nastavení \"%1\" nelze načíst: %2").arg(path, why);
    return false;
}

QByteArray VKSettingsBytes(const CVKSettings& settings)
{
    return SettingsFileBytes(settings);
}

bool ParseVKSettings(const QByteArray& bytes, CVKSettings& settings, QString& error)
{
    // Parses against a default CVKSettings as the reference value.
    return ParseSettingsFile(bytes, CVKSettings(), settings, error);
}

bool LoadVKSettingsFile(const QString& path, CVKSettings& settings, QString& error)
{
    return LoadSettingsFile(
        path, [&settings](const QByteArray& bytes, QString& why) { return ParseVKSettings(bytes, settings, why); },
        error);
}

bool SaveVKSettingsFile(const QString& path, const QByteArray& bytes, const QString& folder, QString& error)
{
    QString why;
    if (TrySave(path, bytes, why))
        return true;
    // The retry happens only when a folder is given and the target's parent does not exist.
    // QDir::mkdir creates a single level, so a deeper missing path still fails and keeps the first
    // reason.
    if (!folder.isEmpty() && !QFileInfo(QFileInfo(path).path()).exists() && QDir().mkdir(folder)
        && TrySave(path, bytes, why))
        return true;
    error = QStringLiteral("Soubor nastavení \"%1\" nelze uložit: %2").arg(path, why);
    return false;
}

} // namespace analysers_vk
