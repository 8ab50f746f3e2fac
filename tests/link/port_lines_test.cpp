// Many open ports at once: requests on different ports never wait for each
// other, however many ports are open, and requests on one port still take
// turns.
#include "AcceptingPort.h"
#include "LinkTestSupport.h"

#include "model/Iden.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <thread>

namespace {

// Counts the requests inside, per port and on all ports at once. A request
// stays inside until a request of every port has been inside at the same
// time, or until a deadline common to all of them has passed, so ports that
// wait for each other cost the test the bound once, not once per request.
class Overlap {
public:
    explicit Overlap(int ports) : m_ports(ports), m_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(20))
    {
    }

    void Inside(const QString& port)
    {
        std::unique_lock lock(m_lock);
        if (++m_inside[port] > 1)
            m_sharedPort = true;
        ++m_busyPorts;
        m_peak = std::max(m_peak, m_busyPorts);
        m_changed.notify_all();
        m_changed.wait_until(lock, m_deadline, [this] { return m_peak == m_ports; });
        --m_inside[port];
        --m_busyPorts;
    }

    int Peak()
    {
        std::lock_guard lock(m_lock);
        return m_peak;
    }
    bool SharedPort()
    {
        std::lock_guard lock(m_lock);
        return m_sharedPort;
    }

private:
    const int m_ports;
    const std::chrono::steady_clock::time_point m_deadline;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<QString, int> m_inside;
    int m_busyPorts = 0;
    int m_peak = 0;
    bool m_sharedPort = false;
};

TEST(PortLines, RequestsOnManyPortsRunSideBySideAndThoseOnOnePortTakeTurns)
{
    // Two instruments on each of many lines, every request issued at once.
    constexpr int kPorts = 40;
    linktest::FakePortList ports;
    linktest::FakeClock clock;
    std::atomic<int> opens{0};
    CLinkManager manager(ports, clock, [&opens](const QString&, PortFault&) -> std::shared_ptr<ISerialPort> {
        ++opens;
        return std::make_shared<AcceptingPort>();  // the requests here never touch it
    });
    struct Link {
        DWORD id;
        QString port;
    };
    std::vector<Link> links;
    for (int p = 0; p < kPorts; ++p) {
        const QString port = QStringLiteral("ttyLINE%1").arg(p);
        ports.Add(port, 0);
        for (WORD address = 1; address <= 2; ++address) {
            const DWORD id = manager.Register(port, address);
            ASSERT_TRUE(manager.Open(id, port, address, QString())) << manager.GetErrorText(id).toStdString();
            links.push_back({id, port});
        }
    }
    ASSERT_EQ(opens.load(), kPorts);

    Overlap overlap(kPorts);
    std::atomic<int> served{0};
    std::vector<std::thread> threads;
    for (const Link& link : links) {
        threads.emplace_back([&, link] {
            served += manager.Request(link.id, [&](CLink&) -> BOOL {
                overlap.Inside(link.port);
                return TRUE;
            });
        });
    }
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(served.load(), 2 * kPorts);
    EXPECT_EQ(overlap.Peak(), kPorts) << "ports whose requests ran at the same time";
    EXPECT_FALSE(overlap.SharedPort()) << "two requests on one port at once";
}

TEST(PortLines, APortClosedAndOpenedAgainKeepsItsRequestsApartFromTheOthers)
{
    // Ports come and go while others stay open: a reopened port gets a line
    // of its own again, and links that have no port fail at once.
    linktest::FakePortList ports;
    linktest::FakeClock clock;
    CLinkManager manager(ports, clock, [](const QString&, PortFault&) -> std::shared_ptr<ISerialPort> {
        return std::make_shared<AcceptingPort>();  // the requests here never touch it
    });
    std::vector<DWORD> ids;
    for (int p = 0; p < 20; ++p) {
        const QString port = QStringLiteral("ttyLINE%1").arg(p);
        ports.Add(port, 0);
        ids.push_back(manager.Register(port, 1));
        ASSERT_TRUE(manager.Open(ids.back(), port, 1, QString()));
    }
    for (int p = 0; p < 20; p += 2)
        manager.Close(ids[std::size_t(p)]);
    for (int p = 0; p < 20; p += 4)
        ASSERT_TRUE(manager.Open(ids[std::size_t(p)], QStringLiteral("ttyLINE%1").arg(p), 1, QString()));

    std::vector<int> open;
    for (int p = 0; p < 20; ++p) {
        if (p % 4 == 0 || p % 2 == 1)
            open.push_back(p);
    }
    Overlap overlap(int(open.size()));
    std::vector<std::thread> threads;
    for (const int p : open) {
        threads.emplace_back([&, p] {
            manager.Request(ids[std::size_t(p)], [&](CLink&) -> BOOL {
                overlap.Inside(QString::number(p));
                return TRUE;
            });
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(overlap.Peak(), int(open.size()));

    CIden iden;
    EXPECT_FALSE(manager.Request(ids[2], &CLink::ReadIdentification, iden));
    EXPECT_EQ(manager.GetErrorText(ids[2]), QStringLiteral("Zařízení nenalezeno."));
}


// A request that takes long on one port (an instrument that does not answer
// waits out its time-out) holds that port only: a port opened, closed or
// given up meanwhile, and the requests on the other ports, go on at once.
TEST(PortLines, OpeningAndClosingPortsNeverWaitsForARequestOnAnotherPort)
{
    linktest::FakePortList ports;
    linktest::FakeClock clock;
    CLinkManager manager(ports, clock, [](const QString&, PortFault&) -> std::shared_ptr<ISerialPort> {
        return std::make_shared<AcceptingPort>(); // the requests here never touch it
    });
    auto openLink = [&](const QString& port) {
        ports.Add(port, 0);
        const DWORD id = manager.Register(port, 1);
        EXPECT_TRUE(manager.Open(id, port, 1, QString()));
        return id;
    };
    // Lines are taken in the order of the ports: the answering port comes
    // before the slow one, the ports to close after it.
    const DWORD answering = openLink(QStringLiteral("ttyANSWERING"));
    const DWORD slow = openLink(QStringLiteral("ttySLOW"));
    const DWORD closed = openLink(QStringLiteral("ttyCLOSED"));
    const DWORD dropped = openLink(QStringLiteral("ttyDROPPED"));

    std::mutex lock;
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
    std::thread slowRequest([&] {
        manager.Request(slow, [&](CLink&) -> BOOL {
            std::unique_lock guard(lock);
            inside = true;
            changed.notify_all();
            changed.wait_for(guard, std::chrono::seconds(120), [&] { return release; });
            return TRUE;
        });
    });
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(60), [&] { return inside; }));
    }

    struct Case {
        const char* name;
        std::function<bool()> run;
    };
    const Case cases[] = {
        {"a port opened", [&] {
             ports.Add(QStringLiteral("ttyNEW"), 0);
             const DWORD id = manager.Register(QStringLiteral("ttyNEW"), 1);
             return manager.Open(id, QStringLiteral("ttyNEW"), 1, QString()) != FALSE;
         }},
        {"a port closed", [&] {
             manager.Close(closed);
             return true;
         }},
        {"a link given up", [&] {
             manager.Unregister(dropped);
             return true;
         }},
        {"a request on another port", [&] { return manager.Request(answering, [](CLink&) { return TRUE; }) != FALSE; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> result{-1};
        std::thread other([&] { result = c.run() ? 1 : 0; });
        EXPECT_TRUE(testsupport::WaitUntil([&] { return result.load() >= 0; }, 10000))
            << "waited for the request on the slow port";
        {
            std::lock_guard guard(lock);
            if (result.load() < 0)
                release = true; // let the rest of the test end
            changed.notify_all();
        }
        other.join();
        EXPECT_EQ(result.load(), 1);
    }
    {
        std::lock_guard guard(lock);
        release = true;
        changed.notify_all();
    }
    slowRequest.join();
}

} // namespace

namespace {

// Where a device's open or close stops until the test lets it go on.
class Latch {
public:
    void Hold()
    {
        std::unique_lock lock(m_lock);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    bool Held()
    {
        std::lock_guard lock(m_lock);
        return m_held;
    }
    void Release()
    {
        std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

class ClosingPort : public AcceptingPort {
public:
    explicit ClosingPort(std::function<void()> closed) : m_closed(std::move(closed)) {}
    void Close() override { m_closed(); }

private:
    std::function<void()> m_closed;
};

} // namespace

TEST(PortLines, ADeviceSlowToOpenOrCloseHoldsUpNoOtherPort)
{
    // Two instruments on a port whose device blocks in its open and in its
    // close, one instrument on another port polling meanwhile.
    linktest::FakePortList ports;
    linktest::FakeClock clock;
    const QString slow = QStringLiteral("ttySLOW");
    const QString busy = QStringLiteral("ttyBUSY");
    ports.Add(slow, 0);
    ports.Add(busy, 0);
    Latch opening;
    Latch closing;
    std::atomic<int> slowOpens{0};
    std::atomic<int> slowCloses{0};
    CLinkManager manager(ports, clock, [&](const QString& path, PortFault&) -> std::shared_ptr<ISerialPort> {
        if (!path.contains(slow))
            return std::make_shared<AcceptingPort>();
        ++slowOpens;
        opening.Hold();
        return std::make_shared<ClosingPort>([&] {
            ++slowCloses;
            closing.Hold();
        });
    });
    const DWORD polling = manager.Register(busy, 1);
    ASSERT_TRUE(manager.Open(polling, busy, 1, QString()));
    const DWORD first = manager.Register(slow, 1);
    const DWORD second = manager.Register(slow, 2);

    // The other port completes its exchanges while `latch` holds the slow
    // port's device; the latch is let go in any case, so a manager that
    // waits for the device fails here rather than hangs.
    constexpr int kExchanges = 20;
    const auto pollWhileHeld = [&](Latch& latch) {
        EXPECT_TRUE(testsupport::WaitUntil([&] { return latch.Held(); }));
        std::atomic<int> done{0};
        std::thread poller([&] {
            for (int i = 0; i < kExchanges; ++i)
                done += manager.Request(polling, [](CLink&) -> BOOL { return TRUE; });
        });
        EXPECT_TRUE(testsupport::WaitUntil([&] { return done == kExchanges; }))
            << "exchanges on the other port while the device was held: " << done.load();
        latch.Release();
        poller.join();
    };

    BOOL firstOpened = FALSE;
    BOOL secondOpened = FALSE;
    std::thread opener([&] { firstOpened = manager.Open(first, slow, 1, QString()); });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return opening.Held(); }));
    std::thread sharer([&] { secondOpened = manager.Open(second, slow, 2, QString()); });
    pollWhileHeld(opening);
    opener.join();
    sharer.join();
    EXPECT_TRUE(firstOpened);
    EXPECT_TRUE(secondOpened);
    EXPECT_EQ(slowOpens.load(), 1) << "the second instrument shares the device";
    CLink* shared = nullptr;
    for (const DWORD id : {first, second})
        manager.Request(id, [&](CLink& link) -> BOOL {
            EXPECT_TRUE(link.HasPort());
            EXPECT_TRUE(shared == nullptr || shared->GetPortIndex() == link.GetPortIndex());
            shared = &link;
            return TRUE;
        });

    manager.Close(first);
    EXPECT_EQ(slowCloses.load(), 0) << "the second instrument still uses the device";
    std::thread closer([&] { manager.Close(second); });
    pollWhileHeld(closing);
    closer.join();
    EXPECT_EQ(slowCloses.load(), 1);

    // Open again after the close: a device of its own, opened at once.
    ASSERT_TRUE(manager.Open(first, slow, 1, QString()));
    EXPECT_EQ(slowOpens.load(), 2);
}
