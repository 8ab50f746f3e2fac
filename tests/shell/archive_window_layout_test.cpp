// The graph under the zoom rectangle the user drags in an archive window
// stays drawn.
#include "FamilyArchives.h"
#include "RunningProgramTest.h"

#include "charts/ArchivRangeBar.h"
#include "charts/ArchivToolBar.h"
#include "charts/GraphView.h"
#include "charts/GraphWnd.h"
#include "charts/StatPeriodDlg.h"
#include "platform/ui/ChildFrame.h"
#include "shell/MainFrame.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include <vector>

namespace {

class ArchiveWindowLayoutTest : public shelltest::RunningProgramTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Start(false);
    }

    ui::CChildFrame* Window() const { return frame->ActiveChildFrame(); }

    void Open(const QString& name)
    {
        ASSERT_TRUE(app->OpenArchiveFile(dir.filePath(name)));
        QCoreApplication::processEvents();
        ASSERT_NE(Window(), nullptr);
    }

    // The mode chosen as the user chooses it: a click on the range bar's tab.
    void ChooseMode(int index)
    {
        auto* tabs = Window()->findChild<QTabBar*>(QString::number(CGraphRangeBar::kTab));
        ASSERT_NE(tabs, nullptr);
        ASSERT_LT(index, tabs->count());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QCoreApplication::processEvents();
        ASSERT_EQ(tabs->currentIndex(), index);
    }

    CGraphWnd* Graph() const
    {
        auto* view = qobject_cast<charts::CGraphView*>(Window()->GetActiveView());
        return view ? view->CommandGraph() : nullptr;
    }

    ui::ScriptedMessageBoxes boxes;
};

// A zoom rectangle dragged over the graph leaves the traces, axes and
// labels drawn as they were; the rubber band shows over them.
TEST_F(ArchiveWindowLayoutTest, TheGraphStaysDrawnUnderTheZoomRectangle)
{
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("hala.vk")));
    CGraphWnd* graph = Graph();
    ASSERT_NE(graph, nullptr);
    QAction* selection = nullptr;
    for (QAction* action : frame->GraphBar()->actions())
        if (action->data().toInt() == 32197)
            selection = action;
    ASSERT_NE(selection, nullptr);
    QTest::mouseClick(frame->GraphBar()->widgetForAction(selection), Qt::LeftButton);
    ASSERT_TRUE(graph->ZoomMode());

    const QImage before = graph->grab().toImage();
    int drawn = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            drawn += qGray(before.pixel(x, y)) < 128;
    ASSERT_GT(drawn, 500) << "no graph drawn to begin with";

    const QRect plot = graph->PlotRect().ToQRect();
    const QPoint from = plot.center() - QPoint(plot.width() / 8, plot.height() / 8);
    const QPoint to = plot.center() + QPoint(plot.width() / 8, plot.height() / 8);
    QTest::mousePress(graph, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, graph->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(graph, &move);
    ASSERT_TRUE(graph->Dragging());
    const QImage during = graph->grab().toImage();
    QTest::mouseRelease(graph, Qt::LeftButton, {}, to);

    const QRect band = graph->RubberBand()->geometry();
    ASSERT_TRUE(band.isValid());
    int changedOutside = 0;
    int changedInside = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const bool same = before.pixel(x, y) == during.pixel(x, y);
            if (band.contains(x, y))
                changedInside += !same;
            else
                changedOutside += !same;
        }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(changedInside, 0);
}

} // namespace
