#pragma once

#include "platform/SaveFile.h"

#include <QString>

#include <utility>

namespace testsupport {

// While it lives, the disk has room for `room` bytes of each file saved
// through platform::SaveFile whose path ends with `ending`: the writes
// beyond are refused for want of room, or, `unseen`, lost on the way to the
// disk with no call failing (as the disk that filled during QSaveFile's
// last buffered write lost them).
class ShortWrites {
public:
    ShortWrites(QString ending, qint64 room, bool unseen)
    {
        platform::SaveFile::SetShortWritesForTesting(
            [ending = std::move(ending), room, unseen](const QString& path) {
                return path.endsWith(ending) ? platform::SaveFile::ShortWrite{room, unseen}
                                             : platform::SaveFile::ShortWrite{};
            });
    }
    ~ShortWrites() { platform::SaveFile::SetShortWritesForTesting({}); }
    ShortWrites(const ShortWrites&) = delete;
    ShortWrites& operator=(const ShortWrites&) = delete;
};

} // namespace testsupport
