#pragma once

#include "LinkTestSupport.h"

#include "link/ModemLine.h"
#include "model/Iden.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace modemtest {

// Time that moves by what is slept. Each pause also takes a twentieth of
// its length in real time, so that the simulated modem on the line has
// time to answer while the dialling waits in rounds, and sees the guard
// times around an escape (its own are shorter).
//
// Hold stops time: a pause waits until Release, so a test can act within a
// countdown however slowly the machine runs it. Freeze stops time too, but
// the pauses go on returning: the program's waits go round and end on
// anything but time (a time-out can never come) until Release.
//
// `settled`, where set, tells when the simulated modem has answered all it
// was sent: time moves on only then (or after a real minute, when something
// is wrong anyway), so that a loaded machine never makes the modem miss the
// program's countdown.
class SteppingClock : public linktest::FakeClock {
public:
    void Hold()
    {
        std::lock_guard lock(m_holdLock);
        m_held = true;
    }
    void Freeze() { m_frozen = true; }
    void Release()
    {
        m_frozen = false;
        {
            std::lock_guard lock(m_holdLock);
            m_held = false;
        }
        m_released.notify_all();
    }

    void Sleep(DWORD ms) override
    {
        {
            std::unique_lock lock(m_holdLock);
            m_released.wait(lock, [this] { return !m_held; });
        }
        FakeClock::Sleep(ms);
        if (!m_frozen)
            m_ms += ms;
        const std::int64_t seconds = m_ms / 1000;
        m_ms %= 1000;
        now += seconds;
        wall += CTime::time_type(seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms / 20));
        if (settled) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!settled() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::function<bool()> settled;

private:
    std::int64_t m_ms = 0;
    std::atomic<bool> m_frozen{false};
    std::mutex m_holdLock;
    std::condition_variable m_released;
    bool m_held = false;
};

// The clock held (or with `frozen` frozen) from now until Release, or until
// a watchdog lets it go after `limitMs` should the test never get there: a
// countdown stands still while the test acts within it, however slowly the
// machine runs. Held() tells whether the watchdog had to.
class HeldClock {
public:
    HeldClock(SteppingClock& clock, int limitMs, bool frozen = false) : m_clock(clock)
    {
        if (frozen)
            m_clock.Freeze();
        else
            m_clock.Hold();
        m_watchdog = std::thread([this, limitMs] {
            for (int waited = 0; waited < limitMs && m_held.load(); waited += 100)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Release();
        });
    }
    ~HeldClock()
    {
        Release();
        m_watchdog.join();
    }
    HeldClock(const HeldClock&) = delete;
    HeldClock& operator=(const HeldClock&) = delete;

    void Release()
    {
        if (m_held.exchange(false))
            m_clock.Release();
    }
    bool Held() const { return m_held.load(); }

private:
    SteppingClock& m_clock;
    std::atomic<bool> m_held{true};
    std::thread m_watchdog;
};

// What the dialling thread told its dialog.
struct DialogLog {
    int started = 0;
    std::vector<QString> captions;
    std::vector<QString> statuses;
    std::vector<int> done;
    int closes = 0;
    int queries = 0;
    int cancelAtQuery = -1; // the query that finds the user's cancel
    std::function<bool()> cancelWhen; // or the first query after this holds

    QString LastStatus() const { return statuses.empty() ? QString() : statuses.back(); }
    bool Shown(const QString& text) const { return std::find(statuses.begin(), statuses.end(), text) != statuses.end(); }
};

class ScriptedDialog : public IModemDialog {
public:
    explicit ScriptedDialog(DialogLog& log) : m_log(log) {}
    void SetCaption(const QString& caption) override { m_log.captions.push_back(caption); }
    void SetStatus(const QString& text) override { m_log.statuses.push_back(text); }
    bool QueryCancel() override
    {
        return ++m_log.queries == m_log.cancelAtQuery || (m_log.cancelWhen && m_log.cancelWhen());
    }
    void Done(int stage) override { m_log.done.push_back(stage); }
    void Close() override { ++m_log.closes; }

private:
    DialogLog& m_log;
};

inline const QString kLine = QStringLiteral("Modem 1");

// A simulated modem with a VK analyser (address 1) behind it, a modem line
// on it and a link manager that knows the line. `pluggable`: the line
// opens the modem through a fixed path (a link, as a USB modem's device
// name), so that the modem can be pulled out and plugged in again.
struct ModemRig {
    explicit ModemRig(sim::ModemScript script = sim::ModemScript{}, ModemLineSettings settings = ModemLineSettings{},
                      bool pluggable = false)
    {
        // Guard times of the simulated side within the real part of the
        // program's (see SteppingClock).
        script.guardMs = 20;
        modemScript = script;
        line.UseModem(script);
        line.AddInstrument(sim::Instrument(sim::Family::VK, 1));
        std::string error;
        started = line.Start(error);
        EXPECT_TRUE(started) << error;
        QString devicePath = QString::fromStdString(line.SlavePath());
        if (pluggable) {
            linkPath = dir.filePath(QStringLiteral("ttyModem"));
            EXPECT_TRUE(QFile::link(devicePath, linkPath));
            devicePath = linkPath;
        }
        ModemServices services;
        services.clock = &clock;
        services.opener = [this](const QString& path, PortFault& fault) {
            ++deviceTries;
            return OpenSystemSerialPort(path, fault);
        };
        services.dialogs = [this]() -> std::unique_ptr<IModemDialog> {
            ++dialog.started;
            return std::make_unique<ScriptedDialog>(dialog);
        };
        modem = std::make_unique<CModemPort>(kLine, devicePath, settings, services);
        CPortEntry entry;
        entry.name = kLine;
        entry.kind = kPortKindModem;
        entry.description = QStringLiteral("modem");
        entry.modem = modem.get();
        ports.entries[kLine] = entry;
    }

    DWORD Register(WORD address) { return manager.Register(kLine, address); }
    BOOL Open(DWORD id, WORD address, const QString& number = QStringLiteral("123456"))
    {
        return manager.Open(id, kLine, address, number);
    }
    ModemLineState State() { return manager.GetModemState(*modem); }
    // Two instruments in one call, which has carried a request.
    std::array<DWORD, 2> TwoLinksInACall()
    {
        const std::array<DWORD, 2> ids{Register(1), Register(1)};
        for (DWORD id : ids)
            EXPECT_TRUE(Open(id, 1)) << manager.GetErrorText(id).toStdString();
        CIden iden;
        EXPECT_TRUE(manager.Request(ids[0], &CLink::ReadIdentification, iden));
        return ids;
    }
    template <class Fn>
    void Script(Fn&& fn)
    {
        line.WithModem([&](sim::HayesModem& m) { fn(m.script); });
    }
    sim::HayesModem SimModem()
    {
        sim::HayesModem copy;
        line.WithModem([&](sim::HayesModem& m) { copy = m; });
        return copy;
    }

    // A pluggable modem pulled out: its device is gone.
    void Unplug()
    {
        line.Stop();
        EXPECT_TRUE(QFile::remove(linkPath));
    }
    // Plugged in again behind the same path, as a modem that has just been
    // powered on: on hook, in command mode.
    void PlugIn()
    {
        line.UseModem(modemScript);
        std::string error;
        EXPECT_TRUE(line.Start(error)) << error;
        EXPECT_TRUE(QFile::link(QString::fromStdString(line.SlavePath()), linkPath));
    }

    // Destroyed in reverse: the manager (whose links hang up) before the
    // modem, the line last.
    sim::PtySimulator line;
    bool started = false;
    SteppingClock clock;
    DialogLog dialog;
    linktest::FakePortList ports;
    std::atomic<int> deviceTries{0}; // opens of the modem's device, found or not
    sim::ModemScript modemScript; // as the modem was first plugged in
    QTemporaryDir dir;
    QString linkPath; // a pluggable modem's device
    std::unique_ptr<CModemPort> modem;
    CLinkManager manager{ports, clock};
};

} // namespace modemtest
