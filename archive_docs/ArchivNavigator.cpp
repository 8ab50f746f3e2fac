#include "archive_docs/ArchivNavigator.h"

#include "archive_docs/ArchivDocHooks.h"
#include "archive/store/ArchivData.h"
#include "link/Pristroj.h"
#include "platform/HeldDeletes.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/WindowMessage.h"
#include "platform/ui/WaitDlg.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

using platform::CTime;

namespace {

constexpr int kQuarter = 900;
// How often the wait dialog takes the progress of a load on the worker.
constexpr int kProgressPollMs = 50;

std::int64_t Seconds(CTime t)
{
    return std::int64_t(t.GetTime());
}

CTime At(std::int64_t seconds)
{
    return CTime(CTime::time_type(std::clamp<std::int64_t>(seconds, 0, 0xFFFFFFFFLL)));
}

} // namespace

// The wait dialog of a long load: over the main window, without taking the
// activation. Closed also when the load fails; the window that was active
// before gets its activation back.
class CArchivNavigator::CLoadWait {
public:
    // Shows the dialog; `navigator`'s windows are held while it comes up.
    CLoadWait(CArchivNavigator& navigator, int text);
    ~CLoadWait()
    {
        if (!m_dialog)
            return;
        m_dialog->close();
        if (m_active && !m_active->isActiveWindow())
            m_active->activateWindow();
    }
    CLoadWait(const CLoadWait&) = delete;
    CLoadWait& operator=(const CLoadWait&) = delete;

    void SetProgress(int percent)
    {
        if (m_dialog)
            m_dialog->SetProgress(percent);
    }
    // While the event loop is served behind it the dialog must stay up:
    // the load ends it, not the user.
    void HoldOpen(bool hold)
    {
        if (m_dialog)
            m_dialog->HoldOpen(hold);
    }

private:
    QPointer<ui::CWaitDlg> m_dialog;
    QPointer<QWidget> m_active;
};

namespace {

// While a load runs on its worker the main thread serves its event loop;
// what is delivered to the windows of the loaded data (and to the document
// behind them) then could read it half made, or delete what the load works
// on. Their paints are let go (the windows are repainted after) and their
// backgrounds are not drawn meanwhile, so that a part of the screen to be
// repainted keeps their last picture; the ticks of their timers are let go
// too (they come again). Their close requests and those of the windows
// holding them (the main window's: quitting) are put off and carried out
// after the load, in their order, and the private messages sent or posted to
// them are held and posted after the load in their order. No object at all
// is deleted meanwhile: the code that started the load may belong to one let
// go (a menu that deletes itself as it closes, its window closed in a loop
// it ran before); the deletes wait for the end of the load, and then for the
// return of that code to the event loop. A guard inside another (a load of a
// reload) leaves the load busy for the outer one.
class CLoadGuard : public QObject {
public:
    CLoadGuard(const std::vector<QObject*>& windows, bool& busy) : m_busy(busy), m_wasBusy(busy)
    {
        for (QObject* window : windows) {
            m_windows.emplace_back(window);
            if (auto* widget = qobject_cast<QWidget*>(window)) {
                KeepPicture(widget);
                // A dialog of the window's has no old pixels to keep.
                for (QWidget* inner : widget->findChildren<QWidget*>())
                    if (inner->window() == widget->window())
                        KeepPicture(inner);
            }
        }
        m_busy = true;
        qApp->installEventFilter(this);
    }
    ~CLoadGuard() override
    {
        qApp->removeEventFilter(this);
        m_busy = m_wasBusy;
        for (const Held& held : m_held)
            if (held.receiver)
                platform::PostMessageTo(held.receiver, held.id, held.wParam, held.lParam);
        // Each widget whose paint may have been let go is painted again in
        // its own right: a window first shown during the load (one opened
        // maximised) has children that were never painted, and the window's
        // repaint below does not reach all of them (a list's header stayed
        // blank).
        for (const QPointer<QWidget>& widget : m_keptPicture)
            if (widget) {
                widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
                if (m_repaint)
                    widget->update();
            }
        if (m_repaint)
            for (const QPointer<QObject>& window : m_windows)
                if (auto* widget = qobject_cast<QWidget*>(window.data()))
                    widget->update();
        // Closing may end the document or the program: only once the load
        // is over and its windows show it whole. A window closed meanwhile
        // by other means is passed over.
        if (!m_closeAfter.empty())
            QMetaObject::invokeMethod(
                qApp,
                [windows = std::move(m_closeAfter)] {
                    for (const QPointer<QWidget>& window : windows)
                        if (window)
                            window->close();
                },
                Qt::QueuedConnection);
    }
    CLoadGuard(const CLoadGuard&) = delete;
    CLoadGuard& operator=(const CLoadGuard&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Close) {
            if (!Holds(receiver) && !Encloses(receiver))
                return false;
            auto* widget = qobject_cast<QWidget*>(receiver);
            if (widget && std::find(m_closeAfter.begin(), m_closeAfter.end(), widget) == m_closeAfter.end())
                m_closeAfter.emplace_back(widget);
            // Not accepted: an accepted close would hide the window (and
            // delete the frames) without the close route of the window.
            event->ignore();
            return true;
        }
        if (type != QEvent::Paint && type != QEvent::Timer && type != platform::MessageEvent::EventType())
            return false;
        if (!Holds(receiver) || InWaitDialog(receiver))
            return false;
        if (type == QEvent::Paint)
            m_repaint = true;
        if (type == platform::MessageEvent::EventType()) {
            const auto* message = static_cast<const platform::MessageEvent*>(event);
            m_held.push_back({receiver, message->Id(), message->WParam(), message->LParam()});
        }
        return true;
    }

private:
    struct Held {
        QPointer<QObject> receiver;
        platform::MessageId id;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };

    // A paint that is let go leaves the pixels the widget had in the
    // window's backing store, unless its background is drawn first.
    void KeepPicture(QWidget* widget)
    {
        if (widget->testAttribute(Qt::WA_OpaquePaintEvent))
            return;
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
        m_keptPicture.emplace_back(widget);
    }
    // The object is one of the windows or lies inside one.
    bool Holds(const QObject* object) const
    {
        for (; object; object = object->parent())
            for (const QPointer<QObject>& window : m_windows)
                if (window == object)
                    return true;
        return false;
    }
    // The wait dialog of the load is painted, whichever window holds it.
    static bool InWaitDialog(QObject* object)
    {
        auto* widget = qobject_cast<QWidget*>(object);
        return widget && qobject_cast<ui::CWaitDlg*>(widget->window());
    }
    // The object holds one of the windows (the main window does).
    bool Encloses(const QObject* object) const
    {
        for (const QPointer<QObject>& window : m_windows)
            for (const QObject* up = window ? window->parent() : nullptr; up; up = up->parent())
                if (up == object)
                    return true;
        return false;
    }

    bool& m_busy;
    const bool m_wasBusy;
    // Made before the guard installs its own filter: the deletes reach it
    // after the guard's filter, and go after all the guard carries out.
    platform::CHeldDeletes m_heldDeletes;
    std::vector<QPointer<QObject>> m_windows;
    std::vector<Held> m_held;
    std::vector<QPointer<QWidget>> m_closeAfter;
    std::vector<QPointer<QWidget>> m_keptPicture; // made opaque for the load
    bool m_repaint = false;
};

} // namespace

CArchivNavigator::CLoadWait::CLoadWait(CArchivNavigator& navigator, int text) : m_active(QApplication::activeWindow())
{
    const auto& hooks = CArchivDocHooks::Instance();
    m_dialog = new ui::CWaitDlg(hooks.mainWindow ? hooks.mainWindow() : QApplication::activeWindow());
    m_dialog->SetText(platform::LoadString(text));
    m_dialog->SetProgress(0);
    m_dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    m_dialog->show();
    // The load that follows holds the event loop: the notice must be on
    // the screen before it starts, not after it ended. The turn that
    // shows it is held as a load's loop is: the command that asked for
    // the load is on the stack, with the menu or window it came from,
    // and the document is in the middle of it.
    const CLoadGuard guard(navigator.m_shownIn ? navigator.m_shownIn() : std::vector<QObject*>(),
                           navigator.m_busy);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

CArchivNavigator::CArchivNavigator(CArchivData& data) : m_data(data) {}

CArchivNavigator::~CArchivNavigator() = default;

bool CArchivNavigator::IsLong(const std::vector<int>& blockSlots) const
{
    const int n = int(m_slots.size());
    if (blockSlots.empty() || n == 0)
        return false;
    return archive::WrapBlockIndex(blockSlots.back(), -blockSlots.front(), n) + 1 > m_longLoadBlocks;
}

CArchivNavigator::CLoadWait* CArchivNavigator::WaitFor(std::unique_ptr<CLoadWait>& own)
{
    if (m_reloadWait)
        return m_reloadWait;
    own = std::make_unique<CLoadWait>(*this, platform::IDS_WAIT_WINDOW_CHANGE);
    return own.get();
}

void CArchivNavigator::RunLong(bool onWorker, bool dialog, const std::function<void(const Progress&)>& work)
{
    const std::vector<QObject*> windows = onWorker && m_shownIn ? m_shownIn() : std::vector<QObject*>();
    std::unique_ptr<CLoadWait> own;
    if (windows.empty()) {
        CLoadWait* wait = dialog ? WaitFor(own) : nullptr;
        work([wait](int percent) {
            if (wait)
                wait->SetProgress(percent);
        });
        return;
    }
    // Guarded before the dialog comes up: showing it turns the loop too.
    CLoadGuard guard(windows, m_busy);
    CLoadWait* wait = dialog || m_reloadWait ? WaitFor(own) : nullptr;
    if (wait)
        wait->HoldOpen(true);
    std::atomic<int> progress{-1};
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kProgressPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&progress, wait] {
        const int percent = progress.load();
        if (wait && percent >= 0)
            wait->SetProgress(percent);
    });
    poll.start();
    std::exception_ptr failure;
    // The worker's last act is to post the end of the wait: the loop below
    // may start after it did, and then ends at its first turn.
    std::thread worker([&] {
        try {
            work([&progress](int percent) { progress.store(percent); });
        } catch (...) {
            failure = std::current_exception();
        }
        // By name: the call is then made and freed inside Qt, whose locks
        // hand it over to the main thread.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    poll.stop();
    if (wait) {
        if (progress.load() >= 0)
            wait->SetProgress(progress.load());
        wait->HoldOpen(false);
    }
    if (failure)
        std::rethrow_exception(failure);
}

archive::CArchivTimeAxis CArchivNavigator::Axis() const
{
    archive::CArchivTimeAxis axis;
    if (m_ends.oldest >= 0) {
        axis.oldestStart = CTime(m_slots[std::size_t(m_ends.oldest)]);
        axis.newestStart = CTime(m_slots[std::size_t(m_ends.newest)]);
    }
    axis.endTime = m_endTime;
    axis.windowStart = m_windowStart;
    axis.windowLength = m_windowLength;
    axis.graphSpan = m_windowLength;
    return axis;
}

void CArchivNavigator::GetFileRange(CTime& start, CTime& end) const
{
    start = m_ends.oldest >= 0 ? CTime(m_slots[std::size_t(m_ends.oldest)]) : CTime();
    end = m_endTime;
}

void CArchivNavigator::GetFileExtent(CTime& start, CTime& end)
{
    GetFileRange(start, end);
    int latest = -1;
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        const std::uint32_t t = m_slots[slot];
        if (t == 0)
            continue;
        if (t < start.GetTime())
            start = CTime(t);
        if (latest < 0 || t > m_slots[std::size_t(latest)])
            latest = int(slot);
    }
    if (latest < 0 || latest == m_ends.newest)
        return;
    bool readable = false;
    const std::uint32_t last = LastRecordTime(latest, readable);
    if (last > end.GetTime())
        end = CTime(last);
}

void CArchivNavigator::GetWindow(CTime& start, CTime& end) const
{
    start = m_windowStart;
    end = At(Seconds(m_windowStart) + m_windowLength);
}

void CArchivNavigator::GetRecordSpan(CTime& start, CTime& end) const
{
    GetWindow(start, end);
    // A window is placed by blocks and by spans chosen on the tool bar,
    // which may begin before its first record.
    int lo = 0;
    int hi = 0;
    if (RecordRange(lo, hi))
        start = CTime(m_recordTimes[std::size_t(lo)]);
}

CPristrojStatusTexts CArchivNavigator::WindowStatus(const QString& file, const QString& current) const
{
    CPristrojStatusTexts status;
    status.archive = file;
    CTime start, end;
    GetRecordSpan(start, end);
    status.ringStart = start.Format(QStringLiteral("%d.%m %H:%M"));
    status.ringFull = end.Format(QStringLiteral("%d.%m %H:%M"));
    status.newest = current;
    return status;
}

std::vector<int> CArchivNavigator::WindowSlots() const
{
    std::vector<int> blockSlots;
    const int n = int(m_slots.size());
    if (m_blocks.first < 0 || n == 0)
        return blockSlots;
    int slot = m_blocks.first;
    for (int i = 0; i < m_blocks.count && i < n; ++i) {
        if (m_slots[std::size_t(slot)] != 0)
            blockSlots.push_back(slot);
        if (slot == m_ends.newest)
            break; // nothing newer follows the newest block
        slot = archive::WrapBlockIndex(slot, 1, n);
    }
    return blockSlots;
}

int CArchivNavigator::LoadWindow(bool replayed)
{
    const std::vector<int> blockSlots = WindowSlots();
    int ok = 0;
    // A long window is read off the main thread; a short one, or one
    // without windows showing it, as always. Reading the blocks has never
    // shown the dialog (the reload's own stays up through it).
    RunLong(IsLong(blockSlots), false,
            [&](const Progress&) { ok = LoadBlocks(blockSlots, m_windowStart, m_windowLength); });
    m_loadedWhole = ok != 0;
    // The times of every walk position, so that moves can find the window's
    // ends without decoding twice.
    m_recordTimes.clear();
    m_current = -1;
    m_graphsBuilt = false; // the series show the window they were built for
    m_events.clear();
    // Without decoding, where the family can tell them so: a year's window
    // holds half a million records.
    if (replayed && WalkTimes(m_recordTimes, m_walkBase))
        return ok;
    if (!WalkFirst())
        return ok;
    m_walkBase = WalkIndex();
    m_recordTimes.push_back(WalkTime().GetTime());
    for (;;) {
        const int before = WalkIndex();
        WalkNext(); // a damaged record is stepped over
        if (WalkIndex() == before)
            break;
        m_recordTimes.push_back(WalkTime().GetTime());
    }
    return ok;
}

int CArchivNavigator::ReplayTo(int index)
{
    m_current = -1;
    if (!WalkFirst())
        return 0;
    int ok = 1;
    while (WalkIndex() - m_walkBase < index) {
        const int before = WalkIndex();
        if (!WalkNext())
            ok = 0; // a damaged record is stepped over
        if (WalkIndex() == before)
            break;
    }
    m_current = WalkIndex() - m_walkBase;
    return ok;
}

bool CArchivNavigator::RecordRange(int& lo, int& hi) const
{
    const std::uint32_t start = m_windowStart.GetTime();
    const std::int64_t end = Seconds(m_windowStart) + m_windowLength;
    lo = -1;
    hi = -1;
    for (std::size_t i = 0; i < m_recordTimes.size(); ++i) {
        if (m_recordTimes[i] >= start && std::int64_t(m_recordTimes[i]) <= end) {
            if (lo < 0)
                lo = int(i);
            hi = int(i);
        }
    }
    return lo >= 0;
}

std::uint32_t CArchivNavigator::LastRecordTime(int slot, bool& readable)
{
    CArchivRecordList block;
    readable = m_data.ReadBlock(slot, block) != 0;
    return readable && !block.empty() ? block.back().time : m_slots[std::size_t(slot)];
}

int CArchivNavigator::OpenAtEnd()
{
    if (!m_data.ReadHeader()) {
        SetFailureText(platform::LoadString(platform::IDS_FILE_EMPTY_OR_DAMAGED));
        return 0;
    }
    m_slots = SlotTimes();
    m_ends = archive::FindEndBlocks(m_slots);
    if (m_ends.oldest < 0) {
        SetFailureText(platform::LoadString(platform::IDS_FILE_EMPTY_OR_DAMAGED));
        return 0;
    }
    const int n = int(m_slots.size());
    int first = m_ends.newest;
    for (int i = 0; i < 2 && first != m_ends.oldest; ++i)
        first = archive::WrapBlockIndex(first, -1, n);
    m_blocks.first = first;
    m_blocks.current = m_ends.newest;
    m_blocks.count = 1;
    for (int s = first; s != m_ends.newest; s = archive::WrapBlockIndex(s, 1, n))
        ++m_blocks.count;
    bool readable = false;
    m_endTime = CTime(LastRecordTime(m_ends.newest, readable));
    // Until the first data record is known the window starts with its block.
    m_windowStart = CTime(m_slots[std::size_t(first)]);
    m_windowLength = int(std::max<std::int64_t>(Seconds(m_endTime) - Seconds(m_windowStart), 0));
    LoadWindow();
    for (std::uint32_t t : m_recordTimes) {
        if (t >= m_slots[std::size_t(first)]) {
            m_windowStart = CTime(t);
            break;
        }
    }
    m_windowLength = int(std::max<std::int64_t>(Seconds(m_endTime) - Seconds(m_windowStart), 0));
    GoLast();
    return 1;
}

int CArchivNavigator::PlaceWindow()
{
    m_blocks = archive::FindWindowBlocks(m_slots, m_ends, m_windowStart, At(Seconds(m_windowStart) + m_windowLength));
    if (m_blocks.first < 0)
        return 0;
    const int ok = LoadWindow(true);
    // The window's first block may begin before the chosen start: the
    // record the views show and the cursor stands on must lie in the range
    // the user asked for, not in the block's earlier part.
    PlaceCurrent(std::nullopt);
    return ok;
}

void CArchivNavigator::PlaceCurrent(std::optional<std::uint32_t> time)
{
    int lo = 0;
    int hi = 0;
    if (!RecordRange(lo, hi)) {
        // A record outside the window would show values of a time the
        // window does not hold.
        m_current = -1;
        WalkNone();
        return;
    }
    ReplayTo(time ? WalkPositionAt(*time) : lo);
}

int CArchivNavigator::SetWindow(CTime start, CTime end)
{
    m_windowStart = start;
    m_windowLength = int(std::max<std::int64_t>(Seconds(end) - Seconds(start), 0));
    return PlaceWindow();
}

std::pair<CTime, CTime> CArchivNavigator::ZoomWindow(int position, int zoom) const
{
    if (zoom < 0 || zoom >= int(archive::kZoomSpans.size()))
        zoom = archive::ZoomIndexFor(m_windowLength);
    const CTime start = Axis().ZoomWindowStart(zoom, position);
    return {start, At(Seconds(start) + archive::kZoomSpans[std::size_t(zoom)])};
}

int CArchivNavigator::SetZoom(int position, int zoom)
{
    const auto [start, end] = ZoomWindow(position, zoom);
    return SetWindow(start, end);
}

std::pair<CTime, CTime> CArchivNavigator::StartWindow(int position, int length) const
{
    // The quarter hours the slider shows: from the oldest block, or from
    // the window's start when the user placed it before the file's first.
    const std::int64_t oldest = m_ends.oldest >= 0 ? std::int64_t(m_slots[std::size_t(m_ends.oldest)]) : 0;
    const std::int64_t origin = std::min(oldest, Seconds(m_windowStart)) / kQuarter;
    const std::int64_t start = (origin + position) * kQuarter;
    return {At(start), At(start + std::int64_t(length) * kQuarter)};
}

int CArchivNavigator::SetWindowStart(int position, int length)
{
    const auto [start, end] = StartWindow(position, length);
    return SetWindow(start, end);
}

int CArchivNavigator::GoToEnd(bool last)
{
    int lo = 0;
    int hi = 0;
    if (RecordRange(lo, hi))
        ReplayTo(last ? hi : lo);
    return 1;
}

int CArchivNavigator::Step(int records, int pages)
{
    int lo = 0;
    int hi = 0;
    if (!RecordRange(lo, hi))
        return 1;
    const std::int64_t from = m_current < 0 ? lo : m_current;
    const std::int64_t target = from + records + std::int64_t(pages) * kPageRecords;
    const std::int64_t clamped = std::clamp<std::int64_t>(target, lo, hi);
    ReplayTo(int(clamped));
    return clamped != target ? 1 : 0;
}

int CArchivNavigator::ReloadChanged(bool* blocksAdded)
{
    if (blocksAdded)
        *blocksAdded = false;
    // The user learns why the window moves on its own.
    CLoadWait wait(*this, platform::IDS_WAIT_ARCHIVE_CHANGED);
    m_reloadWait = &wait;
    struct Forget {
        CLoadWait*& wait;
        ~Forget() { wait = nullptr; }
    } forget{m_reloadWait};
    if (!m_data.ReadHeader()) {
        SetFailureText(platform::LoadString(platform::IDS_FILE_EMPTY_OR_DAMAGED));
        throw archive::CArchivReloadError("archive header unreadable");
    }
    const archive::CWindowBlocks before = m_blocks;
    // The record the user stands on is found again by its time: a merge may
    // have put records before it in its block.
    const std::optional<std::uint32_t> current =
        m_current >= 0 && std::size_t(m_current) < m_recordTimes.size()
            ? std::optional<std::uint32_t>(m_recordTimes[std::size_t(m_current)])
            : std::nullopt;
    const std::uint32_t oldestBefore = m_ends.oldest >= 0 ? m_slots[std::size_t(m_ends.oldest)] : 0;
    m_slots = SlotTimes();
    m_ends = archive::FindEndBlocks(m_slots);
    if (m_ends.oldest < 0)
        throw archive::CArchivReloadError("archive without blocks");
    wait.SetProgress(10);
    const std::int64_t windowEnd = Seconds(m_windowStart) + m_windowLength;
    const std::uint32_t oldestTime = m_slots[std::size_t(m_ends.oldest)];
    bool changed = false;
    bool startMoved = false;
    const bool windowDropped = std::int64_t(oldestTime) > windowEnd;
    if (windowDropped) {
        // The ring has overwritten the whole window: it goes to the oldest
        // block.
        m_windowStart = CTime(oldestTime);
        changed = startMoved = true;
    } else if (oldestTime > oldestBefore && oldestTime / kQuarter > m_windowStart.GetTime() / kQuarter) {
        // Only blocks the ring dropped since the window was placed move its
        // start; a window the user placed from before the file's first
        // record stays where he placed it.
        m_windowStart = CTime(oldestTime);
        changed = startMoved = true;
    }
    // A moved window keeps its length: the blocks read are all it reaches.
    m_blocks = archive::FindWindowBlocks(m_slots, m_ends, m_windowStart, At(Seconds(m_windowStart) + m_windowLength));
    if (m_blocks.first != before.first || m_blocks.count != before.count) {
        if (blocksAdded && !windowDropped && m_blocks.first == before.first && m_blocks.count > before.count)
            *blocksAdded = true;
        changed = true;
    }
    bool readable = false;
    m_endTime = CTime(LastRecordTime(m_ends.newest, readable));
    if (!readable)
        throw archive::CArchivReloadError("newest archive block unreadable");
    // Records written into the loaded blocks are shown also when the
    // placement stays.
    const CTime loadedStart = m_windowStart;
    LoadWindow();
    if (startMoved) {
        const std::uint32_t firstBlockStart = m_slots[std::size_t(m_blocks.first)];
        for (std::uint32_t t : m_recordTimes) {
            if (t >= firstBlockStart) {
                if (m_windowStart.GetTime() < t)
                    m_windowStart = CTime(t);
                break;
            }
        }
        // The length is kept from the first record on, which ends the window
        // later than the blocks were read for.
        if (m_windowStart != loadedStart) {
            m_blocks =
                archive::FindWindowBlocks(m_slots, m_ends, m_windowStart, At(Seconds(m_windowStart) + m_windowLength));
            LoadWindow();
        }
    }
    PlaceCurrent(current);
    return changed ? 1 : 0;
}

int CArchivNavigator::WalkPositionAt(std::uint32_t time) const
{
    int lo = 0;
    int hi = 0;
    if (!RecordRange(lo, hi))
        return -1;
    int target = lo;
    for (int i = lo; i <= hi; ++i)
        if (m_recordTimes[std::size_t(i)] <= time)
            target = i;
    return target;
}

int CArchivNavigator::SeekTimeInBlocks(CTime time)
{
    const int slot = archive::FindSeekBlock(m_slots, m_ends, time);
    if (slot < 0)
        return 0;
    CArchivRecordList block;
    if (!m_data.ReadBlock(slot, block))
        return 0;
    const int target = WalkPositionAt(time.GetTime());
    return target < 0 ? 0 : ReplayTo(target);
}

int CArchivNavigator::SeekTime(int permille)
{
    return SeekTimeInBlocks(archive::SeekTimeOf(m_windowStart, m_windowLength, permille));
}

CTime CArchivNavigator::TimeAt(double permille) const
{
    return archive::SeekTimeOf(m_windowStart, m_windowLength, std::clamp(permille, 0.0, 1000.0));
}

int CArchivNavigator::SeekTimeAt(double permille)
{
    return SeekTimeInBlocks(TimeAt(permille));
}

int CArchivNavigator::SeekRecord(int row)
{
    std::uint32_t time = 0;
    if (!LoadedWindow().RowTime(row, time))
        return 0;
    const int target = WalkPositionAt(time);
    return target < 0 ? 0 : ReplayTo(target);
}

int CArchivNavigator::GetRecordCount() const
{
    return m_indexed ? LoadedWindow().GetRecordCount() : 0;
}

void CArchivNavigator::BuildGraphs(bool build, bool progress)
{
    const std::vector<int> window = build ? WindowSlots() : std::vector<int>();
    const int n = int(m_slots.size());
    m_graphsBuilt = build;
    if (window.empty() || n == 0) {
        m_data.ClearGraphData();
        m_events.clear();
        return;
    }
    const int count = archive::WrapBlockIndex(window.back(), -window.front(), n) + 1;
    // A long window takes a while: the user sees it going. The newest
    // blocks of a file open in a blink; a longer window shows its progress,
    // in the reload's own dialog while a reload runs.
    const bool lengthy = IsLong(window);
    const CArchivGraphFeed::BlockReader loaded = LoadedBlocks(window);
    RunLong(lengthy && progress, m_reloadWait || (lengthy && progress), [&](const Progress& report) {
        m_data.LoadWindowGraphs(window.front(), count, &m_events, report, m_windowStart, m_windowLength, loaded);
        report(100);
    });
}

CArchivGraphFeed::BlockReader CArchivNavigator::LoadedBlocks(const std::vector<int>& blockSlots) const
{
    // Only a window whose every block was read whole, and read for these
    // blocks, gives the records the file would; otherwise the file is read.
    const CArchivWindow& w = LoadedWindow();
    if (!m_loadedWhole || !w.Holds(blockSlots, m_windowStart, m_windowLength) ||
        w.blockFirstRecord.size() != w.ringSlots.size())
        return {};
    auto blockOf = std::make_shared<std::vector<int>>(m_slots.size(), -1);
    for (std::size_t b = 0; b < w.ringSlots.size(); ++b)
        if (w.ringSlots[b] >= 0 && std::size_t(w.ringSlots[b]) < blockOf->size())
            (*blockOf)[std::size_t(w.ringSlots[b])] = int(b);
    return [this, &w, blockOf](int slot, CArchivRecordList& out) {
        const int b = slot >= 0 && std::size_t(slot) < blockOf->size() ? (*blockOf)[std::size_t(slot)] : -1;
        if (b < 0)
            return m_data.ReadBlock(slot, out) != 0;
        const std::size_t first = w.blockFirstRecord[std::size_t(b)];
        const std::size_t end =
            std::size_t(b) + 1 < w.blockFirstRecord.size() ? w.blockFirstRecord[std::size_t(b) + 1] : w.records.size();
        out.insert(out.end(), w.records.begin() + std::ptrdiff_t(first), w.records.begin() + std::ptrdiff_t(end));
        return true;
    };
}

void CArchivNavigator::SetMode(int mode, int scaleFlag, bool progress)
{
    ScaleWindowSeries(scaleFlag);
    m_mode = mode;
    switch (mode) {
    case archive::kModeGraph:
        m_indexed = false;
        BuildGraphs(true, progress);
        break;
    case archive::kModeList:
        BuildGraphs(false, false);
        m_indexed = true; // the rows were counted when the blocks were loaded
        break;
    default:
        BuildGraphs(false, false);
        m_indexed = false;
        break;
    }
}

void CArchivNavigator::EnsureMode(int mode, bool progress)
{
    if (mode == archive::kModeList && !m_indexed)
        m_indexed = true;
    else if (mode == archive::kModeGraph && !m_graphsBuilt)
        BuildGraphs(true, progress);
}

void CArchivNavigator::GetBlockTable(CArchivBlockTable& out) const
{
    LoadedWindow().GetBlockTable(out, m_blocks.first, m_blocks.count);
}

bool CArchivNavigator::CopyStorageTo(archive::Storage& destination)
{
    return archive::CopyStorageTo(m_data, destination);
}
