// The quarter hour with many VK meters: N analysers with a meter archive,
// each on a simulated 9600-baud line of its own and polled every second by
// its own measurement thread, on a program clock that runs at real speed
// across a quarter hour. A loop on this thread plays the main window: it
// lets each sender go first and then does the work of one message at a time
// (a quarter-hour message stores the reading the thread took, or, in the
// "main reads" variant, reads the instrument as well, as the window once
// did; a block hand-over writes the archive in a later turn).
//
// Figures per N and variant: how long the loop was busy with one
// quarter-hour message at most and with all of them together, the longest
// a block hand-over waited for the loop (send to release) and how many
// hand-overs a thread gave up on, the polls each instrument kept in the
// 20 s around the quarter hour (one a second is all of them), and the
// meter records stored (one per instrument). The goal: no line exchange
// in the loop, so no quarter-hour message holds it for more than about a
// millisecond, no hand-over wait near the threads' 2 s, every poll kept.
#include "BenchPorts.h"

#include "archive/store/VKArchivData.h"
#include "link/LinkClock.h"
#include "link/LinkEnvironment.h"
#include "link/LinkManager.h"
#include "link/Mereni.h"
#include "link/Pristroj.h"
#include "model/VKBexor.h"
#include "platform/Settings.h"
#include "tools/instrument_sim/PtySimulator.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
using platform::CTime;

constexpr std::uint8_t kReadValues = 0x3A;
// The quarter hour the run crosses (Prague time, as the runs are).
const CTime kQuarterHour(2024, 1, 15, 10, 15, 0);
// The program clock stands here while the threads activate, then runs.
constexpr int kLeadSeconds = 15;
// The polls counted: this many seconds either side of the quarter hour.
constexpr int kWindowSeconds = 10;
// A VK asks for its record within the quarter hour's minute; the run waits
// no longer for the records.
constexpr int kLastAskSeconds = 60;
// At 9600 baud, 8N1.
constexpr double kMsPerByte = 10.0 * 1000.0 / 9600.0;
// Around a frame's data: address, length, command or status, checksum.
constexpr std::size_t kFrameBytes = 4;

double Ms(Steady::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Message {
    platform::MessageId id;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    Steady::time_point sent;
};

// The program around the threads: a program clock that stands until
// Run() and then goes at real speed, the main window's message queue, the
// waits the threads gave up and the boxes they asked for.
class ProgramHost : public IMereniHost {
public:
    bool SendToMainWindow(platform::MessageId id, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        {
            std::lock_guard lock(m_lock);
            m_queue.push_back({id, wParam, lParam, Steady::now()});
        }
        m_wake.notify_one();
        return true;
    }
    bool PostToApplication(platform::MessageId, std::uintptr_t, std::intptr_t) override { return true; }
    // Nobody closes a box during the run, as nobody would in the field:
    // the threads' ration of open boxes holds.
    bool PostMessageBox(const QString&, const QString&, bool, std::function<void()>) override
    {
        ++boxes;
        return true;
    }
    CTime Now() override { return CTime(CTime::time_type(NowMs() / 1000)); }
    std::int64_t NowMs() override
    {
        const std::int64_t start = std::int64_t(kQuarterHour.GetTime() - kLeadSeconds) * 1000;
        if (!m_running)
            return start;
        return start + std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - m_started).count();
    }
    // The program clock is the only time here: while it stands before Run(),
    // no time passes for the threads either.
    std::int64_t MonotonicMs() override { return NowMs(); }
    bool WaitEvent(platform::Event& event, int timeoutMs) override
    {
        const bool set = event.Wait(timeoutMs);
        if (!set)
            ++givenUp;
        return set;
    }

    void Run()
    {
        m_started = Steady::now();
        m_running = true;
    }
    // The next message, waiting up to `ms` for one.
    std::optional<Message> Next(int ms)
    {
        std::unique_lock lock(m_lock);
        if (!m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_queue.empty(); }))
            return std::nullopt;
        Message m = m_queue.front();
        m_queue.pop_front();
        return m;
    }

    std::atomic<int> givenUp{0};
    std::atomic<int> boxes{0};

private:
    std::atomic<bool> m_running{false};
    Steady::time_point m_started;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Message> m_queue;
};

// The links' pauses as they really are; the time they hand over is the
// program's.
class ProgramLinkClock : public ILinkClock {
public:
    explicit ProgramLinkClock(ProgramHost& host) : m_host(host) {}
    std::int64_t NowSeconds() override { return SystemLinkClock().NowSeconds(); }
    void Sleep(DWORD ms) override { SystemLinkClock().Sleep(ms); }
    void PreciseWait(DWORD ms) override { SystemLinkClock().PreciseWait(ms); }
    CTime CurrentTime() override { return m_host.Now(); }

private:
    ProgramHost& m_host;
};

// The program seconds in which an instrument was asked for its values.
class PollLog {
public:
    void Add(std::int64_t second)
    {
        std::lock_guard lock(m_lock);
        m_seconds.insert(second);
    }
    int Within(std::int64_t from, std::int64_t to)
    {
        std::lock_guard lock(m_lock);
        return int(std::distance(m_seconds.lower_bound(from), m_seconds.lower_bound(to)));
    }

private:
    std::mutex m_lock;
    std::set<std::int64_t> m_seconds;
};

std::size_t ReplyBytes(const sim::Response& r)
{
    switch (r.kind) {
    case sim::Response::Kind::None:
        return 0;
    case sim::Response::Kind::Data:
        return r.bytes.size() + kFrameBytes;
    case sim::Response::Kind::Ack:
        return kFrameBytes;
    case sim::Response::Kind::Raw:
        return r.bytes.size();
    case sim::Response::Kind::Stream:
        break;
    }
    std::size_t n = 0;
    for (const sim::Bytes& b : r.stream)
        n += b.size() + kFrameBytes;
    return n;
}

// A VK with a meter archive whose every answer takes the time its request
// and reply take on the wire; the values reads are logged by program time.
// The simulator's own delay is a fault of one length for every reply,
// while a values read carries twice the bytes of a meter read: each
// command answers here from a copy of the instrument made before the
// wrapping, and waits for its bytes.
sim::Instrument MeterAnalyser(ProgramHost& host, PollLog& polls)
{
    sim::Instrument vk(sim::Family::VK, 1);
    vk.SetVersion(130);
    vk.identification[3] |= 0x04;
    auto plain = std::make_shared<sim::Instrument>(vk);
    for (int command = 0; command < 256; ++command) {
        vk.SetCommand(std::uint8_t(command), [plain, &host, &polls](sim::Instrument&, const sim::Frame& frame) {
            if (frame.command == kReadValues)
                polls.Add(host.NowMs() / 1000);
            sim::Response r = plain->Handle(frame);
            const std::size_t bytes = frame.data.size() + kFrameBytes + ReplyBytes(r);
            std::this_thread::sleep_for(std::chrono::microseconds(std::int64_t(double(bytes) * kMsPerByte * 1000)));
            return r;
        });
    }
    return vk;
}

int MeterEntries(CArchivData& archiv)
{
    std::unique_ptr<CArchivStream> stream;
    CBexorIndex index;
    int n = 0;
    if (archiv.OpenBexorStream(stream, index)) {
        for (int i = 0; i < index.GetBlockCount(); ++i)
            n += int(index.GetEntryCount(i));
    }
    archiv.ReleaseStream(stream);
    return n;
}

enum Variant { kMainStores = 0, kMainReads = 1 };

// The main window's side: every message lets its sender go first; a
// quarter-hour message then stores (or reads and stores) the meter record,
// a block hand-over queues the archive's write, one write a turn once no
// message waits.
class MainLoop {
public:
    MainLoop(ProgramHost& host, Variant variant) : m_host(host), m_variant(variant) {}

    void Turn(int waitMs)
    {
        // Every message that waits goes before the next write, as the
        // window's posted messages go before its write timer.
        for (auto m = m_host.Next(waitMs); m; m = m_host.Next(0))
            Handle(*m);
        if (!m_writes.empty()) {
            const auto [entry, mode] = m_writes.front();
            m_writes.pop_front();
            const auto start = Steady::now();
            entry->GetArchivData()->Flush(!entry->m_prepisovat, mode, entry->m_nazev);
            writeMax = std::max(writeMax, Ms(Steady::now() - start));
        }
    }

    double quarterBusyMax = 0;
    double quarterBusyTotal = 0;
    double quarterReleaseMax = 0; // quarter-hour message sent to released
    double handOverWaitMax = 0; // block hand-over sent to released
    double writeMax = 0;
    std::map<CPristroj*, int> stored;

private:
    void Handle(const Message& m)
    {
        const auto start = Steady::now();
        auto* entry = reinterpret_cast<CPristroj*>(m.wParam);
        entry->m_handOver->Set();
        const double waited = Ms(start - m.sent);
        if (m.id == platform::WM_QUARTER_HOUR) {
            quarterReleaseMax = std::max(quarterReleaseMax, waited);
            const BOOL ok = m_variant == kMainReads ? entry->ReadEnergyMeterRecord(int(m.lParam))
                                                    : entry->StoreEnergyMeterRecord();
            if (ok)
                ++stored[entry];
            const double busy = Ms(Steady::now() - start);
            quarterBusyMax = std::max(quarterBusyMax, busy);
            quarterBusyTotal += busy;
        } else if (m.id == platform::WM_DATA_READY) {
            handOverWaitMax = std::max(handOverWaitMax, waited);
            const auto queued = std::find_if(m_writes.begin(), m_writes.end(),
                                             [entry](const auto& w) { return w.first == entry; });
            if (queued != m_writes.end())
                queued->second = std::max(queued->second, int(m.lParam));
            else
                m_writes.emplace_back(entry, int(m.lParam));
        }
    }

    ProgramHost& m_host;
    const Variant m_variant;
    std::deque<std::pair<CPristroj*, int>> m_writes;
};

void BM_QuarterHourWithManyMeters(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto variant = Variant(state.range(1));
    state.SetLabel(variant == kMainReads ? "main reads" : "main stores");

    for (auto _ : state) {
        QTemporaryDir dir;
        platform::Settings::SetFileForTesting(dir.filePath(QStringLiteral("bench.ini")));
        ProgramHost host;
        ProgramLinkClock linkClock(host);
        bench::Ports ports(9600);
        CLinkManager manager(ports, linkClock);
        auto env = std::make_shared<CLinkEnvironment>();
        env->SetLinkManager(&manager);
        env->SetClock(&linkClock);
        env->SetMereniHost(&host);
        CMereni::RegisterFactories(*env);

        std::vector<std::unique_ptr<PollLog>> polls;
        std::vector<std::unique_ptr<sim::PtySimulator>> lines;
        std::vector<std::unique_ptr<CPristroj>> entries;
        for (int i = 0; i < count; ++i) {
            polls.push_back(std::make_unique<PollLog>());
            auto line = std::make_unique<sim::PtySimulator>();
            line->AddInstrument(MeterAnalyser(host, *polls.back()));
            std::string error;
            if (!line->Start(error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            const QString port = QString::fromStdString(line->SlavePath());
            ports.Add(port);
            lines.push_back(std::move(line));

            auto entry = std::make_unique<CPristroj>(env);
            entry->m_com = port;
            entry->SetType(CPristroj::kVK, TRUE);
            entry->m_nazev = QStringLiteral("VK%1").arg(i + 1);
            entry->m_soubor = dir.filePath(entry->m_nazev);
            entry->m_intervalMereni = 1;
            entry->m_intervalZapisovani = 10;
            entry->m_prepisovat = 1;
            entry->m_zobrazovat = 0;
            entry->GetArchivData()->SetTimeSource([&host] { return host.Now(); });
            entries.push_back(std::move(entry));
        }

        MainLoop loop(host, variant);
        for (auto& entry : entries)
            entry->BeginThread(platform::WM_DEVICE_ACTIVATE_RECORD);
        for (auto& entry : entries) {
            while (!entry->ThreadEvent().Wait(0))
                loop.Turn(5);
            if (!entry->m_merit) {
                state.SkipWithError("an instrument did not activate");
                CPristroj::DisposeAll(entries, [&loop] { loop.Turn(5); });
                return;
            }
        }

        host.Run();
        const std::int64_t quarterMs = std::int64_t(kQuarterHour.GetTime()) * 1000;
        const auto storedAll = [&] {
            int n = 0;
            for (const auto& [entry, records] : loop.stored)
                n += records > 0 ? 1 : 0;
            return n >= count;
        };
        while (host.NowMs() < quarterMs + kWindowSeconds * 1000
               || (!storedAll() && host.NowMs() < quarterMs + kLastAskSeconds * 1000))
            loop.Turn(5);

        std::vector<int> kept;
        const std::int64_t quarter = kQuarterHour.GetTime();
        for (const auto& p : polls)
            kept.push_back(p->Within(quarter - kWindowSeconds, quarter + kWindowSeconds));
        std::sort(kept.begin(), kept.end());
        int records = 0;
        int inArchives = 0;
        for (const auto& [entry, n] : loop.stored)
            records += n;
        for (auto& entry : entries)
            inArchives += MeterEntries(*entry->GetArchivData());

        CPristroj::DisposeAll(entries, [&loop] { loop.Turn(5); });
        for (auto& line : lines)
            line->Stop();
        env->SetMereniHost(nullptr);
        env->SetClock(nullptr);
        env->SetLinkManager(nullptr);
        platform::Settings::SetFileForTesting(QString());

        state.counters["instruments"] = count;
        state.counters["quarter_busy_max_ms"] = loop.quarterBusyMax;
        state.counters["quarter_busy_total_ms"] = loop.quarterBusyTotal;
        state.counters["quarter_release_max_ms"] = loop.quarterReleaseMax;
        state.counters["handover_wait_max_ms"] = loop.handOverWaitMax;
        state.counters["waits_given_up"] = host.givenUp.load();
        state.counters["error_boxes_shown"] = host.boxes.load();
        state.counters["write_max_ms"] = loop.writeMax;
        state.counters["polls_kept_min"] = kept.front();
        state.counters["polls_kept_median"] = kept[kept.size() / 2];
        state.counters["polls_due"] = 2 * kWindowSeconds;
        state.counters["meter_records"] = records;
        state.counters["meter_entries_in_archives"] = inArchives;
        state.counters["instruments_with_record"] = double(loop.stored.size());
    }
}

BENCHMARK(BM_QuarterHourWithManyMeters)
    ->ArgNames({"meters", "main_reads"})
    ->ArgsProduct({{10, 50, 100}, {kMainStores, kMainReads}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
