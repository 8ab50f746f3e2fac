#include "archive/store/ArchivRingOrder.h"

#include "archive/store/ArchivHeader.h"

#include <algorithm>

namespace archive {

namespace {

// Of a table without an empty slot: the slot with the smallest start time
// (the lowest index on ties).
int EarliestSlot(const std::vector<std::uint32_t>& table)
{
    int earliest = -1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] != 0 && (earliest < 0 || table[i] < table[std::size_t(earliest)]))
            earliest = int(i);
    }
    return earliest;
}

bool HasEmptySlot(const std::vector<std::uint32_t>& table)
{
    return std::find(table.begin(), table.end(), 0u) != table.end();
}

} // namespace

int FindLastWrittenSlot(const std::vector<std::uint32_t>& table)
{
    const std::size_t n = table.size();
    int last = -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (table[i] != 0 && table[(i + 1) % n] == 0 && (last < 0 || table[i] >= table[std::size_t(last)]))
            last = int(i);
    }
    if (last >= 0 || n == 0 || HasEmptySlot(table))
        return last;
    // No empty slot: the blocks were written one after another from the
    // oldest on (a file put together from downloads). Their start times need
    // not rise: a resumed recording's gap block starts after the block that
    // follows it, so the newest is the one written before the oldest.
    return ReduceSlot(EarliestSlot(table) - 1, int(n));
}

int FindFirstWrittenSlot(const std::vector<std::uint32_t>& table, int lastWritten)
{
    const int n = int(table.size());
    if (lastWritten < 0 || lastWritten >= n)
        return -1;
    for (int step = 1; step <= n; ++step) {
        const int slot = (lastWritten + step) % n;
        if (table[std::size_t(slot)] != 0)
            return slot;
    }
    return -1;
}

void FindEndSlots(const std::vector<std::uint32_t>& table, int& oldest, int& newest)
{
    // In write order, so that the blocks recorded after the clock was set
    // back are read too.
    newest = FindLastWrittenSlot(table);
    oldest = newest < 0 ? -1 : HasEmptySlot(table) ? FindFirstWrittenSlot(table, newest) : EarliestSlot(table);
}

} // namespace archive
