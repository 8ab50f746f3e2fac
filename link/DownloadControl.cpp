/*
 * A worker thread that runs scheduled archive downloads one small step per idle pass. OnIdle picks
 * the most overdue task and asks the application for a temporary name and an entry copy. It then
 * walks m_step through opening the link, reading settings and status, reading the archive in
 * chunks and handing the file over. After each step CommonEnd decides between repeating,
 * advancing, finishing and abandoning the run. The task list's locks guard what the application
 * shares: the list lock the tasks, the outer lock the entry copy and the import flags, and the
 * second lock the run's result written to a task.
 */
#include "link/DownloadControl.h"

#include "link/DownloadWorker.h"
#include "model/Iden.h"
#include "model/UniTyp.h"
#include "model/VKConfig.h"
#include "model/VKNoteBook.h"
#include "model/VKTConfig.h"
#include "model/VKTNoteBook.h"
#include "platform/Archive.h"
#include "platform/Event.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <thread>
#include <utility>

void CDownloadControlMessages::PostMakeTempName(int taskIndex)
{
    // The task index travels as wParam.
    platform::PostThreadMessage(m_application, platform::WM_APP_MAKE_TEMP_NAME, std::uintptr_t(taskIndex), 0);
}

void CDownloadControlMessages::PostDownloadedFile(CTime newest, int taskIndex)
{
    // The newest record's time travels as wParam, the task index as lParam.
    platform::PostThreadMessage(m_application, platform::WM_APP_DOWNLOADED_FILE, std::uintptr_t(newest.GetTime()),
                                std::intptr_t(taskIndex));
}

void CDownloadControlMessages::PostDownloadFailed(int taskIndex)
{
    platform::PostThreadMessage(m_application, platform::WM_APP_DOWNLOAD_FAILED, std::uintptr_t(taskIndex), 0);
}

CTime CDownloadControlMessages::Now()
{
    return CTime::GetCurrentTime();
}

CDownloadControl::CDownloadControl(CTaskList& tasks, IDownloadControlHost& host) : m_tasks(tasks), m_host(host) {}

// Waits without a time limit, so the thread has stopped before any member is destroyed.
CDownloadControl::~CDownloadControl()
{
    // The hooks use this object's members.
    Stop(platform::Event::kInfinite);
}

bool CDownloadControl::IsVK() const
{
    // False while no entry is open.
    return m_entry && m_entry->GetType() == CPristroj::kVK;
}

CTask* CDownloadControl::RunningTask()
{
    // Returns the first task marked running; both callers hold the list lock.
    for (const auto& task : m_tasks.m_tasks) {
        if (task->m_running)
            return task.get();
    }
    return nullptr;
}

bool CDownloadControl::OnIdle(long)
{
    // Each unit of the countdown costs one pass and one IdleSleep(100).
    if (m_countdown > 0) {
        --m_countdown;
        IdleSleep(100);
        return true;
    }
    int index = -1;
    int started = -1;
    {
        std::lock_guard list(m_tasks.ListLock());
        if (CTask* task = RunningTask())
            index = task->m_index;
        else
            started = StartDueTask();
    }
    // A task that has just started waits for the application's copy, so no step runs in this pass.
    if (index < 0) {
        // No lock is held while the application is asked.
        if (started >= 0)
            m_host.PostMakeTempName(started);
        return true;
    }
    bool copySet = false;
    {
        std::lock_guard outer(m_tasks.OuterLock());
        copySet = m_tasks.m_downloadCopy != nullptr;
    }
    // The request is repeated every 20 passes until the application sets its copy; after the
    // hand-over the copy may already be released, and m_handedOver skips this check.
    if (!m_handedOver && !copySet) {
        m_countdown = 20;
        m_host.PostMakeTempName(index);
        return true;
    }
    // A false result leaves m_step as it was, or at 0 after an exception, so the step runs again
    // unless CommonEnd gives the run up.
    const bool advance = RunStep(index);
    CommonEnd(index, advance);
    return true;
}

int CDownloadControl::StartDueTask()
{
    CTask* best = nullptr;
    int bestDue = 0;
    const CTime now = m_host.Now();
    for (const auto& task : m_tasks.m_tasks) {
        // A value of -1 takes the task at once; otherwise the largest positive value wins. Dues of
        // 30, 120 and 0 pick the 120, and a list of zeros picks none.
        const int due = m_tasks.DueSeconds(*task, now);
        if (due == -1) {
            best = task.get();
            break;
        }
        if (due > bestDue) {
            bestDue = due;
            best = task.get();
        }
    }
    if (!best) {
        // When nothing is due, the next look comes 100 passes later.
        m_countdown = 100;
        return -1;
    }
    m_step = 0;
    m_countdown = 10;
    // Kept so that Abandon can restore the task's last time and the status step can skip the
    // records already stored.
    m_savedLast = best->m_lastTime;
    best->m_running = 1;
    best->m_runNow = 0;
    return best->m_index;
}

bool CDownloadControl::RunStep(int index)
{
    try {
        // Step 0 opens the link, 2 reads settings, 3 reads status, 4 up to kAllRead read chunks
        // and kHandOver hands the file over. Past kHandOver nothing runs here, and CommonEnd waits
        // for the import.
        if (m_step == 0)
            return OpenStep();
        if (m_step == 1)
            return true; // the file takes records as they come
        if (m_step == 2)
            return SettingsStep();
        if (m_step == 3)
            return StatusStep();
        if (m_step >= 4 && m_step < kAllRead)
            return ChunkStep();
        if (m_step == kHandOver) {
            m_file.Finish();
            if (m_entry)
                m_entry->CloseLink();
            // From here the file belongs to the application, and Abandon no longer discards it.
            m_handedOver = true;
            m_host.PostDownloadedFile(m_newest, index);
            m_countdown = 20;
        }
        return true;
    } catch (const std::exception& e) {
        // A full disk is remembered, so that CommonEnd gives the run up instead of repeating it.
        if (const auto* file = dynamic_cast<const CDownloadFileError*>(&e); file && file->NoSpace())
            m_noSpaceFile = file->Path();
        // The file refused the records: the run starts again.
        if (IsVK() && !m_statusStored)
            RetrySendVKArchiveControl(*m_entry);
        m_file.Discard();
        if (m_entry)
            m_entry->CloseLink();
        // The next pass starts again from opening the link; the false return counts a failure.
        m_step = 0;
        return false;
    }
}

bool CDownloadControl::OpenStep()
{
    QString tempName;
    {
        std::lock_guard outer(m_tasks.OuterLock());
        // The copy is taken under the outer lock and then used without it.
        if (m_tasks.m_downloadCopy)
            m_entry = std::make_unique<CPristroj>(*m_tasks.m_downloadCopy);
        tempName = m_tasks.m_tempName;
    }
    // Only VK and VKT entries are downloaded; any other type fails the step.
    const bool analyser = m_entry && (m_entry->GetType() == CPristroj::kVK || m_entry->GetType() == CPristroj::kVKT);
    if (!analyser || !m_entry->OpenLink()) {
        if (m_entry)
            m_entry->CloseLink();
        return false;
    }
    // A slow link is a modem, or a port with retries set unless it is link kind 3. It selects
    // ReadArchiveRecords and ReadVKTArchiveRecords, VK chunks of 50 requests instead of 3, and VKT
    // batching.
    m_slow = m_entry->HasModem() || (m_entry->GetPortRetryCount() != 0 && !m_entry->IsLinkKind3());
    m_statusStored = false;
    if (!m_file.Create(tempName)) {
        if (m_file.NoSpace())
            m_noSpaceFile = tempName;
        m_entry->CloseLink();
        return false;
    }
    return true;
}

bool CDownloadControl::SettingsStep()
{
    bool read = false;
    CIden iden;
    if (IsVK()) {
        CVKConfig config;
        CVKNoteBook notebook;
        // The iden, notebook and config are stored in that order, and only when all of them were
        // read.
        read = RetryReadVKSettings(*m_entry, config, notebook, iden) != 0;
        if (read) {
            m_file.Store(iden);
            m_file.Store(notebook);
            m_file.Store(config);
        }
    } else {
        CVKTConfig config;
        CVKTNoteBook notebook;
        read = RetryReadVKTSettings(*m_entry, config, notebook, iden) != 0;
        if (read) {
            m_file.Store(iden);
            m_file.Store(notebook);
            m_file.Store(config);
        }
    }
    // Set on failure too, so the step runs again on the next pass.
    m_countdown = 1;
    return read;
}

bool CDownloadControl::StatusStep()
{
    if (IsVK() ? VKStatusStep() : VKTStatusStep())
        return true;
    m_countdown = 20;
    return false;
}

void CDownloadControl::SetDownloadFrom(CTime from)
{
    std::lock_guard outer(m_tasks.OuterLock());
    m_tasks.m_downloadFrom = from;
}

bool CDownloadControl::VKStatusStep()
{
    m_vkStatus = std::make_unique<CVKStatus>();
    const CVKStatus& s = *m_vkStatus;
    // An error state or an empty archive fails the step just as a failed read does.
    if (!RetryPrepareVKArchiveRead(*m_entry, *m_vkStatus) || s.GetErrorState() != 0 || s.GetRecordCount() == 0)
        return false;
    // Records that cannot be dated are not fetched: the run fails and counts.
    if (!StatusTimesValid(s))
        return false;
    m_capacity = s.GetCapacity();
    m_recordSize = s.GetRecordSize();
    // Records per request: records of 24 bytes give 240 / 24 = 10.
    m_perRequest = m_recordSize > 0 ? 240 / m_recordSize : 0;
    if (m_capacity <= 0 || m_perRequest <= 0)
        return false;
    const std::int64_t count = std::min<std::int64_t>(s.GetRecordCount(), m_capacity);
    // 1-based places; the oldest record follows the newest in a full ring.
    m_position = count == m_capacity ? std::int64_t(s.GetNewestPosition()) % m_capacity + 1 : 1;
    std::int64_t skipped = 0;
    const std::int64_t period = s.GetRecordPeriodSeconds();
    const CTime oldest = s.GetOldestRecordTime();
    // Counts the periods from the oldest record up to the task's last time, at most count - 1.
    // With the oldest at T, a period of 600 and a last time of T + 1500, the times T, T + 600 and
    // T + 1200 are earlier, so 3 records are skipped.
    if (oldest.IsValid() && period > 0) {
        // The newest record is fetched again whatever the task's last
        // time says: a skip past it would wrap to the oldest record and
        // date it after the newest.
        for (std::int64_t t = oldest.GetTime(); t < std::int64_t(m_savedLast.GetTime()) && skipped < count - 1;
             t += period)
            ++skipped;
    }
    // Continuing the example: (251 - 1 + 3) % 1000 + 1 = 254, 997 records remain, and the download
    // starts at T + 1800.
    m_position = (m_position - 1 + skipped) % m_capacity + 1;
    m_remaining = std::max<std::int64_t>(count - skipped, 1);
    m_newest = s.GetNewestRecordTime();
    SetDownloadFrom(period > 0 ? CTime(CTime::time_type(oldest.GetTime() + skipped * period))
                               : CTime(CTime::kInvalid));
    // At 10 records per request, a chunk is 500 records on a slow link and 30 otherwise.
    m_vkChunk = m_perRequest * (m_slow ? 50 : 3);
    return true;
}

bool CDownloadControl::VKTStatusStep()
{
    m_vktStatus = std::make_unique<CVKTStatus>();
    const CVKTStatus& s = *m_vktStatus;
    if (!RetryReadVKTStatus(*m_entry, *m_vktStatus) || s.IsErrorState() || s.GetWritePosition() == 0
        || !StatusTimesValid(s))
        return false;
    // VKTRing supplies the ring's places in use, the 0-based first place to read and the record
    // count.
    const CVKTRing ring = VKTRing(s);
    m_capacity = ring.places;
    m_recordSize = s.GetRecordSize();
    // 1000 / record size: records of 25 bytes give 40 per request.
    m_perRequest = m_recordSize > 0 ? 1000 / m_recordSize : 0;
    if (!ring.ok || m_perRequest <= 0)
        return false;
    const std::int64_t start = ring.first;
    const std::int64_t count = ring.count;
    std::int64_t skipped = 0;
    const std::int64_t period = s.GetArch().GetInterval();
    if (period > 0) {
        for (std::int64_t t = s.GetOldestTime().GetTime(); t < std::int64_t(m_savedLast.GetTime()) && skipped < count - 1;
             t += period)
            ++skipped;
    }
    // The places are 0-based, so a plain modulo wraps the skip: start 4990, 20 skipped and 5000
    // places give 10.
    m_position = (start + skipped) % m_capacity;
    m_remaining = std::max<std::int64_t>(count - skipped, 1);
    m_newest = s.GetNewestTime();
    SetDownloadFrom(period > 0 ? CTime(CTime::time_type(s.GetOldestTime().GetTime() + skipped * period))
                               : CTime(CTime::kInvalid));
    // Slow batching starts again at 25 requests in each run.
    m_vktBatch = 25;
    return true;
}

bool CDownloadControl::ChunkStep()
{
    CUniTyp block;
    std::int64_t count = 0;
    if (!(IsVK() ? ReadVKChunk(block, count) : ReadVKTChunk(block, count)))
        return false;
    std::this_thread::yield();
    // The status goes into the file once per run, just before the first block, so a run whose
    // first chunk fails stores none.
    if (!m_statusStored) {
        if (IsVK())
            m_file.Store(*m_vkStatus);
        else
            m_file.Store(*m_vktStatus);
        m_statusStored = true;
    }
    m_file.Store(block);
    m_position += count;
    // The VK counts places from 1 to capacity, so 995 + 10 in a ring of 1000 becomes 5. VKT reads
    // stop at the ring's end, so the VKT position lands on capacity and restarts at 0.
    if (IsVK() ? m_position > m_capacity : m_position >= m_capacity)
        m_position = IsVK() ? m_position - m_capacity : 0;
    m_remaining -= count;
    // The ++m_step in CommonEnd then turns kAllRead into kHandOver.
    if (m_remaining <= 0)
        m_step = kAllRead;
    return true;
}

bool CDownloadControl::ReadVKChunk(CUniTyp& block, std::int64_t& count)
{
    // The last argument is the room left to the ring's end, counted from the 1-based position.
    const CVKRingRun run = VKRingRun(m_remaining, m_vkChunk, m_perRequest, m_capacity - m_position + 1);
    const DWORD first = DWORD(m_position - 1);
    // Three attempts, 100 ms apart on the entry's clock; count is set only on success.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            m_entry->Clock().Sleep(100);
        const BOOL read = m_slow ? m_entry->ReadArchiveRecords(block, m_recordSize, int(run.n), int(run.requests), first)
                                 : m_entry->ReadArchiveBlock(block, m_recordSize, int(run.n), int(run.requests), first);
        if (read) {
            count = run.n * run.requests;
            return true;
        }
    }
    return false;
}

bool CDownloadControl::ReadVKTChunk(CUniTyp& block, std::int64_t& count)
{
    const std::int64_t toEnd = m_capacity - m_position;
    // Never past the ring's end: with capacity 5000, position 4990 and 40 per request, n is 10.
    std::int64_t n = std::min({m_remaining, m_perRequest, toEnd});
    std::int64_t requests = 1;
    // Position 0, 300 remaining and n = 40 give 300 / 40 = 7 requests, so 280 records are read
    // while the batch is 25.
    if (m_slow && n < toEnd)
        requests = std::clamp<std::int64_t>(std::min(m_remaining, toEnd) / n, 1, m_vktBatch);
    const DWORD first = DWORD(m_position);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (attempt > 1)
            std::this_thread::yield();
        const BOOL read = m_slow ? m_entry->ReadVKTArchiveRecords(block, 0, m_recordSize, int(n), int(requests), first)
                                 : m_entry->ReadVKTArchiveBlock(block, 0, m_recordSize, int(n), first);
        if (read) {
            if (m_slow)
                m_vktBatch = attempt == 1 ? m_vktBatch + 1 : 2 * m_vktBatch / attempt + 1;
            count = n * requests;
            return true;
        }
    }
    // When all three tries fail on a slow link with a batch above 10, the thread pauses 1.5 s and
    // shrinks the batch: 11 to 20 becomes 4, and a larger batch becomes 10.
    if (m_slow && m_vktBatch > 10) {
        m_entry->Clock().Sleep(1500);
        m_vktBatch = m_vktBatch <= 20 ? 4 : 10;
    }
    return false;
}

template <class F>
bool CDownloadControl::WithTask(int index, F work)
{
    // The list lock is taken last: Abandon holds the outer and second locks here, and Finish the
    // second.
    std::lock_guard list(m_tasks.ListLock());
    CTask* task = m_tasks.Find(index);
    if (task)
        work(*task);
    return task != nullptr;
}

void CDownloadControl::CommonEnd(int index, bool advance)
{
    // A task removed while it ran takes its run with it.
    if (!WithTask(index, [&](CTask& task) {
            // A failed step is counted on the task; the limit is checked further down.
            if (!advance)
                m_tasks.CountFailure(task);
        })) {
        Abandon(index);
        m_countdown = 10;
        return;
    }
    if (!m_noSpaceFile.isEmpty()) {
        GiveUpForFullDisk(index);
        return;
    }
    // Past kHandOver the application has had the file, and the state of its copy shows whether it
    // is done.
    if (m_step > kHandOver) {
        bool released = false;
        bool imported = false;
        bool giveUp = false;
        {
            std::lock_guard outer(m_tasks.OuterLock());
            released = m_tasks.m_downloadCopy == nullptr;
            imported = m_tasks.m_downloadImported;
            // The give-up flag is read and cleared in one go, so it acts on one run only.
            giveUp = std::exchange(m_tasks.m_downloadGiveUp, false);
        }
        // The file was imported: the task's last time moves on, and the next look is 2 passes
        // away.
        if (released && imported) {
            Finish(index);
            m_countdown = 2;
            return;
        }
        if (released) {
            // The records did not reach the archive: the task keeps its last
            // download, so the next run fetches them again (the application
            // told the user, and gives the run up when the disk is full).
            WithTask(index, [&](CTask& task) {
                m_tasks.CountFailure(task);
                WithinRetryLimit(task, giveUp);
            });
            Abandon(index);
            m_countdown = 10;
            return;
        }
    }
    bool refused = false;
    // Checked on every pass, so failures counted above can end the run here.
    WithTask(index, [&](CTask& task) { refused = !WithinRetryLimit(task); });
    if (refused) {
        Abandon(index);
        m_countdown = 10;
        return;
    }
    if (m_step > kHandOver) {
        // The application has not taken the finished file yet (a dialog may
        // hold it): ask again. The download itself went well, so waiting is
        // no failure; counting it would give up a good file.
        m_host.PostDownloadedFile(m_newest, index);
        m_countdown = 50;
    }
    // A successful step moves on, and a failed one stays to be repeated.
    if (advance)
        ++m_step;
}

bool CDownloadControl::WithinRetryLimit(CTask& task, bool giveUp)
{
    // A give-up marks the task failed at once, without consulting the limit.
    if (giveUp)
        m_tasks.MarkFailed(task);
    else if (m_tasks.CheckRetryLimit(task, CTaskList::kRetryLimit))
        return true;
    const std::int64_t interval = CTask::IntervalSeconds(task.m_interval);
    const std::int64_t now = m_host.Now().GetTime();
    const std::int64_t saved = m_savedLast.GetTime();
    // With an interval of 3600 s and no pen yet, a last time 10000 s ago is past 3600 * 4 / 3 =
    // 4800, so the pen becomes 10000; a last time 1000 s ago grows the pen by 1200.
    if (saved + interval * 4 / 3 + task.m_penInterval < now)
        task.m_penInterval = int(now - saved);
    else
        task.m_penInterval += int(interval / 3);
    // The failure count starts over for the next attempt.
    m_tasks.ResetFailures(task);
    return false;
}

void CDownloadControl::GiveUpForFullDisk(int index)
{
    // Taken and cleared in one go, so the next step starts without the mark.
    const QString file = std::exchange(m_noSpaceFile, QString());
    WithTask(index, [&](CTask& task) {
        WithinRetryLimit(task, true);
        // Joins the platform's no-space text for the file to a line naming the task's instrument
        // and name; PostDownloadFailed then tells the application the notice is waiting.
        task.m_failureNotice =
            platform::NoSpaceText(file) + QLatin1Char('\n')
            + QString::fromUtf8("Data přístroje %1 (úloha „%2“) nebyla stažena, úloha je stáhne při příštím běhu.")
                  .arg(task.m_pristroj, task.m_nazev);
    });
    Abandon(index);
    m_countdown = 10;
    m_host.PostDownloadFailed(index);
}

void CDownloadControl::Finish(int index)
{
    const CTime now = m_host.Now();
    {
        // The second lock comes before the list lock that WithTask takes.
        std::lock_guard second(m_tasks.SecondLock());
        WithTask(index, [&](CTask& task) {
            task.m_running = 0;
            // RecordRun gets both the newest record's time and the current time.
            m_tasks.RecordRun(task, m_newest, now);
        });
    }
    m_step = 0;
    m_handedOver = false;
    m_entry.reset();
    FreeStatus();
}

void CDownloadControl::Abandon(int index)
{
    m_noSpaceFile.clear();
    // After the hand-over the file is the application's and is kept.
    if (!m_handedOver)
        m_file.Discard();
    if (m_entry)
        m_entry->CloseLink();
    {
        // The locks go outer, then second, then the list lock inside WithTask.
        std::lock_guard outer(m_tasks.OuterLock());
        std::lock_guard second(m_tasks.SecondLock());
        WithTask(index, [&](CTask& task) {
            // Restores the last time the run started with, so the next run fetches the same
            // records.
            task.m_lastTime = m_savedLast;
            task.m_running = 0;
        });
        // The application's copy is dropped whatever state it is in.
        m_tasks.m_downloadCopy.reset();
    }
    m_entry.reset();
    m_step = 0;
    m_handedOver = false;
    FreeStatus();
}

void CDownloadControl::FreeStatus()
{
    m_vkStatus.reset();
    m_vktStatus.reset();
    m_statusStored = false;
}

void CDownloadControl::Settle()
{
    // Runs only once, whichever of OnMessage and ExitInstance comes first.
    if (m_settled)
        return;
    m_settled = true;
    int index = -1;
    {
        std::lock_guard list(m_tasks.ListLock());
        if (CTask* task = RunningTask())
            index = task->m_index;
    }
    if (index < 0)
        return;
    bool imported = false;
    {
        std::lock_guard outer(m_tasks.OuterLock());
        imported = m_tasks.m_downloadCopy == nullptr && m_tasks.m_downloadImported;
    }
    // A file already imported ends the run as a success; anything else is abandoned.
    if (m_step > kHandOver && imported)
        Finish(index);
    else
        Abandon(index);
}

void CDownloadControl::OnMessage(const platform::ThreadMessage& message)
{
    if (message.id != platform::WM_THREAD_END)
        return;
    Settle();
    // wParam carries the event the sender waits on, and it is set only once the run is settled.
    if (auto* done = reinterpret_cast<platform::Event*>(message.wParam))
        done->Set();
}

int CDownloadControl::ExitInstance()
{
    // Also when the thread ends without WM_THREAD_END.
    Settle();
    return WorkerThread::ExitInstance();
}
