#pragma once

#include "archive/store/ArchivFileList.h"
#include "archive/store/CfbArchivStorage.h"
#include "platform/cfb/cfb.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace testsupport {

// Compound files opened or made from now on see a disk that, while `full`,
// takes no byte: every write fails, and so does a truncation that would
// grow the file beyond what it held when the disk filled up. A file may
// still shrink, and a sync goes through. Until Restore or the end of the
// scope. With `only`, the files whose path it accepts alone see it full.
class FullDisk {
public:
    explicit FullDisk(std::function<bool(const std::string& path)> only = {})
    {
        CArchivFileList::Instance().SetProvider(archive::CreateCfbStorageProvider([this, only](cfb::CompoundFile& file) {
            if (only && !only(file.path()))
                return;
            file.setFileFaultForTesting([this, room = std::uint64_t(0), filled = false, path = file.path()](
                                            cfb::CompoundFile::FileCall call, std::uint64_t offset,
                                            std::uint64_t) mutable {
                if (!full) {
                    filled = false;
                    return 0;
                }
                if (!filled) {
                    std::error_code error;
                    room = std::filesystem::file_size(path, error);
                    filled = true;
                }
                switch (call) {
                case cfb::CompoundFile::FileCall::Write:
                    return ENOSPC;
                case cfb::CompoundFile::FileCall::Truncate:
                    return offset > room ? ENOSPC : 0;
                case cfb::CompoundFile::FileCall::Sync:
                    return 0;
                }
                return 0;
            });
        }));
    }
    ~FullDisk() { Restore(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    void Restore()
    {
        if (m_saved)
            CArchivFileList::Instance().SetProvider(std::exchange(m_saved, nullptr));
    }

    std::atomic<bool> full{false};

private:
    std::shared_ptr<archive::StorageProvider> m_saved = CArchivFileList::Instance().GetProvider();
};

} // namespace testsupport
