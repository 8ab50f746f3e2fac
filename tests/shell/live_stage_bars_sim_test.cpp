// The bars under a live graph of the running program, an instrument
// recording on a simulated line with its live window maximised, on a clock
// that moves with the polls: a controller's stage or an analyser's input
// still on at the newest measurement has its bar up to that measurement,
// where the curves end, neither short of it nor past it.
#include "AppTestSupport.h"
#include "PollClock.h"
#include "ShellTestSupport.h"

#include "app/Families.h"
#include "archive/store/ArchivData.h"
#include "charts/GraphWnd.h"
#include "link/Pristroj.h"
#include "platform/Time32.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/Document.h"
#include "shell/MainFrame.h"
#include "shell/MavexApp.h"
#include "support/EventPass.h"
#include "support/ScriptedMessageBoxes.h"
#include "tests/charts/TimeAxisCheck.h"
#include "tools/instrument_sim/PtySimulator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>

namespace {

using platform::CTime;

// A poll every two seconds, six to a block: the live axis is 14 seconds
// wide at first, a second of it far more than a pixel.
constexpr int kStageBarInterval = 2;
constexpr int kStageBarPerBlock = 6;
// Measurements looked at: more than a block's, so that the axis has moved
// on with a new write list.
constexpr int kStageBarLooks = 9;

struct StageBarCase {
    const char* name;
    sim::Family family;
    int type;
    int stateAt;  // a controller's state byte, set to regulating (every poll is recorded); -1 for none
    int stagesAt; // the low byte of a controller's stage word, stages 1 and 2 switched on; -1 for none
    // The live marker stands at the newest measurement (the analysers' at
    // the present, which the computer's clock gives).
    bool markerAtNewest;
};

void PrintTo(const StageBarCase& c, std::ostream* os)
{
    *os << c.name;
}

// The analyser serves its input on and its second voltage overloaded
// (relay state 0x01, status A 0x02), and the user has ticked
// "Zobrazení vstupů a přetížení".
const StageBarCase kStageBarCases[] = {
    {"Qorin", sim::Family::Qorin, CPristroj::kQorin, 32, 29, true},
    {"Duskar", sim::Family::Duskar, CPristroj::kDuskar, 56, 53, true},
    {"VKT", sim::Family::VKT, CPristroj::kVKT, -1, -1, false},
};

class LiveStageBarsSimTest : public shelltest::StoreTest, public ::testing::WithParamInterface<StageBarCase> {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        const StageBarCase& c = GetParam();
        sim::Instrument instrument(c.family, 1);
        if (c.stateAt >= 0)
            instrument.blocks[0x30][std::size_t(c.stateAt)] = 0x06;
        if (c.stagesAt >= 0)
            instrument.blocks[0x30][std::size_t(c.stagesAt)] = 0x03;
        line.AddInstrument(instrument);
        std::string error;
        ASSERT_TRUE(line.Start(error)) << error;
        const QString data = dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/hala")));
        std::map<QString, QVariant> settings = shelltest::LiveRecorderSettings(
            c.type, 1, line.SlavePath(), data + QStringLiteral("/hala/hala"), kStageBarInterval, kStageBarPerBlock);
        // The graph's own settings, its band of stages or of inputs and
        // overloads ticked.
        settings[QStringLiteral("init")] = 1;
        settings[QStringLiteral("isSpinac")] = 1;
        shelltest::SaveInstrumentSettings(store, QStringLiteral("Hala"), settings, data);
        CMavexApp::Environment env = shelltest::QuietEnvironment();
        env.showWindow = true;
        clock.Install(env);
        app = std::make_unique<CMavexApp>(env);
        app->SetFamilies(CFamilyList(ProgramFamilies()));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("qorin01")}));
        app->MainFrame()->resize(1200, 900);
        app->MainFrame()->show();
    }
    void TearDown() override
    {
        clock.Release();
        shelltest::EndProgramAndLines(app, [this] { line.Stop(); });
        StoreTest::TearDown();
    }

    static bool RunUntil(const std::function<bool()>& done, int limitMs = 60000)
    {
        const QDeadlineTimer deadline(limitMs);
        while (!done() && !deadline.hasExpired())
            testsupport::EventPass();
        return done();
    }
    CPristroj* Hala() const { return shelltest::InstrumentNamed(*app, QStringLiteral("Hala")); }
    CGraphWnd* LiveGraph() const
    {
        CPristroj* hala = Hala();
        ui::CView* view = hala ? app->LiveView(*hala) : nullptr;
        return view ? view->findChild<CGraphWnd*>() : nullptr;
    }
    // The next measurement after `after` recorded and drawn, and the
    // polling thread held before the one after it.
    void HoldAfter(CTime after)
    {
        clock.Release();
        CArchivData* store = Hala()->GetArchivData();
        ASSERT_TRUE(RunUntil([&] { return store->GetNewestDataTime() > after; }))
            << "no measurement after " << after.GetTime();
        clock.Hold();
        ASSERT_TRUE(RunUntil([this] { return clock.Parked(); }));
        for (int i = 0; i < 3; ++i)
            testsupport::EventPass();
    }

    shelltest::PollClock clock{CTime(2024, 1, 15, 10, 0, 0), 1000};
    ui::ScriptedMessageBoxes boxes{ui::MsgAnswer::Ok};
    sim::PtySimulator line;
    std::unique_ptr<CMavexApp> app;
};

TEST_P(LiveStageBarsSimTest, ABarStillOnEndsAtTheNewestMeasurement)
{
    ASSERT_TRUE(RunUntil([this] { return LiveGraph() != nullptr; })) << "no live window";
    // The user maximises the live window.
    CPristroj* hala = Hala();
    ui::CChildFrame* window = app->LiveView(*hala)->GetParentFrame();
    ASSERT_NE(window, nullptr);
    window->showMaximized();
    CArchivData* store = hala->GetArchivData();
    CTime looked;
    for (int look = 0; look < kStageBarLooks; ++look) {
        ASSERT_NO_FATAL_FAILURE(HoldAfter(looked));
        looked = store->GetNewestDataTime();
        CGraphWnd* graph = LiveGraph();
        ASSERT_NE(graph, nullptr);
        const QImage image = graph->RenderImage();
        const CGraphRect plot = graph->PlotRect();
        const CArchivSeriesRegistry& registry = store->SeriesRegistry();
        const std::int64_t elapsed = std::int64_t(looked.GetTime()) - std::int64_t(registry.GraphOrigin().GetTime());
        SCOPED_TRACE("measurement " + std::to_string(elapsed) + " s into an axis of " +
                     std::to_string(registry.GraphSpan()) + " s, " + std::to_string(plot.Width()) + " px");
        ASSERT_GT(registry.GraphSpan(), 0);
        ASSERT_LE(elapsed, registry.GraphSpan());
        const int newest = plot.left + int(elapsed * plot.Width() / registry.GraphSpan());
        const int right = timeaxis::BarsRightX(image, plot);
        ASSERT_GE(right, 0) << "no bars under the plot";
        // A bar's last column of its colour lies inside its frame.
        EXPECT_GE(right, newest - 3) << "the bars end short of the newest measurement";
        EXPECT_LE(right, newest + 1) << "the bars run past the newest measurement";
        if (GetParam().markerAtNewest) {
            EXPECT_NEAR(timeaxis::MarkerX(image, plot), newest, 1);
        }
    }
    for (const ui::MessageBoxRequest& box : boxes.Requests())
        ADD_FAILURE() << "box: " << box.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, LiveStageBarsSimTest, ::testing::ValuesIn(kStageBarCases),
                         [](const ::testing::TestParamInfo<StageBarCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
