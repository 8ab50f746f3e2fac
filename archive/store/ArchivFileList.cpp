/*
 * Keeps one shared entry per open archive path, each holding a storage from the provider, a
 * reference count and a copy of the header stream as last written or read. Open, OpenExisting and
 * CreateNew find or add entries under the list mutex, and a path already listed gains a reference
 * instead of a second storage. MakeWritable, Reopen and the recreate path swap the storage inside
 * the existing entry, so every holder sees the new one through GetStorage; when no storage can be
 * had, the entry is marked dead and erased. Locks are taken list first, then entry, and host
 * questions are asked with the list mutex released, the path being looked up again afterwards.
 */
#include "archive/store/ArchivFileList.h"

#include "archive/store/ArchivHeader.h"
#include "archive/store/ArchivHost.h"
#include "archive/store/CfbArchivStorage.h"
#include "platform/StringIds.h"

#include <QFile>

#include <algorithm>
#include <cstring>

using archive::Storage;
using archive::StorageStatus;

namespace {
// The stream name shared by WriteHeaderImage and OpenAgainLocked, so both read and write the same
// stream.
const std::string kHeaderStream = "hlavicka";
}

std::shared_ptr<Storage> CArchivFileEntry::GetStorage() const
{
    std::lock_guard lock(m_mutex);
    return m_storage;
}

bool CArchivFileEntry::IsDead() const
{
    std::lock_guard lock(m_mutex);
    return m_dead;
}

bool CArchivFileEntry::IsReadOnly() const
{
    std::lock_guard lock(m_mutex);
    return m_readOnly;
}

int CArchivFileEntry::GetRefCount() const
{
    std::lock_guard lock(m_mutex);
    // -1 marks a dead entry and is never a real count.
    return m_dead ? -1 : m_refCount;
}

void CArchivFileEntry::NoteHeaderImage(const QByteArray& image)
{
    std::lock_guard lock(m_mutex);
    // Becomes the baseline that the next WriteHeaderImage compares against.
    m_headerOnDisk.assign(image.constData(), std::size_t(image.size()));
}

bool CArchivFileEntry::WriteHeaderImage(const QByteArray& image)
{
    std::lock_guard lock(m_mutex);
    if (!m_storage)
        return false;
    // Bytes before kHeaderTableOffset must match as a whole; only the bytes from there on are
    // compared entry by entry.
    const qsizetype fixed = archive::kHeaderTableOffset;
    // After a clear the baseline is empty, so any non-empty image fails the size test and is
    // written whole.
    const bool sameShape = m_headerOnDisk.size() == std::size_t(image.size()) && image.size() >= fixed
                           && std::equal(image.begin(), image.begin() + fixed, m_headerOnDisk.begin());
    if (!sameShape) {
        // Cleared before writing, so a failed write leaves no baseline that disagrees with the
        // disk, and the next call rewrites the whole stream.
        m_headerOnDisk.clear();
        if (m_storage->WriteStream(kHeaderStream, image) != StorageStatus::Ok)
            return false;
        m_headerOnDisk.assign(image.constData(), std::size_t(image.size()));
        return true;
    }
    // Runs of differing entries, found with block compares: a block changes
    // two entries of a table that may hold 100000.
    std::unique_ptr<archive::StorageStream> stream;
    const char* wanted = image.constData();
    char* onDisk = m_headerOnDisk.data();
    const qsizetype size = image.size();
    // Example: a 4096-byte block of 4-byte entries covers 1024 entries; a matching block is
    // skipped with one memcmp, and only a differing block is walked entry by entry.
    for (qsizetype pos = fixed; pos < size;) {
        // The last block may be shorter: size - pos.
        const qsizetype chunk = std::min<qsizetype>(4096, size - pos);
        if (std::memcmp(wanted + pos, onDisk + pos, std::size_t(chunk)) == 0) {
            pos += chunk;
            continue;
        }
        // Each differing 4-byte entry is written on its own at its offset in the stream; pos
        // leaves this loop at end, so the outer loop does not advance it again.
        for (const qsizetype end = pos + chunk; pos < end; pos += 4) {
            if (std::memcmp(wanted + pos, onDisk + pos, 4) == 0)
                continue;
            // On an open or write failure the on-disk state is uncertain, so the baseline is
            // dropped and the next call writes the whole stream.
            if (!stream && !(stream = m_storage->OpenStream(kHeaderStream))) {
                m_headerOnDisk.clear();
                return false;
            }
            if (!stream->WriteAt(std::uint64_t(pos), wanted + pos, 4)) {
                m_headerOnDisk.clear();
                return false;
            }
            // The baseline takes an entry only after its write succeeded.
            std::memcpy(onDisk + pos, wanted + pos, 4);
        }
    }
    return true;
}

CArchivFileList& CArchivFileList::Instance()
{
    // Created on first call with the CFB provider; SetProvider can swap it later.
    static CArchivFileList list(archive::CreateCfbStorageProvider());
    return list;
}

CArchivFileList::CArchivFileList(std::shared_ptr<archive::StorageProvider> provider)
    : m_provider(std::move(provider))
{
}

void CArchivFileList::SetProvider(std::shared_ptr<archive::StorageProvider> provider)
{
    std::lock_guard lock(m_mutex);
    m_provider = std::move(provider);
}

std::shared_ptr<archive::StorageProvider> CArchivFileList::GetProvider() const
{
    std::lock_guard lock(m_mutex);
    return m_provider;
}

// Caller must hold m_mutex. Callers add an entry only after a miss here, so a path has at most one
// entry.
std::shared_ptr<CArchivFileEntry> CArchivFileList::FindLocked(const QString& path) const
{
    for (const auto& entry : m_entries) {
        if (entry->m_path == path)
            return entry;
    }
    return nullptr;
}

std::shared_ptr<CArchivFileEntry> CArchivFileList::Find(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    return FindLocked(path);
}

int CArchivFileList::GetOpenCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

std::shared_ptr<CArchivFileEntry> CArchivFileList::AddLocked(const QString& path, std::shared_ptr<Storage> storage,
                                                             bool readOnly)
{
    // Plain new, because the constructor is private and reachable only through the friend
    // declaration.
    std::shared_ptr<CArchivFileEntry> entry(new CArchivFileEntry(path));
    entry->m_storage = std::move(storage);
    entry->m_readOnly = readOnly;
    // The first reference belongs to the caller that opened the file.
    entry->m_refCount = 1;
    m_entries.push_back(entry);
    return entry;
}

// Caller holds the list mutex. The storage is closed and cleared under the entry lock, so holders
// get null from GetStorage and true from IsDead; the erase lets the path be opened afresh.
void CArchivFileList::KillLocked(const std::shared_ptr<CArchivFileEntry>& entry)
{
    {
        std::lock_guard lock(entry->m_mutex);
        if (entry->m_storage)
            entry->m_storage->Close();
        entry->m_storage.reset();
        entry->m_headerOnDisk.clear();
        entry->m_dead = true;
    }
    std::erase(m_entries, entry);
}

// The other users of the entry keep their entry; they find the new file in it
// (their next change test fails and they reload). When the file cannot be
// created the old one is opened again so that they can go on.
bool CArchivFileList::RecreateLocked(const std::shared_ptr<CArchivFileEntry>& entry, StorageStatus* status)
{
    // The caller holds the list mutex, so the lock order is list, then entry.
    std::lock_guard lock(entry->m_mutex);
    if (entry->m_storage)
        entry->m_storage->Close();
    entry->m_storage.reset();
    entry->m_headerOnDisk.clear();
    // Replacement is allowed here; on success the entry becomes writable even if it was read-only.
    if (auto created = m_provider->Create(entry->m_path, true, status)) {
        entry->m_storage = std::move(created);
        entry->m_readOnly = false;
        return true;
    }
    // The old file is reopened in the entry's previous mode.
    entry->m_storage = entry->m_readOnly ? m_provider->OpenReadOnly(entry->m_path) : m_provider->Open(entry->m_path);
    // With neither file openable, the entry is dead and leaves the list.
    if (!entry->m_storage) {
        entry->m_dead = true;
        std::erase(m_entries, entry);
    }
    return false;
}

std::shared_ptr<CArchivFileEntry> CArchivFileList::Open(const QString& path, bool forWriting, bool useExisting,
                                                        IArchivHost& host, StorageStatus* status)
{
    // Makes status non-null, so the body writes it without checks.
    StorageStatus ignored = StorageStatus::Ok;
    if (!status)
        status = &ignored;
    *status = StorageStatus::Ok;
    // A unique_lock, because it is dropped around each host question.
    std::unique_lock lock(m_mutex);
    bool mayReplace = false;
    if (auto entry = FindLocked(path)) {
        // Readers share the entry; a writer upgrades it first, and the count rises only if that
        // succeeds.
        if (!forWriting || useExisting) {
            if (forWriting && !MakeWritableLocked(entry, false, status))
                return nullptr;
            ++entry->m_refCount;
            return entry;
        }
        // Unlocked while asking, so other threads can open and release meanwhile.
        lock.unlock();
        if (!host.AskYesNo(platform::IDS_ASK_OVERWRITE_IN_USE))
            return nullptr;
        lock.lock();
        // Looked up again, since the list may have changed; a still-open entry is recreated for
        // all its holders.
        if (auto again = FindLocked(path))
            return ReuseAfreshLocked(again, status);
        mayReplace = true; // its users went away while the user was asked
    }

    // The path is not open here, either from the start or since its holders went away during the
    // question.
    if (!forWriting) {
        auto storage = m_provider->OpenReadOnly(path, status);
        return storage ? AddLocked(path, std::move(storage), true) : nullptr;
    }
    // The existing file is tried first; if it cannot be opened, creation follows.
    if (useExisting) {
        if (auto storage = m_provider->Open(path))
            return AddLocked(path, std::move(storage));
    }
    // AlreadyExists is the only failure that leads to the overwrite question; any other status is
    // returned as is.
    if (auto storage = m_provider->Create(path, mayReplace, status))
        return AddLocked(path, std::move(storage));
    if (*status != StorageStatus::AlreadyExists)
        return nullptr;

    *status = StorageStatus::Ok;
    // Unlocked for the second question, for the same reason as above.
    lock.unlock();
    if (!host.AskYesNo(platform::IDS_ASK_OVERWRITE_EXISTING))
        return nullptr;
    lock.lock();
    // Another thread may have opened the path meanwhile; its entry is recreated rather than given
    // a second storage.
    if (auto entry = FindLocked(path))
        return ReuseAfreshLocked(entry, status);
    if (auto storage = m_provider->Create(path, true, status))
        return AddLocked(path, std::move(storage));
    return nullptr;
}

std::shared_ptr<CArchivFileEntry> CArchivFileList::OpenExisting(const QString& path, StorageStatus* status)
{
    std::lock_guard lock(m_mutex);
    if (status)
        *status = StorageStatus::Ok;
    // Shares the entry as Open does, upgrading it to writable first.
    if (auto entry = FindLocked(path)) {
        if (!MakeWritableLocked(entry, false, status))
            return nullptr;
        ++entry->m_refCount;
        return entry;
    }
    // Open only: a missing file yields null with the provider's status.
    if (auto storage = m_provider->Open(path, status))
        return AddLocked(path, std::move(storage));
    return nullptr;
}

bool CArchivFileList::MoveAside(const QString& path, const QString& aside)
{
    std::lock_guard lock(m_mutex);
    // Leaves the list with its storage still open, so its holders keep working and the next Open
    // of path builds a new entry.
    if (auto entry = FindLocked(path))
        std::erase(m_entries, entry);
    // Renamed while the list lock is held, so no Open of path can slip between the erase and the
    // rename.
    return QFile::rename(path, aside);
}

std::shared_ptr<CArchivFileEntry> CArchivFileList::ReuseAfreshLocked(const std::shared_ptr<CArchivFileEntry>& entry,
                                                                     StorageStatus* status)
{
    // The reference is added only when the new file was created; on failure the holders keep the
    // reopened old file, or the entry is dead.
    if (!RecreateLocked(entry, status))
        return nullptr;
    ++entry->m_refCount;
    return entry;
}

std::shared_ptr<CArchivFileEntry> CArchivFileList::CreateNew(const QString& path)
{
    std::lock_guard lock(m_mutex);
    // Nothing is asked: an open entry is recreated, otherwise the file is created with replacement
    // allowed.
    if (auto entry = FindLocked(path))
        return ReuseAfreshLocked(entry);
    if (auto storage = m_provider->Create(path, true))
        return AddLocked(path, std::move(storage));
    return nullptr;
}

bool CArchivFileList::MakeWritable(const std::shared_ptr<CArchivFileEntry>& entry, bool onlyIfSettled,
                                   StorageStatus* status)
{
    // A null entry returns false and leaves status unset.
    if (!entry)
        return false;
    std::lock_guard lock(m_mutex);
    // Membership is tested under the list lock, since entries outside the list are never reopened.
    if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end()) {
        // Out of the list (dead, or its file set aside): its writers write on
        // as before, nobody reopens it.
        std::lock_guard entryLock(entry->m_mutex);
        if (status)
            *status = entry->m_storage && !entry->m_readOnly ? StorageStatus::Ok : StorageStatus::Failed;
        return entry->m_storage && !entry->m_readOnly;
    }
    return MakeWritableLocked(entry, onlyIfSettled, status);
}

// The readers of the entry find the writable file in it; when it cannot be
// opened for writing they keep reading the file as before.
bool CArchivFileList::MakeWritableLocked(const std::shared_ptr<CArchivFileEntry>& entry, bool onlyIfSettled,
                                         StorageStatus* status)
{
    // The list mutex is already held, keeping the lock order list, then entry.
    std::lock_guard lock(entry->m_mutex);
    if (status)
        *status = StorageStatus::Ok;
    if (!entry->m_storage) {
        if (status)
            *status = StorageStatus::Failed;
        return false;
    }
    if (!entry->m_readOnly)
        return true;
    // With onlyIfSettled, an unsettled read-only storage stays read-only and reports Failed.
    if (onlyIfSettled && !entry->m_storage->IsSettled()) {
        if (status)
            *status = StorageStatus::Failed;
        return false;
    }
    // The read-only storage is closed before the writable open, as the file is held exclusively.
    entry->m_storage->Close();
    entry->m_storage.reset();
    // On success m_headerOnDisk is kept: the file's bytes are unchanged.
    if (auto writable = m_provider->Open(entry->m_path, status)) {
        entry->m_storage = std::move(writable);
        entry->m_readOnly = false;
        return true;
    }
    // Falls back to read-only; status keeps the failure from Open.
    entry->m_storage = m_provider->OpenReadOnly(entry->m_path);
    // With neither mode available, the entry is dead and leaves the list.
    if (!entry->m_storage) {
        entry->m_headerOnDisk.clear();
        entry->m_dead = true;
        std::erase(m_entries, entry);
    }
    return false;
}

// A write that failed part-way (a full disk) leaves the open storage
// unusable, while the file on disk still holds every write before it. Opened
// again from there, it takes the next write, for all its users; only a file
// that cannot be opened again, or put on disk even then, is given up.
bool CArchivFileList::OpenAgainLocked(const std::shared_ptr<CArchivFileEntry>& entry)
{
    if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end())
        return false; // its file was set aside: the path names another one now
    // Lock order as elsewhere: list, then entry.
    std::lock_guard lock(entry->m_mutex);
    if (entry->m_storage)
        entry->m_storage->Close();
    entry->m_storage.reset();
    // No baseline until the header is read back below.
    entry->m_headerOnDisk.clear();
    // Reopened in the mode the entry had.
    auto storage = entry->m_readOnly ? m_provider->OpenReadOnly(entry->m_path) : m_provider->Open(entry->m_path);
    // A flush that fails right after reopening means the disk still will not take it, so the
    // caller kills the entry.
    if (!storage || storage->Flush() != StorageStatus::Ok)
        return false;
    // Header writes go on entry by entry from what the file holds, rather
    // than as a whole new table that a nearly full disk may not take.
    QByteArray header;
    // If the header cannot be read, the baseline stays empty and the next WriteHeaderImage writes
    // the whole stream.
    if (storage->ReadStream(kHeaderStream, header) == StorageStatus::Ok)
        entry->m_headerOnDisk.assign(header.constData(), std::size_t(header.size()));
    entry->m_storage = std::move(storage);
    return true;
}

void CArchivFileList::Release(const std::shared_ptr<CArchivFileEntry>& entry)
{
    if (!entry)
        return;
    std::lock_guard lock(m_mutex);
    if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end())
        return; // dead, or replaced: not ours to close
    // The count changes only under the list lock; while it stays above zero, the storage stays
    // open.
    if (--entry->m_refCount > 0)
        return;
    {
        std::lock_guard entryLock(entry->m_mutex);
        // Closed under the entry lock, so a concurrent GetStorage sees either the open storage or
        // null.
        if (entry->m_storage)
            entry->m_storage->Close();
        entry->m_storage.reset();
    }
    std::erase(m_entries, entry);
}

bool CArchivFileList::Reopen(const std::shared_ptr<CArchivFileEntry>& entry, const QString& reportName,
                             IArchivHost& host)
{
    if (!entry)
        return false;
    // The storage is copied out through GetStorage, so the flush runs with no lock held.
    if (auto storage = entry->GetStorage(); storage && storage->Flush() == StorageStatus::Ok)
        return true;
    {
        std::lock_guard lock(m_mutex);
        // Reopened from disk: the entry lives on, but false reports that the flush failed.
        if (OpenAgainLocked(entry))
            return false;
        // Also reached when the entry already left the list; its storage is still closed and it is
        // marked dead.
        KillLocked(entry);
    }
    // The host is told after the list lock is released.
    if (!reportName.isEmpty())
        host.ReportFileError(reportName);
    return false;
}
