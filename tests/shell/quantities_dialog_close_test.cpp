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
    QTimer::singleShot(0, frame, [&] {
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
    });
    quantities->trigger();

    ASSERT_FALSE(dialog.isNull() && !frameClosed) << "the dialog did not open, or the window refused to close";
    EXPECT_TRUE(frameClosed);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(frame->GetActiveDocument(), nullptr);
}

} // namespace
