#pragma once

#include "archive/store/ArchivEvents.h"
#include "archive/store/ArchivFileList.h"
#include "archive/store/ArchivGraphCache.h"
#include "archive/store/ArchivGraphFeed.h"
#include "archive/store/ArchivHeader.h"
#include "archive/store/ArchivRecord.h"
#include "archive/store/ArchivSeriesExtract.h"
#include "archive/store/ArchivSetAside.h"
#include "archive/store/ArchivStamp.h"
#include "archive/store/ArchivStream.h"
#include "archive/store/ArchivValueSnapshot.h"
#include "model/PrevodTyp.h"
#include "model/ScaleCategories.h"
#include "platform/Event.h"
#include "platform/Time32.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

class IArchivHost;
namespace archive {
class CReadArena;
struct LostBlocks;
}

// The object behind one archive: the open compound file (shared through the
// open-file list), the header with its ring of block slots, and the queue of
// records that a measurement thread fills and the main thread (or the
// measurement thread itself) writes block by block.
//
// Threads and locks. Records are queued from any thread under `queueLock`
// then `listLock`. `ringLock` (recursive, innermost after those two) guards the
// header, the write position, the shrink state, the period fields and the
// blocks waiting to be written. File access (writing blocks, the header, the
// settings and meter streams) is serialised by one more lock taken before
// all the others; the store never holds it while the host asks the user a
// question. The live graphs' series are a part of their own
// (`CArchivGraphCache`) with a lock of its own, taken before every lock of
// the store (while it holds it the cache reads the write lists, a window's
// blocks and moves the graph window) and never while the store holds one of
// them. What the live windows read, the state word and a family's newest
// values, is a part of its own as well (`CArchivValueSnapshot`): its lock is
// innermost, taken alone or inside `queueLock`, and nothing is locked while
// it is held.
//
// Completed blocks. `EndBlock` hands the completed list over as a block
// waiting to be written, with the slot and the header as they must read on
// disk after it; `Flush` writes every waiting block in order. A block whose
// write fails stays queued (the host is told) and goes out with the next
// `Flush`, so a slow or failing writer never costs a block and `EndBlock`
// never waits for the writer. A new period's file that the disk cannot take
// yet is made by a later `Flush` the same way. The one exception is a new
// period's file the user declined to write over (or whose path cannot be
// made): that period's blocks have nowhere to go and are given up, and the
// recording stops.
//
// Family hooks. `InitHeader` and `RollFileName` run with the store's locks
// held (`RollFileName` inside `EndBlock`): they must only work on the header in
// memory and must not wait for the writer.
class CArchivData {
public:
    using TimeSource = std::function<platform::CTime()>;

    static constexpr int kWriterWaitMs = 600000;

    CArchivData();
    explicit CArchivData(int type);
    virtual ~CArchivData();
    CArchivData(const CArchivData&) = delete;
    CArchivData& operator=(const CArchivData&) = delete;

    // Environment: the clock every "now" of the store reads, and the host that
    // takes questions and reports (the process-wide one unless set).
    void SetTimeSource(TimeSource now);
    platform::CTime Now() const;
    void SetHost(IArchivHost* host);
    IArchivHost& Host() const;

    // Queueing (any thread).
    void AddRecord(const QString& text, int type);
    void AddWordRecord(DWORD value);
    void AddBlockMarker(platform::CTime time);
    int GetBlockRecordCount() const;
    int NeedsConfigRecord() const;
    int HasPendingRecords() const;
    int HasNewData() const;
    // The state word `HasNewData` reports; the measurement thread stores 0
    // after a missed poll and 0x10 plus the controller's state while it starts.
    void SetDeviceState(int state);

    // Block control (measurement thread).
    int IsPeriodDue(int period, int lead);
    platform::CTime GetPeriodBoundary(int period, int which, int lead) const;
    // 1: the block goes into the current file; 2: a new file was started.
    int EndBlock(BOOL newFilePerPeriod, BOOL recordToFile, int lead);
    int ChangeBlockGeometry(int recordsPerBlock, int interval, BOOL newFilePerPeriod, BOOL recordToFile,
                            const QString& instrument);
    // The computer's clock was set: the block being collected ends as
    // `EndBlock` ends it (its result; 0 when it held nothing and no block
    // ended), and the next one starts on the block grid of the new time, as
    // a recording's first block does. The lists of the blocks before leave
    // memory (they are handed over already) and with them the live graphs'
    // points, whose axis cannot hold two time lines.
    int RestartAtNewTime(BOOL newFilePerPeriod, BOOL recordToFile, int recordsPerBlock, int interval);
    void ResizeRing(int total, int recordsPerBlock, int interval);
    void StopArchive(BOOL keepData);
    // Queues the start marker of a block aligned to the hour grid of the
    // block span; 1 when aligned, 0 when the span fits no grid.
    int AlignBlockStart(int recordsPerBlock, int interval);
    platform::CTime NextBlockStart(int lead) const;

    // Writing (main thread, or the measurement thread itself). 1 also when
    // another write of this archive is waiting for the user's answer about
    // a new file: that write takes the waiting blocks along.
    int Flush(BOOL newFilePerPeriod, int mode, const QString& instrument);
    void SignalWriter();
    // Writes the waiting blocks; 1 when none is left.
    int WriteBlock();
    bool WaitWriterIdle(int timeoutMs = kWriterWaitMs);
    int GetQueuedBlockCount() const;
    // The file the waiting blocks go to first: the new period's file while
    // it waits to be made, else the open file (the header's name without
    // one).
    QString GetWritePath() const;
    // The path of the new period's file when it could not be had (the user
    // declined to write over an existing one, or the path cannot be made):
    // the blocks of that period were given up and the recording cannot go
    // on. Empty otherwise.
    QString RefusedNewFile() const;
    // That file was refused because the user declined to write over it.
    bool RefusedNewFileDeclined() const;
    // Create left the question about a file in the way to the next write:
    // it waits to be asked.
    bool IsNewFileDue() const;
    // The file Create records into, or tried to and could not.
    QString RecordingPath() const;

    // Starting and resuming.
    virtual int Create(int total, int recordsPerBlock, int interval, const QString& name, const QString& extension,
                       BOOL overwrite, BOOL recordToFile, const QString& instrument);
    // `markGap`: one block with the gap record goes after the block written
    // last, as the recording stopped.
    int ResumeFile(BOOL newFilePerPeriod, BOOL recordToFile, int slotCount, const QString& instrument, int interval,
                   int remainingBlocks, bool markGap = true);

    // Files.
    int Open(const QString& path);
    int OpenForAppend(const QString& path, const QString& instrument);
    int OpenForWriting(const QString& instrument);
    int CreateForImport(const QString& instrument);
    void Close();
    // Puts what was written on disk, 1 on success. When that fails the file
    // is opened again as it is on disk for the next write; only when even
    // that fails is it lost to this object and, with a name, the host stops
    // the recording into it.
    int ReportFileError(const QString& name);
    int ReadHeader();
    // Appends the records of the block in `slot`; 0 (with an error record)
    // when the block cannot be read whole. With an arena the bytes go to
    // the room it gives.
    int ReadBlock(int slot, CArchivRecordList& out, archive::CReadArena* arena = nullptr);
    int IsFileChanged();
    // The file of the period that starts at `since`: the matching file whose
    // time range starts latest, not before `since` and (when given) before
    // `until`, the period's end. After the clock was set back the next
    // period's file is there already and must not pass for this one. A file
    // this period's name was made for, holding `instrument`'s records of
    // earlier periods only, is the period's file too.
    void FindPeriodFile(const QString& name, const QString& extension, QString& found, platform::CTime since,
                        platform::CTime until = {}, const QString& instrument = {});
    // The first and last block start of the archive at `path`, read by an
    // object of its own (with the instrument it names, when asked); false
    // when it cannot be read.
    bool PeekFileTimeRange(const QString& path, platform::CTime& first, platform::CTime& last,
                           QString* instrument = nullptr);
    // One file a period: true when the recording must go on in another
    // period's file than the open one, as a resumed recording would: the
    // clock was set back before the open file's period, or the period just
    // turned (`EndBlock` said so) into one whose file is there already,
    // from before such a setting of the clock or a restart.
    bool IsOtherPeriodFileDue(const QString& name, const QString& extension, int period, int lead);
    // The next Create takes its file up without the gap block of a resumed
    // recording: the recording did not stop, only its file changed (the
    // next period's) or was changed (a merge held it).
    void SetSeamlessResume() { seamlessResume = true; }
    // The file a paused recording wrote into. The next Create in the same
    // period goes on in it even when a merge has put older records at its
    // head, which would otherwise hide it from FindPeriodFile and bring a
    // new file of the same name over it.
    void SetResumeFile(const QString& path) { resumeFile = path; }
    // A merge into the file holds the recording (measurement thread): the
    // thread writes what it collected first, then HoldForMerge writes what
    // still waits and lets the file go; the block written early goes on
    // collecting from its `collected` records, so that the blocks keep
    // their ends and the polls their times. The blocks that end while it is
    // held stay in memory and nothing is written. TakeHeld ends the hold and
    // gives them up, with the block being collected and its state; once the
    // file is the recording's again (Create, seamless), ResumeHeld puts the
    // ended blocks after what the merge left in it, as the recording would
    // have written them there, and the collection goes on where it was.
    struct HeldRecording {
        std::vector<CArchivRecordList> ended;
        CArchivRecordList collecting;
        int count = 0;
        int needConfig = 1;
        int needFull = 1;
    };
    void HoldForMerge(int collected);
    bool IsHeldForMerge() const;
    HeldRecording TakeHeld();
    // The strongest action of the blocks it handed to the writer (0: none).
    int ResumeHeld(HeldRecording held, BOOL newFilePerPeriod, int lead);
    // First and last block start of the file; the record walk refines it.
    virtual bool GetFileTimeRange(platform::CTime& first, platform::CTime& last);
    // Times of the first and the last data record of the file. A block that
    // holds none (or cannot be read) passes the search on to its neighbour;
    // a file without any gives its block range.
    virtual bool GetRecordTimeRange(platform::CTime& first, platform::CTime& last);
    QString GetFilePath() const;

    // Settings stream "nastaveni". 0 when the file has none and it could
    // not be written.
    int EnsureSettingsStream(const QString& instrument);
    QString GetInstrumentName();
    std::unique_ptr<CArchivStream> OpenSettingsStream(int section, QString& instrument, DWORD& length);
    std::unique_ptr<CArchivStream> OpenSettingsSection(int section, std::optional<QByteArray>& saved);
    int CloseSettingsSection(std::unique_ptr<CArchivStream> stream, int section, std::optional<QByteArray>& saved);
    // Section `section` becomes `bytes`, the other one kept; a failed write
    // is reported. True when the file took it or already held it. A file
    // opened only for reading is written only when that changes no other
    // byte of it: never when it read as damaged or its container is not
    // settled (its settings are then not kept).
    bool WriteSettingsSection(int section, const QByteArray& bytes);
    int ReleaseAndReportError(std::unique_ptr<CArchivStream>& stream);
    int ReleaseStream(std::unique_ptr<CArchivStream>& stream);
    // Meter readings the disk did not take wait for the next quarter-hour
    // call (main thread); a run of such failures is told once. True for the
    // first failed write after one that went through.
    bool NoteMeterWrite(bool written)
    {
        const bool failing = std::exchange(m_meterWriteFailing, !written);
        return !written && !failing;
    }

    // Meter stream "bexor". `Index` is a meter index with Read(stream); an
    // empty stream holds no blocks. A stream whose index cannot be read is
    // left as it is (its data may still be rescued) and the call fails with
    // the error text set. A stream the file could not make fails as a
    // write does: the file is reopened, and `refused` (when given) is set.
    template <class Index>
    int OpenOrCreateBexorStream(std::unique_ptr<CArchivStream>& stream, Index& index, bool* refused = nullptr)
    {
        return OpenBexor(stream, true, [&index](CArchivStream& s) { return bool(index.Read(s)); }, refused);
    }
    template <class Index>
    int OpenBexorStream(std::unique_ptr<CArchivStream>& stream, Index& index)
    {
        return OpenBexor(stream, false, [&index](CArchivStream& s) { return bool(index.Read(s)); });
    }

    // The last try, as the archive ends, for meter readings the disk refused
    // while the recording ran: those that join the stream's last block
    // (`joins`) need nothing more from the instrument and go in now, in
    // order, through `append`; one that would begin a block needs the
    // instrument's tariff, so it and all after it stay held (reported lost).
    template <class Index, class Held, class Joins, class Append>
    void WriteHeldMeterAtEnd(std::vector<Held>& held, Joins joins, Append append)
    {
        if (held.empty())
            return;
        std::unique_ptr<CArchivStream> stream;
        Index index;
        if (!OpenBexorStream(stream, index))
            return;
        std::size_t written = 0;
        while (written < held.size() && index.GetBlockCount() > 0 && joins(index, held[written]) &&
               append(index, *stream, held[written]))
            ++written;
        held.erase(held.begin(), held.begin() + std::ptrdiff_t(written));
        ReleaseStream(stream);
    }

    // Record queries on the write lists.
    int CountDataRecords(BOOL withErrors) const;
    int CountListDataRecords(int list, BOOL withErrors) const;
    platform::CTime GetFirstDataTime(int list, BOOL nowIfEmpty) const;
    platform::CTime GetMarkerTime(int interval) const;
    platform::CTime GetNewestDataTime() const;
    void GetRingFillTime(int interval, int recordsPerBlock, platform::CTime& start, platform::CTime& last,
                         platform::CTime& full) const;
    int GetGraphPosition() const;
    void SetGraphWindow(platform::CTime origin, int span);

    // Live graphs. The graph windows register their series here (main
    // thread); publishing fills them from the write lists, each call under
    // the graph lock and then the list lock, and moves the graph window of
    // `GetGraphPosition` with the time base.
    CArchivSeriesRegistry& SeriesRegistry() { return m_graphs.Registry(); }
    // Every channel again from the three write lists.
    void PublishToGraphs();
    // A new write list began: the channels roll one place.
    void PublishOneList();
    // New records in the current list.
    void RefreshGraphs();
    // A new live graph `span` seconds wide from the first record of list 0.
    void ResetGraphTimeBase(int span);
    const archive::CStageLists& GraphStageLists(int channel) const { return m_graphs.StageLists(channel); }
    // Archive windows: the series of `blockCount` blocks from ring slot
    // `firstBlock` (none for 0 blocks); 0 when a block cannot be read.
    // With `events`, the event records of the window's blocks go there (the
    // list starts afresh); `progress` follows the load in per cent. A
    // `windowSpan` above 0 makes the graphs' time axis the window the user
    // chose (from `windowStart`), else it runs over the loaded blocks.
    // `source`, when given, reads the blocks instead of the file (blocks
    // the caller holds already, as ReadBlock gave them).
    int LoadWindowGraphs(int firstBlock, int blockCount, CArchivEventList* events = nullptr,
                         const std::function<void(int)>& progress = {}, platform::CTime windowStart = {},
                         int windowSpan = 0, const CArchivGraphFeed::BlockReader& source = {});
    // The graph series keep their registration but lose their points, and
    // the stage lists are emptied: a new file, other write lists, a closed
    // live window or a mode without graphs.
    void ClearGraphData();
    QString GetErrorText() const;

    // Event lists.
    void CollectEvents(CArchivEventList& out);
    // The events of a block read by the record walk; the running sample count
    // belongs to this object and starts again with `reset`.
    void CollectBlockEvents(std::span<const CArchivRecord> block, CArchivEventList& out, BOOL reset);
    void QueueMessage(int id, int value);
    // Queues only when the text differs from the last one queued.
    void QueueMessageIfNew(int id, int value);
    void RemoveMessage(int id, int value);

    // Titles of the open file; empty without one.
    QString GetDirectory() const;
    QString GetBaseTitle(const QString& extension) const;
    QString GetPeriodTitle(const QString& extension) const;

    static int DecodeSpacingWord(WORD word);

    // Scale categories of the instrument's graphs and value rows.
    CScaleCategories& ScaleCategories() { return scaleCategories; }
    const CScaleCategories& ScaleCategories() const { return scaleCategories; }

protected:
    // Meter readings that never reached the file end with the object that
    // held them: the host is told how many, and for which file.
    void ReportMeterReadingsLost(std::size_t readings);
    // Family hooks: a new header with `slotTotal` empty slots and the family's
    // file name; the header name moved to the file period of `startTime`.
    virtual void InitHeader(int slotTotal, const QString& name, BOOL overwrite);
    virtual void RollFileName();
    // The scales a graph walk starts from: the ratios in force, as the value
    // list starts from them, so that a block without a settings record of
    // its own is not drawn in secondary values.
    virtual archive::CSeriesScales SeriesStartScales() const { return {}; }
    // For the hooks: a fresh header with all slots empty.
    void SetNewHeader(int slotTotal, const QString& name);
    // For the family writers, with `listLock` held.
    CArchivRecordList& CurrentListLocked() { return lists[std::size_t(currentList)]; }
    // A family's store gives its own snapshot of the newest values, whose
    // type it knows (`Snapshot<Values>` below).
    CArchivData(int type, std::unique_ptr<CArchivValueState> values);
    template <class Values>
    CArchivValueSnapshot<Values>& Snapshot() const
    {
        return static_cast<CArchivValueSnapshot<Values>&>(*m_values);
    }

    // Fields of the store.
    platform::CTime startTime;
    CScaleCategories scaleCategories;
    QString errorText;
    int needFullRecord = 1;
    int recordsPending = 0;
    int writeList = 0;
    platform::Event writerIdle{true, true};
    mutable std::mutex listLock;
    mutable std::mutex queueLock;
    mutable std::recursive_mutex ringLock;
    std::unique_ptr<CArchivHeader> header;
    std::array<CArchivRecordList, 3> lists;
    int currentList = 0;
    int blockRecordCount = 0;
    int writeSlot = 0;
    int needConfigRecord = 1;
    int shrinkState = 0;
    int shrinkTarget = 0;
    std::shared_ptr<CArchivFileEntry> fileEntry;
    CArchivStamp stamp;
    platform::CTime graphOrigin;
    int graphSpan = 0;
    platform::CTime lastMeasurementTime;
    QStringList messages;
    std::optional<platform::CTime> periodEnd;
    // The length of the recording's periods (a day, an hour): the end of the
    // next one is found when a block first needs it, which may be a block
    // ended with no due check of the recorder's before it.
    int periodSeconds = 86400;
    // The end of the period the recording last left: blocks written at once
    // after a hold can roll into the next file while the clock still shows
    // the old period, which must not name the new file.
    std::optional<platform::CTime> periodLeft;
    int periodChangePending = 0;
    int walkFirstSlot = 0;
    int walkEndSlot = 0;
    QString resumeFile;
    bool seamlessResume = false;

private:
    struct PendingBlock {
        std::uint64_t sequence = 0;
        int generation = 0;    // which file of the object (raised by each period change)
        QString fileName;      // header name when the block was ended
        int slot = 0;
        int collectingSlot = 0;
        CArchivRecordList records;
        CArchivHeader header;  // as it must read on disk after this block
        int destroyFrom = 0;   // streams of slots cut off by a shrink
        int destroyTo = 0;
    };

    enum class WriteOutcome { Written, Failed, NoFile };

    void AddRecordLocked(platform::CTime time, std::uint8_t type, QByteArray data);
    int AlignBlockStartLocked(int recordsPerBlock, int interval);
    int EndBlockImpl(bool newFilePerPeriod, bool recordToFile, int lead, bool handOver);
    bool IsPeriodDueRing(int period, int lead);
    void QueueBlockRing();
    void RebuildPendingHeadersRing();
    void ApplyShrinkRing(int target);
    // collectingSlot -1: no block is being collected (resuming a file).
    void ShiftBlocks(int writePosition, int newCount, int collectingSlot);
    void UpdateWalkRing(int lead);

    // With an instrument name, a block of a new file period creates its file;
    // with `makeDue` too a new file that Create left to be asked about, also
    // without a block to write yet.
    int WritePending(const QString* instrument, bool makeDue = false);
    WriteOutcome WriteOne(const PendingBlock& job);
    // Gives up the waiting blocks of the file generation (all without one),
    // counted into `lost`.
    void DropPendingRing(std::optional<int> generation, archive::LostBlocks& lost);
    // Tells the host of blocks given up, if any, as this recording's.
    void ReportLost(archive::LostBlocks& lost);
    void DrainAndClose();

    // An existing file where the instrument records. Open: recording goes on
    // in it (a creation cut short is completed); Gone: it could not be
    // recorded into and was set aside, the path is free for a new file.
    enum class RecordingFile { Failed, Open, Gone };
    RecordingFile OpenExistingForRecording(const QString& path, const QString& instrument);
    archive::FoundArchive ProbeFile(const QString& path, std::shared_ptr<CArchivFileEntry>& entry,
                                    archive::StorageStatus& status);
    // A file in the way of a new one that is not in use: a creation cut short
    // is handed back to be completed, a damaged file is set aside; a usable
    // archive stays for the usual question (null).
    std::shared_ptr<CArchivFileEntry> ClearPathForNewFile(const QString& path, const QString& instrument);
    // Moves the file aside unchanged, tells the user once and leaves an event
    // text in the records that go to the new file; an empty file (its creation
    // was cut short before the first write) holds nothing and is removed.
    bool SetAsideFile(const QString& path, const QString& instrument);
    // The open file's creation was cut short: its "nastaveni" is written
    // again unless it names the instrument.
    void CompleteCreation(const QString& instrument);

    std::shared_ptr<CArchivFileEntry> CurrentEntry() const;
    // The open file, reopened for writing when it was opened for reading.
    bool MakeWritable();
    void InstallEntry(std::shared_ptr<CArchivFileEntry> entry, int generation);
    // `recording`: the file of an instrument's recording, where a damaged or
    // cut-short file in the way is dealt with instead of asking. `askLater`:
    // a file in the way that the user must be asked about is left for the
    // next write (1 without a file open; the blocks wait for it).
    int OpenForWritingNamed(const QString& name, const QString& instrument, int generation, bool recording,
                            bool askLater = false);
    enum class NewFileOpening { Opened, Failed, Busy, Stopped };
    // Makes the file of a new generation, asking as OpenForWritingNamed
    // does; with `file` held, released while the user is asked.
    NewFileOpening OpenNewFile(std::unique_lock<std::mutex>& file, const QString& name, int generation,
                               const QString& instrument);
    int ReportFileErrorLocked(const QString& name);
    std::vector<int> EmptySlotsRing(int collectingSlot) const;
    QString HeaderName() const;
    void SetErrorText(const QString& text);
    int CurrentGeneration() const;
    void ClearLists();

    int OpenBexor(std::unique_ptr<CArchivStream>& stream, bool create,
                  const std::function<bool(CArchivStream&)>& readIndex, bool* refused = nullptr);

    CArchivGraphCache::Owner GraphOwner();
    CArchivGraphFeed::LiveLists LiveListsLocked() const;

    mutable std::mutex m_fileLock;
    std::atomic<bool> m_readDamage{false}; // a header or block of the file did not read whole
    TimeSource m_now;
    IArchivHost* m_host = nullptr;
    std::deque<PendingBlock> m_pending; // ringLock
    std::uint64_t m_nextSequence = 1;   // ringLock
    int m_generation = 0;               // ringLock: file generation of new blocks
    int m_openGeneration = 0;           // m_fileLock: generation of the open file
    int m_failedGeneration = -1;        // m_fileLock: a new file that was refused
    QString m_failedName;               // m_fileLock: its path
    bool m_failedDeclined = false;      // m_fileLock: the user declined to write over it
    bool m_openingFile = false;         // m_fileLock: a write is opening (maybe asking for) a new file
    std::thread::id m_openingThread;    // m_fileLock: the thread of that write
    bool m_openerAsking = false;        // m_fileLock: that write waits for the user's answer
    std::condition_variable m_openingDone; // with m_fileLock: m_openingFile or m_openerAsking changed
    int m_stopCount = 0;                // m_fileLock: times the recording was stopped (DrainAndClose)
    int m_stopsDraining = 0;            // m_fileLock: stops that have not yet written what waits
    int m_dueGeneration = -1;           // m_fileLock: a new file whose question waits for the next write
    QString m_dueName;                  // m_fileLock: its path
    QString m_recordingPath;            // m_fileLock: the file Create records into, or tried to
    bool m_meterWriteFailing = false;   // main thread: the last meter write failed
    QString m_instrument;               // m_fileLock: whose recording (the name its writes came with)
    int m_shrinkFrom = 0;               // ringLock: slot count before an applied shrink
    bool m_heldForMerge = false;        // ringLock: blocks end into m_heldBlocks, not the ring
    std::vector<CArchivRecordList> m_heldBlocks; // ringLock
    int m_blockEventCount = 0;          // CollectBlockEvents
    std::unique_ptr<CArchivValueState> m_values;
    CArchivGraphCache m_graphs;
};
