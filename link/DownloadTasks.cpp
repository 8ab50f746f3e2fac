/*
 * Keeps the scheduled download tasks in the settings under "tasks": one "T<index>" subsection per
 * task, plus "nastaveni", which holds the next index. CTask turns a last run into a time base,
 * aligned to a grid when synchronised. CTaskList works out from that base how overdue a task is
 * and tracks its failures. Load and Save take m_outer before m_list; the other members take only
 * m_list.
 */
#include "link/DownloadTasks.h"

#include <QDate>

#include <algorithm>

namespace {

const QString kTasks = QStringLiteral("tasks");
const QString kTaskPrefix = QStringLiteral("T");

platform::SettingsSection TaskSection(int index)
{
    return platform::SettingsSection({kTasks, kTaskPrefix + QString::number(index)});
}

} // namespace

int CTask::IntervalSeconds(int code)
{
    // The codes give 8 hours, 12 hours, a day, two days and a week. Out-of-range codes are
    // clamped, so -1 reads as 8 hours and 9 as a week.
    static constexpr int kSeconds[] = {28800, 43200, 86400, 172800, 604800};
    return kSeconds[std::clamp(code, 0, 4)];
}

CTime CTask::NextDue(CTime lastRun, int interval, CTime synchTime, int synchDay)
{
    int daysBack = 1;
    if (interval == 3) {
        // The 14th steps back to the 13th, and the 15th also to the 13th.
        daysBack = lastRun.GetDay() % 2 != 0 ? 2 : 1;
    } else if (interval == 4) {
        const int weekday = (lastRun.GetDayOfWeek() + 5) % 7; // Monday 0
        // With both values in 0..6, this goes back 8 to 20 days to synchDay's weekday. For
        // example, a Wednesday (2) with synchDay Monday (0) goes back 16 days to a Monday.
        daysBack = weekday - synchDay + 14;
    }
    // Days step in local time, so that a summer-time change keeps the hour.
    const QDate day = QDate(lastRun.GetYear(), lastRun.GetMonth(), lastRun.GetDay()).addDays(-daysBack);
    const CTime start(day.year(), day.month(), day.day(), synchTime.GetHour(), synchTime.GetMinute(), 0);
    if (!lastRun.IsValid() || !start.IsValid())
        return lastRun;
    const std::int64_t period = IntervalSeconds(interval);
    std::int64_t t = start.GetTime();
    // Stops at the grid point t with lastRun - period <= t < lastRun. For a daily task at 06:00
    // with lastRun the 10th 14:00, the start is the 9th 06:00. One step gives the 10th 06:00, and
    // that is the value returned.
    while (t + period < std::int64_t(lastRun.GetTime()))
        t += period;
    return CTime(CTime::time_type(t));
}

CTime CTask::DueBase(CTime lastRun) const
{
    return m_synch ? NextDue(lastRun, m_interval, m_synchTime, m_synchDay) : lastRun;
}

void CTaskList::Load(const platform::Settings& settings)
{
    std::lock_guard outer(m_outer);
    std::lock_guard list(m_list);
    m_nextIndex = settings.GetProfileInt({kTasks, QStringLiteral("nastaveni")}, QStringLiteral("lastIndex"), 0);
    m_tasks.clear();
    for (const QString& key : settings.SubSections(kTasks)) {
        if (!key.startsWith(kTaskPrefix))
            continue;
        const platform::SettingsSection section({kTasks, key});
        auto task = std::make_unique<CTask>();
        task->m_index = settings.GetProfileInt(section, QStringLiteral("index"), -1);
        // A section without an index is dropped.
        if (task->m_index == -1)
            continue;
        task->m_active = settings.GetProfileInt(section, QStringLiteral("isAktiv"), 0);
        task->m_pristroj = settings.GetProfileString(section, QStringLiteral("pristroj"));
        task->m_nazev = settings.GetProfileString(section, QStringLiteral("nazev"));
        // Save writes neither m_failures nor m_runNow, so they do not survive a save and load.
        task->m_lastTime = CTime::time_type(settings.GetProfileInt(section, QStringLiteral("lastTime"), 0));
        task->m_interval = settings.GetProfileInt(section, QStringLiteral("interval"), 2);
        task->m_synch = settings.GetProfileInt(section, QStringLiteral("isSynch"), 0);
        task->m_soubor = settings.GetProfileString(section, QStringLiteral("soubor"));
        task->m_synchTime = CTime::time_type(settings.GetProfileInt(section, QStringLiteral("synchTime"), 0));
        task->m_synchDay = settings.GetProfileInt(section, QStringLiteral("synchDay"), 0);
        task->m_typ = settings.GetProfileInt(section, QStringLiteral("typ"), 0);
        task->m_error = settings.GetProfileInt(section, QStringLiteral("isChyba"), 0);
        task->m_penInterval = settings.GetProfileInt(section, QStringLiteral("penInterval"), 0);
        m_tasks.push_back(std::move(task));
    }
}

void CTaskList::Save(platform::Settings& settings) const
{
    // One write of the settings file for every task, made once the lists
    // are let go.
    platform::SettingsBatch oneWrite;
    std::lock_guard outer(m_outer);
    std::lock_guard list(m_list);
    // Every old task section is deleted first, so a removed task leaves nothing behind.
    for (const QString& key : settings.SubSections(kTasks)) {
        if (key.startsWith(kTaskPrefix))
            settings.DeleteSection({kTasks, key});
    }
    settings.WriteProfileInt({kTasks, QStringLiteral("nastaveni")}, QStringLiteral("lastIndex"), m_nextIndex);
    for (const auto& task : m_tasks) {
        const platform::SettingsSection section = TaskSection(task->m_index);
        settings.WriteProfileInt(section, QStringLiteral("index"), task->m_index);
        settings.WriteProfileInt(section, QStringLiteral("isAktiv"), task->m_active);
        settings.WriteProfileString(section, QStringLiteral("pristroj"), task->m_pristroj);
        settings.WriteProfileString(section, QStringLiteral("nazev"), task->m_nazev);
        settings.WriteProfileInt(section, QStringLiteral("lastTime"), int(task->m_lastTime.GetTime()));
        settings.WriteProfileInt(section, QStringLiteral("interval"), task->m_interval);
        settings.WriteProfileInt(section, QStringLiteral("isSynch"), task->m_synch);
        settings.WriteProfileInt(section, QStringLiteral("synchTime"), int(task->m_synchTime.GetTime()));
        settings.WriteProfileInt(section, QStringLiteral("synchDay"), task->m_synchDay);
        settings.WriteProfileInt(section, QStringLiteral("typ"), task->m_typ);
        settings.WriteProfileString(section, QStringLiteral("soubor"), task->m_soubor);
        settings.WriteProfileInt(section, QStringLiteral("penInterval"), task->m_penInterval);
        settings.WriteProfileInt(section, QStringLiteral("isChyba"), task->m_error);
    }
}

CTask* CTaskList::Add()
{
    std::lock_guard list(m_list);
    auto task = std::make_unique<CTask>();
    // Indices only grow and Remove frees none, so no two tasks share one. The new value reaches
    // the settings only through Save.
    task->m_index = m_nextIndex++;
    m_tasks.push_back(std::move(task));
    return m_tasks.back().get();
}

void CTaskList::Remove(int index)
{
    std::lock_guard list(m_list);
    // An unknown index changes nothing. Any pointer to an erased task, got earlier from Add or
    // Find, no longer points to a live task.
    std::erase_if(m_tasks, [index](const auto& task) { return task->m_index == index; });
}

void CTaskList::RunNow(int index)
{
    std::lock_guard list(m_list);
    if (CTask* task = Find(index)) {
        task->m_error = 0;
        task->m_failures = 0;
        task->m_runNow = 1;
    }
}

CTask* CTaskList::Find(int index)
{
    // Takes no lock itself; RunNow calls it while holding m_list.
    for (const auto& task : m_tasks) {
        if (task->m_index == index)
            return task.get();
    }
    return nullptr;
}

int CTaskList::DueSeconds(const CTask& task, CTime now)
{
    std::lock_guard list(m_list);
    // -1 asks for an immediate run. It is checked before m_active, so it applies to an inactive
    // task too.
    if (task.m_runNow)
        return -1;
    if (!task.m_active)
        return 0;
    const std::int64_t base = std::int64_t(task.DueBase(task.m_lastTime).GetTime()) + task.m_penInterval;
    const std::int64_t overdue = std::int64_t(now.GetTime()) - CTask::IntervalSeconds(task.m_interval) - base;
    // Example: a daily task with base the 10th 06:00 and now the 11th 07:00 gives 3600. Before the
    // 11th 06:00 the result is 0.
    return overdue > 0 ? int(std::min<std::int64_t>(overdue, 0x7FFFFFFF)) : 0;
}

void CTaskList::CountFailure(CTask& task)
{
    std::lock_guard list(m_list);
    ++task.m_failures;
}

bool CTaskList::CheckRetryLimit(CTask& task, int limit)
{
    std::lock_guard list(m_list);
    // With limit 3, the third counted failure makes this false.
    if (task.m_failures < limit)
        return true;
    MarkFailed(task);
    return false;
}

void CTaskList::MarkFailed(CTask& task)
{
    std::lock_guard list(m_list);
    task.m_failures = 0;
    task.m_error = 1;
}

void CTaskList::ResetFailures(CTask& task)
{
    std::lock_guard list(m_list);
    task.m_failures = 0;
}

void CTaskList::RecordRun(CTask& task, CTime newest, CTime now)
{
    std::lock_guard list(m_list);
    task.m_lastTime = newest;
    task.m_failures = 0;
    // The postponement of failed runs has done its work.
    task.m_penInterval = 0;
    // The period counts from the newest record, but an instrument that
    // recorded nothing for longer than a period (or a synchronised run whose
    // newest record lies before the grid time it ran at) would leave the
    // task due again at once, run after run, each fetching the same record
    // and holding the recording for its merge: the next run is put off to a
    // period after this one.
    const std::int64_t base = task.DueBase(newest).GetTime();
    // Example: an unsynchronised daily task, newest record the 1st 12:00, run on the 5th 12:00.
    // m_penInterval becomes four days, so DueSeconds counts a day from the 5th 12:00.
    if (base + CTask::IntervalSeconds(task.m_interval) <= std::int64_t(now.GetTime()))
        task.m_penInterval = int(std::int64_t(task.DueBase(now).GetTime()) - base);
}
