// The built program recording N analysers, each on a simulated line of its
// own, polled every second: how many of the polls the time allows end up in
// the archives, whether the instruments ever go unpolled together, and how
// much of a core the program costs per instrument once every thread runs.
// The goal: every poll stored (counted from the program's start, less the
// pauses the start-up makes between one thread's start and the next), no
// second in which the instruments go unpolled together, the cost per
// instrument flat from 10 to 200 instruments. The second argument makes
// that many of the instruments silent (they answer the activation, never a
// poll), as unplugged ones are in the field; the figures are of the others.
#include "e2e/RecordingRun.h"

#include "archive/store/ArchivRecord.h"
#include "link/Pristroj.h"
#include "tools/archivetool/ArchiveTool.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Wall = std::chrono::system_clock;

// Firmware whose values the program polls.
const e2e::FamilyTraits kVK{"VK", sim::Family::VK, CPristroj::kVK, ".vk", 0x3A, 130};
constexpr int kIntervalSeconds = 1;
// The program's pause between one measurement thread's start and the next.
constexpr double kStartPauseSeconds = 0.5;
// How long every thread runs together, after the last has started.
constexpr auto kSteady = 40s;

struct Instrument {
    QString name;
    bool silent = false;
    std::mutex lock;
    std::vector<Wall::time_point> served;
};

// User and system time of a process, in seconds.
double ProcessCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which may hold spaces itself.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Seconds(Wall::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

struct Stalls {
    double longestGap = 0;    // seconds an instrument went unpolled once it was polled
    double worstSecond = 1;   // the smallest share of the running instruments polled in one second
};

// From the times each answering instrument was served: an instrument runs
// from the second after its first poll on.
Stalls FindStalls(std::vector<std::unique_ptr<Instrument>>& instruments, double endSecond)
{
    Stalls stalls;
    std::map<std::int64_t, int> starting;
    std::map<std::int64_t, int> polled;
    for (auto& instrument : instruments) {
        if (instrument->silent)
            continue;
        std::lock_guard guard(instrument->lock);
        const auto& served = instrument->served;
        for (std::size_t k = 1; k < served.size(); ++k)
            stalls.longestGap =
                std::max(stalls.longestGap, std::chrono::duration<double>(served[k] - served[k - 1]).count());
        std::int64_t last = -1;
        for (const auto& t : served) {
            const auto second = std::int64_t(std::floor(Seconds(t)));
            if (last < 0)
                ++starting[second + 1];
            else if (second != last)
                ++polled[second];
            last = second;
        }
    }
    int running = 0;
    for (std::int64_t second = starting.empty() ? 0 : starting.begin()->first; second < std::int64_t(endSecond);
         ++second) {
        running += starting[second];
        // QORIN_BENCH_STALLS=1 lists the seconds in which a tenth or more
        // of the running instruments went unpolled.
        if (running > 0 && polled[second] * 10 < running * 9 && std::getenv("QORIN_BENCH_STALLS"))
            std::fprintf(stderr, "second %lld: %d of %d polled\n", static_cast<long long>(second), polled[second],
                         running);
        if (running > 0)
            stalls.worstSecond = std::min(stalls.worstSecond, double(polled[second]) / running);
    }
    return stalls;
}

void BM_ProgramRecordingLines(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int silent = int(state.range(1));
    for (auto _ : state) {
        e2e::RecordingRun run(count);
        std::vector<std::unique_ptr<Instrument>> instruments;
        for (int i = 0; i < count; ++i) {
            auto instrument = std::make_unique<Instrument>();
            // In the order the program starts them.
            instrument->name = QStringLiteral("Pristroj %1").arg(i + 1, 3, 10, QLatin1Char('0'));
            // Spread over the lines, the first one answers.
            instrument->silent = silent > 0 && (i + 1) % std::max(1, count / silent) == 0;
            e2e::ServedValues& served = run.AddInstrument(kVK, instrument->name, 1, i);
            served.silent = instrument->silent;
            served.vary = [log = instrument.get()](int, sim::Bytes&) {
                std::lock_guard guard(log->lock);
                log->served.push_back(Wall::now());
            };
            run.SetInstrumentValue(instrument->name, QStringLiteral("intervalMereni"), kIntervalSeconds);
            instruments.push_back(std::move(instrument));
        }
        QString error;
        if (!run.Prepare(error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        const auto start = Clock::now();
        const auto startWall = Wall::now();
        if (!run.Start(error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        const qint64 pid = run.ProcessId();
        const auto allPolled = [&] {
            return std::all_of(instruments.begin(), instruments.end(), [](const std::unique_ptr<Instrument>& i) {
                std::lock_guard guard(i->lock);
                return i->silent || !i->served.empty();
            });
        };
        if (!run.WaitFor(allPolled, 900s)) {
            state.SkipWithError("not every instrument was polled");
            return;
        }
        const auto until = [&run](Clock::time_point end) {
            const auto bound = std::chrono::ceil<std::chrono::seconds>(end - Clock::now()) + 10s;
            run.WaitFor([end] { return Clock::now() >= end; }, bound);
        };
        // Every thread polls from here on.
        until(Clock::now() + 2s);
        const double cpuBefore = ProcessCpuSeconds(pid);
        const auto steadyStart = Clock::now();
        until(steadyStart + kSteady);
        const double cpuAll = ProcessCpuSeconds(pid);
        const double cpuSteady = cpuAll - cpuBefore;
        const auto end = Clock::now();
        const auto endWall = Wall::now();
        if (run.Terminate() != 0) {
            state.SkipWithError("the program did not end normally");
            return;
        }
        state.SetIterationTime(Seconds(end - start));

        // Polls kept: what the archive holds against the whole seconds from
        // the instrument's turn in the start-up to the end (polls after the
        // end, before the program took the signal, are not counted).
        const double startSecond = Seconds(startWall);
        const double endSecond = std::floor(Seconds(endWall));
        std::vector<double> kept;
        double stored = 0;
        double allowed = 0;
        int outages = 0;
        for (int i = 0; i < count; ++i) {
            const Instrument& instrument = *instruments[std::size_t(i)];
            if (instrument.silent)
                continue;
            CArchivRecordList records;
            QString name;
            if (!archivetool::ReadArchiveRecords(run.ArchivePath(instrument.name), records, name, error)) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
            const auto data = std::count_if(records.begin(), records.end(), [endSecond](const CArchivRecord& r) {
                return r.IsData() && double(r.time) <= endSecond;
            });
            outages += int(std::count_if(records.begin(), records.end(), [](const CArchivRecord& r) {
                return r.type == kRecordError;
            }));
            const double due =
                std::max(0.0, endSecond - std::ceil(startSecond + i * kStartPauseSeconds) + 1) / kIntervalSeconds;
            stored += double(data);
            allowed += due;
            kept.push_back(due > 0 ? double(data) / due : 1.0);
        }
        std::sort(kept.begin(), kept.end());
        const Stalls stalls = FindStalls(instruments, endSecond);

        state.counters["instruments"] = count;
        state.counters["silent"] = silent;
        state.counters["polls_kept"] = allowed > 0 ? stored / allowed : 1.0;
        state.counters["polls_kept_min"] = kept.front();
        state.counters["polls_kept_median"] = kept[kept.size() / 2];
        state.counters["outage_records"] = outages;
        state.counters["longest_gap_s"] = stalls.longestGap;
        state.counters["worst_second_polled"] = stalls.worstSecond;
        state.counters["cpu_percent_per_instrument"] = 100.0 * cpuSteady / Seconds(end - steadyStart) / count;
        state.counters["cpu_percent_per_instrument_all"] = 100.0 * cpuAll / Seconds(end - start) / count;
    }
}

BENCHMARK(BM_ProgramRecordingLines)
    ->Args({10, 0})
    ->Args({50, 0})
    ->Args({100, 0})
    ->Args({200, 0})
    ->Args({100, 5})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
