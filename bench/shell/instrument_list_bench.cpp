// The instrument list's changes with many instruments configured: adding,
// editing, renaming and removing one instrument, in the running program,
// while instruments poll every second on simulated lines beside them and
// hand each poll's block to the main window.
//
// Each change is timed on the main thread from the add/edit dialog's OK (or
// the removal's confirmation) to the list shown anew: the instrument
// entry's own work, the settings stored and the list filled again. The goal
// with 1,000 instruments: under 100 ms. Beside the time:
// - polls_missed: the polls of the instruments on simulated lines that
//   their measurement threads recorded as missed ("Časový limit příjmu dat
//   překročen ...") while the changes ran and soon after; the goal is none;
// - longest_read_ms: the longest a thread's read of the settings took while
//   a change ran (a measurement thread reads a line's rate and retries from
//   the settings when it opens the line): it must not wait for the main
//   thread's write of the file;
// - writes: writes of the settings file per change (the goal is one), made
//   after the change returned, on the settings' own thread.
// Each with the keys as the program's exit leaves them (17 values an
// instrument), and again with what every instrument's live window leaves
// there once it was open (its graph's quantities, about 90 values more):
// the second argument.
#include "app/Families.h"
#include "link/LinkLog.h"
#include "link/PortList.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "shell/AppTestSupport.h"
#include "shell/DeviceListCtrl.h"
#include "shell/DeviceRegistry.h"
#include "shell/GeneralSettings.h"
#include "shell/MavexApp.h"
#include "shell/PristrojeDlg.h"
#include "support/FileWrites.h"
#include "support/ScriptedMessageBoxes.h"
#include "tools/instrument_sim/PtySimulator.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace {

// Instruments measuring on simulated lines, one line each, beside those
// configured.
constexpr int kPolling = 4;
// The program runs on after each change, and longer after the last.
constexpr int kSettleMs = 300;
constexpr int kLastSettleMs = 2500;
// The longest the settings file's write after a change is waited for.
constexpr int kWriteWaitMs = 10000;
// What a VK live window, once closed, leaves under its instrument's key:
// a colour and a shown flag for each of its graph's quantities, and its
// own state.
constexpr int kWindowQuantities = 44;
constexpr const char* kWindowState[] = {"init", "isOdbDod", "isSpinac", "typ", "Aktualni Velicina", "isMriz"};
// Changes of each kind; INSTRUMENT_LIST_BENCH_CHANGES sets another count
// (a slow program takes long for many).
int Changes()
{
    bool ok = false;
    const int changes = qEnvironmentVariableIntValue("INSTRUMENT_LIST_BENCH_CHANGES", &ok);
    return ok && changes > 0 ? changes : 8;
}

// The name of an instrument on a simulated line (`number` empty: what every
// such name begins with).
QString MeasuredName(const QString& number)
{
    return QStringLiteral("Měřený ") + number;
}

std::atomic<int> g_pollsMissed{0};
QtMessageHandler g_previousHandler = nullptr;

// Counts the missed polls of the instruments on simulated lines, which
// their measurement threads log as they record them.
void CountMissedPolls(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "qorin.link.measurement") == 0) {
        if (message.startsWith(MeasuredName(QString())) && message.contains(QLatin1String("poll missed")))
            ++g_pollsMissed;
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// CPU time of the calling thread, in seconds.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A thread reading the settings as a measurement thread opening its line
// reads them, one read after another; while `measuring` is set it keeps the
// longest read.
class ReadProbe {
public:
    ReadProbe()
        : m_thread([this] {
              const CPortList::ValueReader read = GeneralSettingsReader();
              while (!m_stop) {
                  const auto start = std::chrono::steady_clock::now();
                  read(QStringLiteral("/dev/ttyQORINBENCH"), 9600);
                  const auto took = std::chrono::steady_clock::now() - start;
                  if (m_measuring) {
                      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
                      std::int64_t longest = m_longestUs;
                      while (us > longest && !m_longestUs.compare_exchange_weak(longest, us)) {
                      }
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          })
    {
    }
    ~ReadProbe()
    {
        m_stop = true;
        m_thread.join();
    }
    ReadProbe(const ReadProbe&) = delete;
    ReadProbe& operator=(const ReadProbe&) = delete;

    void Measure(bool on) { m_measuring = on; }
    double LongestMs() const { return double(m_longestUs.load()) / 1000.0; }
    void Reset() { m_longestUs = 0; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_measuring{false};
    std::atomic<std::int64_t> m_longestUs{0};
    std::thread m_thread;
};

QString ConfiguredName(int i)
{
    return QStringLiteral("Rozvaděč %1").arg(i, 4, 10, QLatin1Char('0'));
}

// The program with `configured` analysers in its list (not measuring, each
// on a port of its own that is not there) and kPolling measuring and
// recording on simulated lines, its instrument list open.
class Program {
public:
    bool Start(int configured, bool windowsOnce, std::string& error)
    {
        if (!m_dir.isValid()) {
            error = "no temporary folder";
            return false;
        }
        m_file = m_dir.filePath(QStringLiteral("qorin01.ini"));
        platform::Settings::SetFileForTesting(m_file);
        {
            platform::Settings store;
            platform::SettingsBatch oneWrite;
            store.WriteProfileString(CGeneralSettings::Section(), QStringLiteral("adresar"), m_dir.path());
            // Each key as the program itself keeps it (every value its exit
            // writes), so that the file is as large as the one a user has
            // once the program ran: the cost of a change grows with it.
            for (int i = 0; i < configured; ++i) {
                CPristroj entry(QStringLiteral("/dev/ttyQORIN%1").arg(i), i + 1, m_dir.path(), FALSE, CPristroj::kVK);
                entry.m_nazev = ConfiguredName(i);
                entry.m_merit = 0;
                entry.m_adresa = short(i % 250 + 1);
                entry.m_soubor = m_dir.filePath(QStringLiteral("r%1").arg(i));
                CDeviceRegistry::SaveDeviceSettings(store, entry);
                const platform::SettingsSection key = CDeviceRegistry::Key(entry.m_nazev);
                store.WriteProfileInt(key, QStringLiteral("poradi"), i);
                if (!windowsOnce)
                    continue;
                for (const char* name : kWindowState)
                    store.WriteProfileInt(key, QString::fromLatin1(name), 1);
                for (int q = 0; q < kWindowQuantities; ++q) {
                    store.WriteProfileInt(key, QStringLiteral("barva Q%1").arg(q), 0x00FF0000 + q);
                    store.WriteProfileInt(key, QStringLiteral("isQ%1").arg(q), q % 2);
                }
            }
            if (!oneWrite.Commit()) {
                error = "the settings could not be written";
                return false;
            }
        }
        m_app = std::make_unique<CMavexApp>(shelltest::QuietEnvironment());
        m_app->SetFamilies(CFamilyList(ProgramFamilies()));
        if (!m_app->InitInstance({QStringLiteral("qorin01")})) {
            error = "the program did not start";
            return false;
        }
        for (int i = 0; i < kPolling; ++i) {
            auto line = std::make_unique<sim::PtySimulator>();
            line->AddInstrument(sim::Instrument(sim::Family::VK, 1)).SetVersion(130);
            if (!line->Start(error))
                return false;
            auto entry = std::make_unique<CPristroj>(QString::fromStdString(line->SlavePath()), 1, m_dir.path(), FALSE,
                                                     CPristroj::kVK, m_app->LinkEnvironment());
            entry->m_nazev = MeasuredName(QString::number(i));
            entry->m_adresa = 1;
            entry->m_soubor = m_dir.filePath(QStringLiteral("mereny%1").arg(i));
            entry->m_merit = 1;
            entry->m_zaznamenavat = 1;
            entry->m_intervalMereni = 1;
            // Every poll ends a block, which the main window takes.
            entry->m_intervalZapisovani = 1;
            if (!m_app->AdoptInstrument(nullptr, std::move(entry))) {
                error = "a measured instrument was not taken";
                return false;
            }
            m_lines.push_back(std::move(line));
        }
        const QDeadlineTimer deadline(120000);
        const auto polling = [this] {
            return std::all_of(m_lines.begin(), m_lines.end(), [](const auto& line) { return line->ReplyCount() > 3; });
        };
        while (!polling() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!polling()) {
            error = "the simulated instruments are not polled";
            return false;
        }
        m_list = std::make_unique<CPristrojeDlg>(*m_app, m_settings);
        m_list->SetList(&m_app->GetDeviceList());
        return true;
    }
    ~Program()
    {
        m_list.reset();
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        for (auto& line : m_lines)
            line->Stop();
        platform::Settings::SetFileForTesting(QString());
    }

    CMavexApp& App() { return *m_app; }
    CPristrojeDlg& List() { return *m_list; }
    CDeviceRegistry::InstrumentList& Instruments() { return m_app->GetDeviceList(); }
    const QString& File() const { return m_file; }
    QString Folder() const { return m_dir.path(); }
    ui::ScriptedMessageBoxes& Boxes() { return m_boxes; }
    int Row(const CPristroj& entry)
    {
        const auto& list = Instruments();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == &entry)
                return int(i);
        return -1;
    }

    // The program goes on: polls, hand-overs and the windows' events.
    static void RunFor(int ms)
    {
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

private:
    QTemporaryDir m_dir;
    QString m_file;
    ui::ScriptedMessageBoxes m_boxes{ui::MsgAnswer::Yes};
    platform::Settings m_settings;
    std::vector<std::unique_ptr<sim::PtySimulator>> m_lines;
    std::unique_ptr<CMavexApp> m_app;
    std::unique_ptr<CPristrojeDlg> m_list;
};

// One program runs at a time (the settings of the process are its own),
// for the changes of one size after another.
std::unique_ptr<Program> g_program;
std::pair<std::int64_t, std::int64_t> g_configured{-1, -1};
std::unique_ptr<ReadProbe> g_probe;

Program* ProgramOf(benchmark::State& state)
{
    const int configured = int(state.range(0));
    const bool windowsOnce = state.range(1) != 0;
    if (std::pair{state.range(0), state.range(1)} != g_configured) {
        g_probe.reset();
        g_program.reset();
        g_configured = {state.range(0), state.range(1)};
        auto program = std::make_unique<Program>();
        std::string error;
        if (!program->Start(configured, windowsOnce, error)) {
            state.SkipWithError(error.c_str());
            return nullptr;
        }
        g_program = std::move(program);
        g_probe = std::make_unique<ReadProbe>();
    }
    if (!g_program)
        state.SkipWithError("the program did not start");
    return g_program.get();
}

// An instrument about the middle of the list that is not measured.
CPristroj& Middle(Program& program)
{
    auto& list = program.Instruments();
    std::size_t at = list.size() / 2;
    while (at > 0 && list[at]->m_merit)
        --at;
    return *list[at];
}

// The instrument added by the user: as the add dialog makes it, with a name
// of its own, not measured (its thread would try a port that is not there).
std::unique_ptr<CPristroj> Newcomer(Program& program, int number)
{
    CMavexApp& app = program.App();
    auto entry = std::make_unique<CPristroj>(QStringLiteral("/dev/ttyQORINNEW%1").arg(number), app.GetDeviceCounter() + 1,
                                             program.Folder(), FALSE, CPristroj::kVK, app.LinkEnvironment());
    entry->m_nazev = QStringLiteral("Nový %1").arg(number);
    entry->m_adresa = 1;
    entry->m_soubor = program.Folder() + QStringLiteral("/novy%1").arg(number);
    entry->m_merit = 0;
    return entry;
}

// The program goes on until the settings file was written (the first write
// after `saves` began to count is under way or done), then waits for the
// write to end.
void WaitForTheWrite(testsupport::FileWrites& saves)
{
    QElapsedTimer writing;
    writing.start();
    while (saves.Count() == 0 && writing.elapsed() < kWriteWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    platform::Settings::Flush();
}

// Runs `prepare` (not timed), then the change `change` as often as the
// benchmark asks, each timed on the main thread, then `undo` (not timed),
// which leaves the list as it was.
void MeasureChange(benchmark::State& state, const std::function<void(Program&, int)>& change,
                   const std::function<void(Program&, int)>& undo)
{
    Program* program = ProgramOf(state);
    if (!program)
        return;
    g_pollsMissed = 0;
    g_probe->Reset();
    double worst = 0;
    double cpu = 0;
    int writes = 0;
    int changes = 0;
    for (auto _ : state) {
        testsupport::FileWrites saves(program->File());
        g_probe->Measure(true);
        QElapsedTimer took;
        took.start();
        const double cpuBefore = ThreadCpuSeconds();
        change(*program, changes);
        const double seconds = double(took.nsecsElapsed()) * 1e-9;
        cpu += ThreadCpuSeconds() - cpuBefore;
        // The file is written after the change returned, while the program
        // goes on: the threads' reads meanwhile count, and so does the write.
        WaitForTheWrite(saves);
        g_probe->Measure(false);
        writes += saves.Count();
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        // The polls due meanwhile are handed over, or counted missed.
        Program::RunFor(kSettleMs);
        if (undo) {
            testsupport::FileWrites undone(program->File());
            undo(*program, changes);
            // Not counted with the next change.
            WaitForTheWrite(undone);
        }
        ++changes;
    }
    // A poll held up by the last change is counted missed once its grace
    // has run out.
    Program::RunFor(kLastSettleMs);
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["main_cpu_ms"] = changes ? cpu / changes * 1e3 : 0;
    state.counters["writes"] = changes ? double(writes) / changes : 0;
    state.counters["polls_missed"] = g_pollsMissed.load();
    state.counters["longest_read_ms"] = g_probe->LongestMs();
}

// What the list does once the add dialog closed with OK: the instrument is
// taken and stored, the list shown anew.
void BM_AddInstrument(benchmark::State& state)
{
    MeasureChange(
        state,
        [](Program& program, int number) {
            program.App().AdoptInstrument(&program.List(), Newcomer(program, number));
            program.List().FormatItem();
        },
        [](Program& program, int) {
            // Not timed: the newcomer goes again.
            program.List().List()->selectRow(int(program.Instruments().size()) - 1);
            program.Boxes().Answer(ui::MsgAnswer::Ok);
            program.List().OnRemove();
        });
}

// What the list does once the properties dialog of the instrument about
// the middle closed with OK: the change (`edit` makes it on a copy) is
// confirmed, taken and stored, the list shown anew.
void MeasureEdit(benchmark::State& state, void (*edit)(CPristroj& copy, int number))
{
    MeasureChange(
        state,
        [edit](Program& program, int number) {
            CPristroj& entry = Middle(program);
            CPristroj copy(entry);
            edit(copy, number);
            entry.ApplyChanges(&program.List(), copy);
            program.List().FormatItem();
        },
        {});
}

// A new address.
void BM_EditInstrument(benchmark::State& state)
{
    MeasureEdit(state, [](CPristroj& copy, int number) { copy.m_adresa = number % 2 == 0 ? 251 : 252; });
}

// A new name.
void BM_RenameInstrument(benchmark::State& state)
{
    MeasureEdit(state,
                [](CPristroj& copy, int number) { copy.m_nazev = QStringLiteral("Přejmenovaný %1").arg(number); });
}

// "Odstranit přístroj" on an instrument in the middle of the list,
// confirmed; the instruments after it move up a place.
void BM_RemoveInstrument(benchmark::State& state)
{
    MeasureChange(
        state,
        [](Program& program, int) {
            program.List().List()->selectRow(program.Row(Middle(program)));
            program.Boxes().Answer(ui::MsgAnswer::Ok);
            program.List().OnRemove();
        },
        [](Program& program, int number) {
            // Not timed: one comes in its place, at the end.
            program.App().AdoptInstrument(&program.List(), Newcomer(program, 100000 + number));
            program.List().FormatItem();
        });
}

// Every change with 10 instruments, then every one with 1,000, then with
// 1,000 whose live windows were each open once: the program of each size
// starts once.
void RegisterChanges()
{
    for (const auto& [configured, windowsOnce] : {std::pair{10, 0}, std::pair{1000, 0}, std::pair{1000, 1}}) {
        for (const auto& [name, function] : {std::pair{"BM_AddInstrument", &BM_AddInstrument},
                                             std::pair{"BM_EditInstrument", &BM_EditInstrument},
                                             std::pair{"BM_RenameInstrument", &BM_RenameInstrument},
                                             std::pair{"BM_RemoveInstrument", &BM_RemoveInstrument}})
            benchmark::RegisterBenchmark(name, function)
                ->Args({configured, windowsOnce})
                ->ArgNames({"configured", "windows_once"})
                ->Iterations(Changes())
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qorin.link.measurement.debug=true"));
    g_previousHandler = qInstallMessageHandler(CountMissedPolls);
    RegisterChanges();
    benchmark::RunSpecifiedBenchmarks();
    g_probe.reset();
    g_program.reset();
    benchmark::Shutdown();
    return 0;
}
