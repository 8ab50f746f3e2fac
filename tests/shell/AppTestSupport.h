#pragma once

#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "shell/DeviceRegistry.h"
#include "shell/GeneralSettings.h"
#include "shell/MavexApp.h"
#include "support/ScriptedMessageBoxes.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <QUuid>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace shelltest {

// An application that touches nothing of the machine: a socket name of its
// own, no pauses, no ports or modems, no window on screen.
inline CMavexApp::Environment QuietEnvironment()
{
    CMavexApp::Environment env;
    env.instanceName = QStringLiteral("MavexRunTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    env.instancePause = [](int) {};
    env.readPause = [](int) {};
    env.startPauseMs = 0;
    env.enumeratePorts = [] { return std::vector<CSerialPortInfo>{}; };
    env.modemLines = [] { return std::vector<ModemLineInfo>{}; };
    env.showWindow = false;
    return env;
}

// The program's clock for tests that check its polls' timing: it starts at
// the real time and moves on only when a measurement thread pauses, by the
// pause asked, while the thread really waits a fifth of it. A poll is then
// due a second of the program's time after the last however busy the
// machine is, and exchanges on the line take no program time, so a loaded
// machine shows no poll missed that the program did not miss.
class PollPaceClock {
public:
    static constexpr int kPauseShare = 5;

    void Install(CMavexApp::Environment& env)
    {
        env.nowMs = [this] { return NowMs(); };
        env.monotonicMs = [this] { return m_movedMs.load(); };
        env.pauseMs = [this](int ms) {
            m_movedMs += ms;
            return ms / kPauseShare;
        };
    }
    std::int64_t NowMs() const { return m_startMs + m_movedMs.load(); }
    std::int64_t NowSecs() const { return NowMs() / 1000; }

private:
    const std::int64_t m_startMs = QDateTime::currentMSecsSinceEpoch();
    std::atomic<std::int64_t> m_movedMs{0};
};

// The instrument `name` with the settings `values` as the user had saved
// them, the program's data folder `data` and every instrument started with
// the program.
inline void SaveInstrumentSettings(platform::Settings& store, const QString& name,
                                   const std::map<QString, QVariant>& values, const QString& data)
{
    const platform::SettingsSection key = CDeviceRegistry::Key(name);
    for (const auto& [entry, value] : values) {
        if (value.typeId() == QMetaType::QString)
            store.WriteProfileString(key, entry, value.toString());
        else
            store.WriteProfileInt(key, entry, value.toInt());
    }
    store.WriteProfileString(CGeneralSettings::Section(), QStringLiteral("adresar"), data);
    store.WriteProfileInt(CGeneralSettings::Section(), QStringLiteral("spustit pri startu"), 2);
}

// The settings of an instrument `type` at `address` on `port` that the
// program measures every `interval` seconds, shows live and records into
// `file` (a ring of an hour), `perBlock` measurements a block.
inline std::map<QString, QVariant> LiveRecorderSettings(int type, int address, const std::string& port,
                                                        const QString& file, int interval, int perBlock)
{
    return {{QStringLiteral("kat"), type},
            {QStringLiteral("adresa"), address},
            {QStringLiteral("com"), QString::fromStdString(port)},
            {QStringLiteral("merit"), 1},
            {QStringLiteral("zobrazovat"), 1},
            {QStringLiteral("zaznamenavat"), 1},
            {QStringLiteral("prepisovat"), 1},
            {QStringLiteral("synchronizovat"), 0},
            {QStringLiteral("soubor"), file},
            {QStringLiteral("intervalMereni"), interval},
            {QStringLiteral("intervalZapisovani"), perBlock},
            {QStringLiteral("intervalPrepisovani"), 3600}};
}

// The end of a test that ran the program on simulated lines: the program
// ends first, while its ports are still there to close, then the lines.
template <class Lines>
void EndProgramAndLines(std::unique_ptr<CMavexApp>& app, Lines&& stopLines)
{
    if (app)
        app->ExitInstance();
    app.reset();
    stopLines();
}

// The instrument of the running program named `name`; null when it has none.
inline CPristroj* InstrumentNamed(CMavexApp& app, const QString& name)
{
    for (const auto& device : app.GetDeviceList())
        if (device->m_nazev == name)
            return device.get();
    return nullptr;
}

// The texts of the boxes shown so far that contain `part`.
inline QStringList BoxesSaying(const ui::ScriptedMessageBoxes& boxes, const QString& part)
{
    QStringList texts;
    for (const auto& request : boxes.Requests())
        if (request.text.contains(part))
            texts << request.text;
    return texts;
}

} // namespace shelltest
