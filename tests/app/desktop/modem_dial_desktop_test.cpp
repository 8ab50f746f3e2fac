// A modem line's dial started from the instrument list, on a desktop whose
// window manager stacks and activates the windows: "Seznam přístrojů", the
// analyser behind the simulated modem, "Vlastnosti", a new number, OK,
// "Ano". The dial's dialog comes up in front of the list, active, and takes
// the clicks of the desktop's pointer: Storno while the list waits for the
// analyser's thread, OK under a busy number after the wait ended.
// tests/app/desktop/on-desktop.sh makes the desktop; on the offscreen
// platform the tests do not run.
#include "DesktopWindows.h"
#include "shell/ModemRouteSupport.h"

#include "link/ModemSettings.h"
#include "link_ui/ModemDialTestSupport.h"
#include "platform/Settings.h"
#include "shell/DeviceRegistry.h"
#include "shell/PristrojeDlg.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/FileWrites.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

using modemdialtest::OpenDialog;
using modemroute::Until;

const QString kDialCaption = QStringLiteral("Spojení s modemem");
const QString kNewNumber = QStringLiteral("0498765432");

class ModemDialDesktopTest : public modemroute::SimModemRouteFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a desktop: run through tests/app/desktop/on-desktop.sh";
        SimModemRouteFixture::SetUp();
        if (HasFatalFailure())
            return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame)) << "the window manager did not activate the main window";
        MarkLine();
    }

    static CPristrojeDlg* List()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* list = qobject_cast<CPristrojeDlg*>(window); list && list->isVisible())
                return list;
        return nullptr;
    }
    static CModemDialDlg* Dial()
    {
        CModemDialDlg* dial = OpenDialog();
        return dial && dial->windowTitle() == kDialCaption ? dial : nullptr;
    }
    // The dial's dialog is the active window, above the list.
    static bool InFront(const CModemDialDlg& dial)
    {
        const CPristrojeDlg* list = List();
        return dial.isActiveWindow() && list && desktoptest::StackedAbove(dial, *list);
    }

    static void NewNumber(CAddInstrumentDlg& dialog)
    {
        auto* number = dialog.Control<QLineEdit>(CAddInstrumentDlg::IdTelephone);
        number->selectAll();
        QTest::keyClicks(number, kNewNumber);
    }
};

// The analyser, not measured yet, gets a new number and "měřit": its thread
// dials while the list waits for it. The countdown stands still until the
// pointer's Storno is in (a watchdog lets it go should it never come); the
// windows are watched from the program's own event loop, as it turns in the
// wait, never from one of the test's.
TEST_F(ModemDialDesktopTest, StornoOnTheDialOfTheListWaitingForItsThread)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    AddAnalyserWith({CAddInstrumentDlg::IdMeasure}, false);

    modemtest::HeldClock held(clock, 60000);

    bool seen = false;
    bool inFront = false;
    bool clicked = false;
    bool waitOver = false;
    bool clickedInTheWait = false;
    bool cancelled = false;
    QDeadlineTimer deadline;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        CModemDialDlg* dial = Dial();
        if (!held.Held() || !dial)
            return;
        if (!seen) {
            seen = true;
            deadline.setRemainingTime(5000);
        }
        if (!clicked) {
            inFront = InFront(*dial);
            if (!inFront && !deadline.hasExpired())
                return;
            clicked = desktoptest::PointerClick(*modemdialtest::Button(dial));
            clickedInTheWait = !waitOver;
            deadline.setRemainingTime(10000);
            return;
        }
        cancelled = dial->IsCancelled();
        if (cancelled || deadline.hasExpired())
            held.Release();
    });
    watch.start(100);
    PropertiesFromList(
        [](CAddInstrumentDlg& dialog) {
            NewNumber(dialog);
            modemroute::Click(dialog.Control<QCheckBox>(CAddInstrumentDlg::IdMeasure));
        },
        [&](CPristrojeDlg&) { waitOver = true; });
    watch.stop();
    held.Release();

    EXPECT_TRUE(seen) << "no dial dialog came";
    EXPECT_TRUE(inFront) << "the dial's dialog is not the active window above the list";
    EXPECT_TRUE(clicked) << "the pointer could not be used";
    EXPECT_TRUE(clickedInTheWait) << "the list's wait for the thread was over before the click";
    EXPECT_TRUE(cancelled) << "the pointer's Storno did not reach the dial's dialog";
    EXPECT_TRUE(Until([] { return OpenDialog() == nullptr; }, 60));
    EXPECT_EQ(Modem().dials, 0) << "the dial went on after Storno";
}

// The measured analyser gets a new number, which is busy: after the wait
// for its thread the dialog tells it, in front of the list and active, and
// the pointer's OK closes it.
TEST_F(ModemDialDesktopTest, ABusyNumberIsToldInFrontOfTheListAfterTheWait)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    AddMeasured();
    Script([](sim::ModemScript& s) { s.answer = sim::DialAnswer::Busy; });

    PropertiesFromList(NewNumber, [](CPristrojeDlg&) {
        QPointer<CModemDialDlg> dial;
        ASSERT_TRUE(Until([&] { return (dial = Dial()) && dial->IsFinished(); }, 60));
        EXPECT_EQ(dial->StatusText(), QStringLiteral("Obsazeno."));
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return dial && InFront(*dial);
            },
            15000))
            << "the dial's dialog is not the active window above the list";
        ASSERT_TRUE(dial);
        ASSERT_TRUE(desktoptest::PointerClick(*modemdialtest::Button(dial)));
        EXPECT_TRUE(Until([&] { return !dial || !dial->isVisible(); }, 10)) << "the pointer's OK did not reach it";
    });
    EXPECT_EQ(Modem().lastNumber, kNewNumber.toStdString());
}

// The analyser measured over the line, and the program started again: its
// thread dials at the start, with no window waiting for it. While the
// countdown stands still the user opens "Seznam přístrojů" from the tool
// bar and looks at the analyser ("Vlastnosti", Storno), then leaves the list
// with "Konec", all by the desktop's pointer. The dial's dialog stays where
// the pointer reaches it, above the list, and the main window stays the
// user's: the list opens again from its tool bar while the line is dialled.
TEST_F(ModemDialDesktopTest, TheStartsDialStaysAboveTheListAndLeavesTheMainWindowFree)
{
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
    AddMeasured();
    shelltest::EndProgramAndLines(app, [] {});
    modemtest::HeldClock held(clock, 60000);
    CMavexApp::Environment env = shelltest::QuietEnvironment();
    env.modemLines = [] { return ModemLinesOf({}, platform::Settings()); };
    StartProgram(env);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QPointer<CModemDialDlg> dial;
    ASSERT_TRUE(Until([&] { return (dial = Dial()) != nullptr; }, 30)) << "the start did not dial";
    QToolButton* listButton = nullptr;
    for (QToolButton* button : frame->findChildren<QToolButton*>())
        if (button->text() == QStringLiteral("Seznam přístrojů") && button->isVisible())
            listButton = button;
    ASSERT_NE(listButton, nullptr);

    // Each step waits for the window it works in, and a second for the
    // window manager; the steps run from the program's own event loop,
    // which the list's turns inside.
    int step = 0;
    QDeadlineTimer settled;
    QDeadlineTimer stalled;
    bool aboveTheList = false;
    bool aboveTheClickedList = false;
    bool listAgain = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        CPristrojeDlg* list = List();
        auto* properties = qobject_cast<CAddInstrumentDlg*>(QApplication::activeModalWidget());
        const bool ready = settled.hasExpired();
        // A step that never comes ends the list, for the test to tell.
        if (stalled.hasExpired() && step < 6) {
            QWidget* modal = QApplication::activeModalWidget();
            ADD_FAILURE() << "stopped at step " << step << " under "
                          << (modal ? modal->metaObject()->className() : "no modal window");
            step = 6;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(window);
                    dialog && dialog->isVisible() && !qobject_cast<CModemDialDlg*>(window))
                    dialog->reject();
            return;
        }
        switch (step) {
        case 0: { // the list opened over the dial; a click on its title
                  // bar, which the window manager raises it for
            if (!list || !ready)
                return;
            aboveTheList = dial && desktoptest::StackedAbove(*dial, *list);
            const QRect frameRect = list->frameGeometry();
            const QPoint title(frameRect.center().x(), (frameRect.top() + list->geometry().top()) / 2);
            if (dial && dial->frameGeometry().contains(title))
                ADD_FAILURE() << "the dial covers the list's title bar";
            desktoptest::PointerClickAt(title);
            break;
        }
        case 1:
            if (!list || !ready)
                return;
            aboveTheClickedList = dial && desktoptest::StackedAbove(*dial, *list);
            QTest::mouseClick(list->List()->viewport(), Qt::LeftButton, {},
                              list->List()->visualRect(list->List()->model()->index(0, 0)).center());
            desktoptest::PointerClick(*list->Button(CPristrojeDlg::IdProperties));
            break;
        case 2: // "Vlastnosti" left with Storno
            if (!properties || !ready)
                return;
            desktoptest::PointerClick(*properties->Control<QPushButton>(2));
            break;
        case 3: // the list left with "Konec"
            if (!list || properties || !ready)
                return;
            desktoptest::PointerClick(*list->Button(CPristrojeDlg::IdEnd));
            break;
        case 4: // the main window's tool bar again
            if (list || !ready)
                return;
            desktoptest::PointerClick(*listButton);
            break;
        case 5:
            if (!list || !ready) {
                if (settled.hasExpired() && !list)
                    step = 6; // the list never came
                return;
            }
            listAgain = true;
            desktoptest::PointerClick(*list->Button(CPristrojeDlg::IdEnd));
            break;
        default:
            return;
        }
        ++step;
        settled.setRemainingTime(1000);
        stalled.setRemainingTime(15000);
    });
    settled.setRemainingTime(0);
    stalled.setRemainingTime(15000);
    watch.start(100);
    ASSERT_TRUE(desktoptest::PointerClick(*listButton));
    EXPECT_TRUE(Until([&] { return step >= 6 && !List(); }, 60)) << "stopped at step " << step;
    watch.stop();

    EXPECT_TRUE(aboveTheList) << "the dial's dialog went under the list";
    EXPECT_TRUE(aboveTheClickedList) << "a click on the list buried the dial's dialog";
    EXPECT_TRUE(listAgain) << "the dial's dialog holds the main window";
    ASSERT_TRUE(dial);
    ASSERT_TRUE(desktoptest::PointerClick(*modemdialtest::Button(dial)));
    EXPECT_TRUE(Until([&] { return !dial || dial->IsCancelled(); }, 10)) << "the pointer's Storno did not reach it";
    held.Release();
    EXPECT_TRUE(Until([] { return OpenDialog() == nullptr; }, 60));
}

// The box of the program's own (not a question) on the screen, or null.
QMessageBox* Notice()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && !box->button(QMessageBox::Yes))
            return box;
    return nullptr;
}

// The dial told "Obsazeno." and a box of the program's came after it: the
// dial's dialog stays above the box, both within reach of the desktop's
// pointer, which closes them in the order given. A question on the way is
// answered "Ano" by the pointer. The boxes turn loops of their own: the
// steps run from the program's event loop, a second apart for the window
// manager; `route` starts what dials.
void ExpectTheDialAboveTheBoxAfterIt(const std::function<void(const std::function<bool()>&)>& route, bool boxFirst,
                                     const std::function<void()>& bothUp)
{
    QPointer<CModemDialDlg> dial;
    QPointer<QMessageBox> box;
    int step = 0;
    bool above = false, reachable = false, firstGone = false, bothGone = false;
    QString told;
    QDeadlineTimer settled;
    QList<QMessageBox*> answered;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* question = qobject_cast<QMessageBox*>(window);
                question && question->isVisible() && question->button(QMessageBox::Yes) && !answered.contains(question)) {
                answered << question;
                QTimer::singleShot(500, question,
                                   [question] { desktoptest::PointerClick(*question->button(QMessageBox::Yes)); });
            }
        if (step == 0) {
            dial = OpenDialog();
            if (!(dial && dial->IsFinished() && (box = Notice())))
                return;
            bothUp();
        } else if (!settled.hasExpired()) {
            return;
        }
        QWidget* dialButton = dial ? modemdialtest::Button(dial) : nullptr;
        QWidget* boxButton = box ? box->button(QMessageBox::Ok) : nullptr;
        switch (step) {
        case 0:
            break;
        case 1:
            if (!dialButton || !boxButton)
                return;
            told = dial->StatusText();
            above = desktoptest::StackedAbove(*dial, *box);
            reachable = modemdialtest::Reachable(dial) && modemdialtest::Reachable(box);
            desktoptest::PointerClick(boxFirst ? *boxButton : *dialButton);
            break;
        case 2:
            firstGone = boxFirst ? !box || !box->isVisible() : !dial || !dial->isVisible();
            if (QWidget* other = boxFirst ? dialButton : boxButton)
                desktoptest::PointerClick(*other);
            break;
        case 3:
            bothGone = (!box || !box->isVisible()) && (!dial || !dial->isVisible());
            break;
        default:
            return;
        }
        ++step;
        settled.setRemainingTime(1000);
    });
    watch.start(100);
    route([&] { return step >= 4; });
    watch.stop();
    EXPECT_EQ(step, 4) << "no finished dial with a box after it";
    EXPECT_EQ(told, QStringLiteral("Obsazeno."));
    EXPECT_TRUE(above) << "the dial's dialog went under the box";
    EXPECT_TRUE(reachable) << "the dial's dialog or the box is shut out";
    EXPECT_TRUE(firstGone) << "the first click did not reach its window";
    EXPECT_TRUE(bothGone) << "the second click did not reach its window";
    // Whatever the clicks left goes before the next round.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* left = qobject_cast<QMessageBox*>(window); left && left->isVisible())
            left->done(QMessageBox::Ok);
}

// The analyser's number busy, the program started again with the analyser
// measured (the start's dial, which no window waits for; the folder of its
// archive gone, which the program tells of in a box of its own), or not
// measured and "měřit" ticked in its "Vlastnosti" (the list waits for its
// thread's dial; the disk takes no more of the settings file, which the
// program tells). Each dial tells "Obsazeno." and the box comes after it. A
// few rounds: the window manager stacks the box as it comes, at a moment of
// its own.
TEST_F(ModemDialDesktopTest, ABusyDialStaysAboveTheBoxThatCameAfterIt)
{
    {
        ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::Yes);
        AddMeasured();
    }
    Script([](sim::ModemScript& s) { s.answer = sim::DialAnswer::Busy; });
    for (int round = 0; round < 4; ++round) {
        const bool fromTheList = round >= 2;
        SCOPED_TRACE(fromTheList ? "from the list" : "at the start");
        shelltest::EndProgramAndLines(app, [] {});
        {
            platform::Settings store;
            const platform::SettingsSection key = CDeviceRegistry::Key(QStringLiteral("Vodárna"));
            if (!fromTheList) {
                store.WriteProfileString(key, QStringLiteral("soubor"), dir.filePath(QStringLiteral("chybi/Vodarna")));
                store.WriteProfileInt(key, QStringLiteral("zaznamenavat"), 1);
            }
            store.WriteProfileInt(key, QStringLiteral("merit"), fromTheList ? 0 : 1);
        }
        CMavexApp::Environment env = shelltest::QuietEnvironment();
        env.modemLines = [] { return ModemLinesOf({}, platform::Settings()); };
        StartProgram(env);
        ASSERT_FALSE(HasFatalFailure());
        std::optional<testsupport::FileSizeLimit> full;
        ExpectTheDialAboveTheBoxAfterIt(
            [&](const std::function<bool()>& done) {
                if (!fromTheList) {
                    EXPECT_TRUE(Until(done, 90));
                    return;
                }
                PropertiesFromList(
                    [&](CAddInstrumentDlg& dialog) {
                        modemroute::Click(dialog.Control<QCheckBox>(CAddInstrumentDlg::IdMeasure));
                        full.emplace(QFileInfo(platform::Settings().FileName()).size() / 2);
                    },
                    [&](CPristrojeDlg&) { EXPECT_TRUE(Until(done, 90)); });
            },
            round % 2, [&] { full.reset(); });
        full.reset();
    }
}

} // namespace
