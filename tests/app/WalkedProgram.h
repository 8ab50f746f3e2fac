#pragma once

// The program as the walker finds it: every family, two instruments of one
// family on a simulated line, both measured and shown in live windows, and a
// recorded archive file of that family that "Otevřít archiv..." opens.
#include "shell/AppTestSupport.h"
#include "shell/RecordedArchives.h"

#include "tools/instrument_sim/PtySimulator.h"
#include "support/FakeClock.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <memory>
#include <vector>

class CMainFrame;
class CPristroj;

namespace walk {

struct FamilyRoutes {
    const char* name;
    sim::Family family;
    int type;
    // Writes the recorded file of the family in `folder`; its path. With
    // `keep`, the recording goes on in it: each block it writes changes the
    // file under the windows that show it.
    std::function<QString(testsupport::FakeClock& clock, const QString& folder,
                          std::unique_ptr<shelltest::CRecording>* keep)>
        record;
    // The archive window opens the meter's history in a window of its own.
    bool meterWindow;
    // The firmware the instruments report; -1: the simulator's (an older
    // VK is only set up, not measured).
    int version = -1;
};

// Every family, as the walks go through them.
const std::vector<FamilyRoutes>& WalkedFamilies();

// The family's name in the test's name and its reports.
inline void PrintTo(const FamilyRoutes& family, std::ostream* os)
{
    *os << family.name;
}

class CWalkedProgram {
public:
    static constexpr const char* kFirst = "rozvodna";
    static constexpr const char* kSecond = "zaloha";

    // What a walk changes before the program starts: its settings in the
    // store, each simulated instrument, and each instrument's entry before
    // the program takes it.
    struct Changes {
        std::function<void()> settings;
        std::function<void(sim::Instrument&)> instrument;
        std::function<void(CPristroj&)> entry;
        // The recorded file stays under way (RecordBlock).
        bool keepRecording = false;
    };

    explicit CWalkedProgram(const FamilyRoutes& family);
    CWalkedProgram(const FamilyRoutes& family, const Changes& changes);
    ~CWalkedProgram();
    CWalkedProgram(const CWalkedProgram&) = delete;
    CWalkedProgram& operator=(const CWalkedProgram&) = delete;

    // False with the reason when the program did not come up with both live
    // windows.
    bool Started(QString& why) const;

    CMainFrame& Frame() const;
    CPristroj* Instrument(const char* name) const;
    const QString& Recorded() const { return m_recorded; }
    // What the machine's file dialog answers from now on (the recorded file
    // while empty).
    void ChooseFile(const QString& path) { m_chosen = path; }
    QString Folder() const { return m_dir.path(); }
    // One more block recorded into the recorded file, when its recording
    // was kept under way.
    void RecordBlock();

    // The program's event loop until the main window's "Konec" has ended
    // it; its exit code (7: the program did not end within the bound).
    int RunUntilQuit(const std::function<void()>& quit);

    // From now on a window's exchange with an instrument (one a wait
    // dialog stands for) stops at its first frame, before the frame goes
    // out, until released: whatever happens meanwhile happens while the
    // exchange is under way, however fast the instrument answers.
    void HoldExchanges();
    // An exchange waits at the hold.
    bool ExchangeHeld() const;
    // Lets the held exchange go on; no exchange is held after this.
    void ReleaseExchanges();
    // From now on the frames of a window's exchange are lost on the line:
    // the instrument does not answer the window, only its measurement.
    void LoseExchanges();

    sim::PtySimulator line;
    std::unique_ptr<CMavexApp> app;

private:
    struct ExchangeHold;

    std::shared_ptr<ExchangeHold> m_hold;
    QTemporaryDir m_dir;
    testsupport::FakeClock m_clock;
    std::unique_ptr<shelltest::CRecording> m_recording;
    QString m_recorded;
    QString m_chosen;
    QString m_failure;
};

} // namespace walk
