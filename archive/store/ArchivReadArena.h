#pragma once

#include <QByteArray>

#include <cstddef>

namespace archive {

// Where the blocks of one window are read to: arrays that many blocks
// share, each block's bytes a slice of one. A year's window reads thousands
// of blocks, and memory the process has never touched costs a fault a page;
// the largest arrays ask the system for large pages instead and are kept for
// the next long window. A short window's arrays start small and grow. The
// arrays live as long as a record sliced from them.
class CReadArena {
public:
    // `blocks`: how many blocks the window will read. A long window (its
    // blocks times the first block's size come to megabytes) starts
    // straight with the largest arrays: growing up to them would map fresh
    // memory for every window, which costs a half-year's zoom more than
    // reading it.
    explicit CReadArena(std::size_t blocks = 0);

    // Room for `size` bytes: `bytes` becomes an array of that size to read
    // into, and the return value its first byte.
    char* Take(std::size_t size, QByteArray& bytes);

private:
    QByteArray m_chunk;
    qsizetype m_used = 0;
    std::size_t m_blocks = 0;
    bool m_long = false;
};

// Asks that the whole large pages within [p, p + bytes) be given as large
// pages when first touched (where the system can; nothing happens
// otherwise).
void AdviseLargePages(void* p, std::size_t bytes);

} // namespace archive
