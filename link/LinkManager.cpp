#include "link/LinkManager.h"

#include "link/LinkLog.h"
#include "link/ModemPort.h"
#include "model/Iden.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <thread>
#include <utility>

// The lines an operation on links changes, the manager lock and those lines'
// port locks, taken in the one order that every thread keeps and released
// the other way round. Each line is taken as soon as its current request
// ends, before the requests queued on it; the manager lock, which every
// request needs for a moment to find its link, only once those lines are
// held, so that the requests on the other lines go on while one line
// finishes a slow request. Which lines are wanted is asked under the manager
// lock and asked again once they are held: when the answer changed meanwhile
// (a link moved to another line, a line was added), they are given back and
// taken anew.
class CLinkManager::LineLocks {
public:
    using Chooser = std::function<std::vector<int>()>;
    LineLocks(CLinkManager& manager, Chooser lines) : m_manager(manager), m_lines(std::move(lines)) { lock(); }
    ~LineLocks()
    {
        if (m_locked)
            unlock();
    }
    LineLocks(const LineLocks&) = delete;
    LineLocks& operator=(const LineLocks&) = delete;

    void lock()
    {
        for (;;) {
            std::vector<int> wanted;
            {
                std::lock_guard lock(m_manager.m_lock);
                wanted = m_lines();
            }
            for (const int i : wanted)
                m_manager.HoldLine(i);
            m_manager.m_lock.lock();
            if (m_lines() == wanted) {
                m_held = std::move(wanted);
                break;
            }
            m_manager.m_lock.unlock();
            for (auto i = wanted.rbegin(); i != wanted.rend(); ++i)
                m_manager.EndTurn(*i);
        }
        for (const int i : m_held)
            m_manager.Line(i).port.lock();
        m_locked = true;
    }
    void unlock()
    {
        for (auto i = m_held.rbegin(); i != m_held.rend(); ++i)
            m_manager.Line(*i).port.unlock();
        m_manager.m_lock.unlock();
        for (auto i = m_held.rbegin(); i != m_held.rend(); ++i)
            m_manager.EndTurn(*i);
        m_held.clear();
        m_locked = false;
    }

private:
    CLinkManager& m_manager;
    Chooser m_lines;
    std::vector<int> m_held;
    bool m_locked = false;
};

std::vector<int> CLinkManager::AllLinesLocked()
{
    std::vector<int> lines(static_cast<std::size_t>(LineCount()));
    std::iota(lines.begin(), lines.end(), 0);
    return lines;
}

std::vector<int> CLinkManager::LinesOfLocked(DWORD id, const QString& portName)
{
    std::vector<int> lines;
    for (const auto& link : m_links) {
        if (link->GetId() != id && link->m_portName != portName)
            continue;
        // A modem line's links are changed together with its call.
        if (link->m_modem)
            return AllLinesLocked();
        lines.push_back(link->m_portIndex);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

CLinkManager::CLinkManager(IPortList& ports, ILinkClock& clock, SerialPortOpener opener)
{
    m_services.ports = &ports;
    m_services.clock = &clock;
    m_services.opener = std::move(opener);
    m_lines.push_back(std::make_unique<PortLine>());
    m_slots.push_back(true);
}

CLinkManager::PortLine& CLinkManager::Line(int index)
{
    std::lock_guard lock(m_linesLock);
    return *m_lines[std::size_t(index)];
}

int CLinkManager::LineCount()
{
    std::lock_guard lock(m_linesLock);
    return int(m_lines.size());
}

CLinkManager::~CLinkManager()
{
    std::vector<DWORD> ids;
    {
        std::lock_guard lock(m_lock);
        for (const auto& link : m_links)
            ids.push_back(link->GetId());
    }
    for (DWORD id : ids)
        Unregister(id);
}

std::shared_ptr<CLink> CLinkManager::FindLocked(DWORD id) const
{
    for (const auto& link : m_links) {
        if (link->GetId() == id)
            return link;
    }
    return nullptr;
}

CLink* CLinkManager::FindOpenPeer(const CLink* self, const QString& portName) const
{
    for (const auto& link : m_links) {
        if (link.get() != self && link->m_portName == portName && link->m_port)
            return link.get();
    }
    return nullptr;
}

void CLinkManager::TakePortSlot(CLink& link)
{
    const auto unused = std::find(m_slots.begin() + 1, m_slots.end(), false);
    if (unused != m_slots.end()) {
        *unused = true;
        link.m_portIndex = int(unused - m_slots.begin());
        return;
    }
    link.m_portIndex = int(m_slots.size());
    m_slots.push_back(true);
    std::lock_guard lock(m_linesLock);
    m_lines.push_back(std::make_unique<PortLine>());
}

void CLinkManager::FreePortSlot(CLink& link)
{
    if (link.m_portIndex != CLink::kFreePortIndex)
        m_slots[std::size_t(link.m_portIndex)] = false;
    link.m_portIndex = CLink::kFreePortIndex;
}

DWORD CLinkManager::Register(const QString& portName, WORD address)
{
    const DWORD id = ++m_nextId;
    // Requests find links under the manager lock only; the new link is
    // nobody's line yet.
    std::lock_guard lock(m_lock);
    auto link = std::make_shared<CLink>(m_services, id);
    for (const auto& other : m_links) {
        if (other->m_portName == portName) {
            link->m_savedState = other->m_savedState;
            break;
        }
    }
    link->m_portName = portName;
    link->m_address = address;
    m_links.push_back(std::move(link));
    return id;
}

BOOL CLinkManager::Open(DWORD id, const QString& portName, WORD address, const QString& number)
{
    // The machine is asked for its ports again (each of them opened to probe
    // it: milliseconds a start of each instrument, seconds at a start of
    // hundreds) only for a port the list does not hold, one plugged in since
    // the list was made; a port already listed keeps its entry whatever a
    // new listing finds.
    CPortEntry entry;
    bool listed = m_services.ports->Find(portName, entry);
    if (!listed) {
        m_services.ports->Refresh();
        listed = m_services.ports->Find(portName, entry);
    }
    IModemPort* modem = nullptr;
    if (listed && entry.kind == kPortKindModem)
        modem = entry.modem;

    std::unique_lock<std::mutex> lineLock;
    if (!modem)
        lineLock = std::unique_lock<std::mutex>(OpeningLock(portName));
    else if (!TakeLineUnless(lineLock, *modem, [this, id] { return IsWithdrawn(id); }))
        // Another link's dial has the line; the owner let this one go
        // meanwhile (its instrument removed, the program ending), and it
        // has no call of its own to wait for.
        return FALSE;
    return OpenLocked(id, portName, address, number, modem);
}

bool CLinkManager::TakeLineUnless(std::unique_lock<std::mutex>& line, IModemPort& modem,
                                  const std::function<bool()>& giveUp)
{
    // Short enough for a window that waits on the link's owner, long
    // enough to cost nothing during a dial of a minute.
    constexpr auto kLook = std::chrono::milliseconds(5);
    line = std::unique_lock<std::mutex>(modem.LineLock(), std::try_to_lock);
    while (!line.owns_lock()) {
        if (giveUp())
            return false;
        std::this_thread::sleep_for(kLook);
        line.try_lock();
    }
    return true;
}

std::mutex& CLinkManager::OpeningLock(const QString& portName)
{
    std::lock_guard lock(m_openingLocksLock);
    std::unique_ptr<std::mutex>& opening = m_openingLocks[portName];
    if (!opening)
        opening = std::make_unique<std::mutex>();
    return *opening;
}

BOOL CLinkManager::OpenDevice(LineLocks& locks, std::shared_ptr<CLink>& link, const QString& portName, WORD address)
{
    // Only the error text of the link changes meanwhile; its requests find
    // it as it was, and the opening lock keeps the other links of the port
    // from opening or closing it.
    const bool open = link->m_port && link->m_port->IsOpen();
    locks.unlock();
    CLink::PortOpening opening = link->OpenPort(portName, !open);
    locks.lock();
    if (!link->m_registered) {
        CLink::ClosingPort{std::move(opening.device), opening.saved}.Close();
        return FALSE;
    }
    return link->Open(portName, address, std::move(opening));
}

BOOL CLinkManager::ReopenShared(LineLocks& locks, DWORD id)
{
    locks.unlock();
    std::shared_ptr<CLink> link;
    LineTurn turn(*this);
    if (!LockLink(id, link, turn))
        return FALSE;
    // A request of a peer may have found the device meanwhile.
    if (link->m_port && !link->m_port->IsOpen())
        link->Reopen();
    return link->m_port && link->m_port->IsOpen() ? TRUE : FALSE;
}

BOOL CLinkManager::OpenLocked(DWORD id, const QString& portName, WORD address, const QString& number,
                              IModemPort* modem)
{
    LineLocks locks(*this, [this, id, &portName, modem] {
        return modem ? AllLinesLocked() : LinesOfLocked(id, portName);
    });

    if (modem) {
        bool connected = false;
        {
            std::lock_guard state(modem->StateLock());
            connected = modem->GetLineState() == IModemPort::kConnected;
        }
        // A line whose call has ended leaves its links without a port: they
        // wait for the next dial rather than share a dead one.
        if (!connected) {
            for (const auto& other : m_links) {
                if (other->m_modem == modem && other->m_port) {
                    FreePortSlot(*other);
                    other->m_port.reset();
                }
            }
        }
    }

    CLink* peer = nullptr;
    for (const auto& other : m_links) {
        if (other->GetId() != id && other->m_portName == portName && other->m_port) {
            peer = other.get();
            break;
        }
    }
    if (peer) {
        peer->SetError(link_text::kNone);
        if (modem) {
            peer->m_openFlag = 1;
            std::lock_guard state(modem->StateLock());
            // One line, one call: another number cannot share it.
            if (modem->GetNumber() != number)
                return FALSE;
            if (modem->GetLineState() != IModemPort::kConnected && !modem->IsWanted())
                modem->SetWanted(true);
        }
    }

    std::shared_ptr<CLink> link = FindLocked(id);
    if (!link)
        return FALSE;
    link->SetError(link_text::kNone);
    link->m_toldError = link_text::kNone;
    // Its owner let it go while the open waited for the line.
    if (link->IsWithdrawn())
        return FALSE;
    link->m_portName = portName;
    link->m_address = address;

    if (modem) {
        if (!link->m_openFlag) {
            // What the line went through before is not this link's to tell.
            std::lock_guard state(modem->StateLock());
            link->m_lineEventsSeen = modem->LastEvent();
        }
        link->m_openFlag = 1;
        link->m_modem = modem;
        link->m_kind = kPortKindModem;
        link->m_purgeBeforeWrite = true;
        std::lock_guard state(modem->StateLock());
        link->m_retryCount = modem->GetRetryCount();
    }

    if (peer) {
        link->m_port = peer->m_port;
        link->m_portIndex = peer->m_portIndex.load();
        if (!modem) {
            link->m_retryCount = peer->m_retryCount;
            link->m_kind = peer->m_kind;
            link->m_savedState = peer->m_savedState;
            link->m_purgeBeforeWrite = link->m_retryCount > 0;
            link->m_unlisted = peer->m_unlisted;
            // A port whose device is away is tried at once for whoever opens
            // it, who is told why it failed as at a first open.
            if (!link->m_port->IsOpen())
                return ReopenShared(locks, id);
        }
        return TRUE;
    }

    BOOL result = FALSE;
    if (!modem) {
        result = OpenDevice(locks, link, portName, address);
    } else {
        // Dialling takes seconds: the other ports go on meanwhile; the line
        // lock keeps other opens and closes of this line waiting.
        locks.unlock();
        result = modem->Dial(*link, number);
        locks.lock();
        if (result && link->m_port) {
            // One port, one lock: the others take the slot with the port.
            if (link->m_portIndex == CLink::kFreePortIndex)
                TakePortSlot(*link);
            for (const auto& other : m_links) {
                if (other != link && other->m_portName == portName && other->m_openFlag) {
                    other->m_port = link->m_port;
                    other->m_portIndex = link->m_portIndex.load();
                }
            }
        }
    }
    // A slot (and with it a port lock of its own) only for a port that is
    // open; a link that keeps its slot from before keeps it.
    if (link->m_port && link->m_portIndex == CLink::kFreePortIndex)
        TakePortSlot(*link);
    return result;
}

IModemPort* CLinkManager::CloseLocked(CLink& link, CLink::ClosingPort& closing)
{
    const bool wasOpen = link.m_openFlag != 0;
    link.m_openFlag = 0;
    // The others go on using the port, and a modem line's call with it. A
    // link closed before (unregistered after its close) holds no port any
    // more, yet the call is still theirs: only the last link ends it.
    if (FindOpenPeer(&link, link.m_portName)) {
        link.m_port.reset();
        link.m_purgeBeforeWrite = false;
        link.m_portIndex = CLink::kFreePortIndex;
        return nullptr;
    }
    FreePortSlot(link);
    if (!link.m_modem) {
        closing = link.DetachPort();
        return nullptr;
    }
    // Its own close ended the call already.
    if (!wasOpen && !link.m_port)
        return nullptr;
    return link.m_modem;
}

void CLinkManager::HangUp(const std::shared_ptr<CLink>& link, IModemPort* modem)
{
    // The close decided without the line lock: an open of another link that
    // had the line meanwhile either joined the call through this link's
    // port, or, the line having no call, took that port away and dialled.
    // Waiting out that dial would hold whoever closes (a removal, the
    // program's end) for its whole length, for a call that is not this
    // link's to end.
    std::unique_lock<std::mutex> line;
    const auto noCall = [this, &link] {
        std::lock_guard lock(m_lock);
        return !link->m_port;
    };
    if (!TakeLineUnless(line, *modem, noCall))
        return;
    {
        LineLocks locks(*this, [this] { return AllLinesLocked(); });
        // Opened again meanwhile, or another link uses the call now.
        if (link->m_openFlag)
            return;
        if (FindOpenPeer(link.get(), link->m_portName)) {
            link->m_port.reset();
            link->m_purgeBeforeWrite = false;
            return;
        }
    }
    std::lock_guard port(Line(link->m_portIndex).port);
    modem->HangUp(*link);
}

std::shared_ptr<CLink> CLinkManager::CloseLink(DWORD id)
{
    QString portName;
    {
        std::lock_guard lock(m_lock);
        const std::shared_ptr<CLink> found = FindLocked(id);
        if (!found)
            return nullptr;
        portName = found->m_portName;
    }
    // The next open of the port waits until its device is closed.
    std::lock_guard opening(OpeningLock(portName));
    std::shared_ptr<CLink> link;
    IModemPort* modem = nullptr;
    CLink::ClosingPort closing;
    {
        LineLocks locks(*this, [this, id] {
            const std::shared_ptr<CLink> found = FindLocked(id);
            return found ? LinesOfLocked(id, found->m_portName) : std::vector<int>();
        });
        link = FindLocked(id);
        if (!link)
            return nullptr;
        modem = CloseLocked(*link, closing);
    }
    closing.Close();
    if (modem)
        HangUp(link, modem);
    return link;
}

void CLinkManager::Close(DWORD id)
{
    CloseLink(id);
}

void CLinkManager::Withdraw(DWORD id)
{
    std::lock_guard lock(m_lock);
    if (const std::shared_ptr<CLink> link = FindLocked(id))
        link->m_withdrawn = true;
}

bool CLinkManager::IsWithdrawn(DWORD id)
{
    std::lock_guard lock(m_lock);
    const std::shared_ptr<CLink> link = FindLocked(id);
    return !link || link->IsWithdrawn();
}

void CLinkManager::Unregister(DWORD id)
{
    // A dial for the link holds the line lock that the close waits for.
    Withdraw(id);
    const std::shared_ptr<CLink> link = CloseLink(id);
    if (!link)
        return;
    // A request of the link that still waits finds it gone on whatever line
    // it waits for; the line it has now is the one a request may hold.
    LineLocks locks(*this, [&link] { return std::vector<int>{link->m_portIndex}; });
    link->m_registered = false;
    std::erase(m_links, link);
    std::lock_guard answers(m_answersLock);
    m_answers.erase(id);
}

void CLinkManager::Redial(DWORD id, IModemPort& modem)
{
    std::lock_guard line(modem.LineLock());
    {
        std::lock_guard state(modem.StateLock());
        // Another link's request may have dialled meanwhile.
        if (!modem.IsRedialDue())
            return;
    }
    if (!modem.LookForDevice())
        return;
    QString portName;
    WORD address = 0;
    {
        std::lock_guard lock(m_lock);
        const std::shared_ptr<CLink> link = FindLocked(id);
        if (!link || !link->m_openFlag || link->m_modem != &modem)
            return;
        portName = link->m_portName;
        address = link->m_address;
    }
    QString number;
    {
        std::lock_guard state(modem.StateLock());
        number = modem.GetNumber();
    }
    OpenLocked(id, portName, address, number, &modem);
}

bool CLinkManager::LockLink(DWORD id, std::shared_ptr<CLink>& link, LineTurn& turn)
{
    bool redialled = false; // one dial a request, however the dial ends
    for (;;) {
        int index = CLink::kFreePortIndex;
        IModemPort* redial = nullptr;
        {
            std::lock_guard lock(m_lock);
            link = FindLocked(id);
            if (!link)
                return false;
            index = link->m_portIndex;
            if (link->m_modem && link->m_openFlag && !redialled) {
                std::lock_guard state(link->m_modem->StateLock());
                if (link->m_modem->IsRedialDue())
                    redial = link->m_modem;
            }
        }
        if (redial) {
            // A modem whose device went away under the call is dialled
            // again by the first request of an open link once it is back.
            Redial(id, *redial);
            redialled = true;
            continue;
        }
        turn.Take(*link, index);
        // Both change only under the port locks of the lines the link is
        // moved between: while this line is the link's, they hold still.
        if (!link->m_registered)
            return false;
        if (link->m_portIndex == index)
            return true;
        turn.End();
    }
}

void CLinkManager::LineTurn::Take(const CLink& link, int index)
{
    End();
    m_manager.TakeTurn(link, index);
    m_index = index;
    // A modem's hang-up takes the port lock without a turn.
    m_port = std::unique_lock<std::mutex>(m_manager.Line(index).port);
}

void CLinkManager::LineTurn::End()
{
    if (m_index < 0)
        return;
    m_port.unlock();
    m_manager.EndTurn(std::exchange(m_index, -1));
}

void CLinkManager::TakeTurn(const CLink& link, int index)
{
    PortQueue& queue = Line(index).queue;
    LineWaiter waiter;
    waiter.answers = Answers(link.GetId());
    std::unique_lock lock(queue.lock);
    queue.waiters.push_back(&waiter);
    GrantNext(queue);
    waiter.wake.wait(lock, [&waiter] { return waiter.granted; });
}

void CLinkManager::HoldLine(int index)
{
    PortQueue& queue = Line(index).queue;
    std::unique_lock lock(queue.lock);
    ++queue.holdersWaiting;
    queue.free.wait(lock, [&queue] { return !queue.busy; });
    --queue.holdersWaiting;
    queue.busy = true;
}

void CLinkManager::EndTurn(int index)
{
    PortQueue& queue = Line(index).queue;
    std::lock_guard lock(queue.lock);
    queue.busy = false;
    if (queue.holdersWaiting > 0)
        queue.free.notify_one();
    else
        GrantNext(queue);
}

void CLinkManager::GrantNext(PortQueue& queue)
{
    if (queue.busy || queue.holdersWaiting > 0 || queue.waiters.empty())
        return;
    auto next = queue.waiters.begin();
    if (!(*next)->answers) {
        const auto answering = std::find_if(next, queue.waiters.end(), [](const LineWaiter* w) { return w->answers; });
        const bool yielded = std::any_of(next, answering,
                                         [](const LineWaiter* w) { return w->overtaken >= kYieldRequests; });
        if (answering != queue.waiters.end() && !yielded) {
            std::for_each(next, answering, [](LineWaiter* w) { ++w->overtaken; });
            next = answering;
        }
    }
    LineWaiter& granted = **next;
    granted.granted = true;
    queue.waiters.erase(next);
    queue.busy = true;
    granted.wake.notify_one();
}

bool CLinkManager::Answers(DWORD id)
{
    std::lock_guard lock(m_answersLock);
    const auto found = m_answers.find(id);
    if (found == m_answers.end())
        return false;
    const int answered = std::popcount(found->second.answered);
    return answered >= kAnsweredAtLeast && found->second.requests - answered <= kFailedAtMost;
}

void CLinkManager::FinishRequest(CLink& link, bool success)
{
    {
        std::lock_guard lock(m_answersLock);
        LastRequests& last = m_answers[link.GetId()];
        last.answered = std::uint8_t(((last.answered << 1) | (success ? 1 : 0)) & ((1 << kLastRequests) - 1));
        last.requests = std::min(last.requests + 1, kLastRequests);
    }
    CountOutcome(link, success);
}

void CLinkManager::CountOutcome(CLink& link, bool success)
{
    if (!success) {
        link.CountError();
        return;
    }
    // The next frame on this line must not follow the reply too closely.
    m_services.clock->PreciseWait(kPauseAfterRequest);
    link.ResetErrorCount();
}

QString CLinkManager::GetErrorText(DWORD id)
{
    return link_text::ErrorText(GetErrorId(id));
}

int CLinkManager::GetErrorId(DWORD id)
{
    std::lock_guard lock(m_lock);
    const auto link = FindLocked(id);
    return link ? link->GetErrorId() : link_text::kNone;
}

BOOL CLinkManager::LinkQuery(DWORD id, bool (*answer)(const CLink& link))
{
    std::shared_ptr<CLink> link;
    LineTurn turn(*this);
    if (!LockLink(id, link, turn))
        return FALSE;
    const bool yes = answer(*link);
    CountOutcome(*link, yes);
    return yes ? TRUE : FALSE;
}

BOOL CLinkManager::IsModemLink(DWORD id)
{
    return LinkQuery(id, [](const CLink& link) { return link.m_modem != nullptr; });
}

BOOL CLinkManager::IsLinkKind3(DWORD id)
{
    return LinkQuery(id, [](const CLink& link) { return link.m_kind == kPortKindVkt; });
}

int CLinkManager::GetPortRetryCount(const QString& portName)
{
    CPortEntry entry;
    if (!m_services.ports->Find(portName, entry))
        return 0;
    if (entry.kind == kPortKindModem && entry.modem) {
        std::lock_guard state(entry.modem->StateLock());
        return entry.modem->GetRetryCount();
    }
    return entry.retryCount;
}

int CLinkManager::GetWaitingRequests(DWORD id)
{
    int index = CLink::kFreePortIndex;
    {
        std::lock_guard lock(m_lock);
        const auto link = FindLocked(id);
        if (!link)
            return 0;
        index = link->m_portIndex;
    }
    PortQueue& queue = Line(index).queue;
    std::lock_guard lock(queue.lock);
    return int(queue.waiters.size());
}

BOOL CLinkManager::ReadIdentificationProbe(DWORD id, CIden& iden, int& address)
{
    return Request(id, [&](CLink& link) -> BOOL {
        if (link.GetKind() != kPortKindVkt) {
            address = -1;
            return link.ReadIdentification(iden);
        }
        const int learnt = link.ReadIdentificationProbe(iden);
        if (learnt < 0)
            return FALSE;
        address = learnt;
        return TRUE;
    });
}
