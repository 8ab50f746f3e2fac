// The archive window of a VK file that a recorder writes into while the
// window is open, in the running program, given its commands through the
// range bar's pickers and keys, the tool bar's buttons and lists: a command
// given after the file changed is carried out on the file as it now stands,
// the window the user placed stays his, and the record the values pane
// shows is always one of the window's own (none when it holds none).
#include "RangeBarTyping.h"
#include "RunningProgramTest.h"

#include "analysers_vk/VKArchivView.h"
#include "archive_docs/ArchivDocBase.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "charts/ArchivRangeBar.h"
#include "charts/ArchivToolBar.h"
#include "charts/ArchivValueList.h"
#include "charts/GraphWnd.h"
#include "platform/Time32.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::CTime;

// The recording's first record; one a minute, ten to a block, all on one day.
const CTime kFirstRecord(2024, 3, 12, 0, 35, 3);

std::string Show(CTime t)
{
    return t.GetTime() ? t.Format(QStringLiteral("%H:%M:%S")).toStdString() : std::string("none");
}

class ArchiveWindowRecordingTest : public shelltest::RunningProgramTest {
protected:
    void SetUp() override
    {
        RunningProgramTest::SetUp();
        Start(false);
        ASSERT_FALSE(HasFatalFailure());
        recorder.Set(CTime(kFirstRecord.GetTime() - 60));
        writer.SetTimeSource(recorder.Source());
        // Two hours of blocks: nothing of the window is written over.
        ASSERT_EQ(writer.Create(12 * 600, 10, 60, dir.filePath(QStringLiteral("linka")), QStringLiteral(".vk"), TRUE,
                                TRUE, QStringLiteral("Linka")),
                  1);
        for (int b = 0; b < 3; ++b)
            Record();
        ASSERT_TRUE(app->OpenArchiveFile(dir.filePath(QStringLiteral("linka.vk"))));
        QCoreApplication::processEvents();
        ASSERT_NE(Document(), nullptr);
        bar = frame->DataControlBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(RangeBar(), nullptr);
    }
    void TearDown() override
    {
        writer.Close();
        RunningProgramTest::TearDown();
    }

    // A block of ten measurements a minute apart, as the recorder writes
    // it into the file the window shows.
    void Record()
    {
        writer.AddConfigRecord(vktest::VKConfig(400, 100));
        for (int i = 0; i < 10; ++i) {
            recorder.Advance(60);
            writer.AddMeasurementRecord(vktest::VKValues(int(times.size())));
            times.push_back(recorder.Get());
        }
        recorder.Advance(1);
        const int mode = writer.EndBlock(FALSE, TRUE, 60);
        ASSERT_EQ(writer.Flush(FALSE, mode, QStringLiteral("Linka")), 1);
        ASSERT_EQ(Document() ? Document()->GetArchiv().IsFileChanged() : 1, 1);
    }

    CArchivDocBase* Document() const
    {
        return frame ? qobject_cast<CArchivDocBase*>(frame->GetActiveDocument()) : nullptr;
    }
    CVKArchivDoc* VKDocument() const { return qobject_cast<CVKArchivDoc*>(Document()); }
    QWidget* View() const { return Document()->FirstView(); }
    CGraphRangeBar* RangeBar() const { return View()->findChild<CGraphRangeBar*>(); }
    QDateTimeEdit* Picker(int id) const { return static_cast<QDateTimeEdit*>(RangeBar()->Control(id)); }

    std::pair<CTime, CTime> Window() const
    {
        CTime start;
        CTime end;
        Document()->Navigator().GetWindow(start, end);
        return {start, end};
    }
    // The record the walk stands on; zero for none.
    CTime Current() const { return VKDocument()->GetFamilyArchiv().GetCurrentRecordTime(); }
    // The time the values pane heads its values with; zero when it shows none.
    CTime Shown() const
    {
        for (const QLabel* label : View()->findChildren<QLabel*>()) {
            const QDateTime t = QDateTime::fromString(label->text(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            if (t.isValid() && label->isVisible())
                return CTime(CTime::time_type(t.toSecsSinceEpoch()));
        }
        return CTime();
    }
    // The records of the file from `from` to `to`.
    std::vector<CTime> RecordsBetween(CTime from, CTime to) const
    {
        std::vector<CTime> in;
        for (const CTime& t : times)
            if (t >= from && t <= to)
                in.push_back(t);
        return in;
    }

    void TypeRange(const QTime& from, const QTime& to, bool byReturn)
    {
        // The reload's wait dialog came and went: without a window manager
        // nothing gives the activation back to the main window.
        if (!frame->isActiveWindow()) {
            ASSERT_NO_FATAL_FAILURE(Activate());
        }
        ASSERT_NO_FATAL_FAILURE(shelltest::TypeRange(*RangeBar(), from, to, byReturn));
    }
    // A button of the archive tool bar clicked.
    void Click(int command)
    {
        QAction* action = bar->Button(command);
        ASSERT_NE(action, nullptr);
        QWidget* button = bar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        testsupport::RealClick(button);
        QCoreApplication::processEvents();
    }

    static CTime On(const QTime& t) { return CTime(2024, 3, 12, t.hour(), t.minute(), t.second()); }

    // The window, the range bar and the values pane agree, and the record
    // shown lies in the window.
    void ExpectShownWindow(CTime start, CTime end)
    {
        const auto [windowStart, windowEnd] = Window();
        EXPECT_EQ(Show(windowStart), Show(start));
        EXPECT_EQ(Show(windowEnd), Show(end));
        shelltest::ExpectRangeShown(*RangeBar(), start, end);
        EXPECT_EQ(Shown().GetTime(), Current().GetTime());
        if (Current().GetTime()) {
            EXPECT_GE(Current(), windowStart);
            EXPECT_LE(Current(), windowEnd);
        }
    }

    testsupport::FakeClock recorder;
    CVKArchivData writer;
    std::vector<CTime> times; // of the recorded measurements
    CArchivToolBar* bar = nullptr;
};

// A window that runs past the newest record takes every block recorded
// since the last command into it: each command given then, typed or
// clicked, is carried out on the file as it now stands, not only the file
// read again.
TEST_F(ArchiveWindowRecordingTest, ACommandGivenAfterTheFileChangedIsCarriedOut)
{
    using namespace archive::cmd;
    TypeRange(QTime(0, 40, 0), QTime(2, 0, 0), true);
    ExpectShownWindow(On(QTime(0, 40, 0)), On(QTime(2, 0, 0)));

    ASSERT_NO_FATAL_FAILURE(Record());
    Click(kGoEnd);
    EXPECT_EQ(Show(Current()), Show(times.back()));
    ExpectShownWindow(On(QTime(0, 40, 0)), On(QTime(2, 0, 0)));

    ASSERT_NO_FATAL_FAILURE(Record());
    TypeRange(QTime(0, 50, 0), QTime(1, 30, 0), false);
    ExpectShownWindow(On(QTime(0, 50, 0)), On(QTime(1, 30, 0)));
    EXPECT_EQ(Show(Current()), Show(RecordsBetween(On(QTime(0, 50, 0)), On(QTime(1, 30, 0))).front()));

    Click(kGoEnd);
    const CTime last = Current();
    ASSERT_NO_FATAL_FAILURE(Record());
    Click(kRecordBack);
    const std::vector<CTime> in = RecordsBetween(On(QTime(0, 50, 0)), On(QTime(1, 30, 0)));
    const auto lastAt = std::find(in.begin(), in.end(), last);
    ASSERT_NE(lastAt, in.end());
    ASSERT_NE(lastAt, in.begin());
    EXPECT_EQ(Show(Current()), Show(*(lastAt - 1)));
    ExpectShownWindow(On(QTime(0, 50, 0)), On(QTime(1, 30, 0)));

    ASSERT_NO_FATAL_FAILURE(Record());
    Click(kGoStart);
    EXPECT_EQ(Show(Current()), Show(in.front()));
    ASSERT_NO_FATAL_FAILURE(Record());
    Click(kPageForward);
    EXPECT_EQ(Show(Current()), Show(in[10]));
    ASSERT_NO_FATAL_FAILURE(Record());
    Click(kRecordForward);
    EXPECT_EQ(Show(Current()), Show(in[11]));
    ExpectShownWindow(On(QTime(0, 50, 0)), On(QTime(1, 30, 0)));

    // The zoom chosen holds the start the user saw.
    ASSERT_NO_FATAL_FAILURE(Record());
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 0)); // 15 min
    ExpectShownWindow(On(QTime(0, 45, 0)), On(QTime(1, 0, 0)));
    EXPECT_EQ(bar->ZoomCombo()->currentText(), QStringLiteral("15min "));
    EXPECT_EQ(bar->TimeCombo()->currentText(), QStringLiteral("0:45 "));

    // A time of the list: its quarter hour.
    ASSERT_NO_FATAL_FAILURE(Record());
    const int quarter = bar->TimeCombo()->findText(QStringLiteral("1:15 "));
    ASSERT_GE(quarter, 0);
    ASSERT_TRUE(Pick(bar->TimeCombo(), quarter));
    ExpectShownWindow(On(QTime(1, 15, 0)), On(QTime(1, 30, 0)));
    EXPECT_EQ(bar->TimeCombo()->currentText(), QStringLiteral("1:15 "));

    // The slider a page on: the next quarter hour.
    ASSERT_NO_FATAL_FAILURE(Record());
    const int position = bar->Slider()->Position();
    bar->Slider()->setFocus();
    QTest::keyClick(bar->Slider(), Qt::Key_Right);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->Slider()->Position(), position + 1);
    ExpectShownWindow(On(QTime(1, 30, 0)), On(QTime(1, 45, 0)));
}

// A window the user placed from before the file's first record stays as he
// placed it while the recorder writes on: a move reads the file again and
// leaves the window be, the slider moves it from where it stands, and each
// range typed afterwards takes effect.
TEST_F(ArchiveWindowRecordingTest, AWindowFromBeforeTheFilesFirstRecordStaysAndTypedRangesGoOnTakingEffect)
{
    using namespace archive::cmd;
    TypeRange(QTime(0, 0, 53), QTime(1, 40, 0), true);
    ExpectShownWindow(On(QTime(0, 0, 53)), On(QTime(1, 40, 0)));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(Record());
        Click(kRecordForward);
        ExpectShownWindow(On(QTime(0, 0, 53)), On(QTime(1, 40, 0)));
        EXPECT_EQ(Show(Current()), Show(times[std::size_t(round) + 1]));
    }
    // The slider counts its quarter hours from the window's start: a step
    // on is the next quarter hour, the window as long as the slider's page.
    ASSERT_NO_FATAL_FAILURE(Record());
    TypeRange(QTime(0, 10, 0), QTime(0, 40, 0), true);
    ExpectShownWindow(On(QTime(0, 10, 0)), On(QTime(0, 40, 0)));
    ASSERT_NO_FATAL_FAILURE(Record());
    ASSERT_EQ(bar->Slider()->Position(), 0);
    ASSERT_EQ(bar->Slider()->Page(), 3);
    bar->Slider()->setFocus();
    QTest::keyClick(bar->Slider(), Qt::Key_Right);
    QCoreApplication::processEvents();
    ExpectShownWindow(On(QTime(0, 15, 0)), On(QTime(1, 0, 0)));
    const QTime ranges[][2] = {{QTime(0, 38, 10), QTime(0, 52, 0)}, {QTime(0, 20, 0), QTime(1, 5, 0)},
                               {QTime(0, 41, 0), QTime(1, 55, 0)}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(range[0].toString().toStdString());
        ASSERT_NO_FATAL_FAILURE(Record());
        TypeRange(range[0], range[1], true);
        ExpectShownWindow(On(range[0]), On(range[1]));
    }
}

// A window between two records holds none: the values pane shows no record
// (none of another time), also after the moves and after the file was read
// again. A window the reload took blocks into keeps the record the user
// stood on.
TEST_F(ArchiveWindowRecordingTest, TheRecordShownIsAlwaysOneOfTheWindowsOwn)
{
    using namespace archive::cmd;
    const CTime between(times[12].GetTime() + 10);
    const QTime from = QDateTime::fromSecsSinceEpoch(between.GetTime()).time();
    TypeRange(from, from.addSecs(35), true);
    ExpectShownWindow(between, CTime(between.GetTime() + 35));
    EXPECT_EQ(Show(Current()), "none");
    for (int command : {kGoEnd, kGoStart, kRecordForward}) {
        SCOPED_TRACE(command);
        ASSERT_NO_FATAL_FAILURE(Record());
        Click(command);
        EXPECT_EQ(Show(Current()), "none");
        ExpectShownWindow(between, CTime(between.GetTime() + 35));
    }

    // From the middle of a block on, past the newest record.
    TypeRange(QTime(0, 50, 30), QTime(2, 0, 0), true);
    Click(kGoEnd);
    const CTime stood = Current();
    ASSERT_EQ(Show(stood), Show(times.back()));
    // The file read again when the values are shown as a list: the blocks
    // recorded meanwhile come into the window, the record stays.
    ASSERT_NO_FATAL_FAILURE(Record());
    auto* tabs = qobject_cast<QTabBar*>(RangeBar()->Control(CGraphRangeBar::kTab));
    ASSERT_NE(tabs, nullptr);
    testsupport::RealClick(tabs, tabs->tabRect(1).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(Document()->GetArchiv().IsFileChanged(), 0);
    EXPECT_EQ(Show(Current()), Show(stood));
    ExpectShownWindow(On(QTime(0, 50, 30)), On(QTime(2, 0, 0)));
}

// The graph and the value list pick a record where the user clicks: after
// the file changed, the window read again takes the click all the same, the
// record of the time clicked (the list's row of that time chosen among its
// rows filled anew), and the list's scroll bar scrolls.
TEST_F(ArchiveWindowRecordingTest, AClickIntoTheGraphOrTheListAfterTheFileChangedChoosesItsRecord)
{
    using namespace archive::cmd;
    TypeRange(QTime(0, 50, 0), QTime(2, 0, 0), true);
    Click(kGoEnd);
    ASSERT_NO_FATAL_FAILURE(Record());
    const auto [start, end] = Window();
    const std::vector<CTime> in = RecordsBetween(start, end);
    ASSERT_GT(in.size(), 12u);
    auto* graph = View()->findChild<CGraphWnd*>();
    ASSERT_NE(graph, nullptr);
    graph->RenderImage();
    const CGraphRect plot = graph->PlotRect();
    ASSERT_EQ(graph->X1() - graph->X0(), 1000);
    // Half a minute after a record: the pixel clicked is that record's.
    const double at = double(in[5].GetTime() + 30 - start.GetTime()) / double(end.GetTime() - start.GetTime());
    QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(plot.left + int(at * plot.Width()), (plot.top + plot.bottom) / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(Show(Current()), Show(in[5]));
    EXPECT_EQ(Show(Shown()), Show(in[5]));

    auto* tabs = qobject_cast<QTabBar*>(RangeBar()->Control(CGraphRangeBar::kTab));
    ASSERT_NE(tabs, nullptr);
    testsupport::RealClick(tabs, tabs->tabRect(1).center());
    QCoreApplication::processEvents();
    auto* list = View()->findChild<charts::CArchiveValueList*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    ASSERT_GT(list->model()->rowCount(), 12);
    const QString clicked = list->model()->index(8, 0).data().toString();
    ASSERT_NO_FATAL_FAILURE(Record());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(8, 0)).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(Document()->GetArchiv().IsFileChanged(), 0);
    EXPECT_EQ(Show(Current()), Show(in[8]));
    EXPECT_EQ(list->currentIndex().data().toString(), clicked);
    EXPECT_EQ(Show(Shown()), Show(in[8]));

    list->scrollToTop();
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    ASSERT_NO_FATAL_FAILURE(Record());
    QScrollBar* scroll = list->verticalScrollBar();
    QTest::mouseClick(scroll, Qt::LeftButton, {}, QPoint(scroll->width() / 2, scroll->height() - 4));
    QCoreApplication::processEvents();
    EXPECT_EQ(Document()->GetArchiv().IsFileChanged(), 0);
    EXPECT_EQ(scroll->value(), 1);
}

} // namespace
