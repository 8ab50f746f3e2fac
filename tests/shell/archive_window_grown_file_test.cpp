// The archive window of each family over a file its recording goes on
// writing, given the user's commands after the file grew: a range typed
// over records written since the window last read the file, a click into
// the graph at such a record, and a move after the ring dropped the whole
// window. Each is carried out on the file as it now stands.
#include "ArchiveWindowState.h"
#include "RangeBarTyping.h"
#include "RecordedArchives.h"
#include "RunningProgramTest.h"

#include "archive_docs/ArchivDocBase.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "charts/ArchivRangeBar.h"
#include "charts/ArchivToolBar.h"
#include "charts/GraphWnd.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QTabBar>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::CTime;

std::string GrownShow(CTime t)
{
    return t.GetTime() ? t.Format(QStringLiteral("%H:%M:%S")).toStdString() : std::string("none");
}

QTime GrownTimeOfDay(CTime t)
{
    return QDateTime::fromSecsSinceEpoch(qint64(t.GetTime())).time();
}

class ArchiveWindowGrownFileTest : public shelltest::RunningProgramTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Start(false);
        ASSERT_FALSE(HasFatalFailure());
        const QString family = QString::fromLatin1(GetParam());
        const QString base = dir.filePath(QStringLiteral("linka"));
        if (family == QLatin1String("Qorin")) {
            recording = shelltest::RecordControllerArchive<CQorinArchivData, CQorinAktData>(clock, base);
            path = base + CQorinArchivData::Extension();
        } else if (family == QLatin1String("Duskar")) {
            recording = shelltest::RecordControllerArchive<CDuskarArchivData, CDuskarAktData>(clock, base);
            path = base + CDuskarArchivData::Extension();
        } else if (family == QLatin1String("VK")) {
            recording = shelltest::RecordVKArchive(clock, base);
            path = base + QStringLiteral(".vk");
        } else if (family == QLatin1String("VKR")) {
            recording = shelltest::RecordVKRArchive(clock, base);
            path = base + QStringLiteral(".vkr");
        } else {
            recording = shelltest::RecordVKTArchive(clock, base);
            path = base + CVKTArchivData::Extension();
        }
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(app->OpenArchiveFile(path));
        QCoreApplication::processEvents();
        document = qobject_cast<CArchivDocBase*>(frame->GetActiveDocument());
        ASSERT_NE(document, nullptr);
        ASSERT_NE(RangeBar(), nullptr);
        bar = frame->DataControlBar();
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override
    {
        recording.reset();
        RunningProgramTest::TearDown();
    }

    // `blocks` more blocks recorded into the file the window shows.
    void Record(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            recording->Block();
        ASSERT_EQ(document->GetArchiv().IsFileChanged(), 1);
    }
    // The measurements the file holds now, in time order.
    std::vector<CTime> FileRecords() const
    {
        std::vector<CTime> times = shelltest::MeasurementTimes(path);
        std::sort(times.begin(), times.end());
        return times;
    }
    std::vector<CTime> RecordsBetween(CTime from, CTime to) const
    {
        return shelltest::TimesBetween(FileRecords(), from, to);
    }
    std::pair<CTime, CTime> Window() const { return shelltest::WindowOf(*document); }
    CTime Current() const { return shelltest::CurrentRecordOf(document.data()); }
    CGraphRangeBar* RangeBar() const { return document->FirstView()->findChild<CGraphRangeBar*>(); }
    void TypeRange(CTime from, CTime to)
    {
        if (!frame->isActiveWindow()) {
            ASSERT_NO_FATAL_FAILURE(Activate());
        }
        ASSERT_NO_FATAL_FAILURE(shelltest::TypeRange(*RangeBar(), GrownTimeOfDay(from), GrownTimeOfDay(to), true));
    }
    void GoToEnd()
    {
        QWidget* button = bar->widgetForAction(bar->Button(archive::cmd::kGoEnd));
        ASSERT_NE(button, nullptr);
        testsupport::RealClick(button);
        QCoreApplication::processEvents();
    }
    // A visible field of the window (the values pane's heading) gives the
    // record's time, as the analysers' panes or the controllers' and the
    // VKT's write it.
    bool ValuesPaneShows(CTime t) const
    {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(qint64(t.GetTime()));
        const QString texts[] = {at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), at.toString(QStringLiteral("dd.MM HH:mm:ss"))};
        const QStringList shown = shelltest::VisibleFieldTexts(*document->FirstView());
        return shown.contains(texts[0]) || shown.contains(texts[1]);
    }
    void ExpectNoMessage()
    {
        for (const auto& request : boxes.Requests())
            ADD_FAILURE() << request.text.toStdString();
    }

    std::unique_ptr<shelltest::CRecording> recording;
    QString path;
    QPointer<CArchivDocBase> document;
    CArchivToolBar* bar = nullptr;
    ui::ScriptedMessageBoxes boxes;
};

// Records written since the window last read the file are the user's to
// choose: a range over them only is shown, not refused as lying outside the
// measured period.
TEST_P(ArchiveWindowGrownFileTest, ARangeOverRecordsWrittenSinceTheWindowReadTheFileIsShown)
{
    CTime start;
    CTime end;
    document->Navigator().GetFileRange(start, end);
    ASSERT_NO_FATAL_FAILURE(Record(2));
    const CTime from(end.GetTime() + 5 * 60);
    const CTime to(end.GetTime() + 15 * 60);
    ASSERT_GE(FileRecords().back(), to);
    ASSERT_NO_FATAL_FAILURE(TypeRange(from, to));
    ExpectNoMessage();
    const auto [shownFrom, shownTo] = Window();
    EXPECT_EQ(GrownShow(shownFrom), GrownShow(from));
    EXPECT_EQ(GrownShow(shownTo), GrownShow(to));
    EXPECT_EQ(GrownShow(Current()), GrownShow(RecordsBetween(from, to).front()));
    shelltest::ExpectRangeShown(*RangeBar(), from, to);
}

// A click into the graph of a window that runs past the newest record, on a
// record written after the window last read the file, makes that record
// current.
TEST_P(ArchiveWindowGrownFileTest, AGraphClickOnARecordWrittenSinceTheWindowReadTheFileChoosesIt)
{
    CTime start;
    CTime end;
    document->Navigator().GetFileRange(start, end);
    const CTime from(end.GetTime() - 10 * 60);
    const CTime to(end.GetTime() + 30 * 60);
    ASSERT_NO_FATAL_FAILURE(TypeRange(from, to));
    ASSERT_NO_FATAL_FAILURE(Record(2));
    const std::vector<CTime> in = RecordsBetween(from, to);
    ASSERT_GT(in.size(), 20u);
    const CTime clicked = in[in.size() - 5];
    ASSERT_GT(clicked, end);
    auto* graph = document->FirstView()->findChild<CGraphWnd*>();
    ASSERT_NE(graph, nullptr);
    graph->RenderImage();
    const CGraphRect plot = graph->PlotRect();
    ASSERT_EQ(graph->X1() - graph->X0(), 1000);
    // Twenty seconds after the record: the pixel clicked is that record's.
    const double at = double(clicked.GetTime() + 20 - from.GetTime()) / double(to.GetTime() - from.GetTime());
    QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(plot.left + int(at * plot.Width()), (plot.top + plot.bottom) / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(GrownShow(Current()), GrownShow(clicked));
    EXPECT_EQ(document->GetArchiv().IsFileChanged(), 0);
    ExpectNoMessage();
}

// A window the ring has since dropped whole is placed on the oldest records
// with its length: a move to its end goes to the last record the file holds
// within it, and every record it spans is in the window.
TEST_P(ArchiveWindowGrownFileTest, AMoveAfterTheRingDroppedTheWholeWindowGoesToItsLastRecord)
{
    const std::vector<CTime> first = FileRecords();
    ASSERT_FALSE(first.empty());
    ASSERT_NO_FATAL_FAILURE(Record(2));
    // Forty-five minutes from the first record: five of the ten-minute
    // blocks.
    const CTime from = first.front();
    const CTime to(from.GetTime() + 45 * 60);
    ASSERT_NO_FATAL_FAILURE(TypeRange(from, to));
    // The ring holds twenty blocks.
    ASSERT_NO_FATAL_FAILURE(Record(22));
    ASSERT_GT(FileRecords().front(), to);
    ASSERT_NO_FATAL_FAILURE(GoToEnd());
    const auto [shownFrom, shownTo] = Window();
    EXPECT_EQ(shownTo.GetTime() - shownFrom.GetTime(), 45u * 60u);
    const std::vector<CTime> in = RecordsBetween(shownFrom, shownTo);
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(GrownShow(Current()), GrownShow(in.back()))
        << "the window " << GrownShow(shownFrom) << " - " << GrownShow(shownTo);
    EXPECT_EQ(document->Navigator().GetLoadedRecordCount() >= int(in.size()), true)
        << document->Navigator().GetLoadedRecordCount() << " records loaded of the " << in.size() << " it spans";
    ExpectNoMessage();
}

// A command that reads the file again when the ring has dropped the whole
// window, and then does not move the window itself (a range typed over
// records the ring dropped before it was confirmed, refused; a change to
// the values tab), leaves the values pane on the record the reloaded window
// made current, not on one the file no longer holds, also after Undo.
TEST_P(ArchiveWindowGrownFileTest, AReloadThatDroppedTheWindowUnderACommandLeavesTheValuesOfTheWindowShown)
{
    // Maximised, the controllers' pane has room for the record's heading
    // whatever the faces' widths; a narrow pane leaves the heading out.
    ui::CChildFrame* window = document->FirstView()->GetParentFrame();
    ASSERT_NE(window, nullptr);
    window->showMaximized();
    QCoreApplication::processEvents();
    for (const bool byTab : {false, true}) {
        SCOPED_TRACE(byTab ? "values tab" : "refused range");
        // Forty-five minutes from the oldest record.
        const CTime from = FileRecords().front();
        const CTime to(from.GetTime() + 45 * 60);
        ASSERT_NO_FATAL_FAILURE(TypeRange(from, to));
        const CTime dropped = Current();
        ASSERT_NE(dropped.GetTime(), 0u);
        const std::size_t asked = boxes.Requests().size();
        if (!byTab) {
            ASSERT_NO_FATAL_FAILURE(shelltest::TypeRangeUnconfirmed(*RangeBar(), GrownTimeOfDay(CTime(from.GetTime() + 5 * 60)),
                                                                    GrownTimeOfDay(CTime(from.GetTime() + 20 * 60))));
        }
        // The ring holds twenty blocks.
        ASSERT_NO_FATAL_FAILURE(Record(24));
        ASSERT_GT(FileRecords().front(), to);
        if (byTab) {
            auto* tabs = static_cast<QTabBar*>(RangeBar()->Control(CGraphRangeBar::kTab));
            testsupport::RealClick(tabs, tabs->tabRect(1).center());
        } else {
            testsupport::RealClick(RangeBar()->Control(CGraphRangeBar::kConfirm));
        }
        QCoreApplication::processEvents();
        if (!byTab) {
            ASSERT_EQ(boxes.Requests().size(), asked + 1);
            EXPECT_EQ(boxes.Requests().back().text, platform::LoadString(platform::IDS_RANGE_NO_OVERLAP));
        }
        const auto [shownFrom, shownTo] = Window();
        const std::vector<CTime> in = RecordsBetween(shownFrom, shownTo);
        ASSERT_FALSE(in.empty());
        ASSERT_NE(std::find(in.begin(), in.end(), Current()), in.end()) << GrownShow(Current());
        EXPECT_TRUE(ValuesPaneShows(Current())) << "the record current " << GrownShow(Current());
        EXPECT_FALSE(ValuesPaneShows(dropped)) << "the dropped record " << GrownShow(dropped);
        if (!byTab) {
            testsupport::RealClick(RangeBar()->Control(CGraphRangeBar::kUndo));
            QCoreApplication::processEvents();
            shelltest::ExpectRangeShown(*RangeBar(), shownFrom, shownTo);
            EXPECT_TRUE(ValuesPaneShows(Current())) << "after Undo, the record current " << GrownShow(Current());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ArchiveWindowGrownFileTest,
                         testing::Values("Qorin", "Duskar", "VK", "VKR", "VKT"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
