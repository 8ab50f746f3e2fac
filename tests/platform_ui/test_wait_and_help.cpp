/*
 * Tests for the wait dialog, the runner that keeps the interface alive while an instrument
 * exchange runs, the opening of help files, and the lookup of a widget's help context.
 * RunInstrumentTask's callable runs while the GUI event loop keeps turning, so the tests' timers
 * fire during the exchange and can look at the cursor or act on windows. HelpTest swaps the help
 * opener for a recorder, so no desktop viewer starts and each URL can be checked. The message
 * boxes the code asks for are captured by ScriptedMessageBoxes rather than shown.
 */
#include "platform/ui/HtmlHelp.h"
#include "platform/ui/InstrumentTask.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitDlg.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(WaitDlg, ProgressIsClampedAndTextShown)
{
    // The QPointer goes null when the dialog is deleted, which the last check relies on.
    QPointer<ui::CWaitDlg> dlg = new ui::CWaitDlg;
    dlg->show();
    EXPECT_EQ(dlg->Progress(), 0);
    // Each pair is the value given and the one expected back: -5 reads 0 and 250 reads 100, and
    // the final 0 after 100 shows the value can fall again.
    const std::pair<int, int> cases[] = {{-5, 0}, {37, 37}, {100, 100}, {250, 100}, {0, 0}};
    for (auto [given, shown] : cases) {
        dlg->SetProgress(given);
        EXPECT_EQ(dlg->Progress(), shown) << given;
    }
    dlg->SetText(QStringLiteral("Načítám data..."));
    EXPECT_EQ(dlg->Text(), QStringLiteral("Načítám data..."));

    dlg->close();
    // Deferred deletes run only from an event loop, so they are sent by hand to make the dialog's
    // deleteLater take effect before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dlg);  // it deletes itself
}

// The wait cursor lasts as long as the exchange, whatever its outcome, so
// that whatever the command shows next has the ordinary pointer.
TEST(InstrumentTask, WaitCursorWhileTheExchangeRunsAndNoneAfter)
{
    // The cursor must be restored whether the task reports success or failure, so both results are
    // run.
    for (const bool outcome : {true, false}) {
        SCOPED_TRACE(outcome);
        std::atomic<bool> looked{false};
        Qt::CursorShape during = Qt::ArrowCursor;
        bool any = false;
        QTimer look;
        look.setSingleShot(true);
        // Runs on the GUI thread while the task is still busy, recording whether any override
        // cursor exists and its shape.
        QObject::connect(&look, &QTimer::timeout, [&] {
            const QCursor* cursor = QApplication::overrideCursor();
            any = cursor != nullptr;
            during = cursor ? cursor->shape() : Qt::ArrowCursor;
            looked.store(true);
        });
        look.start(0);
        // The exchange lasts until the GUI thread has had its look.
        const bool result = ui::RunInstrumentTask(nullptr, [&] {
            // The task spins until the GUI thread has looked, so the cursor is sampled strictly
            // during the exchange; without a turning event loop this would never end.
            while (!looked.load())
                QThread::msleep(1);
            return outcome;
        });
        EXPECT_EQ(result, outcome);
        EXPECT_TRUE(any);
        EXPECT_EQ(during, Qt::WaitCursor);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The wait is the exchange's: the user can neither escape nor close it. A
// dialog the exchange raises above it (a modem line's dial, whose Storno
// must be answered while the exchange waits) takes the user's clicks, and
// the exchange's thread knows that a window waits for it.
TEST(InstrumentTask, TheWaitStaysUpAndADialogRaisedAboveItTakesClicks)
{
    // Atomic because the task's thread and the GUI timer both touch them.
    std::atomic<bool> tried{false};
    std::atomic<bool> clicked{false};
    bool waitStayed = false;
    bool windowWaitsOnWorker = false;
    QPointer<QDialog> raised;
    QPushButton* storno = nullptr;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // First phase: press Escape on the visible wait dialog, then call close(); the QPointer
        // guards against either having deleted it, and waitStayed is true only if it survived
        // both.
        if (!tried.load()) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                QPointer<ui::CWaitDlg> wait = qobject_cast<ui::CWaitDlg*>(w);
                if (!wait || !wait->isVisible())
                    continue;
                QTest::keyClick(wait->windowHandle(), Qt::Key_Escape);
                if (wait)
                    wait->close();
                waitStayed = wait && wait->isVisible();
                tried.store(true);
                break;
            }
        } else if (raised && raised->isVisible() && storno) {
            QTest::mouseClick(raised->windowHandle(), Qt::LeftButton, {},
                              storno->mapTo(raised, storno->rect().center()));
        }
    });
    tick.start(20);
    const bool result = ui::RunInstrumentTask(nullptr, [&] {
        // Asked from inside the task, where it must be true; once the task has returned, it must
        // be false.
        windowWaitsOnWorker = ui::WindowWaitsForThisThread();
        while (!tried.load())
            QThread::msleep(1);
        // The dialog must be built on the GUI thread, so its creation is queued to qApp's event
        // loop instead of run here.
        QMetaObject::invokeMethod(qApp, [&] {
            raised = new QDialog;
            // Closed by the Storno handler, the dialog deletes itself and the QPointer goes null.
            raised->setAttribute(Qt::WA_DeleteOnClose);
            raised->setWindowModality(Qt::ApplicationModal);
            storno = new QPushButton(QStringLiteral("Storno"), raised);
            QObject::connect(storno, &QPushButton::clicked, [&] {
                clicked.store(true);
                raised->close();
            });
            raised->show();
        }, Qt::QueuedConnection);
        // Waits about 20000 × 1 ms, some 20 s, for the click; returning false means the modal
        // dialog got no input.
        for (int i = 0; i < 20000 && !clicked.load(); ++i)
            QThread::msleep(1);
        return clicked.load();
    });
    tick.stop();
    EXPECT_TRUE(waitStayed);
    EXPECT_TRUE(result) << "the raised dialog took no click";
    EXPECT_TRUE(windowWaitsOnWorker);
    EXPECT_FALSE(ui::WindowWaitsForThisThread());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The stub records every URL and returns `opens`; the opener it replaces is kept and put
        // back in TearDown for later tests.
        previous = ui::SetHelpOpener([this](const QUrl& url) {
            opened.push_back(url);
            return opens;
        });
    }
    void TearDown() override { ui::SetHelpOpener(std::move(previous)); }

    // Creates an empty file; only its existence matters to the help call.
    QString MakeFile(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir dir;
    ui::HelpOpener previous;
    std::vector<QUrl> opened;
    bool opens = true;
    ui::ScriptedMessageBoxes boxes;
};

TEST_F(HelpTest, MissingHelpFileIsToldInCzech)
{
    // The request is seen as made, the topic with it.
    std::vector<ui::HelpRequest> requests;
    // The recorder sees the request even though the file is missing; the previous recorder is
    // restored at once.
    const ui::HelpRecorder previousRecorder =
        ui::SetHelpRecorder([&requests](const ui::HelpRequest& request) { requests.push_back(request); });
    // The file does not exist in the temporary folder, so the call returns 0, never reaches the
    // opener and asks for one INFO box naming the file.
    EXPECT_EQ(ui::CallHtmlHelp(nullptr, dir.filePath(QStringLiteral("qorin01.chm")), ui::HH_HELP_CONTEXT, 116), 0);
    ui::SetHelpRecorder(previousRecorder);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].file, dir.filePath(QStringLiteral("qorin01.chm")));
    EXPECT_EQ(requests[0].command, ui::HH_HELP_CONTEXT);
    EXPECT_EQ(requests[0].data, 116u);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("INFO"));
    EXPECT_TRUE(boxes.Requests()[0].text.contains(QStringLiteral("Nápověda není nainstalována")));
    EXPECT_TRUE(boxes.Requests()[0].text.contains(QStringLiteral("qorin01.chm")));
}

TEST_F(HelpTest, InstalledHelpOpensTheTopic)
{
    const QString html = MakeFile(QStringLiteral("qorin01.htm"));
    // A .htm file gets the topic as the fragment "116"; the .chm below opens with no fragment.
    EXPECT_NE(ui::CallHtmlHelp(nullptr, html, ui::HH_HELP_CONTEXT, 116), 0);
    const QString chm = MakeFile(QStringLiteral("qorin01.chm"));
    EXPECT_NE(ui::CallHtmlHelp(nullptr, chm, ui::HH_HELP_CONTEXT, 101), 0);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toLocalFile(), html);
    EXPECT_EQ(opened[0].fragment(), QStringLiteral("116"));
    EXPECT_EQ(opened[1].toLocalFile(), chm);
    EXPECT_FALSE(opened[1].hasFragment());
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(HelpTest, AfterTheDesktopFailsHelpIsNotTriedAgain)
{
    const QString chm = MakeFile(QStringLiteral("qorin01.chm"));
    // The opener now fails: the first call tries it and asks for one CHYBA box; the second returns
    // 0 without trying the opener or asking for another box.
    opens = false;
    EXPECT_EQ(ui::CallHtmlHelp(nullptr, chm, ui::HH_HELP_CONTEXT, 101), 0);
    EXPECT_EQ(ui::CallHtmlHelp(nullptr, chm, ui::HH_HELP_CONTEXT, 102), 0);
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("CHYBA"));
}

// A dialog's F1 asks for the help of the place it was pressed: a page's
// own, else its dialog's, else the page a sheet shows; without any, none.
TEST(HelpContext, ThePageOrDialogOfTheWidget)
{
    QDialog sheet;
    auto* pages = new QStackedWidget(&sheet);
    auto* first = new QWidget(pages);
    auto* second = new QWidget(pages);
    pages->addWidget(first);
    pages->addWidget(second);
    auto* field = new QPushButton(first);
    auto* ok = new QPushButton(&sheet);
    sheet.show();
    // No ids anywhere.
    EXPECT_EQ(ui::HelpContextOf(field), 0);
    // A null widget has no context.
    EXPECT_EQ(ui::HelpContextOf(nullptr), 0);

    // The expected contexts are these ids plus 0x20000: 133 gives 0x20085, 135 gives 0x20087.
    ui::SetHelpId(first, 133);
    ui::SetHelpId(second, 135);
    struct Case {
        QWidget* widget;
        int shownPage;
        int context;
    };
    const Case cases[] = {
        {field, 0, 0x20085},
        {first, 0, 0x20085},
        // Outside the pages: the page shown, not the first one made.
        {ok, 0, 0x20085},
        {ok, 1, 0x20087},
        {&sheet, 1, 0x20087},
    };
    for (const Case& c : cases) {
        // The button outside the pages follows the page shown, so index 1 yields the second page's
        // 0x20087.
        pages->setCurrentIndex(c.shownPage);
        EXPECT_EQ(ui::HelpContextOf(c.widget), c.context) << c.shownPage;
    }
    // The dialog's own id stands for everything outside its pages.
    ui::SetHelpId(&sheet, 132);
    // With the sheet's id 132 set, the button outside the pages gets 0x20084, while the field
    // inside the first page keeps its page's 0x20085.
    EXPECT_EQ(ui::HelpContextOf(ok), 0x20084);
    EXPECT_EQ(ui::HelpContextOf(field), 0x20085);
}

} // namespace
