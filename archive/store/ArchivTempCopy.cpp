#include "archive/store/ArchivTempCopy.h"

#include "archive/store/ArchivRingOrder.h"

#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>

namespace archive {

QString DefaultTempName(const QString& sourcePath, platform::CTime now, const QString& suffix)
{
    return sourcePath + now.Format(QStringLiteral("%H%M%S")) + suffix;
}

QString TempFolderName(const QString& sourcePath, platform::CTime now, const QString& suffix)
{
    return DefaultTempName(QDir(QDir::tempPath()).filePath(QFileInfo(sourcePath).fileName()), now, suffix);
}

QString TempCopyFailureText(const QString& copyPath, const QString& sourcePath, const QString& error)
{
    const QStorageInfo disk(QFileInfo(copyPath).absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < QFileInfo(sourcePath).size())
        return platform::NoSpaceText(copyPath);
    return error;
}

QString TempSuffixFor(const QString& archivePath)
{
    return QStringLiteral("temp.") + QFileInfo(archivePath).suffix();
}

bool IsTempCopyName(const QString& fileName)
{
    // The merge file's "temp.vk" is in small letters whatever the archive's.
    static const QRegularExpression copy(QStringLiteral("^.+(\\.(?:qor|dsk|vk|vkr|vkt))(\\d{6})?temp\\1$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return copy.match(fileName).hasMatch();
}

bool CopyStorage(Storage& from, Storage& to)
{
    for (const std::string& name : from.StreamNames()) {
        // A stream that cannot be read (a damaged block) stays out of the
        // copy, whose readers then find it damaged as in the original,
        // rather than costing them every sound one.
        QByteArray data;
        if (from.ReadStream(name, data) != StorageStatus::Ok)
            continue;
        if (to.WriteStream(name, data) != StorageStatus::Ok)
            return false;
    }
    return true;
}

bool DeleteUnusedFile(const QString& path)
{
    if (path.isEmpty() || CArchivFileList::Instance().Find(path))
        return false;
    return QFile::remove(path);
}

} // namespace archive
