// The live graphs of the running program, an instrument of each family
// recording on one simulated line with its live window open: the
// measurement that completes a block is drawn with the others.
#include "AppTestSupport.h"
#include "ShellTestSupport.h"

#include "app/Families.h"
#include "archive/store/ArchivData.h"
#include "charts/GraphWnd.h"
#include "charts_core/GraphTrace.h"
#include "link/Pristroj.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "platform/ui/Document.h"
#include "shell/MainFrame.h"
#include "shell/MavexApp.h"
#include "support/EventPass.h"
#include "support/ScriptedMessageBoxes.h"
#include "tools/instrument_sim/PtySimulator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct LiveRecorder {
    const char* name;
    sim::Family family;
    int type;
    const char* series; // a curve the live graph shows from the start
};

constexpr LiveRecorder kLiveRecorders[] = {
    {"Kotelna", sim::Family::Qorin, CPristroj::kQorin, "Proud"},
    {"Hala", sim::Family::Duskar, CPristroj::kDuskar, "U"},
    {"Rozvodna", sim::Family::VK, CPristroj::kVK, "U1"},
    {"Linka", sim::Family::VKT, CPristroj::kVKT, "U1"},
};

// Short blocks: every third poll completes one.
constexpr int kLiveRecordsPerBlock = 3;
// Block ends each instrument's graph is looked at.
constexpr int kLiveBlockEndsLooked = 3;

// Looks at an instrument's live graph when its thread hands a finished block
// to the main window: the block's end has been published to the graphs
// before (the thread sends that first and waits for it), and while the
// thread waits for the hand-over it adds nothing, so the newest measurement
// the store holds is the one that completed the block.
class BlockEndWatch : public QObject {
public:
    explicit BlockEndWatch(std::function<void(CPristroj&)> look) : m_look(std::move(look)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == platform::MessageEvent::EventType()) {
            const auto* message = static_cast<platform::MessageEvent*>(event);
            if (message->Id() == platform::WM_DATA_READY && message->WParam())
                m_look(*reinterpret_cast<CPristroj*>(message->WParam()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(CPristroj&)> m_look;
};

class LiveGraphSimTest : public shelltest::StoreTest {
protected:
    void TearDown() override
    {
        shelltest::EndProgramAndLines(app, [this] { line.Stop(); });
        StoreTest::TearDown();
    }
    QString DataFolder() const { return dir.filePath(QStringLiteral("data")); }

    void Start()
    {
        for (std::size_t i = 0; i < std::size(kLiveRecorders); ++i) {
            sim::Instrument instrument(kLiveRecorders[i].family, std::uint8_t(i + 1));
            if (kLiveRecorders[i].family == sim::Family::VK)
                instrument.SetVersion(130); // older firmware is only set up, not measured
            if (kLiveRecorders[i].family == sim::Family::Qorin)
                instrument.blocks[0x30][32] = 0x06; // regulating: every poll is recorded
            line.AddInstrument(instrument);
        }
        std::string error;
        ASSERT_TRUE(line.Start(error)) << error;
        for (std::size_t i = 0; i < std::size(kLiveRecorders); ++i) {
            const LiveRecorder& m = kLiveRecorders[i];
            const QString name = QString::fromUtf8(m.name);
            ASSERT_TRUE(QDir().mkpath(DataFolder() + QLatin1Char('/') + name));
            shelltest::SaveInstrumentSettings(
                store, name,
                shelltest::LiveRecorderSettings(m.type, int(i + 1), line.SlavePath(),
                                                DataFolder() + QStringLiteral("/%1/%1").arg(name), 1,
                                                kLiveRecordsPerBlock),
                DataFolder());
        }
        CMavexApp::Environment env = shelltest::QuietEnvironment();
        env.showWindow = true;
        app = std::make_unique<CMavexApp>(env);
        app->SetFamilies(CFamilyList(ProgramFamilies()));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("qorin01")}));
    }

    const LiveRecorder* RecorderOf(const CPristroj& entry) const
    {
        for (const LiveRecorder& m : kLiveRecorders)
            if (entry.m_nazev == QString::fromUtf8(m.name))
                return &m;
        return nullptr;
    }

    // Where the curve has its point at `time` (0..30000), and the point
    // before it when the curve runs into it from there; -1 for none.
    struct CurvePoint {
        int x = -1;
        int before = -1;
    };
    static CurvePoint PointAt(const CGraphTrace& trace, platform::CTime time)
    {
        // A unit of x is less than a second on an axis of a few minutes.
        const double tolerance = std::max(1.0, double(trace.Span()) / CGraphTrace::kWidth);
        std::vector<CGraphPoint> curve;
        for (int channel = 0; channel < CGraphTrace::kChannels; ++channel)
            curve.insert(curve.end(), trace.Points(channel).begin(), trace.Points(channel).end());
        for (std::size_t i = 0; i < curve.size(); ++i) {
            const double t = double(trace.Origin().GetTime()) +
                             double(curve[i].x) * double(trace.Span()) / CGraphTrace::kWidth;
            if (!curve[i].IsGap() && std::fabs(t - double(time.GetTime())) <= tolerance)
                return {curve[i].x, i > 0 && !curve[i - 1].IsGap() ? curve[i - 1].x : -1};
        }
        return {};
    }

    // The block `entry` just completed: its last measurement is a point of
    // the curve, and the curve is drawn on the screen into it.
    void LookAtBlockEnd(CPristroj& entry)
    {
        const LiveRecorder* m = RecorderOf(entry);
        CArchivData* store = entry.GetArchivData();
        // A hand-over tried again after a poll of the next block: the
        // lists have moved on from the block end.
        if (!m || !store || store->GetBlockRecordCount() != 0)
            return;
        ui::CView* view = app->LiveView(entry);
        const CGraphTrace* trace = store->SeriesRegistry().FindGraphSeries(QString::fromLatin1(m->series));
        if (!view || !trace)
            return;
        SCOPED_TRACE(std::string(m->name) + " " + m->series + ", block end " + std::to_string(looks[m] + 1));
        ++looks[m];
        const platform::CTime last = store->GetNewestDataTime();
        const CurvePoint point = PointAt(*trace, last);
        EXPECT_GE(point.x, 0) << "the measurement of " << last.GetTime()
                              << " that completed the block is not in the curve";
        if (point.before < 0)
            return;

        // Halfway along the line into that point, clear of the marker line
        // at the newest time. The curves of one value may lie on each other:
        // any curve's colour will do.
        std::vector<QRgb> colours;
        for (const CGraphTrace* series : store->SeriesRegistry().FamilySeries(m->type - 1))
            colours.push_back(ColorFromRef(series->Colour()).rgb());
        CGraphWnd* graph = view->findChild<CGraphWnd*>();
        ASSERT_NE(graph, nullptr);
        const QImage image = graph->RenderImage();
        const CGraphRect plot = graph->PlotRect();
        const int column =
            plot.left + int(std::int64_t(point.before + point.x) / 2 * plot.Width() / CGraphTrace::kWidth);
        bool drawn = false;
        for (int cx = std::max(0, column - 1); cx <= column + 1 && cx < image.width(); ++cx)
            for (int y = std::max(0, plot.top); y <= plot.bottom && y < image.height() && !drawn; ++y)
                drawn = std::find(colours.begin(), colours.end(), image.pixel(cx, y)) != colours.end();
        EXPECT_TRUE(drawn) << "no curve in column " << column << " on its way to the block's last measurement";
        ++drawnLooks[m];
    }

    ui::ScriptedMessageBoxes boxes{ui::MsgAnswer::Ok};
    sim::PtySimulator line;
    std::unique_ptr<CMavexApp> app;
    std::map<const LiveRecorder*, int> looks;
    std::map<const LiveRecorder*, int> drawnLooks; // of those, with the line on the screen
};

TEST_F(LiveGraphSimTest, MeasurementThatCompletesABlockIsDrawn)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    BlockEndWatch watch([this](CPristroj& entry) { LookAtBlockEnd(entry); });
    app->MainFrame()->installEventFilter(&watch);
    const auto allLooked = [this] {
        for (const LiveRecorder& m : kLiveRecorders)
            if (looks[&m] < kLiveBlockEndsLooked)
                return false;
        return true;
    };
    const QDeadlineTimer deadline(300000);
    while (!allLooked() && !deadline.hasExpired() && !HasFatalFailure())
        testsupport::EventPass();
    app->MainFrame()->removeEventFilter(&watch);
    for (const LiveRecorder& m : kLiveRecorders)
        EXPECT_GE(looks[&m], kLiveBlockEndsLooked) << m.name;
    for (const LiveRecorder& m : kLiveRecorders)
        EXPECT_GE(drawnLooks[&m], 1) << m.name;
    for (const ui::MessageBoxRequest& box : boxes.Requests())
        ADD_FAILURE() << "box: " << box.text.toStdString();
}

} // namespace
