#include "archive/store/ArchivData.h"

#include "archive/store/ArchivHost.h"

#include <algorithm>
#include <chrono>

int CArchivData::Flush(BOOL, int mode, const QString& instrument)
{
    int result = 1;
    if (mode == 1 || mode == 2) {
        try {
            result = WritePending(&instrument, true);
        } catch (...) {
            result = 0;
        }
        qCDebug(lcArchivWrite, "%s: flush mode %d, result %d", qPrintable(instrument), mode, result);
    }
    SignalWriter();
    return result;
}

void CArchivData::SignalWriter()
{
    writerIdle.Set();
}

bool CArchivData::WaitWriterIdle(int timeoutMs)
{
    return writerIdle.Wait(timeoutMs);
}

int CArchivData::WriteBlock()
{
    return WritePending(nullptr);
}

int CArchivData::GetQueuedBlockCount() const
{
    std::lock_guard ring(ringLock);
    return int(m_pending.size());
}

namespace {

void CountLost(const QString& fileName, const CArchivRecordList& records, archive::LostBlocks& lost)
{
    if (lost.path.isEmpty())
        lost.path = archive::DeepCopy(fileName);
    ++lost.blocks;
    lost.measurements += int(std::count_if(records.begin(), records.end(), [](const CArchivRecord& record) {
        return record.IsData();
    }));
}

} // namespace

CArchivData::NewFileOpening CArchivData::OpenNewFile(std::unique_lock<std::mutex>& file, const QString& name,
                                                     int generation, const QString& instrument)
{
    if (m_openingFile) {
        // Another write of this archive is asking the user about the new
        // file (its box runs an event loop, on this thread or another): one
        // question per file, and that write goes on with every block
        // waiting here once it is answered, in order, before any of them
        // reaches the file.
        return NewFileOpening::Busy;
    }
    m_openingFile = true;
    m_openingThread = std::this_thread::get_id();
    const int stops = m_stopCount;
    file.unlock();
    const bool opened = OpenForWritingNamed(name, instrument, generation, true) != 0;
    file.lock();
    const auto done = [this] {
        m_openingFile = false;
        m_openingThread = {};
        m_openingDone.notify_all();
    };
    if (m_stopCount != stops) {
        // The recording was stopped while the user was asked (a merge's
        // pause, a deactivation): a refusal it no longer needs must not end
        // a recording that is to go on afterwards. The blocks queued for
        // this file are the stop's to write: it keeps the file made here
        // open while it drains, else a stopped archive holds no file open.
        if (m_failedGeneration == generation) {
            m_failedGeneration = -1;
            m_failedName.clear();
        }
        if (opened && m_stopsDraining == 0) {
            file.unlock();
            Close();
            file.lock();
        }
        // Only now may the stop write the blocks it waits with: with the
        // file made here when it is still under way (it closes that file
        // itself), else with the one it opens (never one closed here).
        done();
        return NewFileOpening::Stopped;
    }
    done();
    return opened ? NewFileOpening::Opened : NewFileOpening::Failed;
}

int CArchivData::WritePending(const QString* instrument, bool makeDue)
{
    if (instrument) {
        std::lock_guard file(m_fileLock);
        m_instrument = archive::DeepCopy(*instrument);
    }
    int result = 1;
    archive::LostBlocks closed;  // their file was closed for the next period
    archive::LostBlocks refused; // their period's file was refused
    refused.explained = true;
    if (instrument && makeDue) {
        // The new file that Create left to be asked about is asked for now,
        // before its first block is ended.
        std::unique_lock file(m_fileLock);
        bool waiting = false;
        {
            std::lock_guard ring(ringLock);
            waiting = !m_pending.empty();
        }
        if (!waiting && m_dueGeneration > m_openGeneration && m_dueGeneration != m_failedGeneration) {
            const QString name = archive::DeepCopy(m_dueName);
            const NewFileOpening opening = OpenNewFile(file, name, m_dueGeneration, *instrument);
            if (opening == NewFileOpening::Failed)
                result = 0;
            // The stop that came meanwhile writes what waits, with the file
            // it opens itself.
            if (opening == NewFileOpening::Stopped)
                return result;
        }
    }
    for (;;) {
        PendingBlock job;
        {
            std::lock_guard ring(ringLock);
            if (m_pending.empty())
                break;
            const PendingBlock& front = m_pending.front();
            job = front;
            job.fileName = archive::DeepCopy(front.fileName);
            job.records = archive::DeepCopy(front.records);
            job.header = archive::DeepCopy(front.header);
        }
        std::unique_lock file(m_fileLock);
        if (job.generation < m_openGeneration) {
            // The file of this block was closed for the next period.
            std::lock_guard ring(ringLock);
            if (!m_pending.empty() && m_pending.front().sequence == job.sequence) {
                CountLost(job.fileName, job.records, closed);
                m_pending.pop_front();
            }
            continue;
        }
        if (job.generation > m_openGeneration) {
            if (job.generation == m_failedGeneration) {
                // Its file was refused: nothing of that period can be written,
                // and kept it would only grow until the recording stops.
                DropPendingRing(job.generation, refused);
                result = 0;
                break;
            }
            if (!instrument) {
                result = 0;
                break;
            }
            const NewFileOpening opening = OpenNewFile(file, job.fileName, job.generation, *instrument);
            if (opening == NewFileOpening::Busy || opening == NewFileOpening::Stopped)
                break;
            if (opening == NewFileOpening::Failed) {
                // A file the disk could not take yet is made with the next
                // write, as a block that could not be written goes with it;
                // only a refused one gives up its period.
                if (m_failedGeneration == job.generation)
                    DropPendingRing(job.generation, refused);
                result = 0;
                break;
            }
            continue;
        }
        if (WriteOne(job) != WriteOutcome::Written) {
            result = 0;
            break;
        }
        std::lock_guard ring(ringLock);
        if (!m_pending.empty() && m_pending.front().sequence == job.sequence)
            m_pending.pop_front();
    }
    ReportLost(closed);
    ReportLost(refused);
    if (result == 0) {
        const int queued = GetQueuedBlockCount();
        if (queued > 0)
            Host().ReportBlockNotWritten(GetWritePath(), queued);
    }
    return result;
}

// One block, with m_fileLock held: the change stamp, the block stream, the
// header, the streams a shrink cut off, and the file put on disk.
CArchivData::WriteOutcome CArchivData::WriteOne(const PendingBlock& job)
{
    if (fileEntry && !CArchivFileList::Instance().MakeWritable(fileEntry, false))
        return WriteOutcome::Failed;
    stamp.Write(fileEntry.get(), Now());
    auto storage = fileEntry ? fileEntry->GetStorage() : nullptr;
    if (!storage)
        return WriteOutcome::NoFile;
    if (storage->WriteStream(archive::SlotStreamName(job.slot), archive::EncodeBlock(job.records))
        != archive::StorageStatus::Ok) {
        ReportFileErrorLocked(job.header.name);
        return WriteOutcome::Failed;
    }
    if (!fileEntry->WriteHeaderImage(archive::EncodeHeader(job.header, {job.collectingSlot}))) {
        ReportFileErrorLocked(job.header.name);
        return WriteOutcome::Failed;
    }
    for (int slot = job.destroyFrom; slot < job.destroyTo; ++slot)
        (void)storage->Destroy(archive::SlotStreamName(slot));
    return ReportFileErrorLocked(job.header.name) ? WriteOutcome::Written : WriteOutcome::Failed;
}

void CArchivData::DropPendingRing(std::optional<int> generation, archive::LostBlocks& lost)
{
    std::lock_guard ring(ringLock);
    std::erase_if(m_pending, [&](const PendingBlock& block) {
        if (generation && block.generation != *generation)
            return false;
        CountLost(block.fileName, block.records, lost);
        return true;
    });
}

void CArchivData::ReportLost(archive::LostBlocks& lost)
{
    if (lost.blocks == 0)
        return;
    {
        std::lock_guard file(m_fileLock);
        lost.instrument = archive::DeepCopy(m_instrument);
    }
    Host().ReportBlocksLost(lost);
}

void CArchivData::ReportMeterReadingsLost(std::size_t readings)
{
    if (readings == 0)
        return;
    QString instrument;
    {
        std::lock_guard file(m_fileLock);
        instrument = archive::DeepCopy(m_instrument);
    }
    Host().ReportMeterReadingsLost(instrument, GetWritePath(), int(readings));
}

QString CArchivData::GetWritePath() const
{
    std::lock_guard file(m_fileLock);
    std::lock_guard ring(ringLock);
    if (!m_pending.empty() && m_pending.front().generation > m_openGeneration)
        return archive::DeepCopy(m_pending.front().fileName);
    if (fileEntry)
        return archive::DeepCopy(fileEntry->GetPath());
    return header ? archive::DeepCopy(header->name) : QString();
}

QString CArchivData::RefusedNewFile() const
{
    std::lock_guard file(m_fileLock);
    return m_failedGeneration > m_openGeneration ? archive::DeepCopy(m_failedName) : QString();
}

bool CArchivData::RefusedNewFileDeclined() const
{
    std::lock_guard file(m_fileLock);
    return m_failedGeneration > m_openGeneration && m_failedDeclined;
}

bool CArchivData::IsNewFileDue() const
{
    std::lock_guard file(m_fileLock);
    return m_dueGeneration > m_openGeneration && m_dueGeneration != m_failedGeneration;
}

QString CArchivData::RecordingPath() const
{
    std::lock_guard file(m_fileLock);
    return archive::DeepCopy(m_recordingPath);
}

void CArchivData::DrainAndClose()
{
    QString instrument;
    {
        std::unique_lock file(m_fileLock);
        ++m_stopCount;
        ++m_stopsDraining;
        instrument = archive::DeepCopy(m_instrument);
        // Nothing to write asks for a file any more; blocks that wait for
        // it still make it (below).
        m_dueGeneration = -1;
        m_dueName.clear();
        // Another thread making the next period's file leaves the blocks
        // waiting for it to the stop as soon as the file is made: they are
        // written below, not lost. A question that write puts to the user is
        // not waited out (the stop gives those blocks up and tells so), nor
        // can a stop on the asking thread itself (from the box's event loop)
        // wait for it.
        if (m_openingFile && m_openingThread != std::this_thread::get_id())
            m_openingDone.wait_for(file, std::chrono::seconds(10),
                                   [this] { return !m_openingFile || m_openerAsking; });
    }
    // A new period's file the disk could not take earlier is made now if
    // there is room: its blocks are as much the recording's as any other.
    WritePending(instrument.isEmpty() ? nullptr : &instrument);
    // What the disk still refuses is lost with the stop: the user is told.
    archive::LostBlocks lost;
    DropPendingRing(std::nullopt, lost);
    ReportLost(lost);
    {
        std::lock_guard file(m_fileLock);
        --m_stopsDraining;
    }
    Close();
}
