// A measurement thread opening its line reads the line's rate and retries
// from the general settings (a line named by its device path joins the port
// list there). It must not wait for the window's thread writing the settings
// file meanwhile: with many instruments a write takes long, and a poll held
// that long is recorded as missed.
#include "LinkTestSupport.h"

#include "model/Iden.h"
#include "platform/Settings.h"

#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

TEST(OpenDuringSettingsWrite, TheThreadOpensAndPollsWhileTheWriteIsHeldOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::Settings::SetFileForTesting(dir.filePath(QStringLiteral("settings.ini")));
    sim::PtySimulator line;
    line.AddInstrument(sim::Instrument(sim::Family::VK, 1));
    std::string error;
    ASSERT_TRUE(line.Start(error)) << error;
    const QString port = QString::fromStdString(line.SlavePath());
    platform::Settings settings;
    ASSERT_TRUE(settings.WriteProfileInt("Obecne nastaveni", port + QStringLiteral("_ks"), 2));
    // Written before the write held below: that one is the window's.
    ASSERT_TRUE(platform::Settings::Flush());

    // Nothing listed: the line joins the list when the thread opens it.
    CPortList ports([] { return std::vector<CSerialPortInfo>{}; }, GeneralSettingsReader());
    linktest::FakeClock clock;
    linktest::PortLog log;
    CLinkManager manager{ports, clock, linktest::LoggingOpener(log)};

    std::mutex lock;
    std::condition_variable changed;
    bool polled = false;
    bool polledWhileHeld = false;
    bool identified = false;
    std::thread measurement;
    // The window's write stands in the middle until the thread has polled,
    // or long past any poll's time.
    platform::Settings::SetWriteHookForTesting([&](const QString&) {
        measurement = std::thread([&] {
            const DWORD id = manager.Register(port, 1);
            CIden iden;
            const bool ok = manager.Open(id, port, 1, QString()) && manager.Request(id, &CLink::ReadIdentification, iden);
            std::lock_guard<std::mutex> done(lock);
            identified = ok;
            polled = true;
            changed.notify_all();
        });
        std::unique_lock<std::mutex> waiting(lock);
        polledWhileHeld = changed.wait_for(waiting, std::chrono::seconds(60), [&] { return polled; });
    });
    EXPECT_TRUE(settings.WriteProfileInt("Obecne nastaveni", QStringLiteral("maximize"), 1));
    EXPECT_TRUE(platform::Settings::Flush());
    platform::Settings::SetWriteHookForTesting({});
    ASSERT_TRUE(measurement.joinable());
    measurement.join();

    EXPECT_TRUE(polledWhileHeld);
    EXPECT_TRUE(identified);
    CPortEntry entry;
    ASSERT_TRUE(ports.Find(port, entry));
    EXPECT_EQ(entry.retryCount, 2);
    line.Stop();
    platform::Settings::SetFileForTesting(QString());
}

} // namespace
