#pragma once

#include "link/LinkClock.h"
#include "link/ModemDialog.h"
#include "link/ModemPort.h"
#include "link/ModemStatus.h"
#include "link/SerialPort.h"
#include "link/SharedPort.h"
#include "model/PrevodTyp.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>
#include <mutex>

// A modem's answer to a command, by its verbose result code.
enum class ModemResult { None, Ok, Connect, Ring, NoCarrier, Error, NoDialtone, Busy, NoAnswer };

// The result code of one line the modem sent (CR and LF stripped); None for
// anything else (an echoed command, an empty line).
ModemResult ParseModemResult(const QByteArray& line);
// Whether `result` ends a command's wait (RING does not: it is the modem
// telling of a call coming in).
bool IsFinalResult(ModemResult result);

// The stored values of a modem line (section "modemy").
struct ModemLineSettings {
    int baud = 9600; // "_r"
    int retryCount = 0; // "_ks": R of the readers on this line
    DWORD totalKB = 0; // "_pc": kilobytes of finished calls
    DWORD totalSeconds = 0; // "_dc": connected seconds of finished calls
    int connectFlag = 0; // "_nav"
};

// What a modem line needs from its surroundings.
struct ModemServices {
    ILinkClock* clock = nullptr; // the pauses, the countdowns and the dial deadline
    SerialPortOpener opener; // opens the modem's serial device
    ModemDialogStarter dialogs; // empty: no progress dialog
};

// A Hayes AT-command modem on a serial device as a modem line. Dialling
// opens the device, initialises the modem and dials; after CONNECT the
// device is the data port of every link on the line. Hanging up escapes to
// command mode with "+++" between guard times and sends ATH; then the
// device is closed again, so that between calls nothing holds it.
//
// A carrier lost during a call shows as "NO CARRIER" among the data: the
// data port notices it, the call ends (its amount and time go to the
// totals) and the line is failed. With the line's connect flag set the
// next request of an open link after the pauses of CReopenBackOff dials
// the number again (CLinkManager), and a dial that fails is tried again
// after a longer pause, so that the instruments behind the modem are
// measured again with nobody starting them. With the flag clear the line
// stays failed until it is dialled for an instrument started again, and
// the user is told once how to do that (TakeNotice).
//
// A device that goes away under a call (a USB modem pulled out), or that is
// missing when a dial wants it, ends the call the same way whatever the
// flag says. The device is then looked for on the same pauses, and once it
// is back the number is dialled again.
//
// Each loss and each dial that follows one is told to the archives of the
// instruments on the line (EventsSince).
class CModemPort : public IModemPort {
public:
    static constexpr int kDialCountdownSeconds = 5;
    static constexpr int kHangUpCountdownSeconds = 7;
    static constexpr int kConnectTimeoutSeconds = 40; // from the dial command to CONNECT
    static constexpr DWORD kRoundMs = 100; // one round of the waits: cancel asked, messages pumped
    static constexpr DWORD kGuardMs = 1000; // silence around the "+++" escape, and after CONNECT
    static constexpr int kCommandReplyMs = 3000; // bound of the wait for a command's result
    // Echo off, verbose result codes, results on, busy and dial tone told.
    static constexpr const char* kInitCommand = "ATE0V1Q0X4";

    CModemPort(const QString& lineName, const QString& devicePath, const ModemLineSettings& settings,
               ModemServices services);
    ~CModemPort() override;
    CModemPort(const CModemPort&) = delete;
    CModemPort& operator=(const CModemPort&) = delete;

    const QString& GetLineName() const { return m_lineName; }
    const QString& GetDevicePath() const { return m_devicePath; }
    int GetBaud() const { return m_baud; }

    // IModemPort
    std::mutex& LineLock() override { return m_lineLock; }
    std::mutex& StateLock() override { return m_stateLock; }
    int GetLineState() const override { return m_lineState; }
    QString GetNumber() const override { return m_number; }
    bool IsWanted() const override { return m_wanted; }
    void SetWanted(bool wanted) override { m_wanted = wanted; }
    int GetRetryCount() const override { return m_retryCount; }
    void AddBytes(int count) override;
    void DropCall() override;
    bool IsRedialDue() const override;
    std::vector<QString> EventsSince(std::uint64_t& seen) const override;
    std::uint64_t LastEvent() const override { return m_lastEvent; }
    QString TakeNotice() override;
    bool LookForDevice() override;
    int Dial(CLink& link, const QString& number) override;
    void HangUp(CLink& link) override;

    // Under StateLock():
    void SetRetryCount(int count) { m_retryCount = count; }
    int GetConnectFlag() const { return m_connectFlag; }
    void SetConnectFlag(int flag) { m_connectFlag = flag; }
    // The line's fields as the connection dialog shows them (the number of
    // links is the manager's to fill in).
    ModemLineState Snapshot() const;
    // Bytes, totals and the wanted flag to 0, the connect time to now.
    void ResetCounters();
    // The values that outlive the program run.
    ModemLineSettings CurrentSettings() const;

    // Ends the call of the line, after the countdown in the dialog; false
    // when the user cancelled and the call stays up. The line lock and the
    // port lock of the line's links are held. A `closing` link that its
    // owner let go (a removal, the program's end) ends the countdown: the
    // call is hung up at once, for nobody is left to keep it for.
    bool HangUpLine(const CLink* closing = nullptr);

private:
    class DataPort;
    enum class Outcome { Connected, Failed, Cancelled };
    // Configure's answer when the user cancelled while the modem was being
    // set up.
    static constexpr int kConfigureCancelled = -1;
    // Why a call was lost, for the archives and the notice.
    enum class Loss { Carrier, Device, Writes };

    // Escapes to command mode, hangs up and closes the device; the call
    // goes to the totals.
    void EndCall();

    std::unique_ptr<IModemDialog> StartDialog(int captionId);
    // Counts down with the text `textId` ("... za %d sekund."); true when
    // the user cancelled, or the link dialled for was withdrawn.
    bool CountDown(IModemDialog* dialog, int textId, int seconds, const CLink* link = nullptr);
    // The user's Storno, or the owner of the link dialled for letting it go:
    // either ends the dial at once.
    static bool Cancelled(IModemDialog* dialog, const CLink* link = nullptr);
    static void Status(IModemDialog* dialog, const QString& text);

    // Opens the device and initialises the modem; 0, the error text id, or
    // kConfigureCancelled. `missing`: the device is not there at all.
    int Configure(std::shared_ptr<ISerialPort>& device, IModemDialog* dialog, const CLink& link, bool& missing);
    Outcome DialAndWait(CLink& link, IModemDialog* dialog, const std::shared_ptr<ISerialPort>& device,
                        const QString& number, bool automatic);
    // The device becomes the link's port for the call; 0, or the error text id.
    int Connect(CLink& link, const std::shared_ptr<ISerialPort>& device);
    // Ends a dial that failed: the device is closed, the line failed, the
    // text goes to the link and the dialog. A dial the program made by
    // itself (`automatic`) closes its dialog, and is tried again later.
    void FailDial(CLink& link, IModemDialog* dialog, int textId, bool automatic);
    // Ends a dial the user cancelled: the line is left without a call.
    void CancelDial(CLink& link, IModemDialog* dialog, bool automatic);
    // A carrier lost under a running call (seen by the data port).
    void OnCarrierLost(const DataPort* port);
    // The device failed under a running call as one that is gone.
    void OnDeviceLost(const DataPort* port);

    // Under the state lock:
    void EndCallLocked(bool countCall, int newState);
    void ReleaseDeviceLocked();
    // The call went without the program hanging up.
    void CallLostLocked(Loss loss);
    bool RedialWantedLocked() const { return m_redial || (m_callLost && m_connectFlag != 0); }
    // Nothing dials the line again: the redials stop, and the user is told.
    void GiveUpRedialLocked(bool tell);
    void AddEventLocked(const QString& text);
    // An automatic dial's outcome for the archives.
    void AttemptLocked(const QString& result);

    // The AT dialogue on the open device.
    static bool SendCommand(ISerialPort& device, const QByteArray& command);
    // Reads what waits on the device; true when the modem told there that
    // the call is gone.
    static bool CarrierGoneUnread(ISerialPort& device);
    // Waits (within the device's read bounds) for a result code that
    // `answers` takes (any final one by default); others heard meanwhile are
    // passed over. With a dialog the wait asks it for the user's cancel
    // every round (and `link` whether it was withdrawn), and `cancelled`
    // tells that it ended so.
    static ModemResult WaitResult(ISerialPort& device, int boundMs, IModemDialog* dialog = nullptr,
                                  bool* cancelled = nullptr, bool (*answers)(ModemResult) = IsFinalResult,
                                  const CLink* link = nullptr);

    const QString m_lineName;
    const QString m_devicePath;
    const int m_baud;
    ModemServices m_services;
    std::mutex m_lineLock;
    mutable std::mutex m_stateLock;

    // Guarded by the state lock.
    int m_retryCount;
    int m_lineState = kIdle;
    QString m_number;
    DWORD m_bytes = 0;
    CTime m_connectTime;
    DWORD m_totalKB;
    DWORD m_totalSeconds;
    bool m_wanted;
    int m_connectFlag;
    bool m_callUp = false; // a call was connected and has not been counted yet
    bool m_redial = false; // the device went away (or was missing): dial again once it is back
    bool m_callLost = false; // the last call ended without the program hanging up
    CReopenBackOff m_backOff; // the looks for that device, and the redials
    int m_attempts = 0; // automatic dials since the loss
    QString m_lossText; // why the last call was lost
    bool m_noticeDue = false; // a lost call that nothing dials again, not told yet
    std::deque<QString> m_events; // the newest texts for the archives, the last numbered m_lastEvent
    std::uint64_t m_lastEvent = 0;
    std::shared_ptr<ISerialPort> m_device; // open from the dial to the end of the call
    QByteArray m_savedState; // the device's settings as found
    std::shared_ptr<DataPort> m_data; // the links' port during the call
};

// Texts of a modem line's lost calls.
namespace modem_texts {
// For the archives of the instruments on the line (each at most 199
// characters with its parts).
inline constexpr char kCallLost[] = "Spojení s modemem bylo přerušeno (%1).";
inline constexpr char kLossCarrier[] = "modem ohlásil ztrátu spojení: protistrana zavěsila nebo vypadl signál";
inline constexpr char kLossDevice[] = "modem byl odpojen od počítače";
inline constexpr char kLossWrites[] = "modem přestal přijímat data";
inline constexpr char kAttempt[] = "Nové navázání spojení s modemem (pokus %1): %2";
inline constexpr char kAttemptConnected[] = "spojení navázáno.";
inline constexpr char kAttemptCancelled[] = "zrušeno uživatelem.";
// The notice for the user: the line's name, the number, the reason; with
// the line's connect flag clear, the advice to set it follows.
inline constexpr char kLostNotice[] =
    "Spojení s modemem na lince %1 (číslo %2) bylo přerušeno (%3). Přístroje na této lince nyní zaznamenávají "
    "jen výpadky dat.\n\n"
    "Spojení znovu navážete vypnutím a zapnutím měření přístroje (Přístroje > Seznam přístrojů).";
inline constexpr char kLostNoticeFlag[] =
    " Má-li program po výpadku navazovat spojení sám, zaškrtněte u této linky volbu \"Při výpadku modemu se "
    "pokusit navázat spojení\" (Přístroje > Obecná nastavení, stránka Společná nastavení).";
} // namespace modem_texts
