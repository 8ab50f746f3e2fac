#pragma once

#include "ModemTestSupport.h"

#include "tools/hayes_modem/PtyHayesModem.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace hayestest {

inline const QString kLine = QStringLiteral("Modem 1");
inline const QString kNumber = QStringLiteral("0412345678");

// A modem line on the independent Hayes modem, with simulated instruments
// on the line a connected call reaches. The line's modem record and a link
// manager that knows it; no dial dialog.
//
// `pluggable`: the line reaches the modem through a fixed path (a link, as
// a USB modem's device name) that the test makes and takes away; it is not
// there until PlugIn.
struct HayesLine {
    HayesLine(const std::vector<sim::Instrument>& instruments, ModemLineSettings settings = ModemLineSettings{},
              bool pluggable = false)
    {
        for (const sim::Instrument& instrument : instruments)
            line.AddInstrument(instrument);
        std::string error;
        started = line.Start(error);
        EXPECT_TRUE(started) << error;
        modem = std::make_unique<hayes::PtyHayesModem>(line.SlavePath());
        // Within the real part of the program's guard times (SteppingClock).
        modem->SetGuardMs(20);
        started = started && modem->Start(error);
        EXPECT_TRUE(started) << error;
        clock.settled = [m = modem.get()] { return m->Settled(); };
        QString devicePath = QString::fromStdString(modem->DevicePath());
        if (pluggable)
            devicePath = linkPath = dir.filePath(QStringLiteral("ttyUSBModem"));
        ModemServices services;
        services.clock = &clock;
        services.opener = [this](const QString& path, PortFault& fault) {
            ++deviceTries;
            return OpenSystemSerialPort(path, fault);
        };
        record = std::make_unique<CModemPort>(kLine, devicePath, settings, services);
        CPortEntry entry;
        entry.name = kLine;
        entry.kind = kPortKindModem;
        entry.description = QStringLiteral("modem");
        entry.modem = record.get();
        ports.entries[kLine] = entry;
    }

    // The USB modem plugged in: its device appears under the fixed path.
    void PlugIn() { EXPECT_TRUE(QFile::link(QString::fromStdString(modem->DevicePath()), linkPath)); }

    ModemLineState State() { return manager.GetModemState(*record); }

    // Destroyed in reverse: the manager (whose links hang up) before the
    // line's record, the modem and the instruments last.
    QTemporaryDir dir;
    QString linkPath;
    sim::PtySimulator line;
    std::unique_ptr<hayes::PtyHayesModem> modem;
    bool started = false;
    modemtest::SteppingClock clock;
    std::atomic<int> deviceTries{0};
    linktest::FakePortList ports;
    std::unique_ptr<CModemPort> record;
    CLinkManager manager{ports, clock};
};

} // namespace hayestest
