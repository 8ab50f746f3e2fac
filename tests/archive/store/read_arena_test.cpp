// The arrays a long window's blocks are read into: every piece handed out
// has its own bytes, none overlaps another, and big ones stand alone.
#include "archive/store/ArchivReadArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(ReadArena, PiecesNeverOverlapAndBigOnesStandAlone)
{
    // Sizes that fill a chunk exactly, overflow it, grow the chunks up to
    // the largest, pass a quarter of it and come back small.
    const std::vector<std::size_t> sizes = {0,         1,      4000,  65536 - 4001, 1,       70000,
                                            130000,    5000,   2u << 20,   (2u << 20) + 1, 3u << 20, 17,
                                            9u << 20, 1u << 20, 1u << 20, 1u << 20,   1u << 20, 5};
    archive::CReadArena arena;
    std::vector<QByteArray> pieces(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        char* p = arena.Take(sizes[i], pieces[i]);
        ASSERT_EQ(pieces[i].size(), qsizetype(sizes[i])) << i;
        ASSERT_EQ(p, pieces[i].constData()) << i;
        for (std::size_t k = 0; k < sizes[i]; ++k)
            p[k] = char(i * 7 + 1);
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(pieces[i].count(char(i * 7 + 1)), qsizetype(sizes[i])) << i;
    }
    const auto arrayOf = [&pieces](std::size_t i) { return pieces[i].data_ptr().d_ptr(); };
    EXPECT_EQ(arrayOf(1), arrayOf(3));   // one chunk
    EXPECT_NE(arrayOf(3), arrayOf(4));   // it was full
    EXPECT_NE(arrayOf(10), arrayOf(11)); // more than a quarter of the largest chunk
    EXPECT_NE(arrayOf(10), arrayOf(9));
    EXPECT_NE(arrayOf(12), arrayOf(11));

    // A piece written through its own array does not touch its neighbours.
    pieces[2][0] = 'x';
    EXPECT_EQ(pieces[3].count(char(3 * 7 + 1)), qsizetype(sizes[3]));
    EXPECT_EQ(pieces[1].count(char(1 * 7 + 1)), qsizetype(sizes[1]));
}

// The largest arrays are kept for later windows: one is handed out again
// only once no piece of it is held, however many windows read at once.
TEST(ReadArena, AKeptArrayIsNeverHandedOutWhileAPieceOfItLives)
{
    constexpr std::size_t kPiece = 2u << 20; // the fourth is the first of a largest array
    const auto fill = [](archive::CReadArena& arena, QByteArray& piece, char mark) {
        char* p = arena.Take(kPiece, piece);
        std::fill(p, p + kPiece, mark);
    };
    QByteArray kept;
    {
        archive::CReadArena first;
        std::vector<QByteArray> pieces(8); // the last starts a second largest array, let go with the rest
        for (std::size_t i = 0; i < pieces.size(); ++i)
            fill(first, pieces[i], 'a');
        kept = pieces[3];
    }
    std::vector<QByteArray> pieces(24);
    {
        // Three windows read at once, one piece each in turn; the first two
        // let go of theirs while the third reads on.
        archive::CReadArena arenas[3];
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            fill(arenas[i % 3], pieces[i], char('b' + i));
            if (i == 14)
                for (std::size_t k = 0; k < i; ++k)
                    if (k % 3 != 2)
                        pieces[k].clear();
        }
    }
    EXPECT_EQ(kept.count('a'), qsizetype(kPiece));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].isEmpty()) {
            EXPECT_EQ(pieces[i].count(char('b' + i)), qsizetype(kPiece)) << i;
        }
    }
}

// A long window reads into the largest arrays from its first block on, and
// takes the ones a window let go rather than mapping fresh memory; a short
// window still starts small.
TEST(ReadArena, ALongWindowStartsWithTheLargestArrays)
{
    constexpr std::size_t kBlock = 5000;
    const void* letGo = nullptr;
    {
        archive::CReadArena earlier(10000);
        QByteArray piece;
        earlier.Take(kBlock, piece);
        EXPECT_EQ(piece.data_ptr()->allocatedCapacity(), 8 << 20);
        letGo = piece.data_ptr().d_ptr();
    }
    archive::CReadArena year(8760);
    QByteArray first;
    std::fill_n(year.Take(kBlock, first), kBlock, 'y');
    EXPECT_EQ(first.data_ptr().d_ptr(), letGo);
    EXPECT_EQ(first.count('y'), qsizetype(kBlock));

    // What the window's bytes come to decides, not how many blocks it has.
    struct Case {
        const char* name;
        std::size_t blocks, block;
        qsizetype first; // the capacity of the first block's array
    };
    const Case cases[] = {
        {"a day of minutes", 24, kBlock, 64 << 10},
        {"many blocks of a few records", 2000, 200, 64 << 10},
        {"a few blocks of many records", 40, 300 << 10, 8 << 20},
        {"a year of minutes", 8760, kBlock, 8 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        archive::CReadArena arena(c.blocks);
        QByteArray piece;
        arena.Take(c.block, piece);
        EXPECT_EQ(piece.data_ptr()->allocatedCapacity(), c.first);
    }
}

} // namespace
