#pragma once

#include <QByteArray>

#include <cstddef>

namespace archive {

// Where the blocks of one long window are read to: big arrays that many
// blocks share, each block's bytes a slice of one. A year's window reads
// thousands of blocks, and memory the process has never touched costs a
// fault a page; the big arrays ask the system for large pages instead. The
// arrays live as long as a record sliced from them.
class CReadArena {
public:
    // Room for `size` bytes: `bytes` becomes an array of that size to read
    // into, and the return value its first byte.
    char* Take(std::size_t size, QByteArray& bytes);

private:
    QByteArray m_chunk;
    qsizetype m_used = 0;
};

// Asks that the whole large pages within [p, p + bytes) be given as large
// pages when first touched (where the system can; nothing happens
// otherwise).
void AdviseLargePages(void* p, std::size_t bytes);

} // namespace archive
