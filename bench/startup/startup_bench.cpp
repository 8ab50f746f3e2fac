// Process start to the main window shown: the program with no instruments
// and with 20 and 200 measuring instruments on simulated lines, and a
// minimal Qt widget program started the same way (offscreen, a folder of its
// own). The ratio of the program's time to the minimal program's is the
// figure to watch (the "vs_minimal" counter: each start of the program
// is paired with one of the minimal program); the goal is 2 at most, with 200 instruments as with none. And
// process start to the first poll with 10, 100 and 1000 instruments, which
// should grow no more than linearly. The programs run offscreen unless the
// benchmark is started with QT_QPA_PLATFORM set (xcb and a DISPLAY: under X).
#include "e2e/RecordingRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

const e2e::FamilyTraits kVK{"VK", sim::Family::VK, 2, ".vk", 0x3A};
// Firmware whose values the program polls (an older one only takes settings).
const e2e::FamilyTraits kPolledVK{"VK", sim::Family::VK, 2, ".vk", 0x3A, 130};

// The probe, and the platform the benchmark itself was given (under X:
// QT_QPA_PLATFORM=xcb with DISPLAY set), offscreen otherwise.
QStringList StartEnvironment()
{
    QStringList environment{QStringLiteral("QORIN_STARTUP_PROBE=1")};
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        environment << QStringLiteral("QT_QPA_PLATFORM=") + platform;
    return environment;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Starts `program` (the program itself when empty) in a fresh run with N
// instruments and times it to its "shown" line.
std::optional<double> StartOnce(const QString& program, int instruments, QString& error)
{
    constexpr int kLines = 4;
    e2e::RecordingRun run(kLines);
    for (int i = 0; i < instruments; ++i)
        run.AddInstrument(kVK, QStringLiteral("Pristroj %1").arg(i + 1), std::uint8_t(i / kLines + 1), i % kLines);
    // Writing twenty instruments' settings takes longer than the start
    // itself on a busy disk; it is the test's part, not the program's.
    if (!run.Prepare(error))
        return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    if (!run.Start(error, program, StartEnvironment()))
        return std::nullopt;
    if (!run.WaitFor([&] { return run.Output().contains(QStringLiteral("shown")); }, 300s)) {
        error = QStringLiteral("no window shown");
        return std::nullopt;
    }
    const auto shown = std::chrono::steady_clock::now();
    if (!run.WaitForEnd(120s))
        run.Terminate();
    return std::chrono::duration<double>(shown - start).count();
}

void BM_MinimalWidgetProgram(benchmark::State& state)
{
    for (auto _ : state) {
        QString error;
        const std::optional<double> seconds = StartOnce(QStringLiteral(MINIMAL_WIDGET_PATH), 0, error);
        if (!seconds) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(*seconds);
    }
}

// The program with N instruments. Each iteration also starts the minimal
// program, just before or just after (in turn), so that both meet the same
// machine: vs_minimal, the median of the program's starts over the median
// of the minimal program's, keeps its meaning on a busy machine, where the
// load changes from one second to the next.
void BM_ProgramStart(benchmark::State& state)
{
    const int instruments = int(state.range(0));
    std::vector<double> program;
    std::vector<double> minimal;
    for (auto _ : state) {
        QString error;
        std::optional<double> mine;
        std::optional<double> yardstick;
        if (program.size() % 2 == 0) {
            yardstick = StartOnce(QStringLiteral(MINIMAL_WIDGET_PATH), 0, error);
            mine = yardstick ? StartOnce(QString(), instruments, error) : std::nullopt;
        } else {
            mine = StartOnce(QString(), instruments, error);
            yardstick = mine ? StartOnce(QStringLiteral(MINIMAL_WIDGET_PATH), 0, error) : std::nullopt;
        }
        if (!mine || !yardstick) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        program.push_back(*mine);
        minimal.push_back(*yardstick);
        state.SetIterationTime(*mine);
    }
    state.counters["instruments"] = instruments;
    if (!program.empty()) {
        state.counters["minimal_ms"] = Median(minimal) * 1000;
        state.counters["vs_minimal"] = Median(program) / Median(minimal);
    }
}

// Process start to the first measurement any instrument serves, with N
// measuring instruments on four simulated lines: the list is read and the
// first thread started before the rest, so the time grows with N only as
// reading the list does (linearly), not with the threads still to start.
void BM_ProgramFirstPoll(benchmark::State& state)
{
    const int instruments = int(state.range(0));
    for (auto _ : state) {
        constexpr int kLines = 4;
        e2e::RecordingRun run(kLines);
        std::vector<e2e::ServedValues*> served;
        for (int i = 0; i < instruments; ++i)
            served.push_back(&run.AddInstrument(kPolledVK, QStringLiteral("Pristroj %1").arg(i + 1),
                                                std::uint8_t(i / kLines + 1), i % kLines));
        QString error;
        if (!run.Prepare(error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        if (!run.Start(error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        const auto polled = [&] {
            return std::any_of(served.begin(), served.end(), [](e2e::ServedValues* s) { return s->Count() >= 1; });
        };
        if (!run.WaitFor(polled, 600s)) {
            state.SkipWithError("no instrument was polled");
            return;
        }
        const auto first = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(first - start).count());
        run.Terminate();
    }
    state.counters["instruments"] = instruments;
}

BENCHMARK(BM_MinimalWidgetProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ProgramStart)->Arg(0)->Arg(20)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ProgramFirstPoll)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
