/*
 * Tests for the graph window: each case drives a sample graph inside a recording host view through
 * its zoom setters, synthetic mouse, key and context-menu events, or its image and printer
 * rendering, and then checks the zoom window, the scroll bars, the rubber band, the cursor shape
 * or the messages the host received. The fixture places a 500 x 400 plot at 100..600 by 50..450
 * inside a 640 x 480 widget over a 0..1000 window on both axes, so every expected window follows
 * from pixel offsets scaled by two for time and two and a half for value. Messages reach the host
 * through the platform dispatcher, and the menu command arrives through a posted event.
 */
#include "charts/GraphWnd.h"
#include "graph_sample.h"
#include "PdfCheck.h"

#include "platform/WindowMessage.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QRubberBand>
#include <QScrollBar>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <gtest/gtest.h>

using platform::CTime;

namespace {

// The view a graph lives in: records the messages the graph sends it.
class HostView : public QWidget, public platform::MessageDispatcher {
public:
    // One recorded message, with both parameters kept as signed values so that negative scroll
    // counts compare directly.
    struct Message {
        platform::MessageId id;
        std::intptr_t wParam;
        std::intptr_t lParam;
    };
    // Every handled message in order of arrival; tests clear it before each case they check.
    std::vector<Message> messages;

    HostView()
    {
        // Only graph-changed and scroll-key messages are recorded; any other message id has no
        // handler here.
        for (platform::MessageId id : {platform::WM_GRAPH_CHANGED, platform::WM_GRAPH_SCROLL_KEY})
            SetMessageHandler(id, [this, id](std::uintptr_t w, std::intptr_t l) {
                messages.push_back({id, std::intptr_t(w), l});
                return 0;
            });
    }
    // Message events are offered to the dispatcher first, and only events it does not take go on
    // to normal widget handling.
    bool event(QEvent* e) override { return DispatchMessageEvent(e) || QWidget::event(e); }
};

// A red line over one hour from 10:00 on a 0..100 scale.
// `group`: the scale group, which captions the trace's axis.
CGraphTrace HourTrace(const QString& name, const QString& unit, double from, double to, const QString& group = {})
{
    CGraphTrace trace(name, unit, group, 0x000000FF, 100.0f, 0.0f);
    const CTime origin(CTime(2024, 3, 12, 10, 0, 0));
    // The trace's time scale starts at the origin and spans 3600 seconds, so the two points below
    // sit at its two ends.
    trace.Rescale(origin, 3600, false);
    trace.SetPointCount(0, 2);
    trace.SetPoint(0, 0, origin, from);
    trace.SetPoint(0, 1, origin + platform::CTimeSpan(3600), to);
    return trace;
}

class GraphWnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(640, 480);
        graph = new CSampleGraphWnd(&host);
        graph->setGeometry(0, 0, 640, 480);
        // Lets the widget be shown, and so get real geometry and paint, without a visible window.
        host.setAttribute(Qt::WA_DontShowOnScreen, true);
        host.show();
        // Redraw comes before the plot rect is fixed, so the fixed 500 x 400 plot is what the
        // tests measure against.
        graph->Redraw();
        graph->SetPlotRect({100, 50, 600, 450}); // 500 x 400 pixels
    }
    // The plot rect is applied again after each window change, so pixel positions in the tests
    // keep mapping through 100..600 by 50..450.
    void Window(int x0, int y0, int x1, int y1) { graph->SetWindow(x0, y0, x1, y1); graph->SetPlotRect({100, 50, 600, 450}); }
    std::array<int, 4> Zoom() const { return {graph->X0(), graph->Y0(), graph->X1(), graph->Y1()}; }
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, from);
        // The move is built by hand so that it carries the held left button in its button state,
        // which a plain test mouse move does not.
        QMouseEvent move(QEvent::MouseMove, to, graph->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(graph, &move);
        QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, to);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, int count = 1)
    {
        // The repeat count goes into the event, so one key press can stand for several records.
        QKeyEvent e(QEvent::KeyPress, key, mods, QString(), false, quint16(count));
        QApplication::sendEvent(graph, &e);
        // Lets any work the graph posted while handling the key run before the test checks the
        // messages.
        QCoreApplication::processEvents();
    }

    HostView host;
    CSampleGraphWnd* graph = nullptr;
};

} // namespace

TEST_F(GraphWnd, AbsoluteZoomCentresOnTheCursorAndTheValueWindow)
{
    graph->SetTimeCursor(true);
    graph->cursor = 990;
    graph->SetHorzRange(2000, CGraphWnd::kTimeAxis);
    // 2000 % gives a width of 1000 / 20 = 50; centred on the cursor at 990 this would be
    // 965..1015, so it is pushed back inside the range as 950..1000.
    EXPECT_EQ(Zoom(), (std::array<int, 4>{950, 0, 1000, 1000}));
    graph->SetHorzRange(500, CGraphWnd::kValueAxis);
    // 500 % gives a height of 200 centred on 500, so 400..600.
    EXPECT_EQ(Zoom(), (std::array<int, 4>{950, 400, 1000, 600}));
    EXPECT_FALSE(graph->HorzBar()->isHidden());
    EXPECT_EQ(graph->HorzBar()->value(), 950);
    EXPECT_EQ(graph->VertBar()->value(), 400); // 1000 - top
    // 100 % on both axes restores the full window, and the horizontal bar hides again.
    graph->SetHorzRange(100, CGraphWnd::kTimeAxis | CGraphWnd::kValueAxis);
    EXPECT_EQ(Zoom(), (std::array<int, 4>{0, 0, 1000, 1000}));
    EXPECT_TRUE(graph->HorzBar()->isHidden());

    // Without the time cursor the time axis stays.
    graph->SetTimeCursor(false);
    graph->SetHorzRange(200, CGraphWnd::kTimeAxis | CGraphWnd::kValueAxis);
    // With the time cursor off, only the value axis takes the 200 %, so 1000 / 2 = 500 centred on
    // 500.
    EXPECT_EQ(Zoom(), (std::array<int, 4>{0, 250, 1000, 750}));
    // Nonsense percentages change nothing and never divide by zero.
    graph->SetHorzRange(0, 3);
    EXPECT_EQ(Zoom(), (std::array<int, 4>{0, 250, 1000, 750}));
}

TEST_F(GraphWnd, RelativeZoomKeepsTheCentreWithinLimits)
{
    Window(200, 200, 600, 600);
    graph->SetVertRange(50, CGraphWnd::kTimeAxis | CGraphWnd::kValueAxis);
    // 50 % halves the 400-wide window about its centre 400, giving 300..500 on both axes.
    EXPECT_EQ(Zoom(), (std::array<int, 4>{300, 300, 500, 500}));
    graph->SetVertRange(1, CGraphWnd::kValueAxis);
    // 1 % of 200 would be 2, but the height is held at 10 at least.
    EXPECT_EQ(graph->Y1() - graph->Y0(), 10);
    graph->SetVertRange(100000, CGraphWnd::kTimeAxis);
    // A huge relative range cannot exceed the full 0..1000.
    EXPECT_EQ(graph->X0(), 0);
    EXPECT_EQ(graph->X1(), 1000);
}

TEST_F(GraphWnd, RubberBandZoomsToTheRectangleOrAroundAClick)
{
    graph->SetTimeCursor(true);
    graph->SetZoomMode(true);
    // A 3 x 3 drag is a click: 40 % around the point (the plot's centre).
    Drag({350, 250}, {353, 253});
    // The click gives a 400-unit window on each axis, 40 % of the full 1000.
    EXPECT_EQ(Zoom(), (std::array<int, 4>{306, 292, 706, 692}));
    EXPECT_FALSE(graph->Dragging());
    EXPECT_TRUE(graph->RubberBand()->isHidden());

    // A rectangle over the left half and the upper quarter of the plot.
    Window(0, 0, 1000, 1000);
    Drag({100, 50}, {350, 150});
    // Pixels 100..350 are the left half of the plot, so time 0..500; pixels 50..150 are the top
    // quarter, and since value grows upward that is 750..1000.
    EXPECT_EQ(Zoom(), (std::array<int, 4>{0, 750, 500, 1000}));

    // While dragging the rubber band follows the mouse.
    QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    QMouseEvent move(QEvent::MouseMove, QPoint(200, 180), graph->mapToGlobal(QPoint(200, 180)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(graph, &move);
    EXPECT_TRUE(graph->Dragging());
    EXPECT_FALSE(graph->RubberBand()->isHidden());
    // The band is normalised, so dragging up and to the left still gives a rectangle with its
    // top-left at (200, 100).
    EXPECT_EQ(graph->RubberBand()->geometry(), QRect(QPoint(200, 100), QPoint(300, 180)));
    EXPECT_EQ(graph->QWidget::cursor().shape(), Qt::CrossCursor);
    QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, QPoint(200, 180));
    EXPECT_EQ(graph->QWidget::cursor().shape(), Qt::BitmapCursor); // the zoom cursor again

    // A rectangle wider and higher than the plot keeps the full view.
    Window(0, 0, 1000, 1000);
    // The dragged rectangle covers more than the plot, so it is clipped to the plot and the window
    // stays full.
    Drag({10, 10}, {630, 470});
    EXPECT_EQ(Zoom(), (std::array<int, 4>{0, 0, 1000, 1000}));
}

TEST_F(GraphWnd, RightClickInZoomModeZoomsOutWithoutAMenu)
{
    graph->SetTimeCursor(true);
    Window(400, 400, 600, 600);
    graph->SetZoomMode(true);
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(350, 250), graph->mapToGlobal(QPoint(350, 250)));
    QApplication::sendEvent(graph, &e);
    // The 200-wide window becomes 600 wide about 500, the value under the click at the plot's
    // centre.
    EXPECT_EQ(Zoom(), (std::array<int, 4>{200, 200, 800, 800}));
    EXPECT_TRUE(graph->findChildren<QMenu*>().isEmpty());
}

TEST_F(GraphWnd, ClickPlacesTheTimeCursorAndTellsTheView)
{
    graph->SetTimeCursor(true);
    Window(200, 0, 400, 1000);
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, QPoint(350, 200));
    // x = 350 is half way across the plot, and half of the 200..400 window gives 300.
    EXPECT_FLOAT_EQ(graph->lastCursorMoved, 300.0f);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].id, platform::WM_GRAPH_CHANGED);
    // Outside the plot nothing moves.
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, QPoint(50, 200));
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(GraphWnd, ClickPicksTheColumnLeftOfItsRightEdge)
{
    graph->SetColumnSelection(true);
    graph->SetColumns({40, 80}, {7, 9});
    graph->SetSelectedColumn(0);
    // x = 5 is left of the first edge at 40, so the first column, id 7, is chosen.
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, QPoint(5, 200));
    EXPECT_EQ(graph->SelectedColumn(), 7u);
    // x = 60 lies between the edges 40 and 80, so the column ending at 80, id 9, is chosen.
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, QPoint(60, 200));
    EXPECT_EQ(graph->SelectedColumn(), 9u);
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, QPoint(90, 200));
    EXPECT_EQ(graph->SelectedColumn(), 9u); // right of the last edge: nothing
}

TEST_F(GraphWnd, NavigationKeysGoToTheView)
{
    graph->SetTimeCursor(true);
    struct Case {
        int key;
        int count;
        std::intptr_t records;
        std::intptr_t pages;
    };
    // Left and Right send their repeat count as signed records in wParam; page keys, End and Home
    // send one page in lParam, positive for PageUp and End.
    for (const Case& c : {Case{Qt::Key_Left, 3, -3, 0}, Case{Qt::Key_Right, 1, 1, 0}, Case{Qt::Key_PageUp, 1, 0, 1},
                          Case{Qt::Key_PageDown, 1, 0, -1}, Case{Qt::Key_End, 1, 0, 1}, Case{Qt::Key_Home, 1, 0, -1}}) {
        host.messages.clear();
        Key(c.key, Qt::NoModifier, c.count);
        ASSERT_EQ(host.messages.size(), 1u) << c.key;
        EXPECT_EQ(host.messages[0].id, platform::WM_GRAPH_SCROLL_KEY);
        EXPECT_EQ(host.messages[0].wParam, c.records) << c.key;
        EXPECT_EQ(host.messages[0].lParam, c.pages) << c.key;
    }
    host.messages.clear();
    // Up sends nothing, and once the time cursor is off, neither does Left.
    Key(Qt::Key_Up);
    graph->SetTimeCursor(false);
    Key(Qt::Key_Left);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(GraphWnd, AltKeysAndScrollBarsMoveTheZoomWindow)
{
    // Full view: the bar is hidden and Alt+Left does nothing.
    Key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Zoom(), (std::array<int, 4>{0, 0, 1000, 1000}));

    graph->SetTimeCursor(true);
    graph->cursor = 500;
    graph->SetHorzRange(500, CGraphWnd::kTimeAxis); // 400..600
    graph->SetHorzRange(500, CGraphWnd::kValueAxis); // 400..600
    Key(Qt::Key_Right, Qt::AltModifier);
    // Alt+Right moves the 200-wide window by a tenth of it, 20, so from 400 to 420.
    EXPECT_EQ(graph->X0(), 420);
    Key(Qt::Key_End, Qt::AltModifier);
    EXPECT_EQ(graph->X0(), 520);
    Key(Qt::Key_Up, Qt::AltModifier); // bar position 400 - 20: the window rises
    // The window rises by 20 to 400..620, and the vertical bar, counted from the top, reads 1000 -
    // 620 = 380.
    EXPECT_EQ(graph->Y1(), 620);
    EXPECT_EQ(graph->VertBar()->value(), 380);
    EXPECT_TRUE(host.messages.empty());

    // The bar's own steps: a line is a tenth, a page the width, and the
    // window keeps its width inside 0..1000.
    graph->HorzBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // A single step back is 20 as well, so 520 becomes 500.
    EXPECT_EQ(graph->X0(), 500);
    graph->HorzBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    graph->HorzBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    graph->HorzBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Pages of 200 take 500 to 700, then to 900, which is stopped at 800 so that the 200 width
    // still ends at 1000; the third page changes nothing.
    EXPECT_EQ(graph->X0(), 800);
    EXPECT_EQ(graph->X1(), 1000);
}

TEST_F(GraphWnd, ContextMenuHasTheGraphCommands)
{
    std::unique_ptr<QMenu> menu(CGraphWnd::CreateGraphMenu(nullptr, true));
    EXPECT_EQ(menu->title(), QStringLiteral("Graf"));
    const auto actions = menu->actions();
    // The absolute zooms and "Vypnout lupy", then the quantities and the
    // grid; the step zooms and the zoom selection are the tool bar's.
    std::vector<int> ids;
    for (QAction* action : actions)
        ids.push_back(action->menu() || action->isSeparator() ? 0 : action->data().toInt());
    EXPECT_EQ(ids, (std::vector<int>{0, 0, 32180, 0, 40002, 32181, 32235}));
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Změnit vertikální lupu"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Časová lupa"));
    const auto time = actions[1]->menu()->actions();
    ASSERT_EQ(time.size(), 6);
    EXPECT_EQ(time[2]->text(), QStringLiteral("300%"));
    EXPECT_EQ(time[2]->data().toInt(), 32221);
    EXPECT_EQ(time[5]->data().toInt(), 32220);
    EXPECT_EQ(actions[0]->menu()->actions()[5]->data().toInt(), 32190);
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Vypnout lupy"));
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4]->text(), QStringLiteral("Přijímané veličiny ..."));
    EXPECT_EQ(actions[5]->text(), QStringLiteral("Zobrazené veličiny ..."));
    EXPECT_EQ(actions[6]->text(), QStringLiteral("Rastr"));

    // Without the time cursor no time zooms.
    std::unique_ptr<QMenu> live(CGraphWnd::CreateGraphMenu(nullptr, false));
    std::vector<int> liveIds;
    for (QAction* action : live->actions())
        liveIds.push_back(action->menu() || action->isSeparator() ? 0 : action->data().toInt());
    // Without the time cursor the time zoom submenu is absent, so the list is one entry shorter.
    EXPECT_EQ(liveIds, (std::vector<int>{0, 32180, 0, 40002, 32181, 32235}));

    // A chosen item reaches the view as a command, once the menu's own
    // handling of the choice is over.
    int chosen = 0;
    QObject::connect(graph, &CGraphWnd::ContextCommand, [&](int id) { chosen = id; });
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(300, 200), graph->mapToGlobal(QPoint(300, 200)));
    QApplication::sendEvent(graph, &e);
    auto menus = graph->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(menus.size(), 1);
    menus[0]->actions().last()->trigger();
    // The trigger alone does not emit the command; only after the posted events run does it
    // arrive.
    EXPECT_EQ(chosen, 0);
    QCoreApplication::sendPostedEvents(graph);
    EXPECT_EQ(chosen, 32235);
    // The menu is closed here, as the test never selects it through the mouse.
    menus[0]->close();
}

TEST_F(GraphWnd, WindowAndImageDrawTheSameGraph)
{
    CGraphTrace trace = HourTrace(QStringLiteral("U1"), QStringLiteral("V"), 50.0, 50.0);
    graph->traces = {&trace};
    graph->SetOffline(true);
    graph->Redraw();
    const CGraphRect plot = graph->PlotRect();
    const QImage image = graph->RenderImage();
    // The constant 50 on a 0..100 scale falls at mid height; one pixel is taken off because the
    // line is drawn just above the exact middle.
    const int y = plot.top + plot.Height() / 2 - 1;
    const int mid = (plot.left + plot.right) / 2;
    // The rendered image and the grabbed widget must show the same red pixel at the same place.
    EXPECT_EQ(image.pixelColor(mid, y), QColor(255, 0, 0));
    const QImage shown = graph->grab().toImage();
    EXPECT_EQ(shown.pixelColor(mid, y), QColor(255, 0, 0));
}

TEST_F(GraphWnd, PrinterGetsTheSameDrawing)
{
    // PDF checks need the external pdfinfo and pdftotext tools, so without them the test is
    // skipped.
    if (!pdfcheck::HaveTools())
        GTEST_SKIP() << "pdfinfo and pdftotext are not installed";
    CGraphTrace trace =
        HourTrace(QStringLiteral("real"), QStringLiteral("A"), 20.0, 80.0, QStringLiteral("Činný proud"));
    graph->traces = {&trace};
    graph->Redraw();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("graf.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QPainter painter(&printer);
        // The painter is finished when the block ends, which completes the PDF before it is read.
        graph->Render(painter, graph->rect());
    }
    EXPECT_EQ(pdfcheck::PageCount(pdf), 1);
    const QString text = pdfcheck::PageTexts(pdf).join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("Činný proud"))) << text.toStdString();
    // The axis is captioned by the trace's group, so its name must not appear, only its unit in
    // brackets.
    EXPECT_FALSE(text.contains(QStringLiteral("real")));
    EXPECT_TRUE(text.contains(QStringLiteral("[A]")));
    // 10:30 is the middle of the hour that begins at 10:00.
    EXPECT_TRUE(text.contains(QStringLiteral("10:30")));
    EXPECT_TRUE(text.contains(QStringLiteral("Graf vybraných veličin")));
}
