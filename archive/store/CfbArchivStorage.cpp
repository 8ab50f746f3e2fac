/*
 * Implements the archive Storage interface over a cfb compound file. CfbStorage and every
 * CfbStream it opens share one CfbFile through shared_ptr, so each operation takes that file's
 * single mutex and then checks that the file is still open: after Close resets it, streams still
 * held return -1 or false and the storage reports Failed without touching cfb. ToStatus folds cfb
 * error codes into StorageStatus and counts no-space failures per thread. CfbProvider opens or
 * creates files and runs an optional prepare step on each before wrapping it.
 */
#include "archive/store/CfbArchivStorage.h"

#include "archive/store/ArchivReadArena.h"

#include "platform/cfb/cfb.h"

#include <QFile>

#include <mutex>
#include <span>

namespace archive {

namespace {

// Per thread: a caller comparing NoSpaceFailures before and after its own calls sees only the
// failures those calls met, not another thread's.
thread_local std::uint64_t t_noSpaceFailures = 0;

StorageStatus ToStatus(cfb::Errc code)
{
    switch (code) {
    case cfb::Errc::no_space:
        // Counted inside the conversion, so every result that passes through ToStatus is counted,
        // stream writes and flushes included.
        NoteNoSpaceFailure();
        return StorageStatus::Failed;
    case cfb::Errc::ok:
        return StorageStatus::Ok;
    case cfb::Errc::not_found:
        return StorageStatus::NotFound;
    case cfb::Errc::file_exists:
    case cfb::Errc::already_exists:
        return StorageStatus::AlreadyExists;
    // A pipe, a folder, a link to nothing or a file we may not write are,
    // like a file another holds, not ours to use and not damaged: never set
    // aside.
    case cfb::Errc::locked:
    case cfb::Errc::not_regular_file:
    case cfb::Errc::access_denied:
        return StorageStatus::Locked;
    default:
        // Every other code, including ones this switch does not name, is a plain failure.
        return StorageStatus::Failed;
    }
}

void Put(StorageStatus* out, StorageStatus value)
{
    // The status is optional; a null pointer means the caller does not want it.
    if (out)
        *out = value;
}

std::string LocalPath(const QString& path)
{
    // encodeName gives the path in the local 8-bit file name encoding, the form cfb is handed.
    return QFile::encodeName(path).toStdString();
}

std::span<const std::uint8_t> Bytes(const QByteArray& data)
{
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())};
}

// The file and the one lock that cfb asks its callers to hold around every
// call on the file and on its stream handles.
struct CfbFile {
    std::mutex mutex;
    std::unique_ptr<cfb::CompoundFile> file;
};

class CfbStream final : public StorageStream {
public:
    CfbStream(std::shared_ptr<CfbFile> file, cfb::Stream stream) : m_file(std::move(file)), m_stream(stream) {}

    std::int64_t Size() override
    {
        std::lock_guard lock(m_file->mutex);
        if (!m_file->file)
            return -1;
        auto size = m_stream.size();
        // A failed size query reports -1, the same as a closed file.
        return size ? std::int64_t(*size) : -1;
    }

    std::int64_t ReadAt(std::uint64_t offset, void* data, std::int64_t size) override
    {
        std::lock_guard lock(m_file->mutex);
        // Negative sizes are refused before the cast to size_t, which would turn them into huge
        // lengths.
        if (!m_file->file || size < 0)
            return -1;
        auto got = m_stream.readAt(offset, {static_cast<std::uint8_t*>(data), std::size_t(size)});
        // The count read can be smaller than `size`; the caller must compare it.
        return got ? std::int64_t(*got) : -1;
    }

    bool WriteAt(std::uint64_t offset, const void* data, std::int64_t size) override
    {
        std::lock_guard lock(m_file->mutex);
        if (!m_file->file || size < 0)
            return false;
        return ToStatus(m_stream.writeAt(offset, {static_cast<const std::uint8_t*>(data), std::size_t(size)}).code())
               == StorageStatus::Ok;
    }

    bool SetSize(std::uint64_t size) override
    {
        std::lock_guard lock(m_file->mutex);
        // The && stops before setSize when the file is closed.
        return m_file->file && ToStatus(m_stream.setSize(size).code()) == StorageStatus::Ok;
    }

private:
    std::shared_ptr<CfbFile> m_file;
    cfb::Stream m_stream;
};

class CfbStorage final : public Storage {
public:
    explicit CfbStorage(std::unique_ptr<cfb::CompoundFile> file) : m_file(std::make_shared<CfbFile>())
    {
        m_file->file = std::move(file);
    }
    // Streams still alive keep the CfbFile, but its file is reset here, so their later calls fail.
    ~CfbStorage() override { Close(); }

    std::unique_ptr<StorageStream> OpenStream(const std::string& name, StorageStatus* status) override
    {
        std::lock_guard lock(m_file->mutex);
        if (!m_file->file) {
            Put(status, StorageStatus::Failed);
            return nullptr;
        }
        // Names are looked up only in the root storage; they are not paths into sub-storages.
        auto stream = m_file->file->openStream(m_file->file->root(), name);
        Put(status, ToStatus(stream.code()));
        // The stream shares m_file, so it keeps the same lock and sees a later Close.
        return stream ? std::make_unique<CfbStream>(m_file, *stream) : nullptr;
    }

    std::unique_ptr<StorageStream> CreateStream(const std::string& name, StorageStatus* status) override
    {
        std::lock_guard lock(m_file->mutex);
        if (!m_file->file) {
            Put(status, StorageStatus::Failed);
            return nullptr;
        }
        auto stream = m_file->file->createStream(m_file->file->root(), name, true);
        Put(status, ToStatus(stream.code()));
        return stream ? std::make_unique<CfbStream>(m_file, *stream) : nullptr;
    }

    StorageStatus ReadStream(const std::string& name, QByteArray& data) override
    {
        // Each read has an array of its own: the records of a block share
        // it, and other threads read the same file.
        return Read(name, data, [](std::size_t size, QByteArray& bytes) {
            bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
            return bytes.data();
        });
    }

    StorageStatus ReadStreamIn(const std::string& name, QByteArray& data, CReadArena& arena) override
    {
        // The same read, with the memory for each stream taken from the caller's arena instead of
        // a fresh array.
        return Read(name, data, [&arena](std::size_t size, QByteArray& bytes) { return arena.Take(size, bytes); });
    }

    StorageStatus WriteStream(const std::string& name, const QByteArray& data) override
    {
        std::lock_guard lock(m_file->mutex);
        if (!m_file->file)
            return StorageStatus::Failed;
        return ToStatus(m_file->file->writeStream(name, Bytes(data)).code());
    }

    StorageStatus Destroy(const std::string& name) override
    {
        std::lock_guard lock(m_file->mutex);
        if (!m_file->file)
            return StorageStatus::Failed;
        return ToStatus(m_file->file->destroy(m_file->file->root(), name).code());
    }

    bool Exists(const std::string& name) override
    {
        std::lock_guard lock(m_file->mutex);
        // False both for a closed file and for a missing name.
        return m_file->file && m_file->file->exists(m_file->file->root(), name);
    }

    std::vector<std::string> StreamNames() override
    {
        std::lock_guard lock(m_file->mutex);
        std::vector<std::string> names;
        if (!m_file->file)
            return names;
        // A failed listing gives an empty list, like a file with no streams; elements other than
        // streams are left out.
        if (auto list = m_file->file->list()) {
            for (const cfb::ElementInfo& info : *list) {
                if (info.type == cfb::ElementType::Stream)
                    names.push_back(info.name);
            }
        }
        return names;
    }

    StorageStatus Flush() override
    {
        std::lock_guard lock(m_file->mutex);
        if (!m_file->file)
            return StorageStatus::Failed;
        return ToStatus(m_file->file->flush().code());
    }

    void Close() override
    {
        std::lock_guard lock(m_file->mutex);
        if (m_file->file) {
            (void)m_file->file->close();
            m_file->file.reset();
        }
    }

    bool IsSettled() override
    {
        std::lock_guard lock(m_file->mutex);
        // A closed file is never settled.
        return m_file->file && m_file->file->isSettled();
    }

private:
    // Reads the stream straight into the bytes `place` gives for its size:
    // a year's window reads thousands of blocks, and a copy of each was a
    // good part of it.
    template <class Place>
    StorageStatus Read(const std::string& name, QByteArray& data, Place&& place)
    {
        std::lock_guard lock(m_file->mutex);
        if (!m_file->file)
            return StorageStatus::Failed;
        auto stream = m_file->file->openStream(m_file->file->root(), name);
        if (!stream)
            return ToStatus(stream.code());
        QByteArray bytes;
        // readAllInto asks `place` for room of the stream's size, and `place` also sets `bytes` to
        // the array behind that room.
        const auto read = stream->readAllInto(
            [&](std::size_t size) { return reinterpret_cast<std::uint8_t*>(place(size, bytes)); });
        if (!read)
            return ToStatus(read.code());
        // `data` is replaced only on success; any failure leaves the caller's array as it was.
        data = std::move(bytes);
        return StorageStatus::Ok;
    }

    std::shared_ptr<CfbFile> m_file;
};

using Prepare = std::function<void(cfb::CompoundFile&)>;

std::shared_ptr<Storage> Wrap(cfb::Result<std::unique_ptr<cfb::CompoundFile>>& file, StorageStatus* status,
                              const Prepare& prepare)
{
    // The status is written even on success, as Ok.
    Put(status, ToStatus(file.code()));
    if (!file)
        return nullptr;
    // prepare runs on the opened file before it is wrapped, while no other object can reach it.
    if (prepare)
        prepare(**file);
    return std::make_shared<CfbStorage>(std::move(*file));
}

class CfbProvider final : public StorageProvider {
public:
    explicit CfbProvider(Prepare prepare) : m_prepare(std::move(prepare)) {}

    std::shared_ptr<Storage> Open(const QString& path, StorageStatus* status) override
    {
        auto file = cfb::CompoundFile::open(LocalPath(path), cfb::OpenMode::ReadWrite);
        return Wrap(file, status, m_prepare);
    }

    std::shared_ptr<Storage> OpenReadOnly(const QString& path, StorageStatus* status) override
    {
        auto file = cfb::CompoundFile::open(LocalPath(path), cfb::OpenMode::ReadOnly);
        return Wrap(file, status, m_prepare);
    }

    std::shared_ptr<Storage> Create(const QString& path, bool overwrite, StorageStatus* status) override
    {
        cfb::CreateOptions options;
        options.overwrite = overwrite;
        // On create, prepare goes in through the options and Wrap gets none, so it is not applied
        // twice.
        options.prepareForTesting = m_prepare;
        auto file = cfb::CompoundFile::create(LocalPath(path), options);
        return Wrap(file, status, {});
    }

private:
    Prepare m_prepare;
};

} // namespace

std::uint64_t NoSpaceFailures()
{
    return t_noSpaceFailures;
}

void NoteNoSpaceFailure()
{
    ++t_noSpaceFailures;
}

std::shared_ptr<Storage> OpenCfbReadOnly(const QString& path, StorageStatus* status)
{
    auto file = cfb::CompoundFile::open(LocalPath(path), cfb::OpenMode::ReadOnly);
    // Opened with no prepare step, unlike the files a provider opens.
    return Wrap(file, status, {});
}

std::shared_ptr<StorageProvider> CreateCfbStorageProvider(std::function<void(cfb::CompoundFile&)> prepare)
{
    return std::make_shared<CfbProvider>(std::move(prepare));
}

} // namespace archive
