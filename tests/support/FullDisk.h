#pragma once

#include "archive/store/ArchivFileList.h"
#include "archive/store/CfbArchivStorage.h"
#include "platform/cfb/cfb.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <utility>

namespace testsupport {

// Compound files opened or made from now on see a disk that takes no byte
// while `full` (a sync goes through); until Restore or the end of the scope.
class FullDisk {
public:
    FullDisk()
    {
        CArchivFileList::Instance().SetProvider(archive::CreateCfbStorageProvider([this](cfb::CompoundFile& file) {
            file.setFileFaultForTesting([this](cfb::CompoundFile::FileCall call, std::uint64_t, std::uint64_t) {
                return full && call != cfb::CompoundFile::FileCall::Sync ? ENOSPC : 0;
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
