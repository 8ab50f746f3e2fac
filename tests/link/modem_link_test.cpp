// Links on a modem line, against a stand-in modem whose data port is a
// simulated line.
#include "LinkTestSupport.h"

#include "link/ModemPort.h"
#include "model/Iden.h"

namespace {

class FakeModem : public IModemPort {
public:
    std::mutex& LineLock() override { return m_line; }
    std::mutex& StateLock() override { return m_state; }
    int GetLineState() const override { return state; }
    QString GetNumber() const override { return number; }
    bool IsWanted() const override { return wanted; }
    void SetWanted(bool w) override { wanted = w; }
    int GetRetryCount() const override { return 0; }
    void AddBytes(int count) override { bytes += count; }
    void DropCall() override { state = kFailed; }
    bool IsRedialDue() const override { return redialDue; }
    std::vector<QString> EventsSince(std::uint64_t&) const override { return {}; }
    std::uint64_t LastEvent() const override { return 0; }
    QString TakeNotice() override { return QString(); }
    bool LookForDevice() override
    {
        ++looks;
        // Not there: the next look comes after a pause.
        if (!deviceThere)
            redialDue = false;
        return deviceThere;
    }
    int Dial(CLink& link, const QString& dialled) override
    {
        ++dials;
        redialDue = false;
        number = dialled;
        PortFault fault = PortFault::None;
        auto port = OpenSystemSerialPort(devicePath, fault);
        if (!port || !port->SetTimeouts(SerialTimeouts{100, 1, 715, 10, 100}) || !port->SetLineParameters(9600))
            return 0;
        link.AttachPort(port);
        std::lock_guard lock(m_state);
        state = kConnected;
        return 1;
    }
    void HangUp(CLink&) override
    {
        ++hangUps;
        state = kIdle;
    }

    QString devicePath;
    int state = kIdle;
    QString number;
    bool wanted = false;
    int bytes = 0;
    int dials = 0;
    int hangUps = 0;
    // Set as the modem sets it when its device goes away under a call.
    bool redialDue = false;
    bool deviceThere = true;
    int looks = 0;

private:
    std::mutex m_line;
    std::mutex m_state;
};

// VK analysers at `addresses` on a simulated line behind the stand-in
// modem, listed as the modem line "Modem 1".
struct LinkModemRig {
    explicit LinkModemRig(std::initializer_list<std::uint8_t> addresses)
    {
        for (std::uint8_t address : addresses)
            line.AddInstrument(sim::Instrument(sim::Family::VK, address));
        std::string error;
        started = line.Start(error);
        EXPECT_TRUE(started) << error;
        modem.devicePath = QString::fromStdString(line.SlavePath());
        entry.name = QStringLiteral("Modem 1");
        entry.kind = kPortKindModem;
        entry.modem = &modem;
        ports.entries[entry.name] = entry;
    }

    sim::PtySimulator line;
    bool started = false;
    FakeModem modem;
    CPortEntry entry;
    linktest::FakePortList ports;
};

TEST(ModemLink, DialsOnceSharesTheCallAndHangsUpAfterTheLastLink)
{
    LinkModemRig rig({1, 2});
    ASSERT_TRUE(rig.started);
    FakeModem& modem = rig.modem;
    const CPortEntry& entry = rig.entry;
    linktest::FakeClock clock;
    CLinkManager manager(rig.ports, clock);

    const DWORD first = manager.Register(entry.name, 1);
    const DWORD second = manager.Register(entry.name, 2);
    CIden iden;
    ASSERT_TRUE(manager.Open(first, entry.name, 1, QStringLiteral("123")));
    EXPECT_TRUE(manager.IsModemLink(first));
    ASSERT_TRUE(manager.Request(first, &CLink::ReadIdentification, iden)) << manager.GetErrorText(first).toStdString();
    EXPECT_EQ(modem.bytes, 4 + 18); // request and reply counted

    // The line carries one call: another number cannot join it.
    EXPECT_FALSE(manager.Open(second, entry.name, 2, QStringLiteral("999")));
    ASSERT_TRUE(manager.Open(second, entry.name, 2, QStringLiteral("123")));
    EXPECT_EQ(modem.dials, 1);
    EXPECT_TRUE(manager.Request(second, &CLink::ReadIdentification, iden)) << manager.GetErrorText(second).toStdString();
    EXPECT_EQ(iden.number, 1002);

    // A line that dropped fails every request until it is connected again.
    modem.state = IModemPort::kFailed;
    EXPECT_FALSE(manager.Request(first, &CLink::ReadIdentification, iden));
    EXPECT_EQ(manager.GetErrorText(first), QStringLiteral("Modem není připojený."));
    modem.state = IModemPort::kConnected;

    manager.Close(first);
    EXPECT_EQ(modem.hangUps, 0);
    EXPECT_TRUE(manager.Request(second, &CLink::ReadIdentification, iden));
    manager.Close(second);
    EXPECT_EQ(modem.hangUps, 1);
    EXPECT_FALSE(manager.Request(second, &CLink::ReadIdentification, iden));
}

// The instruments leave a link by closing and then unregistering it (an
// identification, a download's copy of a measured instrument), or by
// unregistering alone: either way the call stays up for the link still on
// the line, and only that link's close ends it.
TEST(ModemLink, OnlyTheLastLinkOnTheLineEndsTheCall)
{
    struct Case {
        const char* name;
        bool closeFirst;
    };
    for (const Case c : {Case{"close, then unregister", true}, Case{"unregister alone", false}}) {
        SCOPED_TRACE(c.name);
        LinkModemRig rig({1, 2});
        ASSERT_TRUE(rig.started);
        FakeModem& modem = rig.modem;
        const QString& line = rig.entry.name;
        linktest::FakeClock clock;
        CLinkManager manager(rig.ports, clock);

        const DWORD measured = manager.Register(line, 1);
        const DWORD visitor = manager.Register(line, 2);
        ASSERT_TRUE(manager.Open(measured, line, 1, QStringLiteral("123")));
        ASSERT_TRUE(manager.Open(visitor, line, 2, QStringLiteral("123")));
        CIden iden;
        ASSERT_TRUE(manager.Request(visitor, &CLink::ReadIdentification, iden));

        if (c.closeFirst)
            manager.Close(visitor);
        manager.Unregister(visitor);
        EXPECT_EQ(modem.hangUps, 0);
        EXPECT_EQ(modem.state, IModemPort::kConnected);
        iden = CIden();
        EXPECT_TRUE(manager.Request(measured, &CLink::ReadIdentification, iden))
            << manager.GetErrorText(measured).toStdString();
        EXPECT_EQ(iden.number, 1001);

        manager.Close(measured);
        EXPECT_EQ(modem.hangUps, 1);
        EXPECT_EQ(modem.dials, 1);
    }
}

// A modem whose device went away under a call (a USB modem pulled out)
// ends the call and asks for the number to be dialled again once its device
// is back. The first request of an open link then looks for the device and
// dials, once for every open link on the line; a link that was closed
// neither looks nor dials, and the user's number is the one dialled.
TEST(ModemLink, AModemWhoseDeviceWentAwayIsDialledAgainForTheOpenLinksOnceItIsBack)
{
    LinkModemRig rig({1, 2});
    ASSERT_TRUE(rig.started);
    FakeModem& modem = rig.modem;
    const CPortEntry& entry = rig.entry;
    linktest::FakeClock clock;
    int opens = 0;
    CLinkManager manager(rig.ports, clock, [&](const QString& path, PortFault& fault) {
        ++opens;
        return OpenSystemSerialPort(path, fault);
    });

    const DWORD first = manager.Register(entry.name, 1);
    const DWORD second = manager.Register(entry.name, 2);
    const DWORD closed = manager.Register(entry.name, 1);
    CIden iden;
    for (DWORD id : {first, second, closed})
        ASSERT_TRUE(manager.Open(id, entry.name, WORD(id == second ? 2 : 1), QStringLiteral("123")));
    manager.Close(closed);
    ASSERT_TRUE(manager.Request(first, &CLink::ReadIdentification, iden)) << manager.GetErrorText(first).toStdString();

    rig.line.Stop();
    modem.state = IModemPort::kFailed;
    modem.redialDue = true;
    modem.deviceThere = false;
    EXPECT_FALSE(manager.Request(closed, &CLink::ReadIdentification, iden));
    EXPECT_EQ(modem.looks, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(manager.Request(first, &CLink::ReadIdentification, iden));
        EXPECT_EQ(manager.GetErrorText(first), QStringLiteral("Modem není připojený."));
    }
    EXPECT_EQ(modem.looks, 1);
    EXPECT_EQ(modem.dials, 1);

    std::string error;
    ASSERT_TRUE(rig.line.Start(error)) << error;
    modem.devicePath = QString::fromStdString(rig.line.SlavePath());
    modem.deviceThere = true;
    modem.redialDue = true;
    EXPECT_TRUE(manager.Request(second, &CLink::ReadIdentification, iden))
        << manager.GetErrorText(second).toStdString();
    EXPECT_EQ(iden.number, 1002);
    EXPECT_TRUE(manager.Request(first, &CLink::ReadIdentification, iden)) << manager.GetErrorText(first).toStdString();
    EXPECT_EQ(iden.number, 1001);
    EXPECT_EQ(modem.dials, 2);
    EXPECT_EQ(modem.number, QStringLiteral("123"));
    EXPECT_EQ(modem.looks, 2);
    EXPECT_EQ(opens, 0) << "the modem's device is the modem's to open";
    EXPECT_EQ(modem.hangUps, 0);

    manager.Close(first);
    manager.Close(second);
    EXPECT_EQ(modem.hangUps, 1);
}

} // namespace
