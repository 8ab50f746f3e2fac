// Zooming the graph of a year-long VK archive through the archive tool
// bar's zoom box, in the running program: a year of 1-minute records (60 a
// block) opens in its graph window, then each zoom choice is made as the user
// makes it (the box's activation) and the event loop runs on until the graph
// has painted the new window and stays quiet.
//
// Two figures per choice: the longest stretch the main thread spent without
// turning its event loop (a precise 2 ms timer notes each turn; the goal is
// at most 100 ms), and the time from the choice to the graph's last paint
// (the goal is at most 500 ms). Each iteration starts from the 15-minute
// window, which is not timed. On a loaded machine the wall times stretch
// with the load; the main thread's CPU time within the longest stretch and
// up to the last paint stays comparable between runs.
//
// The archive is written into a temporary folder, or into the folder named
// by ZOOM_BENCH_DIR where it stays (vk-365d.vk, the same file the CSV
// export benchmark writes there).
#include "app/Families.h"
#include "archive/store/VKArchivData.h"
#include "archive_docs/ArchivDocBase.h"
#include "bench/support/VKMinuteArchive.h"
#include "charts/ArchivToolBar.h"
#include "charts/GraphWnd.h"
#include "platform/Settings.h"
#include "shell/AppTestSupport.h"
#include "shell/MainFrame.h"
#include "shell/MavexApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

using platform::CTime;

constexpr int kDays = 365;

// CPU time of the calling thread, in nanoseconds.
qint64 ThreadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// The year-long archive, kept in ZOOM_BENCH_DIR when that is set.
QString YearArchive()
{
    static const QString folder = benchsupport::BenchFolder("ZOOM_BENCH_DIR");
    return benchsupport::MinuteArchive(folder, kDays);
}

// Notes every turn of the main thread's event loop (a precise timer's
// ticks) and every paint of the watched graph, with the time it ended.
class Meter : public QObject {
public:
    explicit Meter(QWidget* graph) : m_graph(graph)
    {
        m_clock.start();
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(2);
        connect(&m_tick, &QTimer::timeout, this, [this] { Turn(); });
        m_tick.start();
        graph->installEventFilter(this);
    }

    qint64 Now() const { return m_clock.nsecsElapsed(); }
    void Reset()
    {
        m_lastTurn = Now();
        m_lastTurnCpu = ThreadCpu();
        m_longest = 0;
        m_longestCpu = 0;
        m_lastPaint = -1;
        m_lastPaintCpu = -1;
    }
    void Turn()
    {
        const qint64 now = Now();
        m_longest = std::max(m_longest, now - m_lastTurn);
        m_lastTurn = now;
        const qint64 cpu = ThreadCpu();
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastTurnCpu);
        m_lastTurnCpu = cpu;
    }
    qint64 Longest() const { return m_longest; }
    // The most CPU time the main thread spent between two turns.
    qint64 LongestCpu() const { return m_longestCpu; }
    qint64 LastPaint() const { return m_lastPaint; }
    qint64 LastPaintCpu() const { return m_lastPaintCpu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_graph || event->type() != QEvent::Paint || m_inPaint)
            return false;
        m_inPaint = true;
        watched->event(event);
        m_inPaint = false;
        m_lastPaint = Now();
        m_lastPaintCpu = ThreadCpu();
        return true;
    }

private:
    QPointer<QWidget> m_graph;
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_lastTurn = 0;
    qint64 m_longest = 0;
    qint64 m_lastTurnCpu = 0;
    qint64 m_longestCpu = 0;
    qint64 m_lastPaint = -1;
    qint64 m_lastPaintCpu = -1;
    bool m_inPaint = false;
};

// The running program with the year-long archive open in its graph window.
class Program {
public:
    bool Start(std::string& error)
    {
        if (!m_dir.isValid()) {
            error = "no temporary folder";
            return false;
        }
        const QString archive = YearArchive();
        if (archive.isEmpty()) {
            error = "the archive could not be written";
            return false;
        }
        platform::Settings::SetFileForTesting(m_dir.filePath(QStringLiteral("store.ini")));
        m_app = std::make_unique<CMavexApp>(shelltest::QuietEnvironment());
        m_app->SetFamilies(CFamilyList(ProgramFamilies()));
        if (!m_app->InitInstance({QStringLiteral("qorin01")})) {
            error = "the program did not start";
            return false;
        }
        Frame()->resize(1600, 1000);
        Frame()->show();
        if (!m_app->OpenArchiveFile(archive) || !Document()) {
            error = "the archive did not open";
            return false;
        }
        Settle();
        m_graph = VisibleGraph();
        if (!m_graph) {
            error = "no graph window shown";
            return false;
        }
        m_meter = std::make_unique<Meter>(m_graph);
        return true;
    }

    ~Program()
    {
        m_meter.reset();
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        platform::Settings::SetFileForTesting(QString());
    }

    CMainFrame* Frame() const { return m_app->MainFrame(); }
    CArchivDocBase* Document() const { return qobject_cast<CArchivDocBase*>(Frame()->GetActiveDocument()); }
    CArchivCombo* ZoomBox() const { return Frame()->DataControlBar()->ZoomCombo(); }
    qint64 WindowLength() const
    {
        CTime start;
        CTime end;
        Document()->Navigator().GetWindow(start, end);
        return qint64(end.GetTime()) - qint64(start.GetTime());
    }

    // Chooses the zoom of `index` as the user does; the longest stretch
    // without an event-loop turn and the time to the graph's last paint, in
    // seconds, and the main thread's CPU time in each.
    bool Choose(int index, double& longest, double& finalPaint, double& longestCpu, double& paintCpu)
    {
        m_meter->Reset();
        const qint64 chosen = m_meter->Now();
        const qint64 chosenCpu = ThreadCpu();
        ZoomBox()->setCurrentIndex(index);
        // From the event loop, as the click arrives.
        QTimer::singleShot(0, ZoomBox(), [this, index] { emit ZoomBox()->activated(index); });
        const qint64 wanted = archive::kZoomSpans[std::size_t(index)];
        QElapsedTimer limit;
        limit.start();
        // Until the window has the new length, the graph is ready and has
        // painted since, and nothing more was painted for a while.
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const bool arrived = WindowLength() == wanted && m_graph->Ready() && m_meter->LastPaint() > chosen;
            if (arrived && m_meter->Now() - m_meter->LastPaint() > 300'000'000LL)
                break;
            if (limit.elapsed() > 60000)
                return false;
        }
        longest = double(m_meter->Longest()) / 1e9;
        finalPaint = double(m_meter->LastPaint() - chosen) / 1e9;
        longestCpu = double(m_meter->LongestCpu()) / 1e9;
        paintCpu = double(m_meter->LastPaintCpu() - chosenCpu) / 1e9;
        return true;
    }

    // Lets the program do what it does after a change until it is quiet.
    void Settle()
    {
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

private:
    CGraphWnd* VisibleGraph() const
    {
        for (CGraphWnd* g : Frame()->findChildren<CGraphWnd*>())
            if (g->isVisible())
                return g;
        return nullptr;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CMavexApp> m_app;
    QPointer<CGraphWnd> m_graph;
    std::unique_ptr<Meter> m_meter;
};

Program* g_program = nullptr;

// Chooses `to` after `from` (not timed) as often as asked.
void MeasureZoom(benchmark::State& state, int from, int to)
{
    if (!g_program) {
        state.SkipWithError("the program is not running");
        return;
    }
    double worstStretch = 0;
    double worstPaint = 0;
    double worstStretchCpu = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        double longest = 0;
        double paint = 0;
        double stretchCpu = 0;
        double cpu = 0;
        if (!g_program->Choose(from, longest, paint, stretchCpu, cpu)) {
            state.SkipWithError("the first window did not come");
            return;
        }
        g_program->Settle();
        if (!g_program->Choose(to, longest, paint, stretchCpu, cpu)) {
            state.SkipWithError("the window did not follow the zoom");
            return;
        }
        state.SetIterationTime(paint);
        worstStretch = std::max(worstStretch, longest);
        worstPaint = std::max(worstPaint, paint);
        worstStretchCpu = std::max(worstStretchCpu, stretchCpu);
        worstCpu = std::max(worstCpu, cpu);
        g_program->Settle();
    }
    state.counters["longest_stretch_ms"] = worstStretch * 1e3;
    state.counters["final_paint_ms"] = worstPaint * 1e3;
    state.counters["longest_stretch_cpu_ms"] = worstStretchCpu * 1e3;
    state.counters["final_paint_cpu_ms"] = worstCpu * 1e3;
    state.counters["window_s"] = double(archive::kZoomSpans[std::size_t(to)]);
}

// Choosing zoom `index` from the 15-minute window.
void BM_Zoom(benchmark::State& state)
{
    MeasureZoom(state, 0, int(state.range(0)));
}
// 1 rok, 6 měsíců, 1 měsíc, 1 týden, 1 den.
BENCHMARK(BM_Zoom)->Arg(12)->Arg(11)->Arg(9)->Arg(8)->Arg(6)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Back to 15 minutes from the year.
void BM_ZoomInFromYear(benchmark::State& state)
{
    MeasureZoom(state, 12, 0);
}
BENCHMARK(BM_ZoomInFromYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Program program;
    std::string error;
    if (program.Start(error))
        g_program = &program;
    else
        std::fprintf(stderr, "zoom_bench: %s\n", error.c_str());
    benchmark::RunSpecifiedBenchmarks();
    g_program = nullptr;
    benchmark::Shutdown();
    return 0;
}
