// The shown-quantities dialog of an analyser's graph is modal, yet its
// window can still go under it: the end of the session asks the main window
// to close whatever is open. The program must close cleanly, the dialog
// going with its window.
#include "RunningProgramTest.h"

#include "archive_docs/ArchivDocBase.h"

#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace {

class QuantitiesDialogCloseTest : public shelltest::RunningProgramTest {};

TEST_F(QuantitiesDialogCloseTest, TheMainWindowClosedUnderTheDialogTakesTheDialogAlong)
{
    ASSERT_NO_FATAL_FAILURE(Start(false));
    ASSERT_TRUE(app->OpenArchiveFile(dir.filePath(QStringLiteral("hala.vk"))));
    QCoreApplication::processEvents();
    ASSERT_NE(qobject_cast<CArchivDocBase*>(frame->GetActiveDocument()), nullptr);
    QAction* quantities = shelltest::FindInMenuBar(frame, 32181);
    ASSERT_NE(quantities, nullptr);
    ASSERT_TRUE(quantities->isEnabled());

    QPointer<QWidget> dialog;
    bool frameClosed = false;
    const auto closeUnderTheDialog = [&] {
        dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // What the session's end sends the main window.
        QCloseEvent close;
        QApplication::sendEvent(frame, &close);
        frameClosed = close.isAccepted();
        // A dialog that stayed would hold the test: it is answered.
        if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            left->reject();
    };
    // Run as the program runs, in the application's loop: the frame ends
    // the session by leaving it, and a session left outside the loop would
    // leave every later dialog of this test program unable to open.
    QTimer::singleShot(0, frame, [&] {
        QTimer::singleShot(0, frame, closeUnderTheDialog);
        quantities->trigger();
        if (!frameClosed)
            QCoreApplication::exit(1);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(120000);
    EXPECT_EQ(QApplication::exec(), 0);

    ASSERT_FALSE(dialog.isNull() && !frameClosed) << "the dialog did not open, or the window refused to close";
    EXPECT_TRUE(frameClosed);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(frame->GetActiveDocument(), nullptr);
}

} // namespace
