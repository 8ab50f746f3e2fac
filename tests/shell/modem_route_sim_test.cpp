// An analyser behind a telephone modem, as an engineer sets it up in the
// running program: the simulated Hayes modem answers on a pseudo-terminal,
// which "Modemy" makes a modem line; "Přidat přístroj" puts the analyser on
// that line with its number; the program dials, measures and records over
// the call; "Ukončit spojení" hangs up; a busy number and a lost carrier are
// told in the dialogs. Every step goes through the program's own dialogs.
#include "AppTestSupport.h"
#include "DownloadRouteSupport.h"
#include "ModemRouteSupport.h"
#include "ScheduledDownloadSupport.h"

#include "app/Families.h"
#include "archive/store/ArchivDownload.h"
#include "archive/store/QorinArchivData.h"
#include "archive/store/VKArchivImport.h"
#include "link/ModemLine.h"
#include "link/ModemTestSupport.h"
#include "link_ui/DownloaderView.h"
#include "link_ui/ModemDialTestSupport.h"
#include "link_ui/TransferProgressDlg.h"
#include "platform/Settings.h"
#include "shell/AddInstrumentDlg.h"
#include "shell/DeviceListCtrl.h"
#include "shell/GeneralSettings.h"
#include "shell/ObecneNastaveni.h"
#include "shell/MainFrame.h"
#include "shell/PristrojeDlg.h"
#include "support/ScriptedMessageBoxes.h"
#include "tools/instrument_sim/PtySimulator.h"
#include "tools/instrument_sim/SimArchive.h"

#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using modemdialtest::ClickButton;
using modemdialtest::OpenDialog;

using modemroute::kControllerAddress;

using modemroute::Click;
using modemroute::kNumber;
using modemroute::Until;
using modemroute::WithModal;

class ModemRouteTest : public modemroute::SimModemRouteFixture {};

TEST_F(ModemRouteTest, MarkAddDialMeasureRecordHangUpBusyAndLostCarrier)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    const QString lineName = QStringLiteral("modem (") + pty + QLatin1Char(')');

    // 1. "Modemy" with no modem line yet: the pseudo-terminal typed in and
    // marked as a modem becomes a line of its own.
    InModems([&](CTransferProgressDlg& dialog) {
        EXPECT_EQ(dialog.Tabs()->count(), 0);
        auto* port = dialog.findChild<QComboBox*>(QString::number(CTransferProgressDlg::IdModemPort));
        auto* onPort = dialog.findChild<QCheckBox*>(QString::number(CTransferProgressDlg::IdModemOnPort));
        ASSERT_NE(port, nullptr);
        port->lineEdit()->selectAll();
        QTest::keyClicks(port->lineEdit(), pty);
        EXPECT_FALSE(onPort->isChecked());
        Click(onPort);
        ASSERT_EQ(dialog.Tabs()->count(), 1);
        EXPECT_EQ(dialog.Tabs()->tabText(0), lineName);
        EXPECT_EQ(dialog.Shown().state, QStringLiteral("Modem není spojen - není požadován."));
    });
    EXPECT_EQ(platform::Settings().GetProfileInt("modemy", pty + QStringLiteral("_modem"), 0), 1);

    // 2. "Přidat přístroj" offers the line; with it the number is asked for.
    ASSERT_TRUE(WithModal<CAddInstrumentDlg>([this] { frame->Action(CMainFrame::kAddDevice)->trigger(); },
                                             [&](CAddInstrumentDlg& dialog) {
                                                 auto* port = dialog.Control<QComboBox>(CAddInstrumentDlg::IdPort);
                                                 const int index = port->findData(lineName);
                                                 ASSERT_GE(index, 0);
                                                 EXPECT_EQ(port->itemText(index), lineName + QStringLiteral(" ( modem )"));
                                                 port->setCurrentIndex(index);
                                                 auto* number = dialog.Control<QLineEdit>(CAddInstrumentDlg::IdTelephone);
                                                 ASSERT_TRUE(number->isEnabled());
                                                 QTest::keyClicks(number, QString::fromLatin1(kNumber));
                                                 auto* name = dialog.Control<QLineEdit>(CAddInstrumentDlg::IdName);
                                                 name->selectAll();
                                                 name->insert(QStringLiteral("Vodárna")); // typed: no key for "á"
                                                 auto* address = dialog.Control<QLineEdit>(CAddInstrumentDlg::IdAddress);
                                                 address->selectAll();
                                                 QTest::keyClicks(address, QStringLiteral("1"));
                                                 auto* type = dialog.Control<QComboBox>(CAddInstrumentDlg::IdType);
                                                 type->setCurrentIndex(type->findData(CPristroj::kVK));
                                                 for (int id : {CAddInstrumentDlg::IdMeasure, CAddInstrumentDlg::IdRecord}) {
                                                     auto* box = dialog.Control<QCheckBox>(id);
                                                     if (!box->isChecked())
                                                         Click(box);
                                                 }
                                                 QMetaObject::invokeMethod(dialog.Control<QPushButton>(1),
                                                                           &QPushButton::click, Qt::QueuedConnection);
                                             }));
    CPristroj* entry = Instrument();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_com, lineName);
    EXPECT_EQ(entry->m_telCislo, QString::fromLatin1(kNumber));

    // 3. The program dials the number (its dialog counts down and goes), and
    // measures over the call.
    ASSERT_TRUE(Until([&] { return Modem().InDataMode(); })) << Modem().commands.size();
    EXPECT_EQ(Modem().dials, 1);
    EXPECT_EQ(Modem().lastNumber, kNumber);
    const int before = line.RequestCount();
    ASSERT_TRUE(Until([&] { return line.RequestCount() >= before + 6; }));
    ASSERT_TRUE(Until([] { return OpenDialog() == nullptr; }));
    const CArchivData* archive = entry->GetArchivData();
    ASSERT_NE(archive, nullptr);
    const QString recorded = archive->GetFilePath();
    ModemStateTexts shown = Shown();
    EXPECT_EQ(shown.state, QStringLiteral("Modem je spojen."));
    EXPECT_EQ(shown.links, QStringLiteral("1"));

    // 4. "Ukončit spojení": the hang-up dialog counts down, the modem is
    // escaped and hung up, the call is counted.
    InModems([&](CTransferProgressDlg& dialog) {
        auto* hangUp = dialog.findChild<QPushButton*>(QString::number(CTransferProgressDlg::IdHangUp));
        ASSERT_TRUE(hangUp->isEnabled());
        hangUp->click();
        EXPECT_EQ(dialog.Shown().state, QStringLiteral("Modem není spojen - není požadován."));
        EXPECT_EQ(dialog.Shown().callAmount, QStringLiteral("--"));
    });
    EXPECT_EQ(Modem().escapes, 1);
    EXPECT_EQ(Modem().hangUps, 1);
    EXPECT_FALSE(Modem().OffHook());

    // What was measured over the call is in the archive once the
    // instrument stops measuring.
    ToggleMeasuring();
    ASSERT_TRUE(Until([&] { return !entry->m_merit; }));
    {
        CVKDownloadArchivData reader;
        ASSERT_TRUE(reader.OpenByPath(recorded)) << recorded.toStdString();
        int data = 0;
        ASSERT_TRUE(reader.OpenFirstBlock());
        do {
            for (const CArchivRecord& record : reader.CurrentBlock())
                data += record.IsData() ? 1 : 0;
        } while (reader.ReadNextBlock());
        EXPECT_GT(data, 0);
    }

    // 5. A busy number: the dial dialog says so and waits for OK.
    Script([](sim::ModemScript& s) { s.answer = sim::DialAnswer::Busy; });
    ToggleMeasuring();
    ASSERT_TRUE(Until([&] {
        CModemDialDlg* dialog = OpenDialog();
        return dialog && dialog->IsFinished();
    })) << "dials " << Modem().dials << " merit " << entry->m_merit << " boxes " << boxes.Requests().size() << " "
        << (boxes.Requests().empty() ? std::string() : boxes.Requests().back().text.toStdString()) << " dialog "
        << (OpenDialog() ? OpenDialog()->StatusText().toStdString() : std::string("none"));
    EXPECT_EQ(OpenDialog()->StatusText(), QStringLiteral("Obsazeno."));
    EXPECT_EQ(Modem().dials, 2);
    modemdialtest::ClickButton(OpenDialog());
    ASSERT_TRUE(Until([] { return OpenDialog() == nullptr; }));
    EXPECT_EQ(Shown().state, QStringLiteral("Modem není spojen - Chyba."));
    EXPECT_FALSE(Modem().OffHook());

    // 6. The carrier lost during a call: the line is failed, the call counted.
    Script([](sim::ModemScript& s) { s.answer = sim::DialAnswer::Connect; });
    if (entry->m_merit)
        ToggleMeasuring();
    ToggleMeasuring();
    ASSERT_TRUE(Until([&] { return Modem().InDataMode(); }));
    EXPECT_EQ(Modem().dials, 3);
    const int connected = line.RequestCount();
    ASSERT_TRUE(Until([&] { return line.RequestCount() >= connected + 2; }));
    Script([](sim::ModemScript& s) { s.dropNow = true; });
    ASSERT_TRUE(Until([&] { return Shown().state == QStringLiteral("Modem není spojen - Chyba."); }, 60));
    EXPECT_EQ(Modem().hangUps, 2);
    EXPECT_FALSE(Modem().OffHook());
    // The line's connect flag is clear: nothing dials, and the user is told
    // once, while the outages go on, how to dial again.
    const QString lost = QStringLiteral("bylo přerušeno");
    ASSERT_TRUE(Until([&] { return !shelltest::BoxesSaying(boxes, lost).isEmpty(); }, 60));
    const int polled = line.RequestCount();
    const CTime::time_type told = CTime::GetCurrentTime().GetTime();
    ASSERT_TRUE(Until([&] { return CTime::GetCurrentTime().GetTime() > told + 3 * entry->m_intervalMereni; }, 120));
    const QStringList notices = shelltest::BoxesSaying(boxes, lost);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(lineName)) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("Při výpadku modemu se pokusit navázat spojení")));
    EXPECT_EQ(Modem().dials, 3);
    EXPECT_EQ(line.RequestCount(), polled);
}

// A second link on the line of a measured instrument ("auto" in the add
// dialog) shares the call; leaving it must not hang up the call the
// measured instrument still uses.
TEST_F(ModemRouteTest, IdentifyingBesideAMeasuredInstrumentLeavesItsCallUp)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    MarkLine();
    AddMeasured();

    EXPECT_EQ(Identify(), CPristroj::kVK);
    EXPECT_EQ(Modem().dials, 1);
    EXPECT_EQ(Modem().hangUps, 0);
    EXPECT_TRUE(Modem().InDataMode());
    const ModemStateTexts shown = Shown();
    EXPECT_EQ(shown.state, QStringLiteral("Modem je spojen."));
    EXPECT_EQ(shown.links, QStringLiteral("1"));
    const int after = line.RequestCount();
    EXPECT_TRUE(Until([&] { return line.RequestCount() >= after + 3; }, 60)) << "the instrument goes on measuring";
}

// "auto" on a line with no call dials from the window: while the dial
// counts down the window is served, and of the program's windows only the
// dial's dialog takes input (the window waits under its wait box), and its
// Storno ends the dial before anything reaches the modem.
TEST_F(ModemRouteTest, IdentifyOnAnIdleLineServesTheWindowAndStornoDialsNothing)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    MarkLine();

    int servedDuringDial = 0;
    bool onlyTheDialTakesInput = false;
    std::atomic<bool> storno{false};
    // The count-down's seconds pass only once Storno is in: on a busy
    // machine the window may be served later than the line's fast clock
    // would otherwise run out.
    clock.settled = [&] { return storno.load(); };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        CModemDialDlg* dial = OpenDialog();
        if (!dial || storno)
            return;
        ++servedDuringDial;
        onlyTheDialTakesInput = modemdialtest::Reachable(dial) && !modemdialtest::Reachable(frame);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<CAddInstrumentDlg*>(window) && modemdialtest::Reachable(window))
                onlyTheDialTakesInput = false;
        modemdialtest::UserClick(modemdialtest::Button(dial));
        storno = true;
    });
    tick.start(0);
    Identify();
    tick.stop();
    clock.settled = nullptr;

    EXPECT_GE(servedDuringDial, 1) << "the window was not served while the dial counted down";
    EXPECT_TRUE(onlyTheDialTakesInput);
    EXPECT_EQ(Modem().dials, 0);
    EXPECT_TRUE(Modem().commands.empty());
    EXPECT_TRUE(Until([] { return OpenDialog() == nullptr; }));
    EXPECT_EQ(Shown().state, QStringLiteral("Modem není spojen - není požadován."));
}

// "Seznam přístrojů", the measured analyser, "Vlastnosti", a new number, OK,
// "Ano": the analyser's thread hangs up and dials the new number while the
// list waits for it. The dial's dialog stands where the user's input
// reaches it all along, and a busy number is told there and waits for the
// user's OK, the list still open behind it, after the wait ended.
TEST_F(ModemRouteTest, ADialFromTheInstrumentListTellsABusyNumberInReach)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    MarkLine();
    AddMeasured();
    Script([](sim::ModemScript& s) { s.answer = sim::DialAnswer::Busy; });
    const QString newNumber = QStringLiteral("0498765432");
    const QString caption = QStringLiteral("Spojení s modemem");

    int seen = 0;
    int outOfReach = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const CModemDialDlg* dial = OpenDialog();
        if (!dial || dial->windowTitle() != caption)
            return;
        ++seen;
        outOfReach += modemdialtest::Reachable(dial) ? 0 : 1;
    });
    watch.start(5);
    QString told;
    bool closedByTheUser = false;
    PropertiesFromList(
        [&](CAddInstrumentDlg& dialog) {
            auto* number = dialog.Control<QLineEdit>(CAddInstrumentDlg::IdTelephone);
            number->selectAll();
            QTest::keyClicks(number, newNumber);
        },
        [&](CPristrojeDlg&) {
            QPointer<CModemDialDlg> dial;
            ASSERT_TRUE(Until([&] { return (dial = OpenDialog()) && dial->windowTitle() == caption && dial->IsFinished(); },
                              60));
            told = dial->StatusText();
            EXPECT_TRUE(modemdialtest::Reachable(dial)) << "the list shuts the dial's dialog out";
            modemdialtest::UserClick(modemdialtest::Button(dial));
            closedByTheUser = Until([&] { return !dial || !dial->isVisible(); }, 10);
        });
    watch.stop();

    EXPECT_EQ(Modem().lastNumber, newNumber.toStdString());
    EXPECT_GT(seen, 0);
    EXPECT_EQ(outOfReach, 0) << "of " << seen;
    EXPECT_EQ(told, QStringLiteral("Obsazeno."));
    EXPECT_TRUE(closedByTheUser) << "the user's OK did not reach the dialog";
    EXPECT_TRUE(Until([] { return OpenDialog() == nullptr; }));
}

// "auto" on a line whose modem answers nothing (switched off, or the port is
// no modem): the window started the dial, so the wait for the answer to the
// modem's set-up is the window's, and the windows are served all through
// it. The dial then tells that there is no modem, having sent nothing but
// the set-up; its dialog tells it, and nothing tells it again.
TEST_F(ModemRouteTest, IdentifyOnASilentModemServesTheWindowsAndFindsNoModem)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    Script([](sim::ModemScript& s) { s.silent = true; });
    MarkLine();

    // The wait for the set-up's answer lasts some thirty of the line's
    // rounds: the windows' timer fires in each of them, and never in a wait
    // that holds the event loop until the modem answers.
    int servedWhileConfiguring = 0;
    QString finished;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        CModemDialDlg* dial = OpenDialog();
        if (!dial)
            return;
        if (dial->StatusText() == QStringLiteral("Probíhá konfigurace modemu.")) {
            ++servedWhileConfiguring;
        } else if (dial->IsFinished() && finished.isEmpty()) {
            finished = dial->StatusText();
            modemdialtest::ClickButton(dial);
        }
    });
    tick.start(0);
    Identify();
    EXPECT_TRUE(Until([] { return OpenDialog() == nullptr; }, 60));
    tick.stop();

    EXPECT_GE(servedWhileConfiguring, 10) << "the windows were not served while the modem did not answer";
    EXPECT_EQ(finished, QStringLiteral("Modem nenalezen."));
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().text.toStdString();
    EXPECT_EQ(Modem().commands, (std::vector<std::string>{CModemPort::kInitCommand}));
    EXPECT_EQ(Modem().dials, 0);
}

// "auto" while the measured instrument's thread dials the same line: the
// window's identification waits for that dial off the GUI thread, so the
// windows are served meanwhile (the dial's clock is held until the windows
// have been seen turning; a watchdog lets it go should they never turn).
// With the thread's call up the identification shares it; with the thread's
// dial cancelled by its own Storno the window dials the line itself.
class IdentifyBesideADialTest : public ModemRouteTest {
protected:
    struct Run {
        int type = 0;
        int ticksWhileHeld = 0;
        bool threadDialogCancelled = false;
    };

    Run IdentifyWhileTheThreadDials(bool stornoOnTheThreadsDial)
    {
        Run run;
        MarkLine();
        modemtest::HeldClock held(clock, 30000);
        AddAnalyser(true);
        QPointer<CModemDialDlg> threads;
        EXPECT_TRUE(Until([&] { return (threads = OpenDialog()) != nullptr; }, 20));

        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!held.Held())
                return;
            if (++run.ticksWhileHeld < 10)
                return;
            if (stornoOnTheThreadsDial && threads) {
                modemdialtest::ClickButton(threads);
                run.threadDialogCancelled = threads->IsCancelled();
            }
            held.Release();
        });
        tick.start(20);
        run.type = Identify();
        tick.stop();
        held.Release();
        EXPECT_TRUE(Until([] { return OpenDialog() == nullptr; }, 60));
        return run;
    }
};

TEST_F(IdentifyBesideADialTest, TheWindowsAreServedAndTheThreadsCallIsShared)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    const Run run = IdentifyWhileTheThreadDials(false);
    EXPECT_GE(run.ticksWhileHeld, 10) << "the windows froze while the thread dialled";
    EXPECT_EQ(run.type, CPristroj::kVK);
    EXPECT_EQ(Modem().dials, 1) << "the identification dialled a call that was already coming up";
    EXPECT_TRUE(Modem().InDataMode());
}

TEST_F(IdentifyBesideADialTest, StornoOnTheThreadsDialLetsTheWindowDialItself)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    const Run run = IdentifyWhileTheThreadDials(true);
    EXPECT_GE(run.ticksWhileHeld, 10) << "the windows froze while the thread dialled";
    EXPECT_TRUE(run.threadDialogCancelled);
    EXPECT_EQ(run.type, CPristroj::kVK);
    EXPECT_EQ(Modem().dials, 1) << "only the window's dial reaches the modem";
}

// "auto" at an address where nothing answers, on a plain serial line: the
// identification's retries take seconds, and the windows are served all
// through them; the user is then told as before.
class IdentifyOnAPlainLineTest : public modemroute::ModemRouteFixture {
protected:
    void SetUp() override
    {
        ModemRouteFixture::SetUp();
        if (HasFatalFailure())
            return;
        sim::Instrument analyser(sim::Family::VK, 1);
        sim::ServeDefaultMemory(analyser);
        line.AddInstrument(analyser);
        std::string error;
        ASSERT_TRUE(line.Start(error)) << error;
        pty = QString::fromStdString(line.SlavePath());
        CMavexApp::Environment env = shelltest::QuietEnvironment();
        env.enumeratePorts = [port = pty] {
            CSerialPortInfo info;
            info.devicePath = port;
            info.portName = port;
            return std::vector<CSerialPortInfo>{info};
        };
        app = std::make_unique<CMavexApp>(env);
        app->SetFamilies(CFamilyList(ProgramFamilies()));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("qorin01")}));
        app->MainFrame()->show();
    }
};

TEST_F(IdentifyOnAPlainLineTest, NobodyAtTheAddressServesTheWindowsAndTellsTheUser)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    int ticks = 0;
    int typeAfter = -1;
    ASSERT_TRUE(WithModal<CAddInstrumentDlg>(
        [this] { app->MainFrame()->Action(CMainFrame::kAddDevice)->trigger(); },
        [&](CAddInstrumentDlg& dialog) {
            auto* port = dialog.Control<QComboBox>(CAddInstrumentDlg::IdPort);
            const int index = port->findData(pty);
            ASSERT_GE(index, 0);
            port->setCurrentIndex(index);
            auto* address = dialog.Control<QLineEdit>(CAddInstrumentDlg::IdAddress);
            address->selectAll();
            QTest::keyClicks(address, QStringLiteral("9"));
            const int typeBefore = dialog.Control<QComboBox>(CAddInstrumentDlg::IdType)->currentData().toInt();
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
            tick.start(50);
            dialog.Control<QPushButton>(CAddInstrumentDlg::IdIdentify)->click();
            tick.stop();
            typeAfter = dialog.Control<QComboBox>(CAddInstrumentDlg::IdType)->currentData().toInt();
            EXPECT_EQ(typeAfter, typeBefore);
            EXPECT_EQ(address->text(), QStringLiteral("9"));
            QMetaObject::invokeMethod(dialog.Control<QPushButton>(2), &QPushButton::click, Qt::QueuedConnection);
        }));
    // Seconds of retries in 50 ms ticks: a handful at the least, none at
    // all in a wait that holds the event loop.
    EXPECT_GE(ticks, 5) << "the windows froze while nobody answered";
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests().back().text, QStringLiteral("Chybná nebo žádná odpověď."));
}

// The call still up when the program ends is hung up on the way out; its
// amount and time are in the line's totals that the next start reads.
TEST_F(ModemRouteTest, TheCallRunningAtExitGoesToTheStoredTotals)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    MarkLine();
    AddMeasured();
    ASSERT_TRUE(Until([&] { return Shown().callAmount != QStringLiteral("0 kB"); }));
    const QString lineName = LineName();

    app->ExitInstance();
    app.reset();
    EXPECT_EQ(Modem().hangUps, 1);
    platform::Settings stored;
    EXPECT_GE(stored.GetProfileInt("modemy", lineName + QStringLiteral("_pc"), 0), 1);
    EXPECT_GT(stored.GetProfileInt("modemy", lineName + QStringLiteral("_dc"), 0), 0);
}

// A port typed in "Modemy" while the machine does not list it (busy, say)
// keeps its line on every later start, whether the machine lists it then,
// with a description of its own, or not; the instrument on the line keeps
// its port.
TEST_F(ModemRouteTest, ATypedPortKeepsItsLineOnEveryStart)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    const QString port = QStringLiteral("ttyFAKE0");
    const QString lineName = QStringLiteral("modem (ttyFAKE0)");
    struct Start {
        const char* machine;
        bool listed;
    };
    const Start starts[] = {{"typed in, not listed", false}, {"listed with a description", true}, {"not listed", false}};
    for (const Start& start : starts) {
        SCOPED_TRACE(start.machine);
        shelltest::EndProgramAndLines(app, [] {});
        const auto machine = [port, listed = start.listed] {
            std::vector<CSerialPortInfo> ports;
            if (listed) {
                CSerialPortInfo info;
                info.portName = port;
                info.devicePath = QStringLiteral("/dev/") + port;
                info.description = QStringLiteral("FT232R USB UART");
                info.friendlyName = info.description + QStringLiteral(" (") + port + QLatin1Char(')');
                ports.push_back(info);
            }
            return ports;
        };
        CMavexApp::Environment env = shelltest::QuietEnvironment();
        env.modemClock = &clock;
        env.enumeratePorts = machine;
        env.modemLines = [machine] { return ModemLinesOf(machine(), platform::Settings()); };
        app = std::make_unique<CMavexApp>(env);
        app->SetFamilies(CFamilyList(ProgramFamilies()));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("qorin01")}));
        frame = app->MainFrame();
        if (&start == starts) {
            MarkLine(port);
            AddAnalyser(false, lineName);
        }
        CPristroj* entry = Instrument();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_com, lineName);
        EXPECT_TRUE(app->HasPort(lineName));
    }
}


// A dial from the window ("auto") that does not connect is told in the dial
// dialog, with the reason of each way a call fails to come up, and by
// nothing else. Without an answer the dial gives up 40 seconds after the
// dial command, on the modem line's clock.
TEST_F(ModemRouteTest, AFailedDialIsToldOnceInTheDialDialog)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    MarkLine();
    const struct {
        sim::DialAnswer answer;
        const char* text;
    } cases[] = {
        {sim::DialAnswer::NoAnswer, "Modem zavesen."},
        {sim::DialAnswer::NoDialtone, "Modem zavesen."},
        {sim::DialAnswer::Silence, "V zadaném intervalu se nepodařilo spojit s modem."},
    };
    int dials = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Script([&](sim::ModemScript& s) { s.answer = c.answer; });
        const FailedDial dial = WatchFailedDial([this] { Identify(); });

        EXPECT_EQ(dial.told, QString::fromUtf8(c.text));
        EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().text.toStdString();
        EXPECT_EQ(Modem().dials, ++dials);
        EXPECT_FALSE(Modem().OffHook());
        // The identification's link is gone, and with it the wish for a call.
        EXPECT_EQ(Shown().state, QStringLiteral("Modem není spojen - není požadován."));
        if (c.answer == sim::DialAnswer::Silence)
            ExpectGivenUpAtTheConnectTimeout(dial);
    }
}

// Storno while the modem is being set up ends the dial then and there: a
// modem that does not answer is not waited for, and a cancel is no failure
// to tell.
TEST_F(ModemRouteTest, StornoWhileTheModemIsSetUpEndsTheDialAtOnce)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Ok);
    Script([](sim::ModemScript& s) { s.silent = true; });
    MarkLine();

    bool storno = false;
    QString finished;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        CModemDialDlg* dial = OpenDialog();
        if (!dial)
            return;
        if (!storno && dial->StatusText() == QStringLiteral("Probíhá konfigurace modemu.")) {
            storno = true;
            ClickButton(dial);
        } else if (dial->IsFinished() && finished.isEmpty()) {
            finished = dial->StatusText();
            ClickButton(dial);
        }
    });
    tick.start(0);
    Identify();
    EXPECT_TRUE(Until([] { return OpenDialog() == nullptr; }, 60));
    tick.stop();

    EXPECT_TRUE(storno);
    EXPECT_TRUE(finished.isEmpty()) << "the dial went on after Storno and ended with: " << finished.toStdString();
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().text.toStdString();
    EXPECT_EQ(Modem().commands, (std::vector<std::string>{CModemPort::kInitCommand}));
    EXPECT_EQ(Modem().dials, 0);
    EXPECT_EQ(Shown().state, QStringLiteral("Modem není spojen - není požadován."));
}

// A Qorin controller behind the modem, added and measured as the analyser
// is: the program dials, records its values over the call into its
// archive, and hangs up when it stops measuring.
TEST_F(ModemRouteTest, AControllerIsMeasuredAndRecordedBehindTheModem)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    MarkLine();
    InAddDialog(
        [](CAddInstrumentDlg& dialog) {
            auto* name = dialog.Control<QLineEdit>(CAddInstrumentDlg::IdName);
            name->selectAll();
            name->insert(QStringLiteral("Kompenzace"));
            auto* type = dialog.Control<QComboBox>(CAddInstrumentDlg::IdType);
            type->setCurrentIndex(type->findData(CPristroj::kQorin));
            for (int id : {CAddInstrumentDlg::IdMeasure, CAddInstrumentDlg::IdRecord}) {
                auto* box = dialog.Control<QCheckBox>(id);
                if (!box->isChecked())
                    Click(box);
            }
            QMetaObject::invokeMethod(dialog.Control<QPushButton>(1), &QPushButton::click, Qt::QueuedConnection);
        },
        QString(), kControllerAddress);
    CPristroj* entry = shelltest::InstrumentNamed(*app, QStringLiteral("Kompenzace"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_adresa, kControllerAddress);
    EXPECT_EQ(entry->GetType(), CPristroj::kQorin);

    ASSERT_TRUE(Until([&] { return Modem().InDataMode(); }));
    ASSERT_TRUE(Until([] { return OpenDialog() == nullptr; }));
    // A few of its measurements stored.
    ASSERT_TRUE(Until([&] { return entry->GetArchivData()->GetNewestDataTime().GetTime() > 0; }, 120))
        << entry->GetErrorText().toStdString();
    EXPECT_EQ(Shown().state, QStringLiteral("Modem je spojen."));
    const QString recorded = entry->GetArchivData()->GetFilePath();

    ToggleMeasuring();
    ASSERT_TRUE(Until([&] { return !entry->m_merit && Modem().hangUps == 1; }));
    ASSERT_TRUE(Until([] { return OpenDialog() == nullptr; }));
    EXPECT_EQ(Modem().escapes, 1);
    EXPECT_EQ(Modem().dials, 1);
    EXPECT_FALSE(Modem().OffHook());
    const std::vector<std::int64_t> data = shelltest::DataSeconds<TArchivDownload<CQorinArchivData>>(recorded, CTime());
    EXPECT_FALSE(data.empty());
    EXPECT_NE(data, std::vector<std::int64_t>{-1}) << recorded.toStdString();
}

// "Přijmout data" for the analyser behind the modem. Nobody measures it
// first: the download window's work dials, reads the memory over the call
// into the new file and, done, hangs up with "+++" and ATH. Then it is
// measured: the download shares the call, which stays up for the
// measuring after the download.
TEST_F(ModemRouteTest, AMemoryDownloadHangsUpUnlessAnInstrumentStillMeasures)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    MarkLine();
    AddAnalyser(false);
    for (const bool measured : {false, true}) {
        SCOPED_TRACE(measured ? "measured" : "not measured");
        if (measured) {
            ToggleMeasuring();
            ASSERT_TRUE(Until([&] { return Modem().InDataMode(); }));
            ASSERT_TRUE(Until([] { return OpenDialog() == nullptr; }));
        }
        const sim::HayesModem before = Modem();
        boxes.Answer(ui::MsgAnswer::Ok); // "Stisknutím tlačítka OK začne příjem dat ..."
        CDownloaderView* view = shelltest::ReceiveFromInstrumentList(frame);
        ASSERT_NE(view, nullptr) << shelltest::BoxesSaying(boxes, QString()).join(u'|').toStdString();
        const QString file = static_cast<QLineEdit*>(view->Control(CDownloaderView::IdNewFile))->text();
        ASSERT_TRUE(shelltest::FinishDownload(*view));
        ASSERT_TRUE(Until([&] { return OpenDialog() == nullptr && Modem().hangUps == before.hangUps + (measured ? 0 : 1); }));

        const std::vector<std::int64_t> data = shelltest::DataSeconds<CVKDownloadArchivData>(file, CTime());
        EXPECT_NE(data, std::vector<std::int64_t>{-1}) << file.toStdString();
        EXPECT_GT(data.size(), 100u);
        const sim::HayesModem after = Modem();
        if (!measured) {
            EXPECT_EQ(after.dials, before.dials + 1);
            EXPECT_EQ(after.escapes, before.escapes + 1);
            EXPECT_FALSE(after.OffHook());
            EXPECT_EQ(Shown().state, QStringLiteral("Modem není spojen - není požadován."));
        } else {
            EXPECT_EQ(after.dials, before.dials);
            EXPECT_EQ(after.escapes, before.escapes);
            EXPECT_TRUE(after.InDataMode());
            EXPECT_EQ(Shown().state, QStringLiteral("Modem je spojen."));
            const int requests = line.RequestCount();
            EXPECT_TRUE(Until([&] { return line.RequestCount() >= requests + 3; }, 60)) << "the measuring goes on";
        }
    }
}

// A scheduled task for the analyser behind the modem: the download thread
// dials, the new records land in the task's archive, and the call is hung
// up with "+++" and ATH once the task is done.
TEST_F(ModemRouteTest, AScheduledDownloadDialsAndHangsUp)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    MarkLine();
    AddAnalyser(false);
    CPristroj* entry = Instrument();
    ASSERT_NE(entry, nullptr);
    // Eighty records a minute apart, the newest at 10:00; the task last
    // fetched the one of 9:51.
    const CTime newest(2024, 1, 15, 10, 0, 0);
    line.WithInstrument(1, [&](sim::Instrument& i) {
        i.FillArchive(0, 50, 12, 80);
        CPrevodTyp::TimeToBcd(i.blocks[0x14].data() + 28, newest);
        i.blocks[0x14][40] = 0x01; // a minute
        i.blocks[0x14][41] = 0;
    });
    int taskIndex = -1;
    {
        std::lock_guard list(app->Tasks().ListLock());
        CTask* task = app->Tasks().Add();
        task->m_active = 1;
        task->m_pristroj = entry->m_nazev;
        task->m_interval = 0; // 8 h
        task->m_lastTime = CTime(newest.GetTime() - 9 * 60);
        taskIndex = task->m_index;
    }
    const auto task = [&] {
        std::lock_guard list(app->Tasks().ListLock());
        const CTask* found = app->Tasks().Find(taskIndex);
        return found ? *found : CTask{};
    };
    shelltest::ClockedMessages host(app->Handle());
    host.now = CTime::time_type(newest.GetTime() - 9 * 60 + 8 * 3600 + 300);
    auto control = std::make_unique<testsupport::QuickDownloadControl>(app->Tasks(), host, std::chrono::milliseconds(1));
    ASSERT_TRUE(control->Start());

    EXPECT_TRUE(Until([&] {
        const CTask now = task();
        return !now.m_running && now.m_lastTime == newest;
    })) << "failures " << task().m_failures << " error " << task().m_error;
    EXPECT_TRUE(Until([&] { return Modem().hangUps == 1 && OpenDialog() == nullptr; }));
    testsupport::EndDownloadControl(control);

    EXPECT_EQ(task().m_failures, 0);
    EXPECT_EQ(Modem().dials, 1);
    EXPECT_EQ(Modem().escapes, 1);
    EXPECT_FALSE(Modem().OffHook());
    // The records land in the instrument's archive files.
    const QFileInfo base(entry->m_soubor);
    std::vector<std::int64_t> data;
    for (const QFileInfo& file : base.dir().entryInfoList({base.fileName() + QStringLiteral("*.vk")}, QDir::Files)) {
        const std::vector<std::int64_t> held = shelltest::DataSeconds<CVKDownloadArchivData>(file.filePath(), newest);
        if (held != std::vector<std::int64_t>{-1})
            data.insert(data.end(), held.begin(), held.end());
    }
    std::vector<std::int64_t> served;
    for (int minute = -9; minute <= 0; ++minute)
        served.push_back(minute * 60);
    EXPECT_EQ(data, served) << base.filePath().toStdString();
}

// The engineer ticks "Při výpadku modemu se pokusit navázat spojení" for the
// line in "Obecná nastavení" (the machine has a serial port beside the
// modem, so the page shows its ports). The call carrying the measured
// analyser is lost twice; each time the program dials again by itself and
// the recording goes on, with nothing for the user to answer.
TEST_F(ModemRouteTest, WithTheLinesFlagTickedALostCallIsDialledAgain)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    shelltest::EndProgramAndLines(app, [] {});
    StartProgram(modemroute::EnvironmentWithASerialPort());
    if (HasFatalFailure())
        return;
    MarkLine();
    TickConnectFlag();

    AddMeasured();
    CPristroj* entry = Instrument();
    ASSERT_NE(entry, nullptr);
    // The line's clock (its pauses before a new dial) moves a second every
    // tenth of a second of the test.
    QTimer seconds;
    QObject::connect(&seconds, &QTimer::timeout, [this] { clock.now += 1; });
    seconds.start(100);
    for (int drop = 1; drop <= 2; ++drop) {
        SCOPED_TRACE(drop);
        Script([](sim::ModemScript& s) { s.dropNow = true; });
        ASSERT_TRUE(Until([&] { return Modem().hangUps == drop; }, 60));
        const CTime::time_type lost = CTime::GetCurrentTime().GetTime();
        // Dialled again, and measured and stored after the loss.
        ASSERT_TRUE(Until([&] {
            return Modem().dials == 1 + drop && Modem().InDataMode()
                   && entry->GetArchivData()->GetNewestDataTime().GetTime() > lost;
        }))
            << entry->GetErrorText().toStdString();
        ASSERT_TRUE(Until([] { return OpenDialog() == nullptr; }));
        EXPECT_EQ(Shown().state, QStringLiteral("Modem je spojen."));
    }
    EXPECT_TRUE(shelltest::BoxesSaying(boxes, QStringLiteral("bylo přerušeno")).isEmpty());
    EXPECT_EQ(entry->m_merit, 1);
}

} // namespace
