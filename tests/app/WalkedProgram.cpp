/*
 * Builds the program that a walk runs against, in a temporary folder with its own settings file.
 * The setup puts two simulated instruments of one family on a pty line and records an archive of
 * that family. It then starts the application, adopts two instrument entries, shows the main
 * window and waits until both live windows are open. Every port the program opens is wrapped in
 * HeldPort, which asks the shared ExchangeHold before each write; the test thread flips that
 * hold's flags under its mutex through HoldExchanges, LoseExchanges and ReleaseExchanges. Each
 * failing setup step stores a reason in m_failure and ends the constructor early, and Started
 * reports that reason.
 */
#include "WalkedProgram.h"

#include "app/Families.h"
#include "link/Pristroj.h"
#include "link/SerialPort.h"
#include "platform/Settings.h"
#include "platform/ui/InstrumentTask.h"
#include "shell/MainFrame.h"
#include "shell/RecordedArchives.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace walk {

// Shared through shared_ptr by the program object and every HeldPort's callback, so it lives as
// long as the last port that uses it. All fields are read and written only under `lock`.
struct CWalkedProgram::ExchangeHold {
    std::mutex lock;
    std::condition_variable released;
    bool holding = false;
    bool losing = false;
    int held = 0;

    // On a window's exchange's thread: waits for the release while holding;
    // true when the frame is to be lost.
    bool Pass()
    {
        // Threads for which ui::WindowWaitsForThisThread() is false are neither held nor lost;
        // their frames go out as usual.
        if (!ui::WindowWaitsForThisThread())
            return false;
        std::unique_lock guard(lock);
        // `held` counts the threads parked here, so ExchangeHeld sees a waiter while it waits; the
        // predicate also returns at once when nothing is holding.
        ++held;
        released.wait(guard, [this] { return !holding; });
        --held;
        // Read after the wait, still under the lock, so a LoseExchanges made during the hold
        // applies to this frame.
        return losing;
    }
};

namespace {

// The system's port, with the program's hold of a window's exchange before
// each frame it writes, and the frames of a window's exchange it loses.
class HeldPort : public ISerialPort {
public:
    HeldPort(std::shared_ptr<ISerialPort> inner, std::function<bool()> pass)
        : m_inner(std::move(inner)), m_pass(std::move(pass))
    {
    }
    bool SaveState(QByteArray& state) override { return m_inner->SaveState(state); }
    bool RestoreState(const QByteArray& state) override { return m_inner->RestoreState(state); }
    bool SetTimeouts(const SerialTimeouts& timeouts) override { return m_inner->SetTimeouts(timeouts); }
    bool SetLineParameters(int baud) override { return m_inner->SetLineParameters(baud); }
    bool RaiseModemLines() override { return m_inner->RaiseModemLines(); }
    bool Purge() override { return m_inner->Purge(); }
    void ClearError() override { m_inner->ClearError(); }
    bool Write(const BYTE* data, int count, int& written, PortFault& fault) override
    {
        // When Pass says the frame is lost, it is reported as fully written with no fault. The
        // caller sees a successful write, but nothing reaches the line, so no answer to it can
        // come.
        if (!m_pass())
            return m_inner->Write(data, count, written, fault);
        written = count;
        fault = PortFault::None;
        return true;
    }
    int Read(BYTE* data, int count, PortFault& fault) override { return m_inner->Read(data, count, fault); }
    int BytesWaiting() override { return m_inner->BytesWaiting(); }
    void Close() override { m_inner->Close(); }

private:
    std::shared_ptr<ISerialPort> m_inner;
    std::function<bool()> m_pass;
};

// The recording goes on in `keep` when asked for; else the file is closed.
void Keep(std::unique_ptr<shelltest::CRecording> recording, std::unique_ptr<shelltest::CRecording>* keep)
{
    // With no `keep`, the recording is destroyed when this function returns.
    if (keep)
        *keep = std::move(recording);
}

} // namespace

const std::vector<FamilyRoutes>& WalkedFamilies()
{
    // Built once, on first call. Each entry names a simulator family, the program's instrument
    // type, a recorder that writes the archive file and returns its path, and meterWindow. Only VK
    // also sets a firmware version.
    static const std::vector<FamilyRoutes> families = {
        {"Qorin", sim::Family::Qorin, CPristroj::kQorin,
         [](testsupport::FakeClock& clock, const QString& folder, std::unique_ptr<shelltest::CRecording>* keep) {
             const QString base = folder + QStringLiteral("/kompenzace");
             Keep(shelltest::RecordControllerArchive<CQorinArchivData, CQorinAktData>(clock, base), keep);
             return base + CQorinArchivData::Extension();
         },
         false},
        {"Duskar", sim::Family::Duskar, CPristroj::kDuskar,
         [](testsupport::FakeClock& clock, const QString& folder, std::unique_ptr<shelltest::CRecording>* keep) {
             const QString base = folder + QStringLiteral("/kompenzace");
             Keep(shelltest::RecordControllerArchive<CDuskarArchivData, CDuskarAktData>(clock, base), keep);
             return base + CDuskarArchivData::Extension();
         },
         false},
        {"VK", sim::Family::VK, CPristroj::kVK,
         [](testsupport::FakeClock& clock, const QString& folder, std::unique_ptr<shelltest::CRecording>* keep) {
             const QString base = folder + QStringLiteral("/hala");
             Keep(shelltest::RecordVKArchive(clock, base), keep);
             return base + QStringLiteral(".vk");
         },
         true, 130},
        {"VKR", sim::Family::VKR, CPristroj::kVKR,
         [](testsupport::FakeClock& clock, const QString& folder, std::unique_ptr<shelltest::CRecording>* keep) {
             const QString base = folder + QStringLiteral("/linka");
             Keep(shelltest::RecordVKRArchive(clock, base), keep);
             return base + QStringLiteral(".vkr");
         },
         false},
        {"VKT", sim::Family::VKT, CPristroj::kVKT,
         [](testsupport::FakeClock& clock, const QString& folder, std::unique_ptr<shelltest::CRecording>* keep) {
             const QString base = folder + QStringLiteral("/rozvodna");
             Keep(shelltest::RecordVKTArchive(clock, base, 2), keep);
             return base + CVKTArchivData::Extension();
         },
         true},
    };
    return families;
}

// Delegates with default Changes, so nothing is changed and the recording is not kept.
CWalkedProgram::CWalkedProgram(const FamilyRoutes& family) : CWalkedProgram(family, Changes()) {}

CWalkedProgram::CWalkedProgram(const FamilyRoutes& family, const Changes& changes)
    : m_hold(std::make_shared<ExchangeHold>())
{
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no folder");
        return;
    }
    // Points settings at a file in the temporary folder before `changes.settings` runs, so the
    // walk's changes land there; the destructor clears it.
    platform::Settings::SetFileForTesting(m_dir.filePath(QStringLiteral("store.ini")));
    if (changes.settings)
        changes.settings();
    // Addresses 1 and 2 match the addresses given to the two entries below.
    for (std::uint8_t address : {1, 2}) {
        sim::Instrument instrument(family.family, address);
        if (family.version >= 0)
            instrument.SetVersion(std::uint16_t(family.version));
        if (changes.instrument)
            changes.instrument(instrument);
        line.AddInstrument(instrument);
    }
    std::string error;
    if (!line.Start(error)) {
        m_failure = QString::fromStdString(error);
        return;
    }
    // The fake clock is fixed before recording, so the archive's times start from the same moment
    // on every run.
    m_clock.Set(platform::CTime(2024, 3, 10, 10, 0, 0));
    const QString archives = m_dir.filePath(QStringLiteral("archivy"));
    QDir().mkpath(archives);
    // Passing &m_recording only when asked keeps the recorder alive for RecordBlock; otherwise
    // Keep drops it.
    m_recorded = family.record(m_clock, archives, changes.keepRecording ? &m_recording : nullptr);

    CMavexApp::Environment env = shelltest::QuietEnvironment();
    // Captures the hold by shared_ptr rather than `this`, so ports never reach into the program
    // object.
    env.openPort = [hold = m_hold](const QString& path, PortFault& fault) -> std::shared_ptr<ISerialPort> {
        std::shared_ptr<ISerialPort> port = OpenSystemSerialPort(path, fault);
        if (!port)
            return nullptr;
        return std::make_shared<HeldPort>(port, [hold] { return hold->Pass(); });
    };
    // Answers every file dialog with the path set by ChooseFile, or with the recorded file while
    // that path is empty.
    env.chooseFile = [this](QWidget*, const QString&, const QString&, const QString&) {
        return m_chosen.isEmpty() ? m_recorded : m_chosen;
    };
    app = std::make_unique<CMavexApp>(env);
    app->SetFamilies(CFamilyList(ProgramFamilies()));
    if (!app->InitInstance({QStringLiteral("qorin01")})) {
        m_failure = QStringLiteral("the program did not start");
        return;
    }
    std::uint8_t address = 1;
    for (const char* name : {kFirst, kSecond}) {
        // Both entries sit on the simulator's slave path. The post-increment gives the first entry
        // address 1 and the second address 2.
        auto entry = std::make_unique<CPristroj>(QString::fromStdString(line.SlavePath()), address, m_dir.path(),
                                                 FALSE, family.type, app->LinkEnvironment());
        entry->m_adresa = address++;
        entry->m_nazev = QString::fromLatin1(name);
        entry->m_soubor = m_dir.filePath(QString::fromLatin1(name));
        entry->m_merit = 1;
        entry->m_zobrazovat = 1;
        if (changes.entry)
            changes.entry(*entry);
        if (!app->AdoptInstrument(nullptr, std::move(entry))) {
            m_failure = QStringLiteral("%1 was not taken").arg(QString::fromLatin1(name));
            return;
        }
    }
    CMainFrame* frame = app->MainFrame();
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame)) {
        m_failure = QStringLiteral("no main window");
        return;
    }
    // The program opens each live window once its analyser answered.
    const bool live = testsupport::WaitUntil(
        [this] {
            QCoreApplication::processEvents();
            for (const char* name : {kFirst, kSecond}) {
                CPristroj* entry = Instrument(name);
                if (!entry || !app->LiveView(*entry))
                    return false;
            }
            return true;
        },
        60000);
    if (!live)
        m_failure = QStringLiteral("the live windows did not open");
}

void CWalkedProgram::RecordBlock()
{
    if (m_recording)
        m_recording->Block();
}

CWalkedProgram::~CWalkedProgram()
{
    // Clears the hold first; a writer parked in Pass would otherwise wait for ever.
    ReleaseExchanges();
    shelltest::EndProgramAndLines(app, [this] { line.Stop(); });
    platform::Settings::SetFileForTesting(QString());
}

bool CWalkedProgram::Started(QString& why) const
{
    why = m_failure;
    return m_failure.isEmpty();
}

CMainFrame& CWalkedProgram::Frame() const
{
    // Valid only after InitInstance succeeded; otherwise the main frame may be null.
    return *app->MainFrame();
}

CPristroj* CWalkedProgram::Instrument(const char* name) const
{
    return shelltest::InstrumentNamed(*app, QString::fromLatin1(name));
}

void CWalkedProgram::HoldExchanges()
{
    const std::lock_guard guard(m_hold->lock);
    m_hold->holding = true;
}

void CWalkedProgram::LoseExchanges()
{
    const std::lock_guard guard(m_hold->lock);
    m_hold->losing = true;
}

bool CWalkedProgram::ExchangeHeld() const
{
    const std::lock_guard guard(m_hold->lock);
    return m_hold->held > 0;
}

// The flag is cleared under the lock and the notify comes after it. `losing` stays set.
void CWalkedProgram::ReleaseExchanges()
{
    {
        const std::lock_guard guard(m_hold->lock);
        m_hold->holding = false;
    }
    m_hold->released.notify_all();
}

int CWalkedProgram::RunUntilQuit(const std::function<void()>& quit)
{
    // Posted with a zero timeout, so `quit` runs inside the event loop that exec starts.
    QTimer::singleShot(0, app.get(), quit);
    QTimer guard;
    guard.setSingleShot(true);
    // A bound of 120000 ms: if the program has not ended by then, the loop exits with 7. The timer
    // is local, so it stops when this returns.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(120000);
    return QApplication::exec();
}

} // namespace walk
