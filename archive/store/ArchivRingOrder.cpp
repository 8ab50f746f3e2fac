#include "archive/store/ArchivRingOrder.h"

#include "archive/store/ArchivHeader.h"

#include <algorithm>

namespace archive {

int FindLastWrittenSlot(const std::vector<std::uint32_t>& table)
{
    const std::size_t n = table.size();
    int last = -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (table[i] != 0 && table[(i + 1) % n] == 0 && (last < 0 || table[i] >= table[std::size_t(last)]))
            last = int(i);
    }
    return last >= 0 ? last : FindNewestSlot(table);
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
    oldest = -1;
    newest = FindLastWrittenSlot(table);
    // In write order, so that the blocks recorded after the clock was set
    // back are read too; a table without an empty slot keeps no such order.
    if (std::find(table.begin(), table.end(), 0u) != table.end()) {
        oldest = FindFirstWrittenSlot(table, newest);
        return;
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] != 0 && (oldest < 0 || table[i] < table[std::size_t(oldest)]))
            oldest = int(i);
    }
}

} // namespace archive
