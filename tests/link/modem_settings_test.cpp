// The stored values of the modem lines, their entries in the port list,
// the texts of the connection dialog and the messages of the dial dialog.
#include "ModemTestSupport.h"

#include "link/ModemSettings.h"
#include "link/SerialPortInfo.h"
#include "platform/Settings.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// Stores values for one of two modem lines, lists both lines, and then follows that line's values
// through its port entry, its modem's state, a reset by the manager and the save at exit.
TEST(ModemSettings, LinesAreListedWithTheirValuesAndTheTotalsAreSaved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The settings file lives in a temporary directory that QTemporaryDir removes when the test
    // ends, so the test reads only what it wrote itself.
    platform::Settings settings(dir.filePath(QStringLiteral("qorin01.ini")));
    ModemLineSettings stored;
    stored.baud = 19200;
    stored.retryCount = 3;
    // The totals of 70000 kB and 123456 s are read at listing time; after the reset below, the
    // save writes them back as 0.
    stored.totalKB = 70000;
    stored.totalSeconds = 123456;
    stored.connectFlag = 1;
    WriteModemLineSettings(settings, QStringLiteral("USB Modem (ttyACM0)"), stored);

    // No serial ports are enumerated, and the rate reader returns the default it is given, so the
    // entries come only from the modem lines added below.
    CPortList ports([] { return std::vector<CSerialPortInfo>{}; }, [](const QString&, int d) { return d; });
    // Holds the modem objects; a port entry's modem pointer refers to one of them.
    std::vector<std::unique_ptr<CModemPort>> owned;
    modemtest::SteppingClock clock;
    ModemServices services;
    services.clock = &clock;
    // Only the first line has stored values, so the second one shows the defaults.
    const ModemLineSource source = [] {
        return std::vector<ModemLineInfo>{{QStringLiteral("USB Modem (ttyACM0)"), QStringLiteral("ttyACM0")},
                                          {QStringLiteral("Modem 2"), QStringLiteral("/dev/ttyS7")}};
    };
    // The first call lists both lines; the second call, a refresh with true, must add no second
    // modem object for either line.
    EnumerateModemLines(ports, false, owned, services, settings, source);
    ASSERT_EQ(owned.size(), 2u);
    EnumerateModemLines(ports, true, owned, services, settings, source);
    EXPECT_EQ(owned.size(), 2u); // a refresh skips the lines already listed

    CPortEntry entry;
    ASSERT_TRUE(ports.Find(QStringLiteral("USB Modem (ttyACM0)"), entry));
    EXPECT_EQ(entry.kind, kPortKindModem);
    EXPECT_EQ(entry.description, QStringLiteral("modem"));
    // 19200 is the stored baud, not the default.
    EXPECT_EQ(entry.baud, 19200);
    auto* modem = dynamic_cast<CModemPort*>(entry.modem);
    ASSERT_NE(modem, nullptr);
    EXPECT_EQ(modem->GetDevicePath(), QStringLiteral("ttyACM0"));
    {
        // The test holds the modem's state lock around Snapshot and around the getters below.
        std::lock_guard lock(modem->StateLock());
        const ModemLineState s = modem->Snapshot();
        EXPECT_EQ(s.retryCount, 3);
        EXPECT_EQ(s.totalKB, DWORD(70000));
        EXPECT_EQ(s.totalSeconds, DWORD(123456));
        EXPECT_EQ(s.connectFlag, 1);
        EXPECT_TRUE(s.wanted); // the connect flag is the first wanted flag
        EXPECT_EQ(s.lineState, IModemPort::kIdle);
    }
    // Nothing stored: the defaults.
    ASSERT_TRUE(ports.Find(QStringLiteral("Modem 2"), entry));
    // With nothing stored, the entry gets 9600.
    EXPECT_EQ(entry.baud, 9600);
    {
        auto* other = dynamic_cast<CModemPort*>(entry.modem);
        ASSERT_NE(other, nullptr);
        std::lock_guard lock(other->StateLock());
        EXPECT_EQ(other->GetRetryCount(), 0);
        EXPECT_EQ(other->GetConnectFlag(), 0);
    }

    // The manager hands new values to the line; the counters reset.
    CLinkManager manager(ports, clock);
    // Retry count 4 and connect flag 0, which are checked after the reset.
    manager.ApplyModemSettings(QStringLiteral("USB Modem (ttyACM0)"), 4, 0);
    // Moving the wall clock by 10 makes the check on connectTime show that the reset stamps the
    // current time.
    clock.wall += 10;
    manager.ResetModemCounters(*modem);
    const ModemLineState reset = manager.GetModemState(*modem);
    EXPECT_EQ(reset.retryCount, 4);
    EXPECT_EQ(reset.connectFlag, 0);
    EXPECT_EQ(reset.totalKB, DWORD(0));
    // With the connect flag now 0, the line is no longer wanted.
    EXPECT_FALSE(reset.wanted);
    EXPECT_EQ(reset.connectTime.GetTime(), clock.wall.load());
    // The port list gives the applied count by the line's name too.
    EXPECT_EQ(manager.GetPortRetryCount(QStringLiteral("USB Modem (ttyACM0)")), 4);

    // Only the totals are written at exit; the rest is the settings page's.
    {
        std::lock_guard lock(modem->StateLock());
        // Five bytes after the reset still leave the saved total at 0 kB.
        modem->AddBytes(5);
    }
    // The file keeps retry count 3 and connect flag 1 even though the manager applied 4 and 0.
    SaveModemSettings(ports, settings);
    const ModemLineSettings back = ReadModemLineSettings(settings, QStringLiteral("USB Modem (ttyACM0)"));
    EXPECT_EQ(back.totalKB, DWORD(0));
    EXPECT_EQ(back.totalSeconds, DWORD(0));
    EXPECT_EQ(back.baud, 19200);
    EXPECT_EQ(back.retryCount, 3);
    EXPECT_EQ(back.connectFlag, 1);
    // For the line with nothing stored, the save creates the "_pc" and "_dc" keys but no "_r" key.
    EXPECT_TRUE(settings.Contains("modemy", QStringLiteral("Modem 2_pc")));
    EXPECT_TRUE(settings.Contains("modemy", QStringLiteral("Modem 2_dc")));
    EXPECT_FALSE(settings.Contains("modemy", QStringLiteral("Modem 2_r")));
}

// Which serial port carries a modem: the user's word in "modemy", else the
// system's description. Any port can be made a modem line, a device path
// that no enumeration lists too; a line the system found keeps its name
// (and with it its stored values).
TEST(ModemSettings, TheUsersWordMakesAnyPortAModemLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::Settings settings(dir.filePath(QStringLiteral("qorin01.ini")));
    // Builds an enumerated port; a friendly name of the form "description (port)" is set only when
    // the description is not empty.
    const auto source = [](const char* name, const char* description) {
        SerialPortSource s;
        s.portName = QString::fromLatin1(name);
        s.devicePath = QStringLiteral("/dev/") + s.portName;
        s.description = QString::fromUtf8(description);
        if (!s.description.isEmpty())
            s.friendlyName = s.description + QStringLiteral(" (") + s.portName + QLatin1Char(')');
        return s;
    };
    std::vector<CSerialPortInfo> machine;
    EnumerateSerialPorts(
        machine, false,
        [&] {
            return std::vector<SerialPortSource>{source("ttyS0", "Sériový port"), source("ttyACM0", "USB Modem"),
                                                 source("ttyUSB0", "FT232R USB UART"), source("ttyS1", "")};
        },
        OpenSystemSerialPort);
    // Formats each modem line as "name @ device path", in the order ModemLinesOf returns them.
    const auto lines = [&] {
        std::vector<std::string> out;
        for (const ModemLineInfo& line : ModemLinesOf(machine, settings))
            out.push_back((line.name + QStringLiteral(" @ ") + line.devicePath).toStdString());
        return out;
    };
    // Before anything is marked, only the port described as "USB Modem" is a line, named by its
    // friendly name.
    EXPECT_EQ(lines(), std::vector<std::string>{"USB Modem (ttyACM0) @ /dev/ttyACM0"});

    // Marked as the machine describes the ports at the time.
    MarkModemPort(settings, QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART"), true);
    // A port with no description is named "modem (port)" once it is marked.
    MarkModemPort(settings, QStringLiteral("ttyS1"), QString(), true);
    // Unmarking overrides the description: ttyACM0 stops being a line.
    MarkModemPort(settings, QStringLiteral("ttyACM0"), QStringLiteral("USB Modem"), false);
    MarkModemPort(settings, QStringLiteral("/dev/pts/7"), QString(), true);
    // Marked false, this typed path never becomes a line.
    MarkModemPort(settings, QStringLiteral("/dev/pts/9"), QString(), false);
    MarkModemPort(settings, QStringLiteral("ttyUSB5"), QString(), true); // typed in, not on the machine now
    // Listed when it was marked, not now: its line's name needs the
    // description it had.
    MarkModemPort(settings, QStringLiteral("ttyUSB6"), QStringLiteral("FT232R USB UART"), true);
    // Enumerated ports come first in machine order, then the typed ones; a typed port keeps its
    // path as typed, so ttyUSB5 gets no "/dev/" prefix. ttyUSB6 was marked with a description
    // while it is not enumerated, and it is not listed.
    EXPECT_EQ(lines(), (std::vector<std::string>{"FT232R USB UART (ttyUSB0) @ /dev/ttyUSB0", "modem (ttyS1) @ /dev/ttyS1",
                                                 "modem (/dev/pts/7) @ /dev/pts/7", "modem (ttyUSB5) @ ttyUSB5"}));
    EXPECT_TRUE(IsModemPort(settings, QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART")));
    EXPECT_FALSE(IsModemPort(settings, QStringLiteral("ttyACM0"), QStringLiteral("USB Modem")));
    // ttyACM3 was never marked, yet the "USB Modem" description alone makes it a modem.
    EXPECT_TRUE(IsModemPort(settings, QStringLiteral("ttyACM3"), QStringLiteral("USB Modem")));
    EXPECT_FALSE(IsModemPort(settings, QStringLiteral("ttyS0"), QStringLiteral("Sériový port")));

    // Listed while the program runs, with the values stored under the
    // line's name; taken away and listed again, the same modem serves.
    ModemLineSettings stored;
    stored.baud = 19200;
    // Values are stored under the line's name, not under its device path.
    WriteModemLineSettings(settings, QStringLiteral("modem (/dev/pts/7)"), stored);
    CPortList ports([] { return std::vector<CSerialPortInfo>{}; }, [](const QString&, int d) { return d; });
    std::vector<std::unique_ptr<CModemPort>> owned;
    modemtest::SteppingClock clock;
    ModemServices services;
    services.clock = &clock;
    // With an empty description the line is named "modem (/dev/pts/7)".
    const ModemLineInfo pty = ModemLineOnPort(QStringLiteral("/dev/pts/7"), QString());
    ASSERT_TRUE(AddModemLine(ports, owned, services, settings, pty));
    // Adding the same line twice is refused.
    EXPECT_FALSE(AddModemLine(ports, owned, services, settings, pty));
    CPortEntry entry;
    ASSERT_TRUE(ports.Find(QStringLiteral("modem (/dev/pts/7)"), entry));
    EXPECT_EQ(entry.kind, kPortKindModem);
    EXPECT_EQ(entry.baud, 19200);
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(entry.modem, owned.front().get());
    EXPECT_EQ(owned.front()->GetDevicePath(), QStringLiteral("/dev/pts/7"));
    // Removing the line takes only its list entry; the modem object stays in owned, and adding the
    // line again reuses it.
    ports.RemoveModemLine(pty.name);
    EXPECT_FALSE(ports.IsListed(pty.name));
    ASSERT_TRUE(AddModemLine(ports, owned, services, settings, pty));
    EXPECT_EQ(owned.size(), 1u);
    ASSERT_TRUE(ports.Find(pty.name, entry));
    EXPECT_EQ(entry.modem, owned.front().get());
}

// A port typed in while the machine did not list it keeps the line it got
// then on every start: listed or not, described by the machine or not; so
// the instruments on that line keep their port. A word stored by an older
// run (1) still names the line by the port's description.
TEST(ModemSettings, ATypedPortKeepsItsLineOnEveryStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::Settings settings(dir.filePath(QStringLiteral("qorin01.ini")));
    // Marked with no description, as typed while the machine does not list the port.
    MarkModemPort(settings, QStringLiteral("ttyFAKE0"), QString(), true);
    // An integer 1 written directly under "ttyUSB0_modem", the form an older run stored.
    settings.WriteProfileInt(kModemSection, QStringLiteral("ttyUSB0_modem"), 1);

    struct Start {
        const char* machine;
        std::vector<CSerialPortInfo> ports;
        std::vector<std::string> lines;
    };
    // Builds the port info directly, with no friendly name.
    const auto port = [](const char* name, const char* description) {
        CSerialPortInfo info;
        info.portName = QString::fromLatin1(name);
        info.devicePath = QStringLiteral("/dev/") + info.portName;
        info.description = QString::fromLatin1(description);
        return info;
    };
    // When the machine lists ttyFAKE0, its path becomes "/dev/ttyFAKE0", but its name stays "modem
    // (ttyFAKE0)" even when the machine describes it; ttyUSB0, marked the older way, is named by
    // its description.
    const Start starts[] = {
        {"not listed", {}, {"modem (ttyFAKE0) @ ttyFAKE0"}},
        {"listed with a description",
         {port("ttyFAKE0", "FT232R USB UART"), port("ttyUSB0", "FT232R USB UART")},
         {"modem (ttyFAKE0) @ /dev/ttyFAKE0", "FT232R USB UART (ttyUSB0) @ /dev/ttyUSB0"}},
        {"listed without one", {port("ttyFAKE0", "")}, {"modem (ttyFAKE0) @ /dev/ttyFAKE0"}},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.machine);
        std::vector<std::string> lines;
        for (const ModemLineInfo& line : ModemLinesOf(start.ports, settings))
            lines.push_back((line.name + QStringLiteral(" @ ") + line.devicePath).toStdString());
        EXPECT_EQ(lines, start.lines);
    }

    // Unmarked, it is no line anywhere.
    MarkModemPort(settings, QStringLiteral("ttyFAKE0"), QStringLiteral("FT232R USB UART"), false);
    // Unmarked with a description other than the empty one it was marked with, the line is still
    // gone from every machine.
    for (const Start& start : starts)
        for (const ModemLineInfo& line : ModemLinesOf(start.ports, settings))
            EXPECT_NE(line.name, QStringLiteral("modem (ttyFAKE0)")) << start.machine;
}

TEST(ModemSettings, ConnectionDialogTexts)
{
    const CTime now(2024, 3, 1, 12, 0, 0);
    ModemLineState state;
    state.totalKB = 12;
    // 90061 s is 25 h (90000 s) plus 61 s; hours are not split into days, and totals use full unit
    // words.
    state.totalSeconds = 90061;
    state.links = 2;

    ModemStateTexts texts = DescribeModemState(state, now);
    EXPECT_EQ(texts.state, QStringLiteral("Modem není spojen - není požadován."));
    // Without a connection, the amount and duration of the call show "--".
    EXPECT_EQ(texts.callAmount, QStringLiteral("--"));
    EXPECT_EQ(texts.callDuration, QStringLiteral("--"));
    EXPECT_EQ(texts.totalAmount, QStringLiteral("12 kB"));
    EXPECT_EQ(texts.totalDuration, QStringLiteral("25 hodin,1 minut,1 sekund"));
    EXPECT_EQ(texts.links, QStringLiteral("2"));

    state.lineState = IModemPort::kConnected;
    // 1536 bytes, which is 1.5 kB, are shown as "2 kB".
    state.bytes = 1536;
    // Connected 3725 s before now, which is 3600 + 120 + 5, so the call duration is "1 h,2 m,5 s",
    // with short units.
    state.connectTime = CTime(now.GetTime() - 3725);
    texts = DescribeModemState(state, now);
    EXPECT_EQ(texts.state, QStringLiteral("Modem je spojen."));
    EXPECT_EQ(texts.callAmount, QStringLiteral("2 kB"));
    EXPECT_EQ(texts.callDuration, QStringLiteral("1 h,2 m,5 s"));

    state.lineState = IModemPort::kDialling;
    EXPECT_EQ(DescribeModemState(state, now).state, QStringLiteral("Navazuje se spojení."));
    state.lineState = IModemPort::kFailed;
    EXPECT_EQ(DescribeModemState(state, now).state, QStringLiteral("Modem není spojen - Chyba."));
}

} // namespace

namespace {

// A QObject whose events go first to DispatchMessageEvent and fall through to QObject::event only
// when no message handler takes them.
class DialDialog : public QObject, public platform::MessageDispatcher {
public:
    bool event(QEvent* e) override { return DispatchMessageEvent(e) || QObject::event(e); }
};

TEST(ModemDialMessages, CarryTheTextsStagesAndTheCancel)
{
    // Events reach an object only with an application object.
    int argc = 1;
    char name[] = "link_tests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    // An application is created only when none exists yet; the unique_ptr destroys it at the end
    // of the test.
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    DialDialog dialog;
    QString caption;
    QString status;
    int stage = 0;
    bool cancelled = false;
    // The message's first parameter carries the address of a QString; the handler copies the text
    // while it runs.
    dialog.SetMessageHandler(platform::WM_DIAL_CAPTION, [&](std::uintptr_t w, std::intptr_t) {
        caption = *reinterpret_cast<const QString*>(w);
        return 0;
    });
    dialog.SetMessageHandler(platform::WM_DIAL_STATUS, [&](std::uintptr_t w, std::intptr_t) {
        status = *reinterpret_cast<const QString*>(w);
        return 0;
    });
    dialog.SetMessageHandler(platform::WM_DIAL_DONE, [&](std::uintptr_t w, std::intptr_t) {
        // The stage arrives as the integer value of the first parameter.
        stage = int(w);
        return 0;
    });
    dialog.SetMessageHandler(platform::WM_DIAL_QUERY_CANCEL,
                             [&](std::uintptr_t, std::intptr_t) { return std::intptr_t(cancelled); });
    int closes = 0;
    // The callback counts how often the messenger closes the dialog.
    CModemDialMessenger messenger(&dialog, [&] { ++closes; });

    messenger.SetCaption(QStringLiteral("Spojení s modemem"));
    messenger.SetStatus(QStringLiteral("Obsazeno."));
    messenger.Done(IModemDialog::kFinished);
    // No event loop runs, so these checks expect each call to have reached its handler before
    // returning.
    EXPECT_EQ(caption, QStringLiteral("Spojení s modemem"));
    EXPECT_EQ(status, QStringLiteral("Obsazeno."));
    EXPECT_EQ(stage, IModemDialog::kFinished);
    EXPECT_FALSE(messenger.QueryCancel());
    cancelled = true;
    // QueryCancel reports whatever the handler returns at the time of the call.
    EXPECT_TRUE(messenger.QueryCancel());
    messenger.Close();
    EXPECT_EQ(closes, 1);
}

} // namespace
