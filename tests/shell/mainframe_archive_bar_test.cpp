// The archive tool bar of the main window drives the archive that is open
// in the running program: it shows the document's window, its buttons move
// through the records, its zoom choice and slider place the window.
#include "RunningProgramTest.h"

#include "archive_docs/ArchivDocBase.h"
#include "charts/ArchivToolBar.h"
#include "platform/ThreadMessages.h"
#include "platform/Time32.h"
#include "platform/WindowMessage.h"
#include "shell/MainFrame.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>

namespace {

using platform::CTime;

class MainFrameArchiveBarTest : public shelltest::RunningProgramTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Start(false);
    }
    CArchivDocBase* Document() const { return qobject_cast<CArchivDocBase*>(frame->GetActiveDocument()); }
    int Current() const { return Document()->Navigator().GetCurrentRecord(); }
    qint64 WindowLength() const
    {
        CTime start;
        CTime end;
        Document()->Navigator().GetWindow(start, end);
        return qint64(end.GetTime()) - qint64(start.GetTime());
    }
    qint64 WindowStart() const
    {
        CTime start;
        CTime end;
        Document()->Navigator().GetWindow(start, end);
        return qint64(start.GetTime());
    }
};

TEST_F(MainFrameArchiveBarTest, TheBarFollowsTheOpenedArchiveAndDrivesIt)
{
    CArchivToolBar* bar = frame->DataControlBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->ZoomCombo()->count(), 0);
    // Without an archive the buttons reach nobody.
    EXPECT_FALSE(frame->OnArchiveToolCommand(archive::cmd::kGoStart));

    ASSERT_TRUE(app->OpenArchiveFile(dir.filePath(QStringLiteral("hala.vk"))));
    QCoreApplication::processEvents();
    ASSERT_NE(Document(), nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The document filled the bar on opening.
    EXPECT_GT(bar->ZoomCombo()->count(), 0);
    EXPECT_GT(bar->Slider()->Range(), 0);

    const int last = Document()->Navigator().GetLoadedRecordCount() - 1;
    ASSERT_GT(last, 10);
    // Each button reaches the document: the start, then moves from there.
    using namespace archive::cmd;
    auto press = [&](int button) {
        ASSERT_NE(bar->Button(button), nullptr) << button;
        bar->Button(button)->trigger();
    };
    press(kGoEnd);
    EXPECT_EQ(Current(), last);
    press(kGoStart);
    const int first = Current();
    EXPECT_LT(first, last - 11);
    const struct {
        int button;
        int expected;
    } steps[] = {{kRecordForward, first + 1}, {kPageForward, first + 11}, {kPageBack, first + 1},
                 {kGoEnd, last},             {kRecordBack, last - 1}};
    for (const auto& s : steps) {
        press(s.button);
        EXPECT_EQ(Current(), s.expected) << s.button;
    }

    // The zoom list's third choice, one hour, becomes the document's window.
    ASSERT_GT(bar->ZoomCombo()->count(), 2);
    bar->ZoomCombo()->setCurrentIndex(2);
    emit bar->ZoomCombo()->activated(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowLength(), 3600);
    EXPECT_EQ(bar->ZoomCombo()->currentText(), QStringLiteral("1hod 0min "));

    // The slider's message places a window of half an hour.
    platform::SendMessageTo(frame, platform::WM_ARCHIVE_SLIDER, 0, 2);
    EXPECT_EQ(WindowLength(), 1800);
    EXPECT_EQ(bar->Slider()->Position(), 0);
}

// The bar worked by hand: each choice picked with the mouse from the list it
// opens, the slider moved from the keyboard. The window the document then
// shows is the one the bar names: the span picked, the time picked, the
// quarter hour the slider stands on, counted from 9:00, the file's first
// quarter hour (its records run from 9:01 to 9:30).
TEST_F(MainFrameArchiveBarTest, ChoicesPickedAndSliderMovedByHandPlaceTheWindowTheyName)
{
    CArchivToolBar* bar = frame->DataControlBar();
    ASSERT_TRUE(app->OpenArchiveFile(dir.filePath(QStringLiteral("hala.vk"))));
    QCoreApplication::processEvents();
    ASSERT_NE(Document(), nullptr);
    const qint64 nine = 1710061200;

    // A quarter of an hour, then its second quarter.
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 0));
    EXPECT_EQ(WindowLength(), 900);
    EXPECT_EQ(bar->ZoomCombo()->currentText(), QStringLiteral("15min "));
    ASSERT_GE(bar->TimeCombo()->count(), 3);
    ASSERT_TRUE(Pick(bar->TimeCombo(), 1));
    EXPECT_EQ(WindowStart(), nine + 900);
    EXPECT_EQ(bar->TimeCombo()->currentIndex(), 1);
    EXPECT_EQ(bar->Slider()->Position(), 1);
    EXPECT_EQ(bar->Slider()->Range(), 3);

    const struct {
        Qt::Key key;
        int position; // quarter hours after 9:00
    } keys[] = {{Qt::Key_Home, 0}, {Qt::Key_Right, 1}, {Qt::Key_End, 2}, {Qt::Key_Left, 1}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        bar->Slider()->setFocus();
        QTest::keyClick(bar->Slider(), k.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(WindowStart(), nine + 900 * k.position);
        EXPECT_EQ(WindowLength(), 900);
        EXPECT_EQ(bar->Slider()->Position(), k.position);
        EXPECT_EQ(bar->TimeCombo()->currentIndex(), k.position);
    }

    // Half an hour from 9:15: no time of the list, shown as its own entry,
    // which the opened list does not offer and which comes back when the
    // list closes unpicked.
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 1));
    EXPECT_EQ(WindowLength(), 1800);
    EXPECT_EQ(WindowStart(), nine);
    bar->Slider()->setFocus();
    QTest::keyClick(bar->Slider(), Qt::Key_Right);
    QCoreApplication::processEvents();
    ASSERT_EQ(WindowStart(), nine + 900);
    const int times = bar->TimeCombo()->count();
    const QString shown = bar->TimeCombo()->currentText();
    EXPECT_EQ(bar->TimeCombo()->currentIndex(), times - 1);
    ASSERT_TRUE(OpenList(bar->TimeCombo()));
    EXPECT_EQ(bar->TimeCombo()->count(), times - 1);
    QTest::keyClick(bar->TimeCombo()->view(), Qt::Key_Escape);
    ASSERT_TRUE(RunUntil([bar] { return !bar->TimeCombo()->view()->isVisible(); }, 30000));
    EXPECT_EQ(bar->TimeCombo()->count(), times);
    EXPECT_EQ(bar->TimeCombo()->currentText(), shown);
    EXPECT_EQ(WindowStart(), nine + 900);
    // The same span picked again while the time is that entry: the document
    // is told of no time choice and keeps the window at its own half hour.
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 1));
    EXPECT_EQ(WindowLength(), 1800);
    EXPECT_EQ(WindowStart(), nine);
}

} // namespace
