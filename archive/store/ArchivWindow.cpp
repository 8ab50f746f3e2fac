/*
 * Loads the blocks of an archive window into one record list and maps the window's rows onto it.
 * Load fills `records` block after block, noting in blockFirstRecord where each block begins and
 * in rowCounts how many of its records are rows; RowTime, RowAt and FindRowBlock walk these three
 * arrays together, so they must stay in step. Each load or LoadAs increments loadCount, which
 * Holds requires to be nonzero. The helpers below turn a permille seek into a time and a ring
 * block, and copy an archive's storage.
 */
#include "archive/store/ArchivWindow.h"

#include "archive/store/ArchivData.h"
#include "archive/store/ArchivReadArena.h"
#include "archive/store/ArchivTempCopy.h"

#include <algorithm>
#include <cmath>
#include <numeric>

platform::CTime CArchivWindow::End() const
{
    // Summed in 64 bits, so a start near the top of the 32-bit range plus the span does not
    // overflow int.
    return platform::CTime(platform::CTime::time_type(std::int64_t(start.GetTime()) + span));
}

bool CArchivWindow::InWindow(std::uint32_t time) const
{
    // Both ends count: a window at 1000 with span 60 accepts times 1000 through 1060.
    return time >= start.GetTime() && time <= End().GetTime();
}

bool CArchivWindow::IsRow(const CArchivRecord& record)
{
    return record.IsData() || record.type == kRecordError;
}

int CArchivWindow::Load(CArchivData& data, std::vector<int> blockSlots, platform::CTime windowStart, int windowSpan)
{
    // The blocks of one window share arrays (they are read and let go
    // together).
    archive::CReadArena arena(blockSlots.size());
    return Load([&data, &arena](int slot, CArchivRecordList& out) { return data.ReadBlock(slot, out, &arena); },
                std::move(blockSlots), windowStart, windowSpan);
}

int CArchivWindow::Load(const BlockSource& read, std::vector<int> blockSlots, platform::CTime windowStart,
                        int windowSpan)
{
    ringSlots = std::move(blockSlots);
    start = windowStart;
    span = windowSpan;
    currentIndex = 0;
    // Incremented for every load, including one that fails, so a cursor taken before it no longer
    // matches.
    ++loadCount;
    fileUnchanging = false;
    records.clear();
    rowCounts.clear();
    blockFirstRecord.clear();
    int ok = 1;
    for (const int slot : ringSlots) {
        const std::size_t first = records.size();
        // A block that fails still gets its own blockFirstRecord and rowCounts entries over what
        // it appended, and the result turns 0.
        if (!read(slot, records))
            ok = 0;
        // Blocks are alike: room for all of them as large as the first,
        // rather than moving a long window's records again and again.
        if (first == 0 && ringSlots.size() > 1) {
            const std::size_t held = records.size();
            const std::size_t room = records.capacity();
            // Example: a first block of 1000 records in a 4-block window reserves 4004.
            records.reserve(held * ringSlots.size() + ringSlots.size());
            // Only fresh room is worth the advice; a reload of the same size
            // keeps memory already touched.
            if (records.capacity() != room)
                archive::AdviseLargePages(records.data() + held, (records.capacity() - held) * sizeof(CArchivRecord));
        }
        int rows = 0;
        for (std::size_t i = first; i < records.size(); ++i)
            rows += IsRow(records[i]) && InWindow(records[i].time) ? 1 : 0;
        rowCounts.push_back(rows);
        blockFirstRecord.push_back(first);
    }
    return ok;
}

void CArchivWindow::LoadAs(const CArchivWindow& loaded)
{
    if (&loaded == this)
        return;
    ringSlots = loaded.ringSlots;
    rowCounts = loaded.rowCounts;
    blockFirstRecord = loaded.blockFirstRecord;
    records = loaded.records;
    start = loaded.start;
    span = loaded.span;
    currentIndex = 0;
    ++loadCount;
    fileUnchanging = false;
}

bool CArchivWindow::Holds(const std::vector<int>& blockSlots, platform::CTime windowStart, int windowSpan) const
{
    // A window never loaded has loadCount 0, so it never claims to hold even an empty slot list at
    // the default time.
    return loadCount != 0 && ringSlots == blockSlots && start == windowStart && span == windowSpan;
}

bool CArchivWindow::FindRowBlock(int row, std::size_t& block, int& rowsBefore) const
{
    rowsBefore = 0;
    for (std::size_t b = 0; b < rowCounts.size(); ++b) {
        // Example: rowCounts {3, 0, 5} and row 4: block 0 leaves rowsBefore 3, block 1 (3 < 3) is
        // passed, block 2 holds it with rowsBefore 3.
        if (row < rowsBefore + rowCounts[b]) {
            block = b;
            return true;
        }
        rowsBefore += rowCounts[b];
    }
    return false;
}

int CArchivWindow::BlockOfRecord(std::size_t position) const
{
    if (position >= records.size())
        return -1;
    int block = -1;
    // Block starts never decrease, so the last block starting at or before `position` wins; an
    // empty block shares its start with the next one, which is then chosen.
    for (std::size_t b = 0; b < blockFirstRecord.size() && blockFirstRecord[b] <= position; ++b)
        block = int(b);
    return block;
}

int CArchivWindow::GetRecordCount() const
{
    return std::accumulate(rowCounts.begin(), rowCounts.end(), 0);
}

bool CArchivWindow::RowTime(int row, std::uint32_t& time) const
{
    std::size_t block = 0;
    int rowsBefore = 0;
    if (row < 0 || !FindRowBlock(row, block, rowsBefore) || block >= blockFirstRecord.size())
        return false;
    const std::size_t end = block + 1 < blockFirstRecord.size() ? blockFirstRecord[block + 1] : records.size();
    for (std::size_t i = blockFirstRecord[block]; i < end; ++i) {
        const CArchivRecord& r = records[i];
        if (!IsRow(r) || !InWindow(r.time))
            continue;
        if (rowsBefore == row) {
            time = r.time;
            return true;
        }
        ++rowsBefore;
    }
    return false;
}

int CArchivWindow::RowAt(std::uint32_t time) const
{
    int rows = 0;
    int found = -1;
    for (std::size_t b = 0; b < blockFirstRecord.size(); ++b) {
        const std::size_t end = b + 1 < blockFirstRecord.size() ? blockFirstRecord[b + 1] : records.size();
        for (std::size_t i = blockFirstRecord[b]; i < end; ++i) {
            const CArchivRecord& r = records[i];
            if (!IsRow(r) || !InWindow(r.time))
                continue;
            if (r.time <= time)
                found = rows;
            ++rows;
        }
    }
    // found stays -1 only when every row is later than `time`; then row 0 is returned, or -1 when
    // there are no rows.
    return found >= 0 || rows == 0 ? found : 0;
}

void CArchivWindow::GetBlockTable(CArchivBlockTable& out, int firstBlock, int blockCount) const
{
    out.ringSlots = ringSlots;
    out.rowCounts = rowCounts;
    out.windowStart = start;
    out.windowLength = span;
    out.blockCount = blockCount;
    out.firstBlock = firstBlock;
}

namespace archive {

platform::CTime SeekTimeOf(platform::CTime windowStart, int windowLength, double permille)
{
    // Exact for whole thousandths: the product stays far below 2^53.
    const double offset = std::trunc(double(windowLength) * permille / 1000.0);
    const std::int64_t t = std::int64_t(windowStart.GetTime()) + std::int64_t(offset);
    // Clamped to the unsigned 32-bit time range, so permille below 0 or above 1000 cannot wrap the
    // time.
    return platform::CTime(platform::CTime::time_type(std::clamp<std::int64_t>(t, 0, 0xFFFFFFFFLL)));
}

int FindSeekBlock(const std::vector<std::uint32_t>& slotTimes, CBlockEnds ends, platform::CTime time)
{
    if (ends.oldest < 0 || ends.newest < 0 || slotTimes.empty())
        return -1;
    const int n = int(slotTimes.size());
    int slot = ends.newest;
    // Walks back from the newest slot at most n steps, skipping empty slots (0), and stops on
    // reaching the oldest without testing it.
    for (int i = 0; i < n && slot != ends.oldest; ++i, slot = WrapBlockIndex(slot, -1, n)) {
        const std::uint32_t start = slotTimes[std::size_t(slot)];
        if (start != 0 && start <= time.GetTime())
            return slot;
    }
    // Also the answer when `time` lies before every tested block start.
    return ends.oldest;
}

bool CopyStorageTo(CArchivData& source, Storage& destination)
{
    auto entry = CArchivFileList::Instance().Find(source.GetFilePath());
    auto from = entry ? entry->GetStorage() : nullptr;
    // False when the file is not listed, has no storage, the copy fails, or the flush does not
    // report Ok; the flush runs only after a whole copy.
    return from && CopyStorage(*from, destination) && destination.Flush() == StorageStatus::Ok;
}

} // namespace archive
