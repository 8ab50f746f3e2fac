#include "link/Mereni.h"

#include "archive/store/ArchivData.h"
#include "archive/store/ArchivHost.h"
#include "archive/store/ArchivRecord.h"
#include "archive/store/ArchivSettingsCheck.h"
#include "link/LinkLog.h"
#include "link/Pristroj.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

using platform::CTime;
using platform::Event;
using platform::ThreadMessage;

namespace {

QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

constexpr int kActivationAdds[] = {1, 3, 5};
constexpr int kControlAdds[] = {1, 5, 10};

// Changes of the settings that the recording control reacts to.
int ChangeMask(const CPristroj& now, const CPristroj& next)
{
    int mask = 0;
    auto differs = [](BOOL a, BOOL b) { return !a != !b; };
    if (now.m_nazev != next.m_nazev)
        mask |= 0x1;
    if (now.m_adresa != next.m_adresa)
        mask |= 0x2;
    if (now.m_com != next.m_com || now.m_telCislo != next.m_telCislo)
        mask |= 0x4;
    if (now.m_intervalPrepisovani != next.m_intervalPrepisovani)
        mask |= 0x10;
    if (now.m_intervalMereni != next.m_intervalMereni)
        mask |= 0x20;
    if (differs(now.m_zobrazovat, next.m_zobrazovat))
        mask |= 0x40;
    if (differs(now.m_merit, next.m_merit))
        mask |= 0x80;
    if (differs(now.m_prepisovat, next.m_prepisovat))
        mask |= 0x100;
    if (differs(now.m_zaznamenavat, next.m_zaznamenavat))
        mask |= 0x200;
    if (now.m_soubor != next.m_soubor)
        mask |= 0x400;
    if (now.m_intervalZapisovani != next.m_intervalZapisovani)
        mask |= 0x800;
    return mask;
}

} // namespace

// ---- host

CMereniWindowHost::CMereniWindowHost(QObject* mainWindow, platform::ThreadHandle application,
                                     IPristrojHost& boxHost)
    : m_mainWindow(mainWindow), m_application(application), m_boxHost(boxHost)
{
}

// ---- life

CMereni::CMereni(float grace, std::shared_ptr<CLinkEnvironment> env)
    : m_env(env ? std::move(env) : std::make_shared<CLinkEnvironment>()), m_fGrace(grace)
{
}

CMereni::~CMereni()
{
    Stop(Event::kInfinite);
}

CArchivData* CMereni::Archiv() const
{
    return m_pPristroj ? m_pPristroj->GetArchivData() : nullptr;
}

void CMereni::Pause(int ms)
{
    WaitForMessage(Host().PauseMs(ms));
}

void CMereni::PauseUntil(std::int64_t steadyMs)
{
    const std::int64_t left = steadyMs - Host().MonotonicMs() + kDueMarginMs;
    Pause(int(std::clamp<std::int64_t>(left, kMinIdleTickMs, kIdleTickMs)));
}

std::int64_t IMereniHost::BoottimeMs()
{
#ifdef CLOCK_BOOTTIME
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
    return MonotonicMs(); // no sleep is ever told from a setting then
}

void CMereni::SetOrigin(CTime origin)
{
    m_tOrigin = origin;
    const std::int64_t steady = Host().MonotonicMs();
    m_clockOffsetMs = Host().NowMs() - steady;
    m_sleepOffsetMs = Host().BoottimeMs() - steady;
}

void CMereni::EndThread()
{
    m_bStop = 1;
    RequestStop();
}

// ---- messages

void CMereni::OnMessage(const ThreadMessage& m)
{
    auto* event = reinterpret_cast<Event*>(m.wParam);
    switch (m.id) {
    case platform::WM_DEVICE_ACTIVATE:
    case platform::WM_DEVICE_ACTIVATE_RECORD:
    case platform::WM_DEVICE_ACTIVATE_RECORD_SYNC:
        Activate(reinterpret_cast<CPristroj*>(m.wParam), reinterpret_cast<Event*>(m.lParam),
                 m.id != platform::WM_DEVICE_ACTIVATE, m.id == platform::WM_DEVICE_ACTIVATE_RECORD_SYNC);
        break;
    case platform::WM_DEVICE_SETTINGS:
        OnSettings(event, reinterpret_cast<CPristroj*>(m.lParam));
        break;
    case platform::WM_THREAD_END:
        m_bStop = 1;
        break;
    case platform::WM_DEVICE_DEACTIVATED:
        OnDeactivate(event);
        break;
    case platform::WM_DEVICE_FILE_ERROR:
        OnFileError(event);
        break;
    case platform::WM_DEVICE_MERGE_HOLD:
        OnMergeHold(event, m.lParam != 0);
        break;
    case platform::WM_DEVICE_RESYNC:
        OnTimeHook();
        break;
    default:
        break;
    }
}

void CMereni::OnDiscardedMessage(const ThreadMessage& m)
{
    // The sender may still wait; a settings copy belongs to this thread.
    switch (m.id) {
    case platform::WM_DEVICE_ACTIVATE:
    case platform::WM_DEVICE_ACTIVATE_RECORD:
    case platform::WM_DEVICE_ACTIVATE_RECORD_SYNC:
        if (auto* event = reinterpret_cast<Event*>(m.lParam))
            event->Set();
        break;
    case platform::WM_DEVICE_SETTINGS:
        delete reinterpret_cast<CPristroj*>(m.lParam);
        [[fallthrough]];
    case platform::WM_DEVICE_DEACTIVATED:
    case platform::WM_DEVICE_FILE_ERROR:
    case platform::WM_DEVICE_MERGE_HOLD:
        if (auto* event = reinterpret_cast<Event*>(m.wParam))
            event->Set();
        break;
    default:
        break;
    }
}

// ---- idle cycle

bool CMereni::OnIdle(long)
{
    // An owner that gave up waiting for the end has freed the entry.
    if (m_bStop || IsOwnerGone())
        return false;
    CPristroj* e = m_pPristroj;
    CArchivData* a = Archiv();
    if (!e || !e->m_merit || !a) {
        Pause(1000);
        return true;
    }
    // The polls fall due on the steady clock: setting the computer's clock
    // neither holds them back nor makes them all missed at once.
    const std::int64_t steady = Host().MonotonicMs();
    if (FollowClockSetting(steady))
        return true;
    const std::int64_t n = a->GetBlockRecordCount();
    const std::int64_t interval = e->m_intervalMereni;
    // The origin on the steady clock. A poll is due once the second after
    // its due second has begun, as the whole seconds of the records count,
    // and missed once the second after its grace has begun.
    const std::int64_t origin = std::int64_t(m_tOrigin.GetTime()) * 1000 - m_clockOffsetMs;
    // A poll whose due second has just begun finds the line soonest: a
    // coarser look could lose most of the grace before the poll even asks
    // for the line, which silent instruments on it may hold for long.
    if (steady < origin + (n * interval + 1) * 1000) {
        PauseUntil(origin + (n * interval + 1) * 1000);
        return true;
    }
    const auto slack = std::int64_t(std::trunc((double(n) + m_fGrace.load()) * double(interval) + 0.5));
    if (steady >= origin + (slack + 1) * 1000) {
        QString text;
        if (m_nFailedPolls == 0) {
            text = Text(mereni_texts::kTimeLimit);
        } else {
            m_nFailScore += 2;
            text = Text(mereni_texts::kDataLoss) + QLatin1Char('\'') + e->GetErrorText() + QLatin1Char('\'');
        }
        qCDebug(lcMereni, "%s: poll missed (failed polls %d, score %d)", qPrintable(e->m_nazev),
                m_nFailedPolls.load(), m_nFailScore.load());
        QueueRecord(text, kRecordError);
        Poll(1);
        m_nFailedPolls = 0;
        return true;
    }

    const int s = m_nFailScore;
    if (s > 10 && m_nFailedPolls != 0) {
        // No poll until this one is missed.
        PauseUntil(origin + (slack + 1) * 1000);
        return true;
    }
    if (s > 25)
        Pause(500);
    if (s > 100) {
        if (++Shared().skippedPolls < 4) {
            qCDebug(lcMereni, "%s: poll skipped, score %d", qPrintable(e->m_nazev), s);
            ++m_nFailedPolls;
            m_nFailScore -= 2;
            return true;
        }
        Shared().skippedPolls = 0;
    }

    // A message that came meanwhile (a recording to resume above all) goes
    // before the poll, which a slow line makes long.
    if (WaitForMessage(0))
        return true;
    const int polled = Poll(0);
    if (IsOwnerGone())
        return false;
    if (polled) {
        m_nFailedPolls = 0;
        int score = m_nFailScore;
        if (score > 0)
            --score;
        if (score > 20)
            score = score / 3 * 2;
        if (score > 100)
            score = 99;
        m_nFailScore = score;
    } else {
        ++m_nFailedPolls;
    }
    Pause(500);
    return true;
}

int CMereni::Poll(BOOL)
{
    return 1;
}

// ---- after a poll

bool CMereni::TakeFullRecord()
{
    const bool full = m_nextFull;
    m_nextFull = false;
    return full;
}

void CMereni::RecordLineNews()
{
    CPristroj* e = m_pPristroj;
    if (!e)
        return;
    const CLinkManager::LineNews news = e->TakeLineNews();
    for (const QString& text : news.events)
        QueueRecord(text, kRecordState);
    if (!news.notice.isEmpty())
        Notify(news.notice);
}

void CMereni::FinishPoll()
{
    if (IsOwnerGone())
        return;
    CPristroj* e = m_pPristroj;
    CArchivData* a = Archiv();
    if (!e || !a)
        return;
    // A lost call and the dials after it go into the block with the polls
    // they came between.
    RecordLineNews();
    const int interval = e->m_intervalMereni;
    const int perBlock = e->m_intervalZapisovani;
    const std::uintptr_t entry = reinterpret_cast<std::uintptr_t>(e);
    // While a merge holds the recording the store keeps the blocks; the
    // next period's file waits for its end.
    const bool periodDue = e->m_zaznamenavat && !m_mergeHold && !e->m_prepisovat
                           && a->IsPeriodDue(e->m_intervalPrepisovani, interval);
    const bool complete = periodDue || unsigned(a->GetBlockRecordCount()) >= unsigned(perBlock);
    if (complete) {
        TakeEndedBlock(a->EndBlock(!e->m_prepisovat, e->m_zaznamenavat ? TRUE : FALSE, interval));
        if (periodDue && FollowPeriodFile())
            SetOrigin(a->GetMarkerTime(interval));
        else
            m_tOrigin = CTime(m_tOrigin.GetTime() + CTime::time_type(perBlock) * CTime::time_type(interval));
        if (e->m_zobrazovat)
            PublishLiveFrames();
        Host().PostToApplication(platform::WM_APP_NEW_DATA, entry, 0);
    } else {
        if (e->m_zobrazovat && e->m_active)
            Host().PostToApplication(platform::WM_LIVE_FRAMES, entry, 0);
        Host().PostToApplication(platform::WM_APP_NEW_DATA, entry, 0);
    }
    if (m_bHandOverPending && HandOver())
        m_bHandOverPending = 0;
}

void CMereni::TakeEndedBlock(int action)
{
    CPristroj* e = m_pPristroj;
    if (e && e->m_zaznamenavat && !m_mergeHold) {
        // A block still waiting keeps its stronger action: the store
        // writes every waiting block with the next hand-over.
        m_nBlockAction = m_bHandOverPending ? std::max(m_nBlockAction, action) : action;
        m_bHandOverPending = 1;
    }
    ExpectFullRecord();
}

bool CMereni::FollowClockSetting(std::int64_t steadyMs)
{
    CPristroj* e = m_pPristroj;
    const std::int64_t moved = Host().NowMs() - steadyMs - m_clockOffsetMs;
    // Forward within the grace of a poll the schedule still holds: the
    // poll due comes a little early and none is counted missed.
    const std::int64_t grace =
        std::int64_t(std::trunc(double(m_fGrace.load()) * double(e->m_intervalMereni) + 0.5)) * 1000;
    if (moved > -kClockBackMs && moved <= std::max<std::int64_t>(grace, 1000))
        return false;
    // The computer slept when the time that passed while the steady clock
    // stood is the whole step: the instrument went unread for it.
    const std::int64_t slept = Host().BoottimeMs() - steadyMs - m_sleepOffsetMs;
    RestartAtNewTime(moved, moved > 0 && std::abs(moved - slept) <= std::max<std::int64_t>(grace, kSleepMarginMs));
    return true;
}

// The records carry the time they are stored at: a poll that was on the
// line while the clock was set would put a record of the new time at the
// end of the block of the old one, the day before's file or out of order.
void CMereni::FollowClockBeforeStoring()
{
    if (m_pPristroj && Archiv())
        FollowClockSetting(Host().MonotonicMs());
}

// The records, blocks and files carry the computer's time, so the recording
// goes on from the new time as a resumed one does: the block being filled
// ends, a new one begins on the block grid of the new time, and one event
// tells by how much the clock moved; after a sleep of the computer the record
// is the gap record of a resumed recording, since the instrument went unread.
// Nothing is polled twice or counted missed for it, and the blocks before
// stay where they are in the ring.
void CMereni::RestartAtNewTime(std::int64_t movedMs, bool slept)
{
    CPristroj* e = m_pPristroj;
    CArchivData* a = Archiv();
    const int interval = e->m_intervalMereni;
    const std::int64_t seconds = (movedMs + (movedMs < 0 ? -500 : 500)) / 1000;
    qCDebug(lcMereni, "%s: the computer's clock moved by %lld s", qPrintable(e->m_nazev), static_cast<long long>(seconds));
    if (const int action = a->RestartAtNewTime(!e->m_prepisovat, e->m_zaznamenavat ? TRUE : FALSE,
                                               e->m_intervalZapisovani, interval))
        TakeEndedBlock(action);
    else
        ExpectFullRecord();
    // Set back before the day of the open file: the records from now on
    // belong in the earlier day's file, and the event with them.
    FollowPeriodFile();
    SetOrigin(a->GetMarkerTime(interval));
    if (slept)
        QueueRecord(platform::LoadString(platform::IDS_NOT_ALL_DATA_READ), kRecordError);
    else
        QueueRecord(Text(mereni_texts::kClockChanged)
                        .arg(seconds > 0 ? QStringLiteral("+%1").arg(seconds) : QString::number(seconds)),
                    kRecordState);
    // The instrument's clock follows the computer's again soon, not a
    // synchronisation period after the old time.
    OnTimeHook();
    if (e->m_zobrazovat)
        ResetGraphTimeBase();
    PublishToGraphs();
    Host().PostToApplication(platform::WM_APP_NEW_DATA, reinterpret_cast<std::uintptr_t>(e), 0);
    if (m_bHandOverPending && HandOver())
        m_bHandOverPending = 0;
}

int CMereni::HandOver()
{
    CPristroj* e = m_pPristroj;
    if (!e)
        return 0;
    // A late answer to an earlier message must not pass for this one.
    e->m_handOver->Reset();
    const bool taken = Host().SendToMainWindow(platform::WM_DATA_READY, reinterpret_cast<std::uintptr_t>(e),
                                               m_nBlockAction)
                       && Host().WaitEvent(*e->m_handOver, kHandOverWaitMs);
    if (taken) {
        Shared().failedHandOvers = 0;
        return 1;
    }
    const int count = ++Shared().failedHandOvers;
    qCDebug(lcMereni, "%s: hand-over not taken (%d in a row)", qPrintable(e->m_nazev), count);
    if (count >= kHandOverBoxThreshold)
        OpenErrorBox(Text(mereni_texts::kCaptionError), Text(mereni_texts::kHandOverFailed).arg(count), false,
                     kMaxOpenBoxes);
    return 0;
}

void CMereni::PublishLiveFrames()
{
    CPristroj* e = m_pPristroj;
    if (!e || !e->m_active)
        return;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        e->m_handOver->Reset();
        if (Host().SendToMainWindow(platform::WM_LIVE_FRAMES, reinterpret_cast<std::uintptr_t>(e), attempt)) {
            Host().WaitEvent(*e->m_handOver, kLiveFramesWaitMs);
            return;
        }
        if (attempt == 1)
            Pause(300);
    }
}

BOOL CMereni::SendQuarterHour(std::intptr_t lParam, platform::CTime due)
{
    CPristroj* e = m_pPristroj;
    if (!e)
        return FALSE;
    // The instrument is read here, on this thread's line; the main thread
    // only stores what was read.
    e->FetchEnergyMeterReading(int(lParam), due);
    if (IsOwnerGone())
        return FALSE;
    e->m_handOver->Reset();
    if (!Host().SendToMainWindow(platform::WM_QUARTER_HOUR, reinterpret_cast<std::uintptr_t>(e), lParam))
        return FALSE;
    Pause(100);
    return Host().WaitEvent(*e->m_handOver, kQuarterWaitMs);
}

void CMereni::OpenErrorBox(const QString& caption, const QString& text, bool information, int limit)
{
    // The counter lives in the environment, which the box's closing may
    // outlast this thread to reach.
    std::shared_ptr<CLinkEnvironment> env = m_env;
    std::atomic<int>& open = env->Shared().openBoxes;
    // Threads that fail together each take their place under the limit in
    // one step, so together they cannot pass it.
    int now = open.load();
    do {
        if (now >= limit)
            return;
    } while (!open.compare_exchange_weak(now, now + 1));
    if (!Host().PostMessageBox(caption, text, information, [env] { --env->Shared().openBoxes; }))
        --open;
}

// ---- records

void CMereni::QueueRecord(const QString& text, int type)
{
    if (CArchivData* a = Archiv())
        a->AddRecord(text.left(199), type);
}

void CMereni::SetDeviceState(int state)
{
    if (CArchivData* a = Archiv())
        a->SetDeviceState(state);
}

int CMereni::StateText(BYTE s2)
{
    const int code = s2 & 0x0F;
    switch (code) {
    case 0:
    case 1:
        QueueRecord(Text(mereni_texts::kStartUp), kRecordError);
        return 0;
    case 2:
        QueueRecord(Text(mereni_texts::kRecognition), kRecordError);
        return 0;
    case 4:
        QueueRecord(Text(mereni_texts::kStageRecognition), kRecordError);
        return 0;
    case 6:
        return 1;
    default:
        break;
    }
    if (s2 & 0x40)
        QueueRecord(Text(mereni_texts::kNoVoltage), kRecordCondition);
    else if (s2 & 0x80)
        QueueRecord(Text(mereni_texts::kNoCurrent), kRecordCondition);
    else if (s2 & 0x10)
        QueueRecord(Text(mereni_texts::kNoConnection), kRecordCondition);
    else if (s2 & 0x20)
        QueueRecord(Text(mereni_texts::kNoStages), kRecordCondition);
    if (code == 15)
        QueueRecord(Text(mereni_texts::kManual), kRecordCondition);
    return 1;
}

BOOL CMereni::ReadWithTries(const std::function<BOOL()>& read, const int* adds)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            Pause(100);
        if (read())
            return TRUE;
        m_nFailScore += adds[attempt];
        if (StopRequested() || IsOwnerGone())
            break;
    }
    return FALSE;
}

const int* CMereni::ControlSettingsAdds() const
{
    return kActivationAdds;
}

const int* CMereni::ControlSecondAdds() const
{
    return kActivationAdds;
}

// ---- archive

int CMereni::CreateArchive()
{
    CPristroj* e = m_pPristroj;
    CArchivData* a = Archiv();
    if (!e || !a)
        return 0;
    const int created = a->Create(e->m_intervalPrepisovani, e->m_intervalZapisovani, e->m_intervalMereni, e->m_soubor,
                                  Extension(), e->m_prepisovat, e->m_zaznamenavat, e->m_nazev);
    if (!created) {
        // Recording stops here until the user turns it on again: say so now,
        // the measuring goes on without a word otherwise. The file named is
        // the one tried: a period's file, not the series' base name.
        const QString tried = a->RecordingPath();
        if (e->m_zaznamenavat)
            Notify(archive::CannotRecordNotice(e->m_nazev, tried.isEmpty() ? e->m_soubor + Extension() : tried));
        e->m_zaznamenavat = 0;
    } else if (a->IsNewFileDue() && !m_mergeHold) {
        // A file of the new file's name is in the way: the main thread asks
        // the user with the next hand-over, while the polls go on.
        m_nBlockAction = m_bHandOverPending ? std::max(m_nBlockAction, 1) : 1;
        m_bHandOverPending = 1;
    }
    ExpectFullRecord();
    return created;
}

bool CMereni::FollowPeriodFile()
{
    CPristroj* e = m_pPristroj;
    CArchivData* a = Archiv();
    if (!e || !a || !e->m_zaznamenavat || m_mergeHold || e->m_prepisovat
        || !a->IsOtherPeriodFileDue(e->m_soubor, Extension(), e->m_intervalPrepisovani, e->m_intervalMereni))
        return false;
    a->SetSeamlessResume();
    CreateArchive();
    if (e->m_zobrazovat)
        ResetGraphTimeBase();
    return true;
}

void CMereni::Notify(const QString& text) const
{
    if (IArchivHost* host = m_env->ArchivHost())
        host->Notify(text);
}

BOOL CMereni::OpenLink(bool givingUpWhenSilent)
{
    CPristroj* e = m_pPristroj;
    const BOOL linked = e->OpenLink();
    if (linked || m_missingPortTold || e->GetErrorText() != platform::LoadString(platform::IDS_ERR_PORT_NOT_FOUND))
        return linked;
    m_missingPortTold = true;
    if (givingUpWhenSilent)
        Notify(QString::fromUtf8("Přístroj %1: port \"%2\" nebyl nalezen. Přístroj byl deaktivován.")
                   .arg(e->m_nazev, e->m_com));
    else
        Notify(QString::fromUtf8("Přístroj %1: port \"%2\" nebyl nalezen. Přístroj zůstává aktivní; dokud se port "
                                 "neobjeví, zaznamenává jen výpadky.")
                   .arg(e->m_nazev, e->m_com));
    return linked;
}

void CMereni::ResetGraphTimeBase()
{
    CPristroj* e = m_pPristroj;
    if (CArchivData* a = Archiv())
        a->ResetGraphTimeBase((e->m_intervalZapisovani + 1) * e->m_intervalMereni);
}

void CMereni::PublishToGraphs()
{
    if (CArchivData* a = Archiv())
        a->PublishToGraphs();
}

void CMereni::FlushForStop(BOOL noOverwrite, BOOL recordFlag)
{
    CPristroj* e = m_pPristroj;
    CArchivData* a = Archiv();
    if (!e || !a)
        return;
    // Whoever stops the recording waits for this thread meanwhile, the main
    // thread included: a block handed over would be written only after that
    // wait, maybe into a file the waiter has changed by then (a merge), and
    // twice when it also went out with the store's next write. The blocks
    // are written here, those still waiting first.
    const bool waiting = m_bHandOverPending != 0;
    m_bHandOverPending = 0;
    const int action = a->EndBlock(noOverwrite, recordFlag, e->m_intervalMereni);
    ExpectFullRecord();
    if (recordFlag)
        m_nBlockAction = action;
    if (recordFlag || waiting)
        a->Flush(noOverwrite, std::max(m_nBlockAction, 1), e->m_nazev);
    else
        a->SignalWriter();
}

void CMereni::StartNewFile(BOOL noOverwrite, BOOL recordFlag)
{
    CPristroj* e = m_pPristroj;
    CArchivData* a = Archiv();
    FlushForStop(noOverwrite, recordFlag);
    a->AlignBlockStart(e->m_intervalZapisovani, e->m_intervalMereni);
}

// ---- activation and settings

int CMereni::Activate(CPristroj* e, Event* event, BOOL starterOpensDocument, BOOL giveUpWhenSilent)
{
    m_pPristroj = e;
    if (!QORIN_VERIFY(e)) {
        if (event)
            event->Set();
        return 0;
    }
    const BOOL linked = OpenLink(giveUpWhenSilent);
    if (e->IsLinkWithdrawn()) {
        // The entry goes (removed, or the program ends) and ended the open
        // for it: the message that says so follows; nothing is read,
        // recorded or told meanwhile.
        e->CloseLink();
        if (event)
            event->Set();
        return 0;
    }
    SetGraceForLine();
    const BOOL read = linked && ReadFamilyRecords(kActivationAdds, kActivationAdds);
    qCDebug(lcMereni, "%s: activation %s", qPrintable(e->m_nazev), read ? "read" : "without an answer");
    if (!read && giveUpWhenSilent) {
        // The user marked it active: one that is left inactive is told why,
        // as a missing port already was.
        if (!m_missingPortTold) {
            const QString why = e->GetErrorText();
            Notify(QString::fromUtf8("Přístroj %1 při spuštění neodpověděl%2. Přístroj byl deaktivován.")
                       .arg(e->m_nazev, why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why)));
        }
        e->CloseLink();
        e->m_merit = 0;
        if (event)
            event->Set();
        return 0;
    }
    if (read && CheckFamily() == 2) {
        if (event)
            event->Set();
        ShowRefusal();
        EndThread();
        return 0;
    }

    const int interval = e->m_intervalMereni;
    const std::uintptr_t entry = reinterpret_cast<std::uintptr_t>(e);
    if (e->m_merit) {
        if (IsAnalyser())
            ResetGraphTimeBase();
        CreateArchive();
        if (!IsAnalyser() && e->m_zobrazovat)
            ResetGraphTimeBase();
        QueueRecord(Text(mereni_texts::kActivated).arg(interval), kRecordState);
        if (e->m_zobrazovat) {
            if (!starterOpensDocument)
                Host().PostToApplication(platform::WM_APP_OPEN_DEVICE_DOC, entry, 0);
            if (e->m_active == 1)
                PublishToGraphs();
        }
    }
    if (!e->m_merit) {
        e->CloseLink();
        if (event)
            event->Set();
        EndThread();
        return 0;
    }
    if (CArchivData* a = Archiv())
        SetOrigin(a->GetMarkerTime(interval));
    if (event)
        event->Set();
    return 1;
}

void CMereni::ShowRefusal()
{
    OpenErrorBox(Text(mereni_texts::kCaptionInfo), RefusalText(), true);
}

void CMereni::OnSettings(Event* event, CPristroj* copy)
{
    const std::unique_ptr<CPristroj> owned(copy);
    CPristroj* e = m_pPristroj;
    if (!e || !copy) {
        if (event)
            event->Set();
        return;
    }
    int mask = ChangeMask(*e, *copy);
    *e = *copy;
    // A recording stopped or started alone, whose sender waits each time, is
    // told as soon as the file is closed or open again, never after the
    // instrument is read, which a slow or silent line makes last longer than
    // the sender waits. Nothing of the instrument changed, so the stop reads
    // nothing: a start that follows finds the thread free, and its own read
    // comes after it is confirmed.
    if (mask == 0x200 && e->m_merit) {
        const bool resumed = e->m_zaznamenavat != 0;
        if (resumed)
            StartRecording();
        else
            EndRecording();
        if (event)
            event->Set();
        if (!resumed)
            return;
        event = nullptr;
        mask = 0;
    }
    const int r = ControlRecording(mask);
    if (r == 2) {
        if (event)
            event->Set();
        ShowRefusal();
        EndThread();
        return;
    }
    if (r == 1)
        Host().PostToApplication(platform::WM_APP_UPDATE_DEVICE_VIEW, reinterpret_cast<std::uintptr_t>(e), 0);
    if (event)
        event->Set();
    if (!e->m_merit)
        EndThread();
}

int CMereni::ControlRecording(int mask)
{
    CPristroj* e = m_pPristroj;
    CArchivData* a = Archiv();
    if (!e || !a)
        return 0;
    const int interval = e->m_intervalMereni;
    const std::uintptr_t entry = reinterpret_cast<std::uintptr_t>(e);
    if (mask & 0x80) {
        e->m_merit = 0;
        QueueRecord(Text(pristroj_texts::kDeactivated), kRecordState);
        FlushForStop(!e->m_prepisovat, e->m_zaznamenavat);
        a->StopArchive(e->m_merit);
        e->CloseLink();
        return 1;
    }

    e->CloseLink();
    OpenLink();
    if (ReadFamilyRecords(ControlSettingsAdds(), ControlSecondAdds()) && CheckFamily() == 2)
        return 2;

    const BOOL oldOverwrite = (mask & 0x100) ? !e->m_prepisovat : BOOL(e->m_prepisovat != 0);
    const BOOL oldRecord = (mask & 0x200) ? !e->m_zaznamenavat : BOOL(e->m_zaznamenavat != 0);
    const bool geometry = (mask & (0x10 | 0x20 | 0x800)) != 0;

    if (mask & 0x10)
        QueueRecord(Text(mereni_texts::kIntervalChanged).arg(interval), kRecordState);
    if ((mask & 0x200) && e->m_merit) {
        if (e->m_zaznamenavat)
            StartRecording();
        else
            EndRecording();
    }
    if (geometry && e->m_prepisovat) {
        a->ResizeRing(e->m_intervalPrepisovani, e->m_intervalZapisovani, interval);
        StartNewFile(!oldOverwrite, oldRecord);
        SetOrigin(a->GetMarkerTime(interval));
        PublishToGraphs();
    }
    if ((mask & 0x400) || (geometry && !e->m_prepisovat) || (mask & 0x100)) {
        if (oldRecord)
            FlushForStop(!oldOverwrite, oldRecord);
        BeginArchive(mereni_texts::kNewFile);
    }
    if (mask & 0x40) {
        if (e->m_zobrazovat && e->m_merit) {
            if (IsAnalyser())
                ResetGraphTimeBase();
            Host().PostToApplication(platform::WM_APP_OPEN_DEVICE_DOC, entry, 0);
            if (!IsAnalyser())
                ResetGraphTimeBase();
            if (e->m_active == 1)
                PublishToGraphs();
        } else {
            Host().PostToApplication(platform::WM_APP_UPDATE_DEVICE_VIEW, entry, 0);
        }
    }
    return 0;
}

void CMereni::BeginArchive(const char* note)
{
    CPristroj* e = m_pPristroj;
    const int interval = e->m_intervalMereni;
    CreateArchive();
    if (e->m_zobrazovat)
        ResetGraphTimeBase();
    PublishToGraphs();
    SetOrigin(Archiv()->GetMarkerTime(interval));
    QueueRecord(Text(note).arg(interval), kRecordState);
}

void CMereni::StartRecording()
{
    Archiv()->SetResumeFile(std::exchange(m_resumeFile, QString()));
    BeginArchive(mereni_texts::kRecordingStarted);
}

void CMereni::EndRecording()
{
    CPristroj* e = m_pPristroj;
    CArchivData* a = Archiv();
    QueueRecord(Text(mereni_texts::kRecordingEnded), kRecordState);
    FlushForStop(!e->m_prepisovat, TRUE);
    m_resumeFile = a->GetFilePath();
    a->StopArchive(e->m_merit);
    PublishToGraphs();
}

void CMereni::OnMergeHold(Event* event, bool hold)
{
    CPristroj* e = m_pPristroj;
    CArchivData* a = Archiv();
    if (!e || !a || hold == m_mergeHold || (hold && (!e->m_merit || !e->m_zaznamenavat))) {
        if (event)
            event->Set();
        return;
    }
    const int interval = e->m_intervalMereni;
    if (hold) {
        // The block being collected goes into the file first, so that the
        // merge finds the recording whole up to now (downloaded records
        // of that time are not taken for a gap). The polls go on as they
        // were due, and the rest of that block keeps collecting up to its
        // own end: a block begun anew on the grid would start back at the
        // grid's last mark, before the records just written, and read
        // before them, and its first poll could fall a whole interval
        // late, a poll missed with nothing to tell of it.
        const int collected = a->GetBlockRecordCount();
        FlushForStop(!e->m_prepisovat, TRUE);
        m_resumeFile = a->GetFilePath();
        a->HoldForMerge(collected);
        m_mergeHold = true;
        if (event)
            event->Set();
        return;
    }
    m_mergeHold = false;
    // The merge has replaced the file: it is taken up after its newest
    // block as the recording had never stopped, and the polls go on as they
    // were, the records of the hold first.
    CArchivData::HeldRecording held = a->TakeHeld();
    const QString resume = std::exchange(m_resumeFile, QString());
    if (!e->m_zaznamenavat) {
        // Stopped meanwhile (a file error): nothing goes to the file.
        if (event)
            event->Set();
        return;
    }
    const bool nextFull = m_nextFull;
    a->SetResumeFile(resume);
    a->SetSeamlessResume();
    if (CreateArchive()) {
        m_nextFull = nextFull;
        if (const int mode = a->ResumeHeld(std::move(held), !e->m_prepisovat, interval))
            a->Flush(!e->m_prepisovat, mode, e->m_nazev);
    }
    if (e->m_zobrazovat)
        ResetGraphTimeBase();
    PublishToGraphs();
    if (event)
        event->Set();
}

void CMereni::OnDeactivate(Event* event)
{
    if (CPristroj* e = m_pPristroj; e && e->m_merit) {
        e->m_merit = 0;
        QueueRecord(Text(pristroj_texts::kDeactivated), kRecordState);
        FlushForStop(!e->m_prepisovat, e->m_zaznamenavat);
        e->CloseLink();
    }
    m_pPristroj = nullptr;
    m_bHandOverPending = 0;
    if (event)
        event->Set();
}

void CMereni::OnFileError(Event* event)
{
    CPristroj* e = m_pPristroj;
    if (!e) {
        if (event)
            event->Set();
        return;
    }
    e->m_zaznamenavat = 0;
    CArchivData* a = Archiv();
    if (m_bHandOverPending) {
        if (a)
            a->SignalWriter();
        m_bHandOverPending = 0;
    }
    if (a)
        a->StopArchive(e->m_merit);
    if (event)
        event->Set();
    OpenErrorBox(Text(mereni_texts::kCaptionError), Text(mereni_texts::kFileError).arg(e->m_nazev));
}
