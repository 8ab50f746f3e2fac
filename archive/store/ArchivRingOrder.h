#pragma once

#include <cstdint>
#include <vector>

// The order in which the blocks of a slot table were written. Blocks go into
// the ring slot after slot and the slot being collected reads as empty on
// disk, so the block written last is the one an empty slot follows. Start
// times tell nothing of that once the computer's clock was set back: the
// blocks of the old time then lie later on the clock than those written
// since.
namespace archive {

// The used slot an empty one follows (of several, the one with the latest
// start, highest index on ties); in a table without an empty slot (a file
// put together from downloads, its blocks written one after another from
// the oldest on) the slot before the one with the earliest start. -1 when
// every slot is empty.
int FindLastWrittenSlot(const std::vector<std::uint32_t>& table);

// The first used slot after `lastWritten`: the oldest block still in the
// ring. -1 when none.
int FindFirstWrittenSlot(const std::vector<std::uint32_t>& table, int lastWritten);

// The oldest and newest non-empty slot of a block table (-1, -1 when every
// slot is empty), in the order the blocks were written; in a table without
// an empty slot the oldest is the one with the earliest start.
void FindEndSlots(const std::vector<std::uint32_t>& table, int& oldest, int& newest);

} // namespace archive
