#pragma once

#include "archive/store/ArchivEvents.h"
#include "archive/store/ArchivGraphFeed.h"
#include "archive/store/ArchivTimeAxis.h"
#include "archive/store/ArchivWindow.h"
#include "platform/Time32.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class CArchivData;
class QObject;
struct CPristrojStatusTexts;

namespace archive {

// A reload that found the file unreadable: the document's view of the
// archive cannot go on.
class CArchivReloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace archive

// The window of an archive document over the ring of the open file: where it
// lies, which blocks it loads, the current data record, and the reload after
// a recorder changed the file. The family object behind it loads the blocks
// and walks their records (see TArchivDocData).
class CArchivNavigator {
public:
    // Records of one page of the value list.
    static constexpr int kPageRecords = 10;

    explicit CArchivNavigator(CArchivData& data);
    virtual ~CArchivNavigator();
    CArchivNavigator(const CArchivNavigator&) = delete;
    CArchivNavigator& operator=(const CArchivNavigator&) = delete;

    // Reads the header and places the walk on the newest records (the window
    // covers the newest three blocks at most); 0 with the error text
    // "Soubor je prázdný, nebo poškozený." when the header cannot be read.
    int OpenAtEnd();
    // Start of the oldest block and time of the newest record.
    void GetFileRange(platform::CTime& start, platform::CTime& end) const;
    // The times every record of the file lies between. After the clock was
    // set back the blocks of the old time reach past the newest record and
    // those written since may start before the oldest block; otherwise this
    // is the file range.
    void GetFileExtent(platform::CTime& start, platform::CTime& end);
    void GetWindow(platform::CTime& start, platform::CTime& end) const;
    // The span of the window's records: from its first record (from where
    // it was placed when it holds none) to its end. The range bar shows the
    // window itself (GetWindow), which may begin before its first record.
    void GetRecordSpan(platform::CTime& start, platform::CTime& end) const;
    // The record texts of the window in the places of a live instrument's
    // status texts: `file`, the span of its records ("Záznam od:", "do:")
    // and `current`, the current record's time.
    CPristrojStatusTexts WindowStatus(const QString& file, const QString& current) const;
    // Non-zero when the blocks of the new window could be read. The current
    // record is the window's first, none when it holds none.
    int SetWindow(platform::CTime start, platform::CTime end);
    int SetZoom(int position, int zoom);
    // Position and length in quarter hours, as the slider counts them (see
    // GetScrollInfo).
    int SetWindowStart(int position, int length);
    // The window (start, end) that SetZoom and SetWindowStart place, worked
    // out from the window and the file as they stand: a choice the user
    // made on what he saw, kept in times that a reload does not move.
    std::pair<platform::CTime, platform::CTime> ZoomWindow(int position, int zoom) const;
    std::pair<platform::CTime, platform::CTime> StartWindow(int position, int length) const;

    int GoFirst() { return GoToEnd(false); }
    int GoLast() { return GoToEnd(true); }
    // 1 when the step ran into an end of the window's data records (that end
    // is then current), 0 when it moved within them.
    int Step(int records, int pages);
    // Index of the current data record among the loaded ones; -1 without.
    int GetCurrentRecord() const { return m_current; }
    int GetLoadedRecordCount() const { return int(m_recordTimes.size()); }

    // Reads the changed file again and places the window in its new range.
    // Non-zero when the placement changed; `blocksAdded` tells whether blocks
    // written after the window were taken into it. The record current before
    // stays current where the window still shows it (else the window's
    // record of the nearest earlier time, none when it holds none). Throws
    // archive::CArchivReloadError when the header or the newest block cannot
    // be read.
    int ReloadChanged(bool* blocksAdded = nullptr);

    QStringList GetZoomList(QString& spanText) const { return Axis().GetZoomList(spanText); }
    QStringList GetTimeTicks(QString& startText) const { return Axis().GetTimeTicks(startText); }
    archive::CScrollInfo GetScrollInfo() const { return Axis().GetScrollInfo(); }
    int GetWindowBlockCount() const { return m_blocks.count; }

    // The data record at `time` becomes current: the last one not later than
    // it (the first of the window when all are later). 0 when its block
    // cannot be read; the current record then stays.
    int SeekTimeInBlocks(platform::CTime time);
    // The same at `permille` thousandths of the window.
    int SeekTime(int permille);
    // The same where a click in the graph fell, to the second: a graph
    // zoomed in time spreads a thousandth of the window over many pixels,
    // and the record clicked must not be one a thousandth earlier.
    int SeekTimeAt(double permille);
    // The time at `permille` thousandths of the window, to the second.
    platform::CTime TimeAt(double permille) const;
    // List mode: row `row` of the value list becomes the current record.
    int SeekRecord(int row);
    // The time of row `row` of the value list; false without that row.
    bool RowTime(int row, std::uint32_t& time) const { return LoadedWindow().RowTime(row, time); }
    // The row of the value list of the last record not later than `time`
    // (the first row when all are later); -1 without rows.
    int RowAt(std::uint32_t time) const { return LoadedWindow().RowAt(time); }
    // Rows of the value list (0 without a record index).
    int GetRecordCount() const;
    // Graph (0), list (1) or neither (2): the family scales its series with
    // `scaleFlag`, then the graph series or the record index are built and
    // the other one let go. A window of more than three blocks loads behind
    // the wait dialog (parent from the document hooks) unless `progress` is
    // false.
    void SetMode(int mode, int scaleFlag = 0, bool progress = true);
    // Builds what `mode` needs when it is missing.
    void EnsureMode(int mode, bool progress = true);
    int GetMode() const { return m_mode; }
    // The alarms and events of the window's blocks, gathered when the graphs
    // were last built for it; empty before that.
    const CArchivEventList& Events() const { return m_events; }
    // The record index and the window's place, for a private copy.
    void GetBlockTable(CArchivBlockTable& out) const;
    // The whole archive into `destination`; true only on success.
    bool CopyStorageTo(archive::Storage& destination);

    // The windows that show this window's data (the document's frames, and
    // the document).
    // With them, the blocks and the graphs of a long window load on a worker
    // thread while the main thread serves its event loop (user input waits
    // for the end of the load); meanwhile these windows are not painted (they
    // keep their last picture and are repainted after), their timers do not
    // tick, and the messages sent to them and the requests to close them or
    // the windows holding them are carried out after the load. Without them
    // every load runs on the calling thread.
    void SetShownIn(std::function<std::vector<QObject*>()> windows) { m_shownIn = std::move(windows); }
    // True while a long load runs on its worker: nothing may read or change
    // the window meanwhile.
    bool Busy() const { return m_busy; }
    // Windows of more blocks than this are long: they load behind the wait
    // dialog, on the worker when windows are set (3 unless set).
    void SetLongLoadBlocks(int blocks) { m_longLoadBlocks = blocks; }

protected:
    // Family hooks: the block table of the header read last; loading the
    // window's blocks; the record walk (first, next, its data-record index
    // and the time of its current record).
    virtual std::vector<std::uint32_t> SlotTimes() const = 0;
    virtual int LoadBlocks(const std::vector<int>& blockSlots, platform::CTime start, int span) = 0;
    virtual int WalkFirst() = 0;
    virtual int WalkNext() = 0;
    // The walk stands on no record, and the family shows no values.
    virtual void WalkNone() = 0;
    virtual int WalkIndex() const = 0;
    virtual platform::CTime WalkTime() const = 0;
    // The times of every walk position and the walk index of the first, read
    // without walking; false when the family cannot tell them so (the walk
    // is taken) or the window gives no walk.
    virtual bool WalkTimes(std::vector<std::uint32_t>& /*times*/, int& /*firstIndex*/) const { return false; }
    virtual void SetFailureText(const QString& text) = 0;
    // The loaded window of the family (rows and their blocks).
    virtual const CArchivWindow& LoadedWindow() const = 0;
    virtual void ScaleWindowSeries(int /*flag*/) {}

private:
    archive::CArchivTimeAxis Axis() const;
    std::vector<int> WindowSlots() const;
    // `replayed`: the caller replays the walk to a record next, so the
    // walk's own place after the load does not matter.
    int LoadWindow(bool replayed = false);
    int PlaceWindow();
    int ReplayTo(int index);
    // The window's record at `time` becomes current (its first without a
    // time), none when the window holds none.
    void PlaceCurrent(std::optional<std::uint32_t> time);
    int GoToEnd(bool last);
    // Range of data records inside the window; false when none is.
    bool RecordRange(int& lo, int& hi) const;
    std::uint32_t LastRecordTime(int slot, bool& readable);
    // The last walk position of the window not later than `time` (the
    // window's first when all are later); -1 when the window has none.
    int WalkPositionAt(std::uint32_t time) const;
    void BuildGraphs(bool build, bool progress);
    // The blocks `blockSlots` as the loaded window holds them, for the graphs;
    // empty when the window does not hold them whole.
    CArchivGraphFeed::BlockReader LoadedBlocks(const std::vector<int>& blockSlots) const;
    class CLoadWait;
    // Whether a load of the blocks from the first to the last of `blockSlots`
    // is long enough for the wait dialog (and for the worker).
    bool IsLong(const std::vector<int>& blockSlots) const;
    // The wait dialog of a long load: the reload's while a reload runs, else
    // a new one in `own`.
    CLoadWait* WaitFor(std::unique_ptr<CLoadWait>& own);
    // Runs the long load `work`: with `onWorker` and windows to guard on a
    // worker thread, serving the event loop meanwhile; else on this thread.
    // Behind the wait dialog when `dialog` is set (behind the reload's while
    // a reload runs), which follows the progress `work` reports. An
    // exception of `work` is thrown here.
    using Progress = std::function<void(int percent)>;
    void RunLong(bool onWorker, bool dialog, const std::function<void(const Progress&)>& work);

    CArchivData& m_data;
    std::vector<std::uint32_t> m_slots;
    archive::CBlockEnds m_ends;
    archive::CWindowBlocks m_blocks;
    platform::CTime m_windowStart;
    int m_windowLength = 0;
    platform::CTime m_endTime;
    std::vector<std::uint32_t> m_recordTimes; // of every walk position of the loaded blocks
    int m_walkBase = 0; // walk index of the first loaded record
    int m_current = -1;
    int m_mode = archive::kModeNone;
    bool m_indexed = false;   // the value list's rows are counted
    bool m_graphsBuilt = false;
    bool m_loadedWhole = false; // every block of the loaded window was read whole
    // The reload's wait dialog while a reload runs.
    CLoadWait* m_reloadWait = nullptr;
    std::function<std::vector<QObject*>()> m_shownIn;
    bool m_busy = false;
    int m_longLoadBlocks = 3;
    CArchivEventList m_events; // of the window the graphs were built for
};
