#include "archive/store/ArchivReadArena.h"

#include "archive/store/ArchivRecord.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace archive {

namespace {

// The arrays grow from a size that suits a short window to one worth
// large pages; a block bigger than a quarter of that gets its own.
constexpr qsizetype kFirstChunk = 64 * 1024;
constexpr qsizetype kLargestChunk = 8 * 1024 * 1024;
constexpr std::size_t kLargePage = 2 * 1024 * 1024;
// The largest arrays of windows let go are kept for the next long window,
// up to this many: memory the process holds already costs no faults, and
// a year's window fits.
constexpr std::size_t kKeptChunks = 8;
// A window whose blocks come to this many bytes (ten days of minutes in
// hourly blocks) reads into the largest arrays from the start.
constexpr std::size_t kLongWindowBytes = 2 * 1024 * 1024;

// A largest array no record holds any more, or a new one.
QByteArray LargestChunk()
{
    static std::mutex lock;
    static std::vector<QByteArray> kept;
    {
        const std::lock_guard guard(lock);
        // Only the list holding it: the acquire orders what the last holder
        // did with the bytes before the writes of the next window.
        for (QByteArray& chunk : kept)
            if (chunk.data_ptr().d_ptr()->ref_.loadAcquire() == 1)
                return chunk;
    }
    QByteArray chunk(kLargestChunk, Qt::Uninitialized);
    AdviseLargePages(chunk.data(), std::size_t(chunk.size()));
    const std::lock_guard guard(lock);
    if (kept.size() < kKeptChunks)
        kept.push_back(chunk);
    return chunk;
}

} // namespace

void AdviseLargePages(void* p, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto from = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (from + kLargePage - 1) & ~std::uintptr_t(kLargePage - 1);
    const std::uintptr_t end = (from + bytes) & ~std::uintptr_t(kLargePage - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE); // advice only: a refusal changes nothing
#else
    (void)p;
    (void)bytes;
#endif
}

CReadArena::CReadArena(std::size_t blocks)
    : m_blocks(blocks)
{
}

char* CReadArena::Take(std::size_t size, QByteArray& bytes)
{
    const auto n = qsizetype(size);
    if (n > kLargestChunk / 4) {
        bytes = QByteArray(n, Qt::Uninitialized);
        return bytes.data();
    }
    if (m_chunk.isNull() || m_chunk.size() - m_used < n) {
        // The blocks of a window are much of a size: the first tells what
        // the window's bytes will come to.
        if (m_chunk.isNull())
            m_long = m_blocks >= kLongWindowBytes / std::max<std::size_t>(size, 1);
        const qsizetype grown = m_long ? kLargestChunk
                                : m_chunk.isNull() ? kFirstChunk
                                                   : std::min(kLargestChunk, m_chunk.size() * 2);
        m_chunk = grown == kLargestChunk ? LargestChunk() : QByteArray(std::max(grown, n), Qt::Uninitialized);
        m_used = 0;
    }
    bytes = SharedSlice(m_chunk, m_used, n);
    m_used += n;
    // The chunk is shared with the slices handed out, so data() would copy
    // it; its bytes past m_used are nobody's yet.
    return const_cast<char*>(bytes.constData());
}

} // namespace archive
