/*
 * Implements the record queue and block control of `CArchivData`. Records are appended to the
 * current one of three write lists, and `EndBlockImpl` moves the write position in the header's
 * slot table, hands the finished list to the writer (or keeps it in memory during a merge hold)
 * and rotates `currentList` modulo 3. Wherever several store locks are taken here, the order is
 * `queueLock`, `listLock`, then `ringLock`. The slot table holds each block's start time, which
 * `EndBlockImpl`, `RestartAtNewTime` and `ResumeHeld` set for the slot being collected. The
 * base-class family hooks are empty, and families override them to name and initialise their
 * files.
 */
#include "archive/store/ArchivData.h"

#include "archive/store/ArchivHost.h"
#include "charts_core/CalendarTime.h"
#include "platform/Cp1250.h"

#include <algorithm>
#include <utility>

using platform::CTime;

namespace {

// The sum is formed in 64 bits before it is converted back to the time type.
CTime PlusSeconds(CTime t, std::int64_t seconds)
{
    return CTime(CTime::time_type(std::int64_t(t.GetTime()) + seconds));
}

} // namespace

// The default store gives its graph cache kind -1 and default scale categories.
CArchivData::CArchivData() : m_values(std::make_unique<CArchivValueState>()), m_graphs(-1, GraphOwner()) {}

CArchivData::CArchivData(int type) : CArchivData(type, std::make_unique<CArchivValueState>()) {}

// The family kind of the graphs is the instrument type less one.
CArchivData::CArchivData(int type, std::unique_ptr<CArchivValueState> values)
    : scaleCategories(type), m_values(std::move(values)), m_graphs(type - 1, GraphOwner())
{
}

// Graph data is cleared first, then waiting blocks are written and the file closed, and only then
// are the write lists emptied.
CArchivData::~CArchivData()
{
    ClearGraphData();
    DrainAndClose();
    ClearLists();
}

void CArchivData::SetTimeSource(TimeSource now)
{
    m_now = std::move(now);
}

// Every "now" in this file goes through here, so a time source set by `SetTimeSource` replaces the
// system clock everywhere in the store.
CTime CArchivData::Now() const
{
    return m_now ? m_now() : CTime::GetCurrentTime();
}

void CArchivData::SetHost(IArchivHost* host)
{
    m_host = host;
}

// Without a host set, questions and reports go to `SilentArchivHost()`.
IArchivHost& CArchivData::Host() const
{
    return m_host ? *m_host : SilentArchivHost();
}

// ---- Queueing ------------------------------------------------------------

void CArchivData::AddRecordLocked(CTime time, std::uint8_t type, QByteArray data)
{
    // The caller must hold `listLock`. Any queued record, markers included, marks the store as
    // having pending records.
    CurrentListLocked().push_back({time.GetTime(), type, std::move(data)});
    recordsPending = 1;
}

// The time is read before any lock is taken. The text is stored as Windows-1250 bytes.
void CArchivData::AddRecord(const QString& text, int type)
{
    const CTime now = Now();
    std::lock_guard queue(queueLock);
    std::lock_guard list(listLock);
    AddRecordLocked(now, std::uint8_t(type), platform::ToCp1250(text));
    // An error record stands in for a poll: it counts toward the block's records and moves
    // `lastMeasurementTime`, while other types do neither.
    if (type == kRecordError) {
        ++blockRecordCount;
        lastMeasurementTime = now;
    }
}

void CArchivData::AddWordRecord(DWORD value)
{
    QByteArray data;
    archive::AppendU32(data, value);
    const CTime now = Now();
    std::lock_guard queue(queueLock);
    std::lock_guard list(listLock);
    AddRecordLocked(now, kRecordWord, std::move(data));
}

void CArchivData::AddBlockMarker(CTime time)
{
    std::lock_guard queue(queueLock);
    std::lock_guard list(listLock);
    // A block marker carries a single zero byte as its data.
    AddRecordLocked(time, kRecordBlockMarker, QByteArray(1, '\0'));
}

// Read under `queueLock`, the same lock under which the count is written.
int CArchivData::GetBlockRecordCount() const
{
    std::lock_guard lock(queueLock);
    return blockRecordCount;
}

int CArchivData::NeedsConfigRecord() const
{
    std::lock_guard lock(listLock);
    return needConfigRecord;
}

int CArchivData::HasPendingRecords() const
{
    std::lock_guard lock(listLock);
    return recordsPending;
}

int CArchivData::HasNewData() const
{
    return m_values->State();
}

void CArchivData::SetDeviceState(int state)
{
    m_values->SetState(state);
}

void CArchivData::ClearLists()
{
    std::lock_guard queue(queueLock);
    std::lock_guard list(listLock);
    for (CArchivRecordList& l : lists)
        l.clear();
}

// ---- Block timing ----------------------------------------------------------

CTime CArchivData::GetPeriodBoundary(int period, int which, int lead) const
{
    return charts::AlignTimeToCalendar(PlusSeconds(Now(), lead), period, which == 1);
}

// The caller holds `ringLock`. With no period end known (at the first call, or after
// `EndBlockImpl` resets it), the period starts now and its end is found. The period is due once
// that end falls before now plus `lead`. For example, an end of 00:00:00 with a lead of 5 s is due
// from 23:59:56 on, because 23:59:56 + 5 s = 00:00:01.
bool CArchivData::IsPeriodDueRing(int period, int lead)
{
    const CTime now = Now();
    if (!periodEnd) {
        startTime = now;
        periodEnd = GetPeriodBoundary(period, 0, lead);
    }
    return *periodEnd < PlusSeconds(now, lead);
}

int CArchivData::IsPeriodDue(int period, int lead)
{
    std::lock_guard ring(ringLock);
    return IsPeriodDueRing(period, lead) ? 1 : 0;
}

// Adds `lead` to now and, if the result lies within the first `lead` seconds of a minute, snaps
// back to that minute. With a lead of 5, 10:00:58 becomes 10:01:03 and then 10:01:00, while
// 10:00:30 becomes 10:00:35 and stays there.
CTime CArchivData::NextBlockStart(int lead) const
{
    CTime t = PlusSeconds(Now(), lead);
    const int second = t.GetSecond();
    if (second < lead)
        t = PlusSeconds(t, -second);
    return t;
}

int CArchivData::AlignBlockStartLocked(int recordsPerBlock, int interval)
{
    const CTime now = Now();
    const std::int64_t span = std::int64_t(recordsPerBlock) * interval;
    int k = 0;
    // The tests run 3 h, then 2 h, then 1 h, so the smallest hour grid the block span divides
    // wins. A span of 600 s gives k = 1, and a span of 5400 s divides only 10800, so it gives k =
    // 3.
    if (span > 0) {
        if (10800 % span == 0)
            k = 3;
        if (7200 % span == 0)
            k = 2;
        if (3600 % span == 0)
            k = 1;
    }
    // A zero span, a span that fits no grid, or a non-positive interval starts an unaligned block
    // one interval from now with no polls counted.
    if (k == 0 || interval <= 0) {
        blockRecordCount = 0;
        AddRecordLocked(PlusSeconds(now, interval), kRecordBlockMarker, QByteArray(1, '\0'));
        return 0;
    }
    // The candidate start is today at the current hour rounded down to a multiple of k, on the
    // full hour.
    CTime start(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour() / k * k, 0, 0);
    if (start > now)
        start = PlusSeconds(start, -3600);
    // A span whose last poll instant has passed has no room left: its next
    // poll would end it late and find the following block's first poll due
    // at once, two polls (and two records) in one second. Such a block
    // starts on the coming boundary instead, at most one interval ahead.
    while (PlusSeconds(start, span - interval) < now)
        start = PlusSeconds(start, span);
    AddRecordLocked(start, kRecordBlockMarker, QByteArray(1, '\0'));
    int n = 0;
    // Counts the poll instants from `start` on that already lie before now. For example, a start
    // of 10:00, an interval of 60 s and a now of 10:02:30 count the polls at 10:00, 10:01 and
    // 10:02, so n = 3. A start still ahead of now counts none.
    for (CTime t = PlusSeconds(start, -interval); PlusSeconds(t, interval) < now; t = PlusSeconds(t, interval))
        ++n;
    blockRecordCount = n;
    return 1;
}

int CArchivData::AlignBlockStart(int recordsPerBlock, int interval)
{
    std::lock_guard queue(queueLock);
    std::lock_guard list(listLock);
    return AlignBlockStartLocked(recordsPerBlock, interval);
}

// ---- Ending a block ----------------------------------------------------------

int CArchivData::EndBlock(BOOL newFilePerPeriod, BOOL recordToFile, int lead)
{
    return EndBlockImpl(newFilePerPeriod != 0, recordToFile != 0, lead, true);
}

// `handOver` false ends the block without writing it (the resumption of a
// file moves past the newest block that way).
int CArchivData::EndBlockImpl(bool newFilePerPeriod, bool recordToFile, int lead, bool handOver)
{
    // Returns 2 only when a period change rolled the file, and 1 otherwise.
    int result = 1;
    {
        std::lock_guard queue(queueLock);
        std::lock_guard list(listLock);
        std::lock_guard ring(ringLock);
        // During a merge hold the ended list is deep-copied aside, and nothing in the slot table
        // is touched.
        const bool held = recordToFile && m_heldForMerge;
        if (held) {
            // Its place in the file is known only once the merge is done.
            m_heldBlocks.push_back(archive::DeepCopy(lists[std::size_t(currentList)]));
        } else if (!recordToFile) {
            // Without recording to file, only the live graphs' origin moves to the next block
            // start.
            graphOrigin = NextBlockStart(lead);
        } else if (header) {
            const int n = header->SlotCount();
            // A pending shrink (`shrinkState` 1) takes effect once writing reaches the slot just
            // before the target, and only in one-ring mode.
            if (shrinkState == 1 && writeSlot == shrinkTarget - 1 && !newFilePerPeriod)
                ApplyShrinkRing(shrinkTarget);
            bool periodChange = false;
            bool wrapped = false;
            if (newFilePerPeriod) {
                // The period change is taken from the flag set by the previous block end. A period
                // that falls due here therefore rolls the file at the next `EndBlock`, and the
                // block ended now still goes to the old file.
                periodChange = periodChangePending != 0;
                periodChangePending = 0;
                if (IsPeriodDueRing(periodSeconds, lead)) {
                    periodLeft = periodEnd;
                    periodEnd.reset();
                    periodChangePending = 1;
                }
            } else if (writeSlot >= header->SlotCount() - 1) {
                writeSlot = 0;
                wrapped = true;
            }
            if (periodChange) {
                // The start of the block just ended becomes slot 0 of the new file's table, and
                // writing continues at slot 1 under a new file generation.
                const std::uint32_t completedStart = header->slotTable[std::size_t(writeSlot)];
                if (periodLeft && startTime < *periodLeft)
                    startTime = *periodLeft;
                RollFileName();
                if (shrinkState != 0 && header && shrinkTarget > 0 && shrinkTarget < header->SlotCount())
                    header->slotTable.resize(std::size_t(shrinkTarget));
                shrinkState = 0;
                if (header && !header->slotTable.empty()) {
                    header->slotTable[0] = completedStart;
                    writeSlot = 1;
                    ++m_generation;
                    result = 2;
                    if (header->SlotCount() < 2)
                        header->slotTable.resize(2, 0);
                }
            } else if (!wrapped) {
                // Without overwriting the write position only grows; a period
                // that ends late gets more slots rather than running past the
                // table (or, at the largest ring, wraps as the ring does).
                if (writeSlot + 1 >= n) {
                    if (n < archive::kMaxSlotCount)
                        header->slotTable.resize(std::size_t(n) + 1, 0);
                    else
                        writeSlot = -1;
                }
                ++writeSlot;
            }
            if (header) {
                writeList = currentList;
                if (handOver)
                    QueueBlockRing();
            }
        }
        // The list for the next block is the next of the three, emptied here. The other two keep
        // their records.
        currentList = (currentList + 1) % 3;
        // The new block's slot gets the time it will start at, except during a hold, when the slot
        // table is not touched.
        if (recordToFile && header && !held)
            header->slotTable[std::size_t(writeSlot)] = NextBlockStart(lead).GetTime();
        blockRecordCount = 0;
        needConfigRecord = 1;
        recordsPending = 1;
        lists[std::size_t(currentList)].clear();
        needFullRecord = 1;
        UpdateWalkRing(lead);
    }
    // Signalled as no longer idle after every lock is released, because a block may now wait for
    // the writer.
    writerIdle.Reset();
    return result;
}

void CArchivData::UpdateWalkRing(int lead)
{
    if (!header)
        return;
    walkEndSlot = header->SlotCount();
    // The record walk runs from the oldest slot, relative to the next block start, up to the
    // table's current size.
    walkFirstSlot = archive::FindOldestSlot(header->slotTable, NextBlockStart(lead).GetTime());
}

int CArchivData::ChangeBlockGeometry(int recordsPerBlock, int interval, BOOL newFilePerPeriod, BOOL recordToFile,
                                     const QString& instrument)
{
    // The interval serves as the lead for ending the block. The ended block is flushed before the
    // new geometry is aligned, so it is written with the old layout.
    const int mode = EndBlock(newFilePerPeriod, recordToFile, interval);
    Flush(newFilePerPeriod, mode, instrument);
    std::lock_guard queue(queueLock);
    std::lock_guard list(listLock);
    AlignBlockStartLocked(recordsPerBlock, interval);
    needConfigRecord = 1;
    return 1;
}

int CArchivData::RestartAtNewTime(BOOL newFilePerPeriod, BOOL recordToFile, int recordsPerBlock, int interval)
{
    bool collecting = false;
    {
        std::lock_guard list(listLock);
        collecting = !lists[std::size_t(currentList)].empty();
    }
    // A block that holds nothing yet is not worth a slot: it starts again.
    const int mode = collecting ? EndBlock(newFilePerPeriod, recordToFile, interval) : 0;
    ClearGraphData();
    std::lock_guard queue(queueLock);
    std::lock_guard list(listLock);
    // The lists other than the current one are cleared whether or not a block ended. Their blocks
    // were handed over already.
    for (int i = 0; i < int(lists.size()); ++i)
        if (i != currentList)
            lists[std::size_t(i)].clear();
    if (!collecting) {
        std::lock_guard ring(ringLock);
        // When nothing was collected, the current slot is restamped with the new time and the same
        // flags as after an `EndBlock` are set, so the block starts again on the new clock.
        if (recordToFile && header)
            header->slotTable[std::size_t(writeSlot)] = NextBlockStart(interval).GetTime();
        needConfigRecord = 1;
        needFullRecord = 1;
        UpdateWalkRing(interval);
    }
    AlignBlockStartLocked(recordsPerBlock, interval);
    return mode;
}

void CArchivData::HoldForMerge(int collected)
{
    // Waiting blocks are written and the file let go before any store lock is taken, and the
    // collected count then continues from `collected`.
    DrainAndClose();
    std::lock_guard queue(queueLock);
    std::lock_guard list(listLock);
    std::lock_guard ring(ringLock);
    m_heldForMerge = true;
    blockRecordCount = collected;
}

bool CArchivData::IsHeldForMerge() const
{
    std::lock_guard ring(ringLock);
    return m_heldForMerge;
}

CArchivData::HeldRecording CArchivData::TakeHeld()
{
    HeldRecording held;
    std::lock_guard queue(queueLock);
    std::lock_guard list(listLock);
    std::lock_guard ring(ringLock);
    m_heldForMerge = false;
    held.ended = std::exchange(m_heldBlocks, {});
    // The block being collected is copied, not moved, so the current list keeps its records until
    // `ResumeHeld` replaces them.
    held.collecting = lists[std::size_t(currentList)];
    held.count = blockRecordCount;
    held.needConfig = needConfigRecord;
    held.needFull = needFullRecord;
    return held;
}

int CArchivData::ResumeHeld(HeldRecording held, BOOL newFilePerPeriod, int lead)
{
    // Each block takes the slot the recording collects into now, which
    // starts at the block's first record, but no earlier than the block
    // written before it: the gap block of a recording just taken up starts
    // an interval after its own records, and readers that order the blocks
    // by their starts would read the held block before it.
    const auto startAt = [this](const CArchivRecordList& records) {
        std::lock_guard ring(ringLock);
        if (!header || records.empty())
            return;
        auto& table = header->slotTable;
        // The slot before the write position is found with `ReduceSlot`, so a write position of 0
        // looks at the ring's last slot. For example, a previous start of 1000 with a first record
        // at 990 gives this block the start 1000.
        const std::uint32_t before = table[std::size_t(archive::ReduceSlot(writeSlot - 1, int(table.size())))];
        table[std::size_t(writeSlot)] = std::max(records.front().time, before);
    };
    int mode = 0;
    for (CArchivRecordList& block : held.ended) {
        {
            std::lock_guard queue(queueLock);
            std::lock_guard list(listLock);
            startAt(block);
            lists[std::size_t(currentList)] = std::move(block);
        }
        // Each held block is ended into the file in order, and the result is the largest mode
        // seen, so a single period change among them makes the result 2.
        mode = std::max(mode, EndBlockImpl(newFilePerPeriod != 0, true, lead, true));
    }
    std::lock_guard queue(queueLock);
    std::lock_guard list(listLock);
    startAt(held.collecting);
    lists[std::size_t(currentList)] = std::move(held.collecting);
    // The hold's counters and flags are restored, so collection continues exactly where the hold
    // left it.
    blockRecordCount = held.count;
    needConfigRecord = held.needConfig;
    needFullRecord = held.needFull;
    recordsPending = 1;
    return mode;
}

void CArchivData::StopArchive(BOOL keepData)
{
    DrainAndClose();
    // With `keepData` only the writer is drained. Otherwise the header, graph data and lists go as
    // well, in that order.
    if (keepData)
        return;
    {
        std::lock_guard ring(ringLock);
        header.reset();
    }
    ClearGraphData();
    ClearLists();
}

// ---- Family hooks ----------------------------------------------------------

void CArchivData::InitHeader(int, const QString&, BOOL) {}

void CArchivData::RollFileName() {}

// The table always has at least one slot, and every slot starts at 0.
void CArchivData::SetNewHeader(int slotTotal, const QString& name)
{
    std::lock_guard ring(ringLock);
    header = std::make_unique<CArchivHeader>();
    header->name = name;
    header->slotTable.assign(std::size_t(std::max(slotTotal, 1)), 0);
}
