// Long VK archives opened in the running program and zoomed through the
// archive tool bar and the window's menu: each zoom choice picked from its
// list places the window its name and the time list say, the slider and the
// graph's time axis follow, and the record the values show lies in the
// window. At the widest zooms the graph draws each column from its records'
// extremes, so a single record's spike or dip stands where it stood drawn
// alone, also in a graph zoomed in time and scrolled.
#include "ModalDriver.h"
#include "RecordedArchives.h"
#include "RunningProgramTest.h"

#include "analysers_vk/VKArchivView.h"
#include "analysers_vk/VKGrafAktual.h"
#include "analysers_vk/VKHodnotyDlg.h"
#include "archive_docs/ArchivDocBase.h"
#include "charts/ArchivToolBar.h"
#include "charts/DrawnTexts.h"
#include "charts/GraphPainter.h"
#include "charts/GraphView.h"
#include "charts/GraphWnd.h"
#include "archive/store/ArchivSeriesRegistry.h"
#include "platform/Settings.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/ThreadMessages.h"
#include "platform/Time32.h"
#include "platform/WindowMessage.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/MessageBox.h"
#include "shell/AppTasks.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using platform::CTime;

// Archives from 1.1.2024 0:00 local time, a block a day, each block headed
// by the settings; each holds one record far above the others and one far
// below, in different months.
const CTime kYearStart(2024, 1, 1, 0, 0, 0);

struct Shape {
    const char* name;
    int interval; // seconds between records
    int days;
    int spikeDay;
    int dipDay;
    // Wide zoom choices whose window from the file's start holds both.
    std::vector<int> wholeZooms;

    int PerDay() const { return 86400 / interval; }
    int Records() const { return days * PerDay(); }
    int Spike() const { return spikeDay * PerDay() + 37; }
    int Dip() const { return dipDay * PerDay() + 50; }
    std::uint32_t RecordTime(int i) const
    {
        return kYearStart.GetTime() + std::uint32_t(interval) * std::uint32_t(i + 1);
    }
    CVKAktData Values(int i) const
    {
        CVKAktData v = vktest::VKValues(i);
        v.SetU(0, WORD(i == Spike() ? 2700 : i == Dip() ? 1900 : 2300 + i % 4));
        return v;
    }
};

void PrintTo(const Shape& shape, std::ostream* os)
{
    *os << shape.name;
}

// A leap year of quarter hours, its last record at 1.1.2025 0:00: the
// graph draws it as it is. A month of minutes: the graph keeps only each
// group's highest and lowest points of so many.
const Shape kYear{"year of quarter hours", 900, 366, 150, 100, {12, 11}};
const Shape kMonth{"month of minutes", 60, 33, 20, 8, {10, 9}};

class ArchiveZoomRouteTest : public shelltest::RunningProgramTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The graph shows the first phase's voltage.
        platform::Settings().WriteProfileInt(platform::SettingsSection(QStringLiteral("Obecne nastaveni vk")),
                                             QStringLiteral("isU1"), 1);
    }

    // The archive recorded as the measurement writes it, opened in the
    // running program.
    void Open(const Shape& shape)
    {
        testsupport::FakeClock recordClock;
        recordClock.Set(kYearStart);
        CVKArchivData writer;
        writer.SetTimeSource(recordClock.Source());
        const int perDay = shape.PerDay();
        ASSERT_EQ(writer.Create((shape.days + 4) * 86400, perDay, shape.interval, dir.filePath(QStringLiteral("rok")),
                                QStringLiteral(".vk"), TRUE, TRUE, QStringLiteral("Hala")),
                  1);
        for (int i = 0; i < shape.Records(); ++i) {
            if (i % perDay == 0)
                writer.AddConfigRecord(vktest::VKConfig(400, 100));
            recordClock.Advance(shape.interval);
            writer.AddMeasurementRecord(shape.Values(i));
            if ((i + 1) % perDay == 0) {
                const int mode = writer.EndBlock(FALSE, TRUE, shape.interval);
                ASSERT_EQ(writer.Flush(FALSE, mode, QStringLiteral("Hala")), 1);
            }
        }
        writer.Close();
        Start(false);
        ASSERT_TRUE(app->OpenArchiveFile(dir.filePath(QStringLiteral("rok.vk"))));
        QCoreApplication::processEvents();
        ASSERT_NE(Document(), nullptr);
        ASSERT_NE(View(), nullptr);
        bar = frame->DataControlBar();
        ASSERT_NE(bar, nullptr);
    }

    CArchivDocBase* Document() const { return qobject_cast<CArchivDocBase*>(frame->GetActiveDocument()); }
    analysers_vk::CVKArchivView* View() const
    {
        return qobject_cast<analysers_vk::CVKArchivView*>(Document()->FirstView());
    }
    CGraphWnd* Graph() const { return View()->Graph(); }
    // Window start in seconds from the year's start, and its length.
    std::int64_t WindowStart() const
    {
        CTime start;
        CTime end;
        Document()->Navigator().GetWindow(start, end);
        return std::int64_t(start.GetTime()) - kYearStart.GetTime();
    }
    std::int64_t Length() const
    {
        CTime start;
        CTime end;
        Document()->Navigator().GetWindow(start, end);
        return std::int64_t(end.GetTime()) - start.GetTime();
    }
    // The time the values pane heads its values with, as seconds from the
    // year's start; nothing when it shows none.
    std::optional<std::int64_t> ShownRecord() const
    {
        for (const QLabel* label : View()->Values()->findChildren<QLabel*>()) {
            const QDateTime t = QDateTime::fromString(label->text(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            if (t.isValid())
                return t.toSecsSinceEpoch() - std::int64_t(kYearStart.GetTime());
        }
        return std::nullopt;
    }

    // The rows of the plot where the trace of the first phase's voltage has
    // pixels, per column: top and bottom, -1 where it has none.
    struct Column {
        int top = -1;
        int bottom = -1;
    };
    std::vector<Column> TraceColumns() const
    {
        const QImage image = Graph()->RenderImage();
        const CGraphTrace* trace = Document()->GetArchiv().SeriesRegistry().FindGraphSeries(QStringLiteral("U1"));
        std::vector<Column> columns;
        if (!trace)
            return columns;
        const QRgb colour = ColorFromRef(trace->Colour()).rgb();
        const CGraphRect plot = Graph()->PlotRect();
        columns.resize(std::size_t(std::max(plot.Width(), 0)));
        for (int x = plot.left; x < plot.right; ++x)
            for (int y = plot.top; y < plot.bottom; ++y)
                if (image.pixel(x, y) == colour) {
                    Column& c = columns[std::size_t(x - plot.left)];
                    if (c.top < 0)
                        c.top = y;
                    c.bottom = y;
                }
        return columns;
    }

    QAction* FindInMenuBar(int id) const { return shelltest::FindInMenuBar(frame, id); }

    CArchivToolBar* bar = nullptr;
};

// From the window the file opens with, its last quarter hour (31.12.2024
// 23:45), each choice from the shortest to the longest: a longer span keeps
// the window of that span, counted from 1.1.2024 0:00, that holds the old
// start (counted in seconds, so 186 days on, past the change to summer
// time, is 1:00).
TEST_F(ArchiveZoomRouteTest, EachZoomChoicePlacesTheWindowItNamesAroundTheOldStart)
{
    Open(kYear);
    constexpr std::int64_t kDay = 86400;
    EXPECT_EQ(Length(), 900);
    EXPECT_EQ(WindowStart(), 366 * kDay - 900);
    // A year's file offers every span.
    const QStringList names = {QStringLiteral("15 min"), QStringLiteral("30 min"),   QStringLiteral("1 hod"),
                               QStringLiteral("2 hod"),  QStringLiteral("6 hod"),    QStringLiteral("12 hod"),
                               QStringLiteral("1 den"),  QStringLiteral("2 dny"),    QStringLiteral("1 týden"),
                               QStringLiteral("1 měsíc"), QStringLiteral("2 měsíce"), QStringLiteral("6 měsíců"),
                               QStringLiteral("1 rok")};
    ASSERT_TRUE(OpenList(bar->ZoomCombo()));
    QStringList offered;
    for (int i = 0; i < bar->ZoomCombo()->count(); ++i)
        offered << bar->ZoomCombo()->itemText(i);
    QTest::keyClick(bar->ZoomCombo()->view(), Qt::Key_Escape);
    ASSERT_TRUE(RunUntil([this] { return !bar->ZoomCombo()->view()->isVisible(); }));
    EXPECT_EQ(offered, names);

    const struct {
        int zoom;
        std::int64_t length;
        std::int64_t start; // from 1.1.2024 0:00
        const char* span;   // the zoom box
        const char* time;   // the time box
    } rows[] = {
        {0, 900, 366 * kDay - 900, "15min ", "31.12 23:45 "},
        {1, 1800, 366 * kDay - 1800, "30min ", "31.12 23:30 "},
        {2, 3600, 366 * kDay - 3600, "1hod 0min ", "31.12 23:00 "},
        {3, 7200, 366 * kDay - 7200, "2hod 0min ", "31.12 22:00 "},
        {4, 21600, 366 * kDay - 21600, "6hod ", "31.12 18:00 "},
        {5, 43200, 366 * kDay - 43200, "12hod ", "31.12 12:00 "},
        {6, kDay, 365 * kDay, "24hod ", "31.12 0:00 "},
        {7, 2 * kDay, 364 * kDay, "48hod ", "30.12 0:00 "},
        {8, 7 * kDay, 364 * kDay, "168hod ", "30.12 0:00 "},
        {9, 31 * kDay, 341 * kDay, "744hod ", "7.12 0:00 "},
        {10, 62 * kDay, 310 * kDay, "1488hod ", "6.11 0:00 "},
        {11, 186 * kDay, 186 * kDay, "4464hod ", "5.7 1:00 "},
        {12, 372 * kDay, 0, "8928hod ", "1.1 0:00 "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.zoom);
        ASSERT_TRUE(Pick(bar->ZoomCombo(), row.zoom));
        EXPECT_EQ(Length(), row.length);
        EXPECT_EQ(WindowStart(), row.start);
        EXPECT_EQ(bar->ZoomCombo()->currentText(), QString::fromUtf8(row.span));
        EXPECT_EQ(bar->TimeCombo()->currentText(), QString::fromUtf8(row.time));
        // The slider over the file's quarter hours: the window's.
        EXPECT_EQ(bar->Slider()->Range(), kYear.Records());
        EXPECT_EQ(bar->Slider()->Position(), row.start / 900);
        EXPECT_EQ(bar->Slider()->Page(), std::min<std::int64_t>(row.length, 366 * kDay - row.start) / 900);
        // The graph's axis starts at the window and names its times, none
        // of 1970.
        std::vector<drawntexts::TextRecorder::Text> texts = drawntexts::DrawnTexts(*Graph());
        const CGraphTrace* trace = Document()->GetArchiv().SeriesRegistry().FindGraphSeries(QStringLiteral("U1"));
        ASSERT_TRUE(trace);
        EXPECT_EQ(std::int64_t(trace->Origin().GetTime()) - kYearStart.GetTime(), row.start);
        EXPECT_EQ(trace->Span(), row.length);
        for (const auto& t : texts)
            EXPECT_FALSE(t.text.contains(QStringLiteral("1970"))) << t.text.toStdString();
    }

    // A time of the list moves the window by whole spans: the second half
    // year begins 186 days after the first.
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 11));
    ASSERT_EQ(WindowStart(), 0);
    ASSERT_GE(bar->TimeCombo()->count(), 2);
    EXPECT_EQ(bar->TimeCombo()->itemText(1), QStringLiteral("5.7 1:00 "));
    ASSERT_TRUE(Pick(bar->TimeCombo(), 1));
    EXPECT_EQ(WindowStart(), 186 * kDay);
    EXPECT_EQ(Length(), 186 * kDay);
    EXPECT_EQ(bar->TimeCombo()->currentText(), QStringLiteral("5.7 1:00 "));
}

// A zoom loads whole blocks, and the window's first block (here a day)
// begins before the window; the record whose values the window shows, and
// on which its cursor stands, must be one of the window's own.
TEST_F(ArchiveZoomRouteTest, AZoomedWindowShowsTheValuesOfOneOfItsRecords)
{
    Open(kYear);
    for (int zoom : {0, 6, 9}) {
        SCOPED_TRACE(zoom);
        ASSERT_TRUE(Pick(bar->ZoomCombo(), zoom));
        const std::optional<std::int64_t> shown = ShownRecord();
        ASSERT_TRUE(shown.has_value());
        EXPECT_GE(*shown, WindowStart());
        EXPECT_LE(*shown, WindowStart() + Length());
    }
}

// A whole file drawn at once puts many records on one column of the plot;
// each column must reach the highest and the lowest of its records, so the
// single spike and the single dip stand as high and as low as they do in
// the graph of their day alone, and where their time lies on the axis.
class ArchiveZoomExtremesTest : public ArchiveZoomRouteTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(ArchiveZoomExtremesTest, TheWholeFileDrawnKeepsTheSpikeAndTheDipOfSingleRecords)
{
    const Shape& shape = GetParam();
    Open(shape);
    // The day of each, picked from the time list of "1 den".
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 6));
    const struct {
        int record;
        bool high;
    } cases[] = {{shape.Spike(), true}, {shape.Dip(), false}};
    std::vector<int> alone;
    for (const auto& c : cases) {
        const int day = c.record / shape.PerDay();
        ASSERT_GT(bar->TimeCombo()->count(), day);
        ASSERT_TRUE(Pick(bar->TimeCombo(), day));
        ASSERT_EQ(WindowStart(), std::int64_t(day) * 86400);
        const std::vector<Column> columns = TraceColumns();
        int extreme = -1;
        for (const Column& col : columns)
            if (col.top >= 0)
                extreme = extreme < 0 ? (c.high ? col.top : col.bottom)
                                      : c.high ? std::min(extreme, col.top) : std::max(extreme, col.bottom);
        ASSERT_GE(extreme, 0) << "no trace drawn on day " << day;
        alone.push_back(extreme);
    }
    const CGraphTrace* trace = Document()->GetArchiv().SeriesRegistry().FindGraphSeries(QStringLiteral("U1"));
    ASSERT_TRUE(trace);
    const float maximum = trace->Maximum();
    const float minimum = trace->Minimum();

    for (int zoom : shape.wholeZooms) {
        SCOPED_TRACE(zoom);
        ASSERT_TRUE(Pick(bar->ZoomCombo(), zoom));
        if (WindowStart() != 0) {
            ASSERT_TRUE(Pick(bar->TimeCombo(), 0));
        }
        ASSERT_EQ(WindowStart(), 0);
        // The value scale is the one the days were drawn on.
        ASSERT_EQ(trace, Document()->GetArchiv().SeriesRegistry().FindGraphSeries(QStringLiteral("U1")));
        EXPECT_EQ(trace->Maximum(), maximum);
        EXPECT_EQ(trace->Minimum(), minimum);
        const std::vector<Column> columns = TraceColumns();
        const CGraphRect plot = Graph()->PlotRect();
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const auto& c = cases[k];
            SCOPED_TRACE(c.high ? "spike" : "dip");
            const double at = double(shape.RecordTime(c.record) - kYearStart.GetTime()) / double(Length());
            const int x = int(at * plot.Width());
            int found = -1;
            int where = -1;
            for (int dx = -2; dx <= 2; ++dx) {
                const int i = x + dx;
                if (i < 0 || i >= int(columns.size()) || columns[std::size_t(i)].top < 0)
                    continue;
                const int y = c.high ? columns[std::size_t(i)].top : columns[std::size_t(i)].bottom;
                if (found < 0 || (c.high ? y < found : y > found)) {
                    found = y;
                    where = i;
                }
            }
            ASSERT_GE(found, 0) << "no trace at x " << x;
            EXPECT_NEAR(found, alone[k], 1) << "column " << where << " of " << plot.Width();
        }
    }
}

// Zoomed in time from the menu and scrolled through its scroll bar and the
// Alt keys, the graph keeps of its last paint the columns still in sight
// and works out only the others: each picture must be the one a paint that
// walks every point draws, and the spike and the dip keep the rows of their
// day's graph (the plot gives the scroll bar some of its height, so the
// rows are compared as parts of the plot's height).
TEST_P(ArchiveZoomExtremesTest, AScrolledGraphDrawsWhatAFreshPaintDraws)
{
    const Shape& shape = GetParam();
    Open(shape);
    const struct {
        int record;
        bool high;
    } cases[] = {{shape.Spike(), true}, {shape.Dip(), false}};
    // The row of the trace's extreme within two columns of the record's
    // time, as a part of the plot's height; nothing when the time is not
    // in sight.
    auto extremeAt = [&](int record, bool high) -> std::optional<double> {
        const std::vector<Column> columns = TraceColumns();
        const CGraphRect plot = Graph()->PlotRect();
        const double inWindow = double(std::int64_t(shape.RecordTime(record)) - kYearStart.GetTime() - WindowStart()) /
                                double(Length());
        const double inGraph = (1000 * inWindow - Graph()->X0()) / (Graph()->X1() - Graph()->X0());
        if (inGraph < 0.01 || inGraph > 0.99)
            return std::nullopt;
        const int x = int(inGraph * plot.Width());
        int found = -1;
        for (int i = std::max(x - 2, 0); i <= std::min(x + 2, int(columns.size()) - 1); ++i) {
            const int y = high ? columns[std::size_t(i)].top : columns[std::size_t(i)].bottom;
            if (y >= 0 && (found < 0 || (high ? y < found : y > found)))
                found = y;
        }
        if (found < 0)
            return -1.0;
        return double(found - plot.top) / plot.Height();
    };
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 6));
    std::vector<double> alone;
    for (const auto& c : cases) {
        ASSERT_TRUE(Pick(bar->TimeCombo(), c.record / shape.PerDay()));
        const std::optional<double> row = extremeAt(c.record, c.high);
        ASSERT_TRUE(row.has_value());
        ASSERT_GE(*row, 0);
        alone.push_back(*row);
    }
    ASSERT_TRUE(Pick(bar->ZoomCombo(), shape.wholeZooms[0]));
    if (WindowStart() != 0) {
        ASSERT_TRUE(Pick(bar->TimeCombo(), 0));
    }
    Graph()->RenderImage();
    const CGraphRect full = Graph()->PlotRect();
    QTest::mouseClick(Graph(), Qt::LeftButton, {}, QPoint(full.left + full.Width() / 5, (full.top + full.bottom) / 2));
    QCoreApplication::processEvents();
    frame->UpdateCommandUI();
    QAction* zoom = FindInMenuBar(CGraphWnd::kTimeZoomCommands[3]); // 500 %
    ASSERT_NE(zoom, nullptr);
    zoom->trigger();
    QScrollBar* scroll = Graph()->HorzBar();
    ASSERT_FALSE(scroll->isHidden());

    const auto key = [this](Qt::Key k) { return [this, k] { QTest::keyClick(Graph(), k, Qt::AltModifier); }; };
    const auto slide = [scroll](QAbstractSlider::SliderAction a) { return [scroll, a] { scroll->triggerAction(a); }; };
    const auto thumb = [scroll](int at) { return [scroll, at] { scroll->setSliderPosition(at); }; };
    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"as zoomed", [] {}},
        {"a line right", slide(QAbstractSlider::SliderSingleStepAdd)},
        {"a page right", slide(QAbstractSlider::SliderPageStepAdd)},
        {"another page right", slide(QAbstractSlider::SliderPageStepAdd)},
        {"a line left", slide(QAbstractSlider::SliderSingleStepSub)},
        {"a page left", slide(QAbstractSlider::SliderPageStepSub)},
        {"the thumb to 333", thumb(333)},
        {"the thumb 7 on", thumb(340)},
        {"Alt+Right", key(Qt::Key_Right)},
        {"Alt+End", key(Qt::Key_End)},
        {"Alt+Home", key(Qt::Key_Home)},
        {"the thumb to the start", thumb(0)},
        {"the thumb to the end", thumb(1000)},
    };
    struct WalkEveryPoint {
        WalkEveryPoint() { CGraphPainter::UseColumnIndex(false); }
        ~WalkEveryPoint() { CGraphPainter::UseColumnIndex(true); }
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QCoreApplication::processEvents();
        const QImage kept = Graph()->RenderImage();
        QImage walked;
        {
            const WalkEveryPoint walk;
            walked = Graph()->RenderImage();
        }
        const CGraphRect plot = Graph()->PlotRect();
        int differing = 0;
        for (int y = plot.top - 1; y < plot.bottom + 2; ++y)
            for (int x = plot.left - 2; x < plot.right + 2; ++x)
                differing += kept.pixel(x, y) != walked.pixel(x, y);
        EXPECT_EQ(differing, 0) << "window " << Graph()->X0() << ".." << Graph()->X1();
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const std::optional<double> row = extremeAt(cases[k].record, cases[k].high);
            if (row) {
                EXPECT_NEAR(*row, alone[k], 1.5 / plot.Height())
                    << (cases[k].high ? "spike" : "dip") << " in window " << Graph()->X0() << ".." << Graph()->X1();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, ArchiveZoomExtremesTest, ::testing::Values(kYear, kMonth));

// The time zooms of the window's menu centre the graph on its cursor, the
// record the user clicked, wherever in the year that lies (held by the
// edges of the graph).
TEST_F(ArchiveZoomRouteTest, TheMenusTimeZoomCentresOnTheClickedRecord)
{
    Open(kYear);
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 12));
    ASSERT_EQ(WindowStart(), 0);
    const struct {
        int permille; // where the user clicks across the plot
        int percent;  // the menu's time zoom
        int x0;       // the graph's window then
        int x1;
    } cases[] = {{300, 1000, 250, 350}, {600, 500, 500, 700}, {20, 2000, 0, 50}, {980, 200, 500, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        frame->MdiArea()->setActiveSubWindow(frame->ActiveChildFrame());
        QAction* whole = FindInMenuBar(CGraphWnd::kCmdZoomOff);
        ASSERT_NE(whole, nullptr);
        whole->trigger();
        ASSERT_EQ(Graph()->X1() - Graph()->X0(), 1000);
        QCoreApplication::processEvents();
        Graph()->RenderImage(); // the plot as the user sees it
        const CGraphRect plot = Graph()->PlotRect();
        const QPoint at(plot.left + plot.Width() * c.permille / 1000, (plot.top + plot.bottom) / 2);
        QTest::mouseClick(Graph(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        const std::optional<std::int64_t> shown = ShownRecord();
        ASSERT_TRUE(shown.has_value());
        // Within the pixel clicked and the record before it.
        EXPECT_NEAR(double(*shown) / double(Length()), c.permille / 1000.0, 2.0 / plot.Width());
        int index = 0;
        while (CGraphWnd::kZoomPercents[index] != c.percent)
            ++index;
        frame->UpdateCommandUI();
        QAction* zoom = FindInMenuBar(CGraphWnd::kTimeZoomCommands[index]);
        ASSERT_NE(zoom, nullptr);
        ASSERT_TRUE(zoom->isEnabled());
        zoom->trigger();
        // The cursor stands within the pixel clicked.
        const double pixel = 1000.0 / plot.Width() + 1;
        EXPECT_NEAR(Graph()->X0(), c.x0, pixel);
        EXPECT_NEAR(Graph()->X1(), c.x1, pixel);
    }
}

// In a graph zoomed in time a thousandth of the window spans many pixels:
// a click takes the record at the time under the pointer, the last one not
// later than it, whatever part of a thousandth that time lies in.
TEST_F(ArchiveZoomRouteTest, AClickInAGraphZoomedInTimeTakesTheRecordUnderThePointer)
{
    Open(kYear);
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 12));
    Graph()->RenderImage();
    CGraphRect plot = Graph()->PlotRect();
    QTest::mouseClick(Graph(), Qt::LeftButton, {}, QPoint(plot.left + plot.Width() * 3 / 10, (plot.top + plot.bottom) / 2));
    QCoreApplication::processEvents();
    frame->UpdateCommandUI();
    QAction* zoom = FindInMenuBar(CGraphWnd::kTimeZoomCommands[5]); // 2000 %
    ASSERT_NE(zoom, nullptr);
    zoom->trigger();
    QCoreApplication::processEvents();
    Graph()->RenderImage();
    plot = Graph()->PlotRect();
    for (int percent : {10, 37, 50, 83, 95}) {
        SCOPED_TRACE(percent);
        const int x = plot.left + plot.Width() * percent / 100;
        QTest::mouseClick(Graph(), Qt::LeftButton, {}, QPoint(x, (plot.top + plot.bottom) / 2));
        QCoreApplication::processEvents();
        const std::optional<std::int64_t> shown = ShownRecord();
        ASSERT_TRUE(shown.has_value());
        // The time at the pixel's left edge, and the length of a pixel.
        const double perPixel = double(Length()) * (Graph()->X1() - Graph()->X0()) / 1000.0 / plot.Width();
        const double clicked = double(WindowStart()) + double(Length()) * Graph()->X0() / 1000.0 + perPixel * (x - plot.left);
        EXPECT_LE(double(*shown), clicked + perPixel);
        EXPECT_GT(double(*shown), clicked - kYear.interval);
    }
}

// The same through the archives of the other families that draw a time
// cursor: an analyser's (VKT) and a controller's (Qorin), half an hour of
// minutes each. A click at 30 % of the graph, then the menu's 1000 %: the
// graph shows the tenth of its axis around the record clicked (a minute
// is some 30 per mille here).
TEST_F(ArchiveZoomRouteTest, EveryFamilysTimeZoomCentresOnTheClickedRecord)
{
    const struct {
        const char* file;
        std::function<void(testsupport::FakeClock&, const QString&)> write;
    } families[] = {
        {"linka.vkt", [](testsupport::FakeClock& c, const QString& base) { shelltest::WriteVKTArchive(c, base); }},
        {"linka.qor", [](testsupport::FakeClock& c, const QString& base) { shelltest::WriteQorinArchive(c, base); }},
    };
    testsupport::FakeClock recordClock;
    recordClock.Set(kYearStart);
    for (const auto& family : families) {
        const QString file = QString::fromLatin1(family.file);
        family.write(recordClock, dir.filePath(file.section(QLatin1Char('.'), 0, 0)));
        recordClock.Advance(3600);
    }
    Start(false);
    for (const auto& family : families) {
        SCOPED_TRACE(family.file);
        ASSERT_TRUE(app->OpenArchiveFile(dir.filePath(QString::fromLatin1(family.file))));
        QCoreApplication::processEvents();
        ui::CChildFrame* child = frame->ActiveChildFrame();
        ASSERT_NE(child, nullptr);
        auto* view = qobject_cast<charts::CGraphView*>(child->GetActiveView());
        ASSERT_NE(view, nullptr);
        CGraphWnd* graph = view->CommandGraph();
        ASSERT_NE(graph, nullptr);
        graph->RenderImage();
        const CGraphRect plot = graph->PlotRect();
        const QPoint at(plot.left + plot.Width() * 3 / 10, (plot.top + plot.bottom) / 2);
        QTest::mouseClick(graph, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        frame->UpdateCommandUI();
        QAction* zoom = FindInMenuBar(CGraphWnd::kTimeZoomCommands[4]);
        ASSERT_NE(zoom, nullptr);
        ASSERT_TRUE(zoom->isEnabled());
        zoom->trigger();
        EXPECT_NEAR(graph->X0(), 250, 40);
        EXPECT_NEAR(graph->X1(), 350, 40);
    }
}

// What a window shows after a zoom: its place, the current record, the tool
// bar's texts, the values pane and every point of the family's series.
struct Shown {
    std::int64_t start = 0;
    std::int64_t length = 0;
    int current = -1;
    QString span;
    QString time;
    QStringList values;
    std::vector<std::vector<CGraphPoint>> points;

    bool operator==(const Shown&) const = default;
};

// Notes, at every turn of the event loop, whether a load of the document
// runs on its worker; `during` runs at the first such turn of each pick.
class BusyProbe : public QObject {
public:
    BusyProbe(CArchivDocBase* document, std::function<void()> during = {})
        : m_document(document), m_during(std::move(during))
    {
        connect(&m_tick, &QTimer::timeout, this, [this] {
            if (!m_document || !m_document->Navigator().Busy())
                return;
            if (!m_seen && m_during)
                m_during();
            m_seen = true;
        });
        m_tick.start(0);
    }
    bool Seen() const { return m_seen; }
    void Reset() { m_seen = false; }

private:
    QPointer<CArchivDocBase> m_document;
    std::function<void()> m_during;
    QTimer m_tick;
    bool m_seen = false;
};

class ArchiveZoomLoadTest : public ArchiveZoomRouteTest {
protected:
    Shown Snapshot() const
    {
        Shown shown;
        shown.start = WindowStart();
        shown.length = Length();
        shown.current = Document()->Navigator().GetCurrentRecord();
        shown.span = bar->ZoomCombo()->currentText();
        shown.time = bar->TimeCombo()->currentText();
        for (const QLabel* label : View()->Values()->findChildren<QLabel*>())
            shown.values << label->text();
        for (const CGraphTrace* trace : Document()->GetArchiv().SeriesRegistry().FamilySeries(kFamilyVK))
            for (int channel = 0; channel < CGraphTrace::kChannels; ++channel)
                shown.points.push_back(trace->Points(channel));
        return shown;
    }
};

// The long windows of a year are read and drawn off the main thread while
// its event loop goes on; what they show must be what the same zooms show
// read on the main thread alone, and the short windows stay there.
TEST_F(ArchiveZoomLoadTest, ALongWindowLoadedOffTheMainThreadShowsWhatOneLoadedOnItDoes)
{
    Open(kYear);
    BusyProbe probe(Document());
    const struct {
        int zoom;
        bool served; // the event loop turned while the window loaded
    } zooms[] = {{12, true}, {11, true}, {9, true}, {6, false}, {12, true}, {0, false}};
    std::vector<Shown> served;
    for (const auto& z : zooms) {
        SCOPED_TRACE(z.zoom);
        probe.Reset();
        ASSERT_TRUE(Pick(bar->ZoomCombo(), z.zoom));
        EXPECT_EQ(probe.Seen(), z.served);
        served.push_back(Snapshot());
        EXPECT_FALSE(served.back().points.empty());
    }
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 0));
    Document()->Navigator().SetLongLoadBlocks(INT_MAX);
    for (std::size_t i = 0; i < std::size(zooms); ++i) {
        SCOPED_TRACE(zooms[i].zoom);
        probe.Reset();
        ASSERT_TRUE(Pick(bar->ZoomCombo(), zooms[i].zoom));
        EXPECT_FALSE(probe.Seen());
        const Shown alone = Snapshot();
        EXPECT_EQ(alone.start, served[i].start);
        EXPECT_EQ(alone.current, served[i].current);
        EXPECT_EQ(alone.time, served[i].time);
        EXPECT_EQ(alone.values, served[i].values);
        EXPECT_TRUE(alone == served[i]);
    }
}

// While the window loads the program's event loop goes on: a paint of the
// graph asked for then must not draw the series half built, and a key's
// step through the records posted to the view then must not walk the
// records half read; it comes after the load, once, and steps from where
// the new window stands.
TEST_F(ArchiveZoomLoadTest, WhatArrivesDuringALoadWaitsForItsEnd)
{
    Open(kYear);
    struct PaintWatch : QObject {
        CArchivDocBase* document = nullptr;
        int paintsWhileBusy = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && document->Navigator().Busy())
                ++paintsWhileBusy;
            return false;
        }
    } watch;
    watch.document = Document();
    Graph()->installEventFilter(&watch);
    View()->Values()->installEventFilter(&watch);
    int asked = 0;
    BusyProbe probe(Document(), [&] {
        ++asked;
        Graph()->update();
        Graph()->repaint();
        View()->Values()->repaint();
        platform::PostMessageTo(View(), platform::WM_GRAPH_SCROLL_KEY, 1, 0);
    });

    for (int zoom : {12, 11}) {
        SCOPED_TRACE(zoom);
        // Where the window stands without the step.
        Document()->Navigator().SetLongLoadBlocks(INT_MAX);
        ASSERT_TRUE(Pick(bar->ZoomCombo(), 0));
        ASSERT_TRUE(Pick(bar->ZoomCombo(), zoom));
        const int placed = Document()->Navigator().GetCurrentRecord();
        ASSERT_GE(placed, 0);
        ASSERT_TRUE(Pick(bar->ZoomCombo(), 0));

        Document()->Navigator().SetLongLoadBlocks(3);
        probe.Reset();
        asked = 0;
        ASSERT_TRUE(Pick(bar->ZoomCombo(), zoom));
        ASSERT_TRUE(probe.Seen());
        ASSERT_GE(asked, 1);
        ASSERT_TRUE(RunUntil([&] { return Document()->Navigator().GetCurrentRecord() != placed; }, 30000));
        QCoreApplication::processEvents();
        // The pick loads twice (the blocks, then the graphs); the step asked
        // in the first comes after the second, once.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(Document()->Navigator().GetCurrentRecord(), placed + 1);
        EXPECT_EQ(watch.paintsWhileBusy, 0);
        EXPECT_EQ(Length(), archive::kZoomSpans[std::size_t(zoom)]);
    }
    // The graph is drawn again after the load.
    EXPECT_TRUE(RunUntil([&] { return Graph()->Ready(); }));
}


// A box another thread posts while the window loads (as the archive writer
// posts its errors) opens inside the load's wait, and its own loop then
// serves everything, the user's input to the box too. The load goes on
// behind it and ends once the box is answered, showing what the same zoom
// read on the main thread alone shows.
TEST_F(ArchiveZoomLoadTest, ABoxOpenedDuringALoadHoldsItsEndUntilAnswered)
{
    Open(kYear);
    Document()->Navigator().SetLongLoadBlocks(INT_MAX);
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 12));
    const Shown alone = Snapshot();
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 0));
    Document()->Navigator().SetLongLoadBlocks(3);

    const QString text = QStringLiteral("Data se nepodařilo zapsat.");
    BusyProbe probe(Document(), [&] {
        ui::PostMessageBox({nullptr, text, QStringLiteral("Chyba"), ui::MsgButtons::Ok, ui::MsgIcon::Warning});
    });
    bool busyWhileShown = false;
    const int handed = shelltest::HandModals([&] { ASSERT_TRUE(Pick(bar->ZoomCombo(), 12)); },
                                             [&](QWidget& modal) {
                                                 auto* box = qobject_cast<QMessageBox*>(&modal);
                                                 ASSERT_NE(box, nullptr);
                                                 EXPECT_EQ(box->text(), text);
                                                 busyWhileShown = Document()->Navigator().Busy();
                                                 QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                                             });
    EXPECT_EQ(handed, 1);
    EXPECT_TRUE(probe.Seen());
    EXPECT_TRUE(busyWhileShown);
    EXPECT_FALSE(Document()->Navigator().Busy());
    EXPECT_TRUE(Snapshot() == alone);
    EXPECT_TRUE(RunUntil([&] { return Graph()->Ready(); }));
}

// While the window loads, a repaint of the program's window leaves the
// archive window's last picture on the screen, not its background; after
// the load it shows the new window.
TEST_F(ArchiveZoomLoadTest, ARepaintDuringALoadKeepsTheWindowsLastPicture)
{
    Open(kYear);
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 9));
    ASSERT_TRUE(RunUntil([&] { return Graph()->Ready(); }));
    QCoreApplication::processEvents();
    ui::CChildFrame* child = frame->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    // What the screen shows of the archive window: the program window's
    // backing store, as painted, not the window drawn anew.
    const auto shown = [&] {
        const QRect area(child->mapTo(frame, QPoint(0, 0)), child->size());
        return frame->screen()->grabWindow(frame->winId()).toImage().copy(area);
    };
    child->repaint();
    const QImage before = shown();
    QImage during;
    BusyProbe probe(Document(), [&] {
        child->repaint();
        during = shown();
    });
    ASSERT_TRUE(Pick(bar->ZoomCombo(), 12));
    ASSERT_TRUE(probe.Seen());
    EXPECT_TRUE(during == before);
    ASSERT_TRUE(RunUntil([&] { return Graph()->Ready(); }));
    QCoreApplication::processEvents();
    child->repaint();
    EXPECT_FALSE(shown() == before);
}

// A request to close the archive window, or the program's (the user
// quitting, as the window system asks it), arriving while the window loads
// is carried out once the load is over, in the order asked: a quit while a
// download runs asks first, and a "No" keeps the program with the window
// loaded and usable.
struct CloseCase {
    const char* name;
    bool archiveWindow; // its close asked first
    bool quit;
    bool downloading;
    QMessageBox::StandardButton answer; // to the question a quit asks
    bool closes;                        // the archive window and its document
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ArchiveZoomCloseTest : public ArchiveZoomLoadTest, public ::testing::WithParamInterface<CloseCase> {
protected:
    void TearDown() override
    {
        if (download)
            download->m_running = 0;
        if (frame && !frame->isVisible()) {
            // The quit ended the program's event loop, which here no exec
            // ran: one is run to its end, as the program's would be, so
            // that the loops of the tests after this one turn.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        ArchiveZoomLoadTest::TearDown();
    }

    CTask* download = nullptr; // a download marked running
};

TEST_P(ArchiveZoomCloseTest, AClosingAskedDuringALoadIsCarriedOutAfterIt)
{
    const CloseCase& c = GetParam();
    Open(kYear);
    if (c.downloading) {
        download = AddTask(app->Tasks(), kYearStart);
        download->m_running = 1;
    }
    QPointer<CArchivDocBase> document = Document();
    QPointer<ui::CChildFrame> child = frame->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    const void* const childWindow = child.data();
    // Each close carried out: which window, and whether the load still ran.
    struct CloseWatch : QObject {
        QPointer<CArchivDocBase> document;
        std::vector<std::pair<const void*, bool>> closes;
        std::int64_t length = -1; // the archive window's at the first close
        bool eventFilter(QObject* receiver, QEvent* event) override
        {
            if (event->type() == QEvent::Close) {
                closes.emplace_back(receiver, document && document->Navigator().Busy());
                if (document && length < 0) {
                    CTime start;
                    CTime end;
                    document->Navigator().GetWindow(start, end);
                    length = std::int64_t(end.GetTime()) - start.GetTime();
                }
            }
            return false;
        }
    } watch;
    watch.document = document;
    child->installEventFilter(&watch);
    frame->installEventFilter(&watch);

    BusyProbe probe(document, [&] {
        if (c.archiveWindow)
            child->close();
        if (c.quit) {
            QCloseEvent quit;
            QCoreApplication::sendEvent(frame->windowHandle(), &quit);
        }
    });
    bool asked = false;
    bool busyWhenAsked = true;
    const int handed = shelltest::HandModals(
        [&] {
            ASSERT_TRUE(Pick(bar->ZoomCombo(), 12));
            ASSERT_TRUE(RunUntil([&] { return c.closes ? document.isNull() : asked; }));
        },
        [&](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), platform::LoadString(platform::IDS_ASK_EXIT_DURING_DOWNLOAD));
            asked = true;
            busyWhenAsked = document && document->Navigator().Busy();
            QTest::mouseClick(box->button(c.answer), Qt::LeftButton);
        });
    ASSERT_TRUE(probe.Seen());
    EXPECT_EQ(handed, c.downloading && c.quit ? 1 : 0);
    EXPECT_FALSE(busyWhenAsked && asked);
    QCoreApplication::processEvents();

    // Each window asked was closed once, after the load, in the order
    // asked (the quit closes the windows left without asking them), with
    // the window the zoom placed.
    std::vector<std::pair<const void*, bool>> expected;
    if (c.archiveWindow)
        expected.emplace_back(childWindow, false);
    if (c.quit)
        expected.emplace_back(frame, false);
    EXPECT_EQ(watch.closes, expected);
    EXPECT_EQ(watch.length, archive::kZoomSpans[12]);
    EXPECT_EQ(document.isNull(), c.closes);
    EXPECT_EQ(child.isNull(), c.closes);
    EXPECT_EQ(frame->isVisible(), !c.quit || c.answer == QMessageBox::No);
    if (!c.closes) {
        // The window goes on as before.
        ASSERT_TRUE(Pick(bar->ZoomCombo(), 0));
        EXPECT_EQ(Length(), 900);
        EXPECT_TRUE(RunUntil([&] { return Graph()->Ready(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ArchiveZoomCloseTest,
    ::testing::Values(CloseCase{"archive window", true, false, false, QMessageBox::NoButton, true},
                      CloseCase{"quit", false, true, false, QMessageBox::NoButton, true},
                      CloseCase{"archive window then quit", true, true, false, QMessageBox::NoButton, true},
                      CloseCase{"quit during a download, kept", false, true, true, QMessageBox::No, false},
                      CloseCase{"quit during a download, confirmed", false, true, true, QMessageBox::Yes, true}));

} // namespace
