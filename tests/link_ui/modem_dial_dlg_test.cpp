#include "ModemDialTestSupport.h"
#include "platform/ui/WaitDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>

#include <atomic>
#include <thread>
#include <vector>

using modemdialtest::OpenDialog;
using modemdialtest::PumpUntil;

// A busy line as the dialling thread reports it: the dialog comes up on the
// user-interface thread while the main window keeps running, shows the
// caption and "Obsazeno.", and stays up with OK after the thread let go.
TEST(ModemDialDlg, BusyLineShowsItsReasonAndWaitsForOk)
{
    std::atomic<int> stage{0};
    std::thread dialling([&] {
        auto dialog = MakeModemDialogStarter()();
        ASSERT_NE(dialog, nullptr);
        dialog->SetCaption(QStringLiteral("Spojení s modemem"));
        dialog->SetStatus(QStringLiteral("Obsazeno."));
        dialog->Done(IModemDialog::kFinished);
        stage = 1;
        dialog->Close();
        stage = 2;
    });
    // The thread went on without waiting for the dialog, which catches up.
    ASSERT_TRUE(PumpUntil([&] { return stage == 2 && OpenDialog() && OpenDialog()->IsFinished(); }));
    dialling.join();
    CModemDialDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Spojení s modemem"));
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("Obsazeno."));
    EXPECT_EQ(dialog->ButtonText(), QStringLiteral("OK"));
    modemdialtest::ClickButton(dialog);
    EXPECT_TRUE(PumpUntil([] { return OpenDialog() == nullptr; }));
}

// The button cancels the dial while it runs; the dialling thread sees it,
// closes the dialog, and the window cannot be closed under it before.
TEST(ModemDialDlg, CancelIsSeenByTheDiallingThread)
{
    std::atomic<bool> cancelled{false};
    std::atomic<bool> up{false};
    std::atomic<bool> done{false};
    std::thread dialling([&] {
        auto dialog = MakeModemDialogStarter()();
        up = true;
        while (!dialog->QueryCancel())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancelled = true;
        dialog->Close();
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return up.load() && OpenDialog() != nullptr; }));
    CModemDialDlg* dialog = OpenDialog();
    const int before = dialog->Picture();
    dialog->Blink();
    EXPECT_NE(dialog->Picture(), before);
    EXPECT_EQ(dialog->ButtonText(), QStringLiteral("Storno"));
    dialog->close(); // a close while dialling only cancels
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    dialling.join();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(PumpUntil([] { return OpenDialog() == nullptr; }));
}

// The user-interface thread may itself wait for the dialling thread (an
// instrument started or stopped from the instrument list waits for its
// thread): the dial goes on meanwhile, and its dialog, opened over that
// list, stays when the list is closed.
TEST(ModemDialDlg, TheDialGoesOnWhileTheWindowWaitsAndOutlivesTheDialogItCameFrom)
{
    auto list = std::make_unique<QDialog>();
    ASSERT_TRUE(modemdialtest::ShowModal(*list));

    std::atomic<bool> done{false};
    std::thread dialling([&] {
        auto dialog = MakeModemDialogStarter()();
        dialog->SetCaption(QStringLiteral("Spojení s modemem"));
        dialog->SetStatus(QStringLiteral("Obsazeno."));
        dialog->Done(IModemDialog::kFinished);
        dialog->Close();
        done = true;
    });
    // The wait of the user-interface thread, without serving the window.
    const QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(done.load());
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    dialling.join();

    ASSERT_TRUE(PumpUntil([] { return OpenDialog() && OpenDialog()->IsFinished(); }));
    EXPECT_TRUE(modemdialtest::Reachable(OpenDialog())) << "the list shuts it out";
    list->done(QDialog::Rejected);
    list.reset();
    QCoreApplication::processEvents();
    CModemDialDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("Obsazeno."));
    EXPECT_TRUE(modemdialtest::Reachable(dialog));
    modemdialtest::UserClick(modemdialtest::Button(dialog));
    EXPECT_TRUE(PumpUntil([] { return OpenDialog() == nullptr; }));
}

// A dial worked from a window holds the windows with its dialog, running or
// finished; a modal window that something else opens meanwhile (another
// instrument's message, a timer's dialog) takes the user's input from then
// on. The dial dialog stays within reach over it: its Storno stops the dial,
// its OK closes it, and the later window still takes the user's input.
TEST(ModemDialDlg, AModalWindowOpenedLaterDoesNotShutOutTheDialOfAWindow)
{
    const struct {
        const char* how;
        bool finished;
    } cases[] = {
        {"while the number is dialled", false},
        {"once the dial told how it ended", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto dialog = MakeModemDialogStarter()();
        ASSERT_NE(dialog, nullptr);
        dialog->SetCaption(QStringLiteral("Spojení s modemem"));
        if (c.finished) {
            dialog->SetStatus(QStringLiteral("Obsazeno."));
            dialog->Done(IModemDialog::kFinished);
            dialog.reset();
        } else {
            dialog->SetStatus(QStringLiteral("Probíhá vytáčení modemu."));
        }
        CModemDialDlg* dial = OpenDialog();
        ASSERT_NE(dial, nullptr);
        ASSERT_TRUE(modemdialtest::Reachable(dial));

        QDialog later;
        ASSERT_TRUE(modemdialtest::ShowModal(later));
        testsupport::EventPass(10);
        EXPECT_TRUE(modemdialtest::Reachable(dial)) << "the later window shuts out the dial dialog";
        EXPECT_TRUE(modemdialtest::Reachable(&later));
        modemdialtest::UserClick(modemdialtest::Button(dial));
        if (c.finished) {
            EXPECT_TRUE(PumpUntil([] { return OpenDialog() == nullptr; }));
        } else {
            EXPECT_TRUE(dialog->QueryCancel());
            dialog->Close();
            dialog.reset();
            EXPECT_TRUE(PumpUntil([] { return OpenDialog() == nullptr; }));
        }
        later.done(QDialog::Rejected);
        // Whatever the user has not closed goes before the next case.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* left = qobject_cast<CModemDialDlg*>(window))
                delete left;
    }
}

// The start dials two lines from the instruments' threads while the user
// works: their dialogs hold no window, and none stands on the other, so
// that each follows the window it was opened over. A list the user opens
// meanwhile takes them along within reach and leaves the main window free
// when it closes; a window's own dial and a box opened over it leave every
// dialog within reach.
TEST(ModemDialDlg, TheThreadsDialsHoldNoWindowAndStandOnNoOtherDial)
{
    QWidget mainWindow;
    mainWindow.show();
    mainWindow.activateWindow();
    // The lines let go of their dials whatever the test's end.
    struct Lines {
        std::atomic<bool> release{false};
        std::vector<std::thread> threads;
        ~Lines()
        {
            release = true;
            for (std::thread& line : threads)
                line.join();
        }
    } lines;
    std::atomic<bool>& release = lines.release;
    const auto threadDial = [&](int line) {
        lines.threads.emplace_back([&release, line] {
            auto dialog = MakeModemDialogStarter()();
            dialog->SetCaption(QStringLiteral("Spojení s modemem %1").arg(line));
            dialog->SetStatus(QStringLiteral("Probíhá vytáčení modemu."));
            while (!release && !dialog->QueryCancel())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            dialog->Close();
        });
    };
    const auto dials = [] {
        std::vector<CModemDialDlg*> found;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dial = qobject_cast<CModemDialDlg*>(window); dial && dial->isVisible())
                found.push_back(dial);
        return found;
    };
    const auto everyDialInReachOnNoOther = [&] {
        for (CModemDialDlg* dial : dials()) {
            EXPECT_TRUE(modemdialtest::Reachable(dial)) << qPrintable(dial->windowTitle());
            for (QWidget* w = dial->parentWidget(); w; w = w->parentWidget())
                EXPECT_EQ(qobject_cast<CModemDialDlg*>(w), nullptr)
                    << qPrintable(dial->windowTitle()) << " stands on " << qPrintable(w->windowTitle());
        }
    };

    threadDial(2);
    ASSERT_TRUE(PumpUntil([&] { return dials().size() == 1; }));
    // The user clicked into it: the next line's dialog comes up over it.
    dials().front()->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == dials().front(); }));
    threadDial(3);
    ASSERT_TRUE(PumpUntil([&] { return dials().size() == 2; }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a thread's dial holds the windows";
    everyDialInReachOnNoOther();

    {
        QDialog list(&mainWindow);
        ASSERT_TRUE(modemdialtest::ShowModal(list));
        testsupport::EventPass(10);
        everyDialInReachOnNoOther();
        EXPECT_TRUE(modemdialtest::Reachable(&list));

        // "Vlastnosti" › OK: the list waits for a line it works itself.
        auto windowDial = MakeModemDialogStarter()();
        windowDial->SetCaption(QStringLiteral("Spojení s modemem 1"));
        ASSERT_TRUE(PumpUntil([&] { return dials().size() == 3; }));
        QDialog box(&list);
        ASSERT_TRUE(modemdialtest::ShowModal(box));
        testsupport::EventPass(10);
        everyDialInReachOnNoOther();
        box.done(QDialog::Rejected);
        testsupport::EventPass(10);
        windowDial->SetStatus(QStringLiteral("Obsazeno."));
        windowDial->Done(IModemDialog::kFinished);
        windowDial->Close();
        windowDial.reset();
        for (CModemDialDlg* dial : dials())
            if (dial->windowTitle().endsWith(u'1'))
                modemdialtest::UserClick(modemdialtest::Button(dial));
        ASSERT_TRUE(PumpUntil([&] { return dials().size() == 2; }));
        list.done(QDialog::Rejected);
        testsupport::EventPass(10);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a thread's dial holds the main window";
    EXPECT_TRUE(modemdialtest::Reachable(&mainWindow));
    everyDialInReachOnNoOther();

    release = true;
    EXPECT_TRUE(PumpUntil([&] { return dials().empty(); }));
}

// The list waits under its wait box when a line's dial is up: for that
// line's instrument thread (the dial comes up over the wait), or for
// another exchange (the wait comes up over a dial already running). The
// wait holds the windows and the dial stays within reach, its Storno
// answered; once the wait is over, and once the list is closed, the windows
// are free, and the dial was never taken off the screen for either, nor the
// keyboard it had.
TEST(ModemDialDlg, AWindowsWaitHoldsTheWindowsAndLeavesTheDialInReach)
{
    for (const bool waitOverDial : {false, true}) {
        SCOPED_TRACE(waitOverDial ? "the wait comes over the dial" : "the dial comes over the wait");
        QWidget mainWindow;
        mainWindow.show();
        mainWindow.activateWindow();
        std::atomic<bool> release{false};
        std::thread line;
        const auto dial = [&] {
            line = std::thread([&release] {
                auto dialog = MakeModemDialogStarter()();
                dialog->SetCaption(QStringLiteral("Spojení s modemem"));
                dialog->SetStatus(QStringLiteral("Probíhá vytáčení modemu."));
                while (!release && !dialog->QueryCancel())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                dialog->Close();
            });
            ASSERT_TRUE(PumpUntil([] { return OpenDialog() != nullptr; }));
            ASSERT_TRUE(PumpUntil([] { return QApplication::activeWindow() == OpenDialog(); }));
        };
        struct HideCount : QObject {
            int hides = 0;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                hides += event->type() == QEvent::Hide && qobject_cast<CModemDialDlg*>(watched);
                return false;
            }
        } hideCount;
        qApp->installEventFilter(&hideCount);
        if (waitOverDial)
            dial();
        auto list = std::make_unique<QDialog>(&mainWindow);
        ASSERT_TRUE(modemdialtest::ShowModal(*list));
        {
            ui::CWaitDlg wait(list.get());
            wait.setWindowModality(Qt::ApplicationModal);
            wait.show();
            ASSERT_TRUE(PumpUntil([&] { return QApplication::activeModalWidget() == &wait; }));
            if (!waitOverDial)
                dial();
            testsupport::EventPass(10);
            ASSERT_NE(OpenDialog(), nullptr);
            EXPECT_TRUE(modemdialtest::Reachable(OpenDialog())) << "the wait shuts out the dial";
            EXPECT_FALSE(modemdialtest::Reachable(list.get())) << "the list is free during the wait";
            wait.close();
        }
        EXPECT_TRUE(PumpUntil([&] { return QApplication::activeModalWidget() == list.get(); }))
            << "the dial holds the windows after the wait";
        testsupport::EventPass(10);
        EXPECT_TRUE(modemdialtest::Reachable(list.get()));
        ASSERT_NE(OpenDialog(), nullptr);
        EXPECT_TRUE(modemdialtest::Reachable(OpenDialog())) << "the list shuts out the dial after the wait";
        list->done(QDialog::Rejected);
        list.reset();
        testsupport::EventPass(10);
        EXPECT_TRUE(modemdialtest::Reachable(&mainWindow));
        ASSERT_NE(OpenDialog(), nullptr);
        EXPECT_TRUE(modemdialtest::Reachable(OpenDialog()));
        EXPECT_EQ(hideCount.hides, 0) << "the dial left the screen as the wait or the list came or went";
        if (!waitOverDial) {
            EXPECT_EQ(QApplication::activeWindow(), OpenDialog()) << "the dial lost the keyboard as the wait or the list ended";
        }
        modemdialtest::UserClick(modemdialtest::Button(OpenDialog()));
        EXPECT_TRUE(PumpUntil([] { return OpenDialog() == nullptr; }));
        release = true;
        line.join();
        qApp->removeEventFilter(&hideCount);
    }
}

// The start dials as the main window comes up, before the window manager
// has made it active (or while the user works in another program): the
// dial's dialog stands on the main window all the same, so that a click on
// the main window does not bury it.
TEST(ModemDialDlg, ADialWithNoWindowActiveStandsOnTheMainWindow)
{
    QMainWindow mainWindow;
    mainWindow.show();
    ASSERT_EQ(QApplication::activeWindow(), nullptr) << "the main window is active before the dial";
    auto dialog = MakeModemDialogStarter()();
    ASSERT_NE(dialog, nullptr);
    CModemDialDlg* dial = OpenDialog();
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->parentWidget(), &mainWindow);
    dialog->Close();
    dialog.reset();
    EXPECT_TRUE(PumpUntil([] { return OpenDialog() == nullptr; }));
}
