#include "link/ModemLine.h"

#include "link/Link.h"
#include "link/LinkLog.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

// Reads result codes out of the modem's bytes, one line at a time.
class ResultReader {
public:
    ModemResult Feed(BYTE b)
    {
        if (b == '\r' || b == '\n') {
            const ModemResult result = ParseModemResult(m_line);
            m_line.clear();
            return result;
        }
        if (m_line.size() < 128)
            m_line.append(char(b));
        return ModemResult::None;
    }

private:
    QByteArray m_line;
};

// A command that is no dial is answered with OK or ERROR only. Any other
// result heard meanwhile belongs to an earlier call (a NO CARRIER or BUSY
// that came after the buffers were emptied) and answers nothing.
bool AnswersCommand(ModemResult result)
{
    return result == ModemResult::Ok || result == ModemResult::Error;
}

// The text of a dial that ended with `result`.
int DialFailureText(ModemResult result)
{
    switch (result) {
    case ModemResult::Busy:
        return platform::IDS_MODEM_BUSY;
    case ModemResult::Error:
        // The modem refused the dial command.
        return platform::IDS_MODEM_NOT_FOUND;
    default:
        // NO CARRIER, NO DIALTONE, NO ANSWER: the call went down.
        return platform::IDS_MODEM_HUNG_UP;
    }
}

// A dial or hang-up started from a window runs on the user-interface
// thread.
bool FromWindow()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Between the rounds of a wait that a window started, the windows, and the
// line's dialog with its Storno, are served, as in the program's other
// nested waits.
void ServeWindows()
{
    if (FromWindow())
        QCoreApplication::processEvents();
}

// One round of the line's waits.
void WaitRound(ILinkClock& clock, DWORD ms)
{
    ServeWindows();
    clock.Sleep(ms);
}

// A longer wait (the guard times of the escape), in rounds.
void WaitRounds(ILinkClock& clock, DWORD ms)
{
    for (DWORD waited = 0; waited < ms; waited += CModemPort::kRoundMs)
        WaitRound(clock, std::min<DWORD>(CModemPort::kRoundMs, ms - waited));
}

constexpr char kNoCarrier[] = "NO CARRIER";
constexpr int kNoCarrierLength = int(sizeof kNoCarrier) - 1;

// The line keeps the newest texts for links that have not taken them yet; a
// link that falls this far behind has stopped asking.
constexpr std::size_t kKeptEvents = 64;

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

ModemResult ParseModemResult(const QByteArray& received)
{
    const QByteArray line = received.trimmed().toUpper();
    if (line == "OK")
        return ModemResult::Ok;
    if (line.startsWith("CONNECT"))
        return ModemResult::Connect;
    if (line == "RING")
        return ModemResult::Ring;
    if (line == kNoCarrier)
        return ModemResult::NoCarrier;
    if (line == "ERROR")
        return ModemResult::Error;
    if (line == "NO DIALTONE" || line == "NO DIAL TONE")
        return ModemResult::NoDialtone;
    if (line == "BUSY")
        return ModemResult::Busy;
    if (line == "NO ANSWER")
        return ModemResult::NoAnswer;
    return ModemResult::None;
}

bool IsFinalResult(ModemResult result)
{
    return result != ModemResult::None && result != ModemResult::Ring;
}

// The links' port during a call: the modem's device, watched for the
// modem's "NO CARRIER" among the data. Once the call has ended every use
// fails as on a closed handle. Used under the line's port lock, like any
// port; ended under the modem's state lock by a holder of that port lock.
class CModemPort::DataPort final : public ISerialPort {
public:
    DataPort(CModemPort& owner, std::shared_ptr<ISerialPort> device) : m_owner(owner), m_device(std::move(device)) {}

    // Under the modem's state lock.
    void Kill()
    {
        m_dead = true;
        m_device.reset();
    }

    bool SaveState(QByteArray& state) override { return !m_dead && m_device->SaveState(state); }
    bool RestoreState(const QByteArray& state) override { return !m_dead && m_device->RestoreState(state); }
    bool SetTimeouts(const SerialTimeouts& timeouts) override { return !m_dead && m_device->SetTimeouts(timeouts); }
    bool SetLineParameters(int baud) override { return !m_dead && m_device->SetLineParameters(baud); }
    bool RaiseModemLines() override { return !m_dead && m_device->RaiseModemLines(); }

    bool Purge() override
    {
        if (m_dead)
            return false;
        // What waits may be the modem telling that the call is gone: it is
        // read and looked at, not thrown away. A purge of the device could
        // fall between two parts of that line and drop the rest of it, and
        // then nothing would ever tell that the call is gone.
        for (int drained = 0; drained < kMaxDrain;) {
            const int waiting = std::min(m_device->BytesWaiting(), 256);
            if (waiting <= 0)
                return true;
            BYTE buf[256];
            PortFault fault = PortFault::None;
            const int got = m_device->Read(buf, waiting, fault);
            if (got < 0) {
                NoteFault(fault);
                return false;
            }
            if (got == 0)
                return true;
            if (CarrierLost(buf, got))
                return false;
            drained += got;
        }
        // A line that talks on and on.
        return m_device->Purge();
    }

    void ClearError() override
    {
        if (!m_dead)
            m_device->ClearError();
    }

    bool Write(const BYTE* data, int count, int& written, PortFault& fault) override
    {
        written = 0;
        if (m_dead) {
            fault = PortFault::InvalidHandle;
            return false;
        }
        if (m_device->Write(data, count, written, fault))
            return true;
        NoteFault(fault);
        return false;
    }

    int Read(BYTE* data, int count, PortFault& fault) override
    {
        if (m_dead) {
            fault = PortFault::InvalidHandle;
            return -1;
        }
        const int got = m_device->Read(data, count, fault);
        if (got < 0)
            NoteFault(fault);
        if (got > 0 && CarrierLost(data, got)) {
            fault = PortFault::InvalidHandle;
            return -1;
        }
        return got;
    }

    int BytesWaiting() override { return m_dead ? 0 : m_device->BytesWaiting(); }

    // The device is the modem's: a link that gives the port up only stops
    // using it.
    void Close() override {}

private:
    static constexpr int kMaxDrain = 4096; // bytes a purge reads before it throws the rest away

    // A device that failed as one that is gone ends the call.
    void NoteFault(PortFault fault)
    {
        if (fault == PortFault::DeviceGone || fault == PortFault::InvalidHandle)
            m_owner.OnDeviceLost(this);
    }

    // Looks for the result code across reads; ends the call when it is there.
    bool CarrierLost(const BYTE* data, int count)
    {
        m_tail.append(reinterpret_cast<const char*>(data), count);
        const bool lost = m_tail.contains(kNoCarrier);
        if (m_tail.size() > kNoCarrierLength)
            m_tail = m_tail.right(kNoCarrierLength - 1);
        if (lost)
            m_owner.OnCarrierLost(this);
        return lost;
    }

    CModemPort& m_owner;
    std::shared_ptr<ISerialPort> m_device;
    std::atomic<bool> m_dead{false};
    QByteArray m_tail;
};

CModemPort::CModemPort(const QString& lineName, const QString& devicePath, const ModemLineSettings& settings,
                       ModemServices services)
    : m_lineName(lineName)
    , m_devicePath(devicePath)
    , m_baud(settings.baud)
    , m_services(std::move(services))
    , m_retryCount(settings.retryCount)
    , m_totalKB(settings.totalKB)
    , m_totalSeconds(settings.totalSeconds)
    , m_wanted(settings.connectFlag != 0)
    , m_connectFlag(settings.connectFlag)
{
    if (!m_services.clock)
        m_services.clock = &SystemLinkClock();
    if (!m_services.opener)
        m_services.opener = OpenSystemSerialPort;
    m_connectTime = m_services.clock->CurrentTime();
}

CModemPort::~CModemPort()
{
    std::lock_guard lock(m_stateLock);
    ReleaseDeviceLocked();
}

void CModemPort::AddBytes(int count)
{
    if (count > 0)
        m_bytes += DWORD(count);
}

void CModemPort::DropCall()
{
    const bool wasUp = m_callUp;
    EndCallLocked(true, kFailed);
    if (wasUp)
        CallLostLocked(Loss::Writes);
}

bool CModemPort::IsRedialDue() const
{
    return RedialWantedLocked() && m_backOff.IsDue(m_services.clock->NowSeconds());
}

std::vector<QString> CModemPort::EventsSince(std::uint64_t& seen) const
{
    std::vector<QString> texts;
    const std::uint64_t first = m_lastEvent - m_events.size() + 1;
    for (std::uint64_t number = std::max(seen + 1, first); number <= m_lastEvent; ++number)
        texts.push_back(m_events[std::size_t(number - first)]);
    seen = std::max(seen, m_lastEvent);
    return texts;
}

QString CModemPort::TakeNotice()
{
    // A line dialled again meanwhile (the flag ticked since) has nothing
    // to tell.
    if (!m_noticeDue || RedialWantedLocked() || m_lineState == kConnected)
        return QString();
    m_noticeDue = false;
    QString notice = Utf8(modem_texts::kLostNotice).arg(m_lineName, m_number, m_lossText);
    if (!m_connectFlag)
        notice += Utf8(modem_texts::kLostNoticeFlag);
    return notice;
}

void CModemPort::AddEventLocked(const QString& text)
{
    m_events.push_back(text.left(199));
    ++m_lastEvent;
    while (m_events.size() > kKeptEvents)
        m_events.pop_front();
}

void CModemPort::AttemptLocked(const QString& result)
{
    AddEventLocked(Utf8(modem_texts::kAttempt).arg(m_attempts).arg(result));
}

void CModemPort::CallLostLocked(Loss loss)
{
    const char* reason = loss == Loss::Carrier  ? modem_texts::kLossCarrier
                         : loss == Loss::Device ? modem_texts::kLossDevice
                                                : modem_texts::kLossWrites;
    m_lossText = Utf8(reason);
    AddEventLocked(Utf8(modem_texts::kCallLost).arg(m_lossText));
    m_callLost = true;
    if (loss == Loss::Device)
        m_redial = true;
    m_attempts = 0;
    m_backOff.Lost(m_services.clock->NowSeconds());
    // Told when it is clear that nothing dials again (the flag may be
    // ticked before anyone asks).
    m_noticeDue = true;
}

void CModemPort::GiveUpRedialLocked(bool tell)
{
    m_redial = false;
    m_callLost = false;
    m_noticeDue = tell;
}

bool CModemPort::LookForDevice()
{
    PortFault fault = PortFault::None;
    std::shared_ptr<ISerialPort> device = m_services.opener(DevicePathForPort(m_devicePath), fault);
    if (device) {
        // The dial opens it again, for the call.
        device->Close();
        return true;
    }
    std::lock_guard lock(m_stateLock);
    m_backOff.Missed(m_services.clock->NowSeconds());
    qCDebug(lcLinkExchange, "%s: modem still missing after %d looks, next in %lld s", qPrintable(m_lineName),
            m_backOff.Tries(), static_cast<long long>(CReopenBackOff::PauseSeconds(m_backOff.Tries())));
    return false;
}

ModemLineState CModemPort::Snapshot() const
{
    ModemLineState s;
    s.retryCount = m_retryCount;
    s.lineState = m_lineState;
    s.number = m_number;
    s.bytes = m_bytes;
    s.connectTime = m_connectTime;
    s.totalKB = m_totalKB;
    s.totalSeconds = m_totalSeconds;
    s.wanted = m_wanted;
    s.connectFlag = m_connectFlag;
    return s;
}

void CModemPort::ResetCounters()
{
    m_bytes = 0;
    m_totalKB = 0;
    m_totalSeconds = 0;
    m_wanted = false;
    m_connectTime = m_services.clock->CurrentTime();
}

ModemLineSettings CModemPort::CurrentSettings() const
{
    ModemLineSettings s;
    s.baud = m_baud;
    s.retryCount = m_retryCount;
    s.totalKB = m_totalKB;
    s.totalSeconds = m_totalSeconds;
    s.connectFlag = m_connectFlag;
    return s;
}

void CModemPort::EndCallLocked(bool countCall, int newState)
{
    // Only a call that was connected has an amount and a duration: a dial
    // that failed adds nothing (its "connect time" is that of an older call).
    if (countCall && m_callUp) {
        m_totalKB += CallKilobytes(m_bytes);
        const std::int64_t seconds =
            std::int64_t(m_services.clock->CurrentTime().GetTime()) - std::int64_t(m_connectTime.GetTime());
        if (seconds > 0)
            m_totalSeconds += DWORD(seconds);
    }
    m_callUp = false;
    ReleaseDeviceLocked();
    m_lineState = newState;
    // A line hung up is not wanted any more, whatever ended its call.
    if (newState == kIdle)
        GiveUpRedialLocked(false);
}

void CModemPort::ReleaseDeviceLocked()
{
    if (m_data) {
        m_data->Kill();
        m_data.reset();
    }
    if (m_device) {
        m_device->RestoreState(m_savedState);
        m_device->Close();
        m_device.reset();
    }
}

void CModemPort::OnCarrierLost(const DataPort* port)
{
    std::lock_guard lock(m_stateLock);
    if (m_data.get() != port)
        return;
    qCDebug(lcLinkExchange, "%s: carrier lost, call ended", qPrintable(m_lineName));
    EndCallLocked(true, kFailed);
    CallLostLocked(Loss::Carrier);
}

void CModemPort::OnDeviceLost(const DataPort* port)
{
    std::lock_guard lock(m_stateLock);
    if (m_data.get() != port)
        return;
    qCDebug(lcLinkExchange, "%s: modem device gone, call ended", qPrintable(m_lineName));
    EndCallLocked(true, kFailed);
    CallLostLocked(Loss::Device);
}

std::unique_ptr<IModemDialog> CModemPort::StartDialog(int captionId)
{
    if (!m_services.dialogs)
        return nullptr;
    std::unique_ptr<IModemDialog> dialog = m_services.dialogs();
    if (dialog)
        dialog->SetCaption(platform::LoadString(captionId));
    return dialog;
}

bool CModemPort::Cancelled(IModemDialog* dialog, const CLink* link)
{
    return (dialog && dialog->QueryCancel()) || (link && link->IsWithdrawn());
}

void CModemPort::Status(IModemDialog* dialog, const QString& text)
{
    if (dialog)
        dialog->SetStatus(text);
}

bool CModemPort::CountDown(IModemDialog* dialog, int textId, int seconds, const CLink* link)
{
    const QString text = platform::LoadString(textId);
    const DWORD total = DWORD(seconds) * 1000;
    int shown = -1;
    for (DWORD elapsed = 0; elapsed < total; elapsed += kRoundMs) {
        const int left = int((total - elapsed + 999) / 1000);
        if (left != shown) {
            shown = left;
            Status(dialog, FormatModemText(text, {left}));
        }
        if (Cancelled(dialog, link))
            return true;
        WaitRound(*m_services.clock, kRoundMs);
    }
    return false;
}

bool CModemPort::SendCommand(ISerialPort& device, const QByteArray& command)
{
    int written = 0;
    PortFault fault = PortFault::None;
    return device.Write(reinterpret_cast<const BYTE*>(command.constData()), int(command.size()), written, fault)
        && written == int(command.size());
}

ModemResult CModemPort::WaitResult(ISerialPort& device, int boundMs, IModemDialog* dialog, bool* cancelled,
                                   bool (*answers)(ModemResult), const CLink* link)
{
    // Started from a window, the wait reads in rounds and serves the windows
    // between them, so a modem that does not answer freezes nothing; with a
    // dialog, the user's Storno ends it within a round.
    const int roundMs = FromWindow() || dialog ? std::min(boundMs, int(kRoundMs)) : boundMs;
    SerialTimeouts t;
    t.readConstant = DWORD(roundMs);
    t.writeMultiplier = 10;
    t.writeConstant = 100;
    device.SetTimeouts(t);
    ResultReader reader;
    int heard = 0;
    int waitedMs = 0;
    // A modem that talks on and on without a result is as good as silent.
    while (heard < 1024) {
        BYTE b = 0;
        PortFault fault = PortFault::None;
        if (device.Read(&b, 1, fault) == 1) {
            ++heard;
            const ModemResult result = reader.Feed(b);
            if (answers(result))
                return result;
        } else {
            waitedMs += roundMs;
            if (fault != PortFault::None || waitedMs >= boundMs)
                return ModemResult::None;
            if (Cancelled(dialog, link)) {
                if (cancelled)
                    *cancelled = true;
                return ModemResult::None;
            }
            ServeWindows();
        }
    }
    return ModemResult::None;
}

int CModemPort::Configure(std::shared_ptr<ISerialPort>& device, IModemDialog* dialog, const CLink& link,
                          bool& missing)
{
    PortFault fault = PortFault::None;
    std::shared_ptr<ISerialPort> opened = m_services.opener(DevicePathForPort(m_devicePath), fault);
    if (!opened) {
        missing = fault == PortFault::NotFound || fault == PortFault::DeviceGone;
        return platform::IDS_MODEM_NOT_FOUND;
    }
    QByteArray saved;
    if (!opened->SaveState(saved)) {
        opened->Close();
        return platform::IDS_MODEM_NOT_FOUND;
    }
    {
        std::lock_guard lock(m_stateLock);
        m_device = opened;
        m_savedState = saved;
    }
    if (m_baud <= 0 || !opened->SetLineParameters(m_baud)) {
        std::lock_guard lock(m_stateLock);
        ReleaseDeviceLocked();
        return platform::IDS_ERR_PORT_PARAMS;
    }
    // DTR up: the modem takes commands, and drops a call when the device
    // is closed.
    opened->RaiseModemLines();
    opened->Purge();
    bool cancelled = false;
    const bool sent = SendCommand(*opened, QByteArray(kInitCommand) + '\r');
    if (!sent || WaitResult(*opened, kCommandReplyMs, dialog, &cancelled, AnswersCommand, &link) != ModemResult::Ok) {
        std::lock_guard lock(m_stateLock);
        ReleaseDeviceLocked();
        return cancelled ? kConfigureCancelled : platform::IDS_MODEM_NOT_FOUND;
    }
    device = std::move(opened);
    return 0;
}

void CModemPort::FailDial(CLink& link, IModemDialog* dialog, int textId, bool automatic)
{
    const QString text = platform::LoadString(textId);
    {
        std::lock_guard lock(m_stateLock);
        ReleaseDeviceLocked();
        m_lineState = kFailed;
        if (automatic)
            AttemptLocked(text);
        if (RedialWantedLocked()) {
            // Tried again after a longer pause: the device looked for
            // first when it was missing.
            if (automatic)
                m_backOff.Missed(m_services.clock->NowSeconds());
            else
                m_backOff.Lost(m_services.clock->NowSeconds());
        }
    }
    Status(dialog, text);
    if (automatic) {
        // Its outcome goes to the archives; dials that come back on their
        // own must not leave a dialog each for the user to close.
        link.SetError(textId);
        if (dialog)
            dialog->Close();
        return;
    }
    // The dialog shows the failure until the user closes it: the reason is
    // told there.
    link.SetError(textId, dialog != nullptr);
    if (dialog)
        dialog->Done(IModemDialog::kFinished);
}

void CModemPort::CancelDial(CLink& link, IModemDialog* dialog, bool automatic)
{
    {
        std::lock_guard lock(m_stateLock);
        ReleaseDeviceLocked();
        if (automatic) {
            AttemptLocked(Utf8(modem_texts::kAttemptCancelled));
            // The user stopped the redials: the line waits for whoever
            // starts its instruments again, and says so.
            GiveUpRedialLocked(true);
        }
    }
    // No failure to report: the user knows why the line has no call.
    link.SetError(platform::IDS_MODEM_NOT_CONNECTED, true);
    if (dialog)
        dialog->Close();
}

int CModemPort::Connect(CLink& link, const std::shared_ptr<ISerialPort>& device)
{
    SerialTimeouts t;
    {
        std::lock_guard lock(m_stateLock);
        // Lines with retries wait longer between the bytes of a reply.
        t.readInterval = m_retryCount > 0 ? 715 : 200;
        t.readMultiplier = m_retryCount > 0 ? 0 : 5;
    }
    t.readConstant = 1000;
    t.writeMultiplier = 10;
    t.writeConstant = 100;
    if (!device->SetTimeouts(t))
        return platform::IDS_ERR_PORT_TIMEOUTS;
    // The rest of the CONNECT line and whatever the far end sent while the
    // call came up are no reply to anything.
    WaitRounds(*m_services.clock, kGuardMs);
    device->Purge();
    std::lock_guard lock(m_stateLock);
    m_data = std::make_shared<DataPort>(*this, device);
    m_connectTime = m_services.clock->CurrentTime();
    m_bytes = 0;
    m_callUp = true;
    m_lineState = kConnected;
    link.AttachPort(m_data);
    return 0;
}

CModemPort::Outcome CModemPort::DialAndWait(CLink& link, IModemDialog* dialog,
                                             const std::shared_ptr<ISerialPort>& device, const QString& number,
                                             bool automatic)
{
    {
        std::lock_guard lock(m_stateLock);
        m_lineState = kDialling;
    }
    Status(dialog, platform::LoadString(platform::IDS_MODEM_DIALLING));
    // Tone dialling.
    if (!SendCommand(*device, "ATDT" + number.toLatin1() + '\r')) {
        FailDial(link, dialog, platform::IDS_MODEM_NOT_FOUND, automatic);
        return Outcome::Failed;
    }
    const std::int64_t start = m_services.clock->NowSeconds();
    ResultReader reader;
    ModemResult result = ModemResult::None;
    for (;;) {
        const int waiting = std::min(device->BytesWaiting(), 64);
        if (waiting > 0) {
            BYTE buf[64];
            PortFault fault = PortFault::None;
            const int got = device->Read(buf, waiting, fault);
            if (got < 0) {
                FailDial(link, dialog, platform::IDS_MODEM_NOT_FOUND, automatic);
                return Outcome::Failed;
            }
            for (int i = 0; i < got && !IsFinalResult(result); ++i)
                result = reader.Feed(buf[i]);
            if (IsFinalResult(result))
                break;
            continue;
        }
        const bool cancelled = Cancelled(dialog, &link);
        const bool late = m_services.clock->NowSeconds() - start > kConnectTimeoutSeconds;
        if (cancelled || late) {
            // Any character stops a dial in progress; ATH makes sure.
            SendCommand(*device, "\rATH\r");
            {
                std::lock_guard lock(m_stateLock);
                m_lineState = kFailed;
            }
            if (cancelled) {
                CancelDial(link, dialog, automatic);
                return Outcome::Cancelled;
            }
            FailDial(link, dialog, platform::IDS_MODEM_CONNECT_TIMEOUT, automatic);
            return Outcome::Failed;
        }
        WaitRound(*m_services.clock, kRoundMs);
    }
    if (result != ModemResult::Connect) {
        FailDial(link, dialog, DialFailureText(result), automatic);
        return Outcome::Failed;
    }
    if (const int failure = Connect(link, device)) {
        FailDial(link, dialog, failure, automatic);
        return Outcome::Failed;
    }
    {
        std::lock_guard lock(m_stateLock);
        if (automatic)
            AttemptLocked(Utf8(modem_texts::kAttemptConnected));
        GiveUpRedialLocked(false);
    }
    if (dialog)
        dialog->Close();
    return Outcome::Connected;
}

int CModemPort::Dial(CLink& link, const QString& number)
{
    bool otherCall = false;
    // A dial while the line waits for one is the program's own, whoever
    // asked: a failure is tried again, not left for the user to close.
    bool automatic = false;
    {
        std::lock_guard lock(m_stateLock);
        automatic = RedialWantedLocked();
        if (m_lineState == kConnected && m_data) {
            // The call outlived a hang-up that the user cancelled: it serves
            // again, but only for the number it was made to.
            if (m_number == number) {
                link.AttachPort(m_data);
                return 1;
            }
            otherCall = true;
        }
    }
    if (otherCall)
        EndCall();
    {
        std::lock_guard lock(m_stateLock);
        m_number = number;
        if (automatic)
            ++m_attempts;
    }
    std::unique_ptr<IModemDialog> dialog = StartDialog(platform::IDS_MODEM_CAPTION_CONNECT);
    if (CountDown(dialog.get(), platform::IDS_MODEM_DIAL_COUNTDOWN, kDialCountdownSeconds, &link)) {
        CancelDial(link, dialog.get(), automatic);
        return 1;
    }
    Status(dialog.get(), platform::LoadString(platform::IDS_MODEM_CONFIGURING));
    std::shared_ptr<ISerialPort> device;
    bool missing = false;
    const int failure = Configure(device, dialog.get(), link, missing);
    if (failure == kConfigureCancelled || (!failure && Cancelled(dialog.get(), &link))) {
        CancelDial(link, dialog.get(), automatic);
        return 1;
    }
    if (failure) {
        if (missing) {
            // A USB modem not plugged in: looked for on the pauses, and
            // dialled once it is there.
            std::lock_guard lock(m_stateLock);
            m_redial = true;
        }
        FailDial(link, dialog.get(), failure, automatic);
        return 0;
    }
    return DialAndWait(link, dialog.get(), device, number, automatic) == Outcome::Failed ? 0 : 1;
}

bool CModemPort::CarrierGoneUnread(ISerialPort& device)
{
    QByteArray waiting;
    while (waiting.size() < 4096) {
        const int count = std::min(device.BytesWaiting(), 256);
        if (count <= 0)
            break;
        BYTE buf[256];
        PortFault fault = PortFault::None;
        const int got = device.Read(buf, count, fault);
        if (got <= 0)
            break;
        waiting.append(reinterpret_cast<const char*>(buf), got);
    }
    return waiting.contains(kNoCarrier);
}

void CModemPort::EndCall()
{
    std::shared_ptr<ISerialPort> device;
    {
        std::lock_guard lock(m_stateLock);
        device = m_device;
    }
    // A modem whose call is gone already (its "NO CARRIER" not yet read by
    // a poll) is on hook in command mode: an escape and ATH would reach it
    // as one bad command line, and each reply would be waited for in vain.
    if (device && CarrierGoneUnread(*device)) {
        device->Purge();
        device.reset();
    }
    if (device) {
        // Back to command mode: the escape needs a second of silence on
        // either side.
        device->Purge();
        WaitRounds(*m_services.clock, kGuardMs);
        SendCommand(*device, "+++");
        WaitRounds(*m_services.clock, kGuardMs);
        WaitResult(*device, kCommandReplyMs);
        SendCommand(*device, "ATH\r");
        WaitResult(*device, kCommandReplyMs);
    }
    std::lock_guard lock(m_stateLock);
    EndCallLocked(true, kIdle);
}

bool CModemPort::HangUpLine(const CLink* closing)
{
    {
        std::lock_guard lock(m_stateLock);
        if (m_lineState != kConnected || !m_device) {
            // The call is gone already (lost, failed or never made).
            EndCallLocked(true, kIdle);
            return true;
        }
    }
    std::unique_ptr<IModemDialog> dialog = StartDialog(platform::IDS_MODEM_CAPTION_HANGUP);
    if (CountDown(dialog.get(), platform::IDS_MODEM_HANGUP_COUNTDOWN, kHangUpCountdownSeconds, closing)
        && !(closing && closing->IsWithdrawn())) {
        if (dialog)
            dialog->Close();
        return false;
    }
    if (dialog) {
        dialog->Done(IModemDialog::kHangingUp);
        dialog->SetStatus(platform::LoadString(platform::IDS_MODEM_HANGING_UP));
    }
    EndCall();
    if (dialog)
        dialog->Close();
    return true;
}

void CModemPort::HangUp(CLink& link)
{
    // A cancel leaves the call up, and the link with it, for the next open
    // of the line.
    if (HangUpLine(&link))
        link.AttachPort(nullptr);
}
