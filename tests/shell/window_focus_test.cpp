// Document windows as the main window's work area moves the focus between
// them: an archive window maximised with its button, and the windows stepped
// through with Ctrl+F6 while they are maximised, keep their range in force
// and the focus out of the range bar's time pickers; a window opened over a
// maximised one shows its file's range; a profile opens at a size to work
// in. (The same routes run on a desktop with a window manager in
// tests/app/desktop.)
#include "RunningProgramTest.h"
#include "../charts/ProfileFixture.h"

#include "charts/ArchivRangeBar.h"
#include "charts_data/ProfileFile.h"
#include "platform/Settings.h"
#include "platform/ui/ChildFrame.h"
#include "shell/GeneralSettings.h"

#include <QDateTimeEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

namespace {

using platform::CTime;

class WindowFocusTest : public shelltest::RunningProgramTest {
protected:
    QMdiSubWindow* OpenArchive()
    {
        const QList<QMdiSubWindow*> before = frame->MdiArea()->subWindowList();
        EXPECT_TRUE(app->OpenArchiveFile(dir.filePath(QStringLiteral("hala.vk"))));
        QCoreApplication::processEvents();
        for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
            if (!before.contains(window))
                return window;
        return nullptr;
    }

    // `window` active with the focus in it, its range in force and shown
    // from the start of the file's block (never a time of no record).
    void ExpectInForce(QMdiSubWindow* window, const char* step)
    {
        SCOPED_TRACE(step);
        ASSERT_NE(window, nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(frame->MdiArea()->activeSubWindow(), window);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && window->isAncestorOf(focus))
            << "the focus is in " << (focus ? focus->metaObject()->className() : "nothing");
        EXPECT_EQ(qobject_cast<QDateTimeEdit*>(focus), nullptr) << "a time picker has the focus";
        auto* bar = window->findChild<CGraphRangeBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->Confirmed()) << "time editing began";
        EXPECT_TRUE(bar->Control(CGraphRangeBar::kTab)->isEnabled());
        CTime from;
        CTime to;
        bar->GetRange(from, to);
        // The window of the whole file starts with its block at 10:00, a
        // minute before the first record.
        EXPECT_EQ(from.Format(QStringLiteral("%d.%m.%Y %H:%M:%S")), QStringLiteral("10.03.2024 10:00:00"));
    }
};

TEST_F(WindowFocusTest, MaximisingAndSteppingWindowsStartNoTimeEditing)
{
    // Whole files in the archive windows.
    platform::Settings().WriteProfileInt(CGeneralSettings::Section(), QStringLiteral("archiv interval"), 0);
    ASSERT_NO_FATAL_FAILURE(Start(false));
    QMdiSubWindow* first = OpenArchive();
    ASSERT_NO_FATAL_FAILURE(ExpectInForce(first, "opened"));
    // What the maximise button does.
    first->showMaximized();
    ASSERT_NO_FATAL_FAILURE(ExpectInForce(first, "maximised"));
    // Over the maximised window a new one opens maximised.
    QMdiSubWindow* second = OpenArchive();
    ASSERT_NO_FATAL_FAILURE(ExpectInForce(second, "opened maximised"));
    ASSERT_TRUE(second->isMaximized());
    for (QMdiSubWindow* next : {first, second, first}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ControlModifier);
        ASSERT_NO_FATAL_FAILURE(ExpectInForce(next, "Ctrl+F6"));
    }
}

// A profile window opens showing its graph and its values, not as a strip
// of a title bar.
TEST_F(WindowFocusTest, AProfileOpensAtASizeToWorkIn)
{
    ASSERT_NO_FATAL_FAILURE(Start(false));
    for (const bool vkt : {false, true}) {
        SCOPED_TRACE(vkt ? "VKT" : "VK");
        const QString file = dir.filePath(vkt ? QStringLiteral("rozvodna_SP_Y09D0305.pro")
                                              : QStringLiteral("hala_MP_Y09D0305.pro"));
        profilefixture::Write(file, vkt ? charts::StoreProfileFile(profilefixture::VKTDay(QStringLiteral("rozvodna")), 15)
                                        : charts::StoreProfileFile(profilefixture::VKDay(QStringLiteral("hala")), 24));
        ASSERT_TRUE(app->OpenArchiveFile(file));
        QCoreApplication::processEvents();
        ui::CChildFrame* window = frame->ActiveChildFrame();
        ASSERT_NE(window, nullptr);
        QWidget* view = window->widget();
        ASSERT_NE(view, nullptr);
        // The graph at its least size at the least, as far as the work
        // area has room.
        const QSize room = frame->MdiArea()->viewport()->size();
        EXPECT_GE(view->width(), std::min(300, room.width() - 100)) << view->width();
        EXPECT_GE(view->height(), std::min(300, room.height() - 100)) << view->height();
        EXPECT_TRUE(QRect(QPoint(), room).contains(window->geometry())) << window->width() << "x" << window->height();
    }
}

} // namespace
