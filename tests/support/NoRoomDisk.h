#pragma once

// A download of a VK analyser's records onto a disk without room, at each
// place it writes: the downloaded file, the new archive it makes, the merge
// file beside the archive it completes.
#include "support/FullDisk.h"
#include "support/ShortWrites.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <optional>
#include <vector>

namespace testsupport {

enum class NoRoomFor { Download, NewArchive, Merge };

struct NoRoomCase {
    const char* what;
    NoRoomFor where;
    QString told; // how the box begins
};

// The cases, with how the user is told of each: the downloaded file's name
// begins with `downloadStart`; `archive` is the archive file.
inline std::vector<NoRoomCase> NoRoomCases(const QString& downloadStart, const QString& archive)
{
    const QString full = QString::fromUtf8("Na disku není volné místo pro soubor „");
    const QString shown = QDir::toNativeSeparators(archive);
    return {
        {"the downloaded file", NoRoomFor::Download, full + QDir::toNativeSeparators(downloadStart)},
        {"a new archive", NoRoomFor::NewArchive, full + shown + QString::fromUtf8("“")},
        {"the merge into an existing archive", NoRoomFor::Merge, full + shown + QStringLiteral("temp.vk")},
    };
}

// While it lives, the disk has no room at the case's place: the downloaded
// file (a ".tmp") takes no byte, or the archive and the files beside it
// named after it take none.
class NoRoomDisk {
public:
    NoRoomDisk(NoRoomFor where, const QString& archive)
        : m_disk([where, archive](const std::string& path) {
              return where != NoRoomFor::Download && QFile::decodeName(path.c_str()).startsWith(archive);
          })
    {
        if (where == NoRoomFor::Download)
            m_download.emplace(QStringLiteral(".tmp"), 0, false);
        else
            m_disk.full = true;
    }

private:
    FullDisk m_disk;
    std::optional<ShortWrites> m_download;
};

} // namespace testsupport
