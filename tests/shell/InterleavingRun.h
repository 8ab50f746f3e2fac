#pragma once

// A VK analyser on a simulated line recorded by the running program into
// day files, hour files or one file reused as a ring, while downloads of
// its memory are merged into the file being recorded or written as a new
// file over it through the download window, and the program is ended and
// started again, in an order and with timings a seed chooses. The
// program's clock starts at a time the seed chooses (around a period's
// end, and before or after the files' own times on the disk) and moves
// when the polling thread waits: each pause moves it on by the pause asked
// and takes a fifth of that in real time, so that a poll's two seconds
// pass in a fraction of them while a thread that only waits cannot run far
// ahead of what the main thread and the line do meanwhile. An exchange on
// the line takes real time and no program time, so a slow machine misses
// no poll. The steady clock is the same clock; while the program is down
// it moves on by the seed's downtime. (At the real pace, as a check of the
// test clock itself, every poll waits its real seconds.)
//
// After every step each archive file is read whole: by the store's own
// record walk while the program runs, by the archive tool once it has
// ended. What is checked: no block is damaged; each file's records are in
// time order; every value reply the analyser served is stored exactly once
// (the reply carries its number, so a stored measurement names it); every
// record of the analyser's memory a download fetched is in the file it
// went into, once; what a file held before a step is still there after it
// (events and outages included) unless the user had it written over; the
// off-line sections open and close around the downloaded records; and every
// message the program showed was one the step asks for.
//
// A failed run names its seed and its steps, so that it can be run again.
#include "AppTestSupport.h"
#include "DownloadRouteSupport.h"
#include "support/EventPass.h"

#include "app/Families.h"
#include "archive/store/ArchivImport.h"
#include "archive/store/ArchivRecord.h"
#include "archive/store/VKArchivData.h"
#include "archive/store/VKArchivImport.h"
#include "link/Pristroj.h"
#include "link_ui/DownloaderView.h"
#include "model/PrevodTyp.h"
#include "model/VKAktData.h"
#include "platform/Settings.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "shell/DeviceRegistry.h"
#include "shell/GeneralSettings.h"
#include "shell/MainFrame.h"
#include "shell/MavexApp.h"
#include "tools/archivetool/ArchiveTool.h"
#include "tools/instrument_sim/PtySimulator.h"
#include "tools/instrument_sim/SimArchive.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace interleaving {

enum class Files { Day, Hour, Ring };

enum class Pace {
    Waits, // the program's time moves when the polling thread waits
    Real,  // the program's time runs with the real one
};

enum class StepKind {
    Record,    // the recording goes on for `polls` more replies
    Merge,     // a download merged into the file being recorded
    Overwrite, // a download written as a new file over the file being recorded
    Restart,   // the program ended, down for `downtime` seconds, started again
};

struct Step {
    StepKind kind = StepKind::Record;
    int polls = 0;
    // Merge, Overwrite: the records the analyser's memory holds, a minute
    // apart, the newest `age` minutes before the recording's first reply;
    // `early`: OK pressed while the download still runs.
    int memory = 0;
    int age = 0;
    bool early = false;
    int downtime = 0;
};

struct Plan {
    std::uint64_t seed = 0;
    Files files = Files::Day;
    // The program's time at the start, seconds since 1970.
    std::int64_t start = 0;
    int perBlock = 2;
    std::vector<Step> steps;
};

inline const char* FilesName(Files files)
{
    switch (files) {
    case Files::Day:
        return "day files";
    case Files::Hour:
        return "hour files";
    case Files::Ring:
        return "one ring file";
    }
    return "?";
}

inline std::string Describe(const Step& step)
{
    std::ostringstream out;
    switch (step.kind) {
    case StepKind::Record:
        out << "record " << step.polls << " replies";
        break;
    case StepKind::Merge:
        out << "merge a download (" << step.memory << " records, newest " << step.age << " min before)"
            << (step.early ? ", OK at once" : ", OK when downloaded");
        break;
    case StepKind::Overwrite:
        out << "download written over the recorded file (" << step.memory << " records, newest " << step.age
            << " min before)";
        break;
    case StepKind::Restart:
        out << "restart, down " << step.downtime << " s";
        break;
    }
    return out.str();
}

inline std::string Describe(const Plan& plan)
{
    std::ostringstream out;
    out << "seed " << plan.seed << ": " << FilesName(plan.files) << ", " << plan.perBlock
        << " replies a block, starting "
        << QDateTime::fromSecsSinceEpoch(plan.start).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()
        << '\n';
    for (std::size_t i = 0; i < plan.steps.size(); ++i)
        out << "  " << i + 1 << ". " << Describe(plan.steps[i]) << '\n';
    return out.str();
}

// The plan of a seed: `steps` steps after a first stretch of recording.
// The program's time starts shortly before a period's end (midnight, a full
// hour), in 2024, or for one seed in four in a year to come, so that every
// file on the disk was last written before its own period began by the
// program's clock, as after a clock set back or a file restored with its
// old times.
inline Plan MakePlan(std::uint64_t seed, int steps)
{
    std::mt19937_64 random(seed);
    const auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    Plan plan;
    plan.seed = seed;
    plan.files = Files(pick(0, 2));
    plan.perBlock = pick(2, 3);
    const int year = pick(0, 3) == 0 ? QDate::currentDate().year() + 1 : 2024;
    const QDateTime day(QDate(year, 3, pick(11, 20)), QTime(0, 0));
    const int hour = plan.files == Files::Hour ? pick(1, 22) : 0;
    plan.start = day.addSecs(3600 * hour - pick(8, 40)).toSecsSinceEpoch();
    plan.steps.push_back({StepKind::Record, pick(2, 4)});
    for (int i = 0; i < steps; ++i) {
        Step step;
        const int kind = pick(0, 9);
        if (kind < 3) {
            step.kind = StepKind::Record;
            step.polls = pick(1, 5);
        } else if (kind < 6) {
            step.kind = StepKind::Merge;
        } else if (kind < 8) {
            step.kind = StepKind::Restart;
            step.downtime = pick(0, 4) == 0 ? pick(70, 200) : pick(0, 8);
        } else {
            step.kind = StepKind::Overwrite;
        }
        if (step.kind == StepKind::Merge || step.kind == StepKind::Overwrite) {
            step.memory = pick(3, 40);
            step.age = pick(1, 30);
            step.early = step.kind == StepKind::Merge && pick(0, 1) == 1;
        }
        plan.steps.push_back(step);
    }
    return plan;
}

// One record of a file as the checks know it: a value reply by its number,
// a memory record by its number, an event or an outage by its text.
struct Item {
    enum Kind { Reply, Memory, Event, Error } kind;
    std::uint32_t time;
    std::int64_t number; // Reply, Memory
    QString text;        // Event, Error

    bool operator<(const Item& o) const
    {
        return std::tie(kind, time, number, text) < std::tie(o.kind, o.time, o.number, o.text);
    }
    std::string Show() const
    {
        static const char* kinds[] = {"reply", "memory record", "event", "outage"};
        std::string out = std::string(kinds[kind]) + " "
                          + QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("HH:mm:ss")).toStdString();
        if (kind == Reply || kind == Memory)
            out += " #" + std::to_string(number);
        else
            out += " \"" + text.trimmed().toStdString() + "\"";
        return out;
    }
};

struct FileContent {
    bool opened = false;
    bool empty = false; // no header, no block
    std::vector<int> damaged; // slots
    std::vector<Item> items;  // in the order read
};

// The low byte of the number of the analyser's memory record: the simulator
// counts on from it in the record's bytes, the first current's high byte
// holding the number plus 6 (whatever the connection makes of the voltages).
inline std::int64_t MemoryNumber(const CVKAktData& values)
{
    return ((std::uint16_t(values.GetI(0)) >> 8) - 6) & 0xFF;
}

inline std::vector<Item> ItemsOf(const std::vector<CArchivRecordList>& blocks)
{
    std::vector<Item> items;
    for (const CArchivRecordList& block : blocks) {
        // Every block begins with a whole measurement; a change record
        // without one before it keeps values unknown, which the checks see.
        CVKAktData values;
        for (const CArchivRecord& r : block) {
            if (r.IsData()) {
                const bool full = r.type == kRecordFull;
                if (full)
                    values.Clear();
                if (!(full ? CVKArchivData::DecodeFullRecord(values, r) : CVKArchivData::DecodeDeltaRecord(values, r)))
                    values.Clear();
                if (values.GetP(0) != CVKAktData::kNoPower)
                    items.push_back({Item::Reply, r.time, values.GetP(0), {}});
                else
                    items.push_back({Item::Memory, r.time, MemoryNumber(values), {}});
            } else if (r.type == kRecordState) {
                items.push_back({Item::Event, r.time, 0, archive::RecordText(r)});
            } else if (r.type == kRecordError) {
                items.push_back({Item::Error, r.time, 0, archive::RecordText(r)});
            }
        }
    }
    return items;
}

// The file as the program's archive windows walk it (from the oldest block
// of the ring on), each written block read on its own for damage. Safe
// while the program runs: the reader shares the recorder's open file, and
// both work on the main thread.
inline FileContent ReadByStore(const QString& path)
{
    FileContent out;
    CVKDownloadArchivData reader;
    if (!reader.OpenByPath(path))
        return out;
    out.opened = true;
    if (!reader.OpenFirstBlock()) {
        // A file made for a period whose first block is still to come has
        // no header yet; one with a header and no block that reads is lost.
        out.empty = reader.ReadHeader() != 1;
        if (!out.empty)
            out.damaged.push_back(-1);
        return out;
    }
    const std::vector<std::uint32_t> table = reader.SlotTable();
    for (std::size_t slot = 0; slot < table.size(); ++slot) {
        CArchivRecordList scratch;
        if (table[slot] != 0 && reader.ReadBlock(int(slot), scratch) != 1)
            out.damaged.push_back(int(slot));
    }
    std::vector<CArchivRecordList> blocks;
    do {
        blocks.push_back(reader.CurrentBlock());
    } while (reader.ReadNextBlock());
    out.items = ItemsOf(blocks);
    return out;
}

// The same by the archive tool (the program must have ended).
inline FileContent ReadByTool(const QString& path, QString& error)
{
    FileContent out;
    CArchivRecordList records;
    QString instrument;
    out.opened = archivetool::ReadArchiveRecords(path, records, instrument, error);
    if (!out.opened && !records.empty())
        out.damaged.push_back(-1);
    out.opened = out.opened || !records.empty();
    // The tool gives the records of the blocks in a row: each whole
    // measurement starts the values afresh.
    const std::vector<CArchivRecordList> blocks{records};
    out.items = ItemsOf(blocks);
    return out;
}

// The box the program showed, with the answer it got.
struct Box {
    QString text;
    QString caption;
    int step;
    bool expected;
};

class Run {
public:
    static constexpr std::uint8_t kValues = 0x3A;
    static constexpr std::uint8_t kStatus = 0x14;
    static constexpr std::size_t kPowerAt = 32; // the first phase's active power in the reply
    static constexpr int kInterval = 2;
    // The number of the analyser's record a minute before the start.
    static constexpr std::uint64_t kFirstRecord = 100000;
    // Seconds between the analyser's memory records.
    static constexpr std::uint32_t kMemoryPeriod = 60;

    // The real share of a polling thread's pause with Pace::Waits.
    static constexpr int kPauseShare = 5;

    // `dump`: a failed check lists what each file holds.
    explicit Run(Plan plan, bool dump = false, Pace pace = Pace::Waits)
        : m_plan(std::move(plan)), m_dump(dump), m_pace(pace)
    {
    }
    ~Run()
    {
        EndProgram();
        m_line.Stop();
        ui::SetMessageBoxHandler(std::move(m_previousBoxes));
        platform::Settings::SetFileForTesting(QString());
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Every step with its checks; false at the first that fails (Report
    // says what, with the seed and the steps).
    bool Go()
    {
        if (!Prepare())
            return false;
        for (std::size_t i = 0; i < m_plan.steps.size(); ++i) {
            m_step = int(i) + 1;
            if (!Do(m_plan.steps[i]) || !Check())
                return false;
        }
        m_step = int(m_plan.steps.size()) + 1;
        return Finish();
    }

    std::string Report() const
    {
        std::ostringstream out;
        out << Describe(m_plan);
        for (const std::string& f : m_findings)
            out << "step " << f << '\n';
        std::lock_guard guard(m_boxLock);
        for (const Box& box : m_boxes)
            if (!box.expected)
                out << "step " << box.step << ": the program said \"" << box.text.toStdString() << "\" ("
                    << box.caption.toStdString() << ")\n";
        return out.str();
    }
    const std::vector<std::string>& Findings() const { return m_findings; }
    int Served() const { return m_served.load(); }

private:
    // ---- the world: the line, the settings, the program

    bool Prepare()
    {
        if (!m_dir.isValid())
            return Fail("no temporary folder");
        platform::Settings::SetFileForTesting(m_dir.filePath(QStringLiteral("store.ini")));
        m_previousBoxes = ui::SetMessageBoxHandler([this](const ui::MessageBoxRequest& request) {
            return Answer(request);
        });
        sim::Instrument analyser(sim::Family::VK, 1);
        // A firmware the program measures.
        analyser.SetVersion(130);
        sim::RecordVKVoltagesAndCurrents(analyser);
        analyser.SetCommand(kValues, [read = sim::ReadBlock(kValues), this](sim::Instrument& self,
                                                                            const sim::Frame& frame) {
            const std::uint32_t n = std::uint32_t(++m_served);
            for (std::size_t i = 0; i < 4; ++i)
                self.blocks[kValues][kPowerAt + i] = std::uint8_t(n >> (8 * (3 - i)));
            return read(self, frame);
        });
        m_line.AddInstrument(analyser);
        std::string error;
        if (!m_line.Start(error))
            return Fail("line: " + error);

        m_base = m_dir.filePath(QStringLiteral("data/hala"));
        QDir().mkpath(QFileInfo(m_base).path());
        platform::Settings store(m_dir.filePath(QStringLiteral("store.ini")));
        const int period = m_plan.files == Files::Hour ? 3600 : 86400;
        const std::map<QString, QVariant> values = {
            {QStringLiteral("kat"), CPristroj::kVK},
            {QStringLiteral("merit"), 1},
            {QStringLiteral("com"), QString::fromStdString(m_line.SlavePath())},
            {QStringLiteral("adresa"), 1},
            {QStringLiteral("zobrazovat"), 0},
            {QStringLiteral("zaznamenavat"), 1},
            {QStringLiteral("soubor"), m_base},
            {QStringLiteral("intervalMereni"), kInterval},
            {QStringLiteral("intervalZapisovani"), m_plan.perBlock},
            {QStringLiteral("intervalPrepisovani"), period},
            {QStringLiteral("prepisovat"), m_plan.files == Files::Ring ? 1 : 0},
            {QStringLiteral("synchronizovat"), 0},
        };
        shelltest::SaveInstrumentSettings(store, QStringLiteral("Hala"), values, QFileInfo(m_base).path());
        m_realMs.start();
        return StartProgram();
    }

    // The program's time since the plan's start.
    std::int64_t ClockMs() const { return m_movedMs.load() + (m_pace == Pace::Real ? m_realMs.elapsed() : 0); }
    std::int64_t NowMs() const { return m_plan.start * 1000 + ClockMs(); }
    // The polling thread's pause of `ms`; what it really waits.
    int Pause(int ms)
    {
        m_movedMs += ms;
        return ms / kPauseShare;
    }

    bool StartProgram()
    {
        CMavexApp::Environment env = shelltest::QuietEnvironment();
        env.nowMs = [this] { return NowMs(); };
        if (m_pace == Pace::Waits) {
            env.monotonicMs = [this] { return ClockMs(); };
            env.pauseMs = [this](int ms) { return Pause(ms); };
        }
        m_app = std::make_unique<CMavexApp>(env);
        m_app->SetFamilies(CFamilyList(ProgramFamilies()));
        if (!m_app->InitInstance({QStringLiteral("qorin01")}))
            return Fail("the program did not start");
        m_app->MainFrame()->show();
        return true;
    }
    void EndProgram()
    {
        if (!m_app)
            return;
        m_app->ExitInstance();
        m_app.reset();
    }

    CPristroj* Hala() const { return m_app ? shelltest::InstrumentNamed(*m_app, QStringLiteral("Hala")) : nullptr; }
    // The file the analyser is recorded into now; empty when none.
    QString LiveFile() const
    {
        const CPristroj* hala = Hala();
        const CArchivData* archive = hala && hala->m_merit && hala->m_zaznamenavat ? hala->GetArchivData() : nullptr;
        const QString path = archive ? archive->GetFilePath() : QString();
        return QFileInfo::exists(path) ? QFileInfo(path).absoluteFilePath() : QString();
    }

    // The program's events until `done` (a generous bound).
    static bool RunUntil(const std::function<bool()>& done, int limitMs = 60000)
    {
        const QDeadlineTimer deadline(limitMs);
        while (!done() && !deadline.hasExpired())
            testsupport::EventPass();
        return done();
    }

    ui::MsgAnswer Answer(const ui::MessageBoxRequest& request)
    {
        const QString receive = platform::LoadString(platform::IDS_ASK_START_RECEIVE);
        const bool overwrite = request.text == platform::LoadString(platform::IDS_ASK_OVERWRITE_IN_USE)
                               || request.text == platform::LoadString(platform::IDS_ASK_OVERWRITE_EXISTING);
        const bool expected = request.text == receive || (overwrite && m_overwriting);
        {
            std::lock_guard guard(m_boxLock);
            m_boxes.push_back({request.text, request.caption, m_step, expected});
        }
        if (expected && overwrite)
            m_servedAtYes = m_served.load();
        if (expected)
            return overwrite ? ui::MsgAnswer::Yes : ui::MsgAnswer::Ok;
        // What the user would most likely do: keep the file, close the notice.
        switch (request.buttons) {
        case ui::MsgButtons::YesNo:
        case ui::MsgButtons::YesNoCancel:
            return ui::MsgAnswer::No;
        case ui::MsgButtons::OkCancel:
        case ui::MsgButtons::RetryCancel:
            return ui::MsgAnswer::Cancel;
        case ui::MsgButtons::Ok:
            break;
        }
        return ui::MsgAnswer::Ok;
    }

    // ---- the memory the analyser holds for a download

    // `count` records a minute apart, the newest `age` minutes before the
    // recording's first reply (on the minute): none of them lies where the
    // recording has replies of its own.
    std::map<std::uint32_t, std::int64_t> SetMemory(int count, int age)
    {
        const std::int64_t newest = (m_plan.start / 60 - age) * 60;
        // A record's number counts the minutes from long before the
        // recording, so that two downloads hold the same record of a minute.
        const std::uint64_t written = std::uint64_t(newest / 60 - m_plan.start / 60 + kFirstRecord + 1);
        std::map<std::uint32_t, std::int64_t> records;
        m_line.WithInstrument(1, [&](sim::Instrument& i) {
            // A ring of `count` records: the older ones are gone.
            i.FillArchive(0, std::size_t(count), 12, written);
            CPrevodTyp::TimeToBcd(i.blocks[kStatus].data() + 28, CTime(CTime::time_type(newest)));
            i.blocks[kStatus][40] = 0x01; // a minute
            i.blocks[kStatus][41] = 0x00;
        });
        for (int k = 0; k < count; ++k)
            records[std::uint32_t(newest - kMemoryPeriod * k)] = std::int64_t(written - 1 - std::uint64_t(k));
        return records;
    }

    // ---- the steps

    bool Do(const Step& step)
    {
        Snapshot();
        switch (step.kind) {
        case StepKind::Record: {
            const int until = m_served.load() + step.polls;
            if (!RunUntil([&] { return m_served.load() >= until; }))
                return Fail("the analyser was not polled: " + std::to_string(m_served.load()) + " of "
                            + std::to_string(until) + " replies");
            return true;
        }
        case StepKind::Merge:
        case StepKind::Overwrite:
            return Download(step);
        case StepKind::Restart:
            return Restart(step.downtime);
        }
        return true;
    }

    bool Download(const Step& step)
    {
        // The recording writes its file with its first block.
        QString live;
        if (!RunUntil([&] { return !(live = LiveFile()).isEmpty(); })) {
            const CPristroj* hala = Hala();
            const CArchivData* archive = hala ? hala->GetArchivData() : nullptr;
            return Fail("no file is being recorded into (measured " + std::to_string(hala ? hala->m_merit.load() : -1)
                        + ", recorded " + std::to_string(hala ? int(hala->m_zaznamenavat) : -1) + ", archive "
                        + (archive ? archive->GetFilePath().toStdString() : std::string("none")) + ")");
        }
        const std::map<std::uint32_t, std::int64_t> memory = SetMemory(step.memory, step.age);
        const QString name = QFileInfo(live).fileName();
        CDownloaderView* view = shelltest::ReceiveFromInstrumentList(m_app->MainFrame());
        if (!view)
            return Fail("no download window");
        const bool overwrite = step.kind == StepKind::Overwrite;
        if (!step.early && !RunUntil([view] { return view->IsFinished(); }, 120000))
            return Fail("the download did not end");
        shelltest::ChooseTarget(*view, !overwrite, QDir::toNativeSeparators(live));
        if (overwrite) {
            m_overwritten = name;
            m_memory[name].clear();
            m_servedAtYes = -1;
            m_overwriting = true;
        }
        const int servedAtOk = m_served.load();
        const bool gone = shelltest::FinishDownload(*view, 240);
        m_overwriting = false;
        if (overwrite) {
            // What the user gives up: the file as it is when "Ano" is
            // pressed, the replies it holds and those not yet written (none
            // is in another file), and the one that may be on its way into
            // it then. Counted at the answer, not at the choice of the
            // target: the polls go on while the window is worked.
            std::set<std::int64_t> elsewhere;
            for (const auto& [file, content] : m_before)
                if (file != name)
                    for (const Item& item : content.items)
                        if (item.kind == Item::Reply)
                            elsewhere.insert(item.number);
            const int served = (m_servedAtYes >= 0 ? m_servedAtYes.load() : servedAtOk) + 1;
            for (int n = 1; n <= served; ++n)
                if (!elsewhere.count(n))
                    m_givenUp.insert(n);
        }
        if (!gone)
            return Fail("the download window stayed open");
        for (const auto& [t, n] : memory)
            m_memory[name][t] = n;
        m_downloadedInto = name;
        m_downloaded = memory;
        return true;
    }

    bool Restart(int downtime)
    {
        const int before = m_served.load();
        EndProgram();
        // The reply on the line when the program ended may not be stored.
        for (int n = before; n <= m_served.load(); ++n)
            m_inFlight.insert(n);
        m_movedMs += std::int64_t(downtime) * 1000;
        if (!CheckByTool())
            return false;
        if (!StartProgram())
            return false;
        return true;
    }

    // The program ends; everything served is on the disk.
    bool Finish()
    {
        Snapshot();
        const int before = m_served.load();
        EndProgram();
        for (int n = before; n <= m_served.load(); ++n)
            m_inFlight.insert(n);
        return CheckByTool();
    }

    // ---- the checks

    QStringList ArchiveFiles() const
    {
        QStringList files;
        for (const QString& name : QDir(QFileInfo(m_base).path()).entryList({QStringLiteral("*.vk")}, QDir::Files,
                                                                              QDir::Name))
            if (!CDownloaderView::IsTemporaryFileName(name) && !name.endsWith(CVKDownloadArchivData::TempSuffix()))
                files << name;
        return files;
    }
    QString PathOf(const QString& name) const { return QDir(QFileInfo(m_base).path()).filePath(name); }

    std::map<QString, FileContent> ReadAllByStore() const
    {
        std::map<QString, FileContent> all;
        for (const QString& name : ArchiveFiles())
            all[name] = ReadByStore(PathOf(name));
        return all;
    }

    void Snapshot()
    {
        m_before = ReadAllByStore();
        m_overwritten.clear();
        m_downloadedInto.clear();
        m_downloaded.clear();
    }

    bool Check()
    {
        // Nothing of the steps switches the recording off.
        if (!RunUntil([this] { return Hala() && Hala()->m_merit && Hala()->m_zaznamenavat; }, 30000))
            Fail("the analyser is no longer recorded");
        return CheckFiles(ReadAllByStore(), false);
    }

    bool CheckByTool()
    {
        std::map<QString, FileContent> all;
        for (const QString& name : ArchiveFiles()) {
            QString error;
            all[name] = ReadByTool(PathOf(name), error);
            if (error.isEmpty())
                continue;
            // The tool takes a file without a header for a damaged one; the
            // program leaves one when it ends before a new period's first block.
            const FileContent stored = ReadByStore(PathOf(name));
            if (stored.empty)
                all[name] = stored;
            else
                Fail(name.toStdString() + ": " + error.toStdString());
        }
        return m_findings.empty() && CheckFiles(all, true);
    }

    bool CheckFiles(const std::map<QString, FileContent>& all, bool complete)
    {
        const std::size_t known = m_findings.size();
        const bool held = CheckContent(all, complete);
        if (m_dump && m_findings.size() > known)
            for (const auto& [name, file] : all) {
                std::string lines = name.toStdString() + " holds:";
                for (const Item& item : file.items)
                    lines += "\n    " + item.Show();
                m_findings.push_back(lines);
                m_findings.push_back(SlotsOf(name));
            }
        return held;
    }

    // Each written slot with the start the header gives it and what it
    // holds: the tool takes the blocks in the order of those starts, the
    // store in the order of the ring.
    std::string SlotsOf(const QString& name) const
    {
        std::string lines = name.toStdString() + " by slots:";
        CVKDownloadArchivData reader;
        if (!reader.OpenByPath(PathOf(name)) || reader.ReadHeader() != 1)
            return lines + " no header";
        const std::vector<std::uint32_t> table = reader.SlotTable();
        for (std::size_t slot = 0; slot < table.size(); ++slot) {
            if (table[slot] == 0)
                continue;
            std::vector<CArchivRecordList> block(1);
            const bool read = reader.ReadBlock(int(slot), block.front()) == 1;
            lines += "\n    " + std::to_string(slot) + ", from "
                     + QDateTime::fromSecsSinceEpoch(table[slot]).toString(QStringLiteral("HH:mm:ss")).toStdString()
                     + (read ? ":" : " (damaged):");
            for (const Item& item : ItemsOf(block))
                lines += " " + item.Show();
        }
        return lines;
    }

    bool CheckContent(const std::map<QString, FileContent>& all, bool complete)
    {
        std::map<std::int64_t, int> replies;
        for (const auto& [name, file] : all) {
            const std::string at = name.toStdString() + ": ";
            if (!file.opened) {
                Fail(at + "does not open");
                continue;
            }
            for (int slot : file.damaged)
                Fail(at + "block " + std::to_string(slot) + " is damaged");
            // Time order, as the archive windows walk the file.
            const Item* last = nullptr;
            const Item* lastData = nullptr;
            int offline = 0; // sections open (a later download may open one inside another)
            std::map<std::uint32_t, int> memoryTimes;
            bool ordered = true;
            for (const Item& item : file.items) {
                if (ordered && last && item.time < last->time) {
                    Fail(at + item.Show() + " after " + last->Show());
                    ordered = false;
                }
                if (item.kind == Item::Reply || item.kind == Item::Memory) {
                    if (lastData && item.time == lastData->time)
                        Fail(at + item.Show() + " at the time of " + lastData->Show());
                    lastData = &item;
                }
                last = &item;
                if (item.kind == Item::Event && item.text.trimmed() == archive::OfflineStartText().trimmed()) {
                    ++offline;
                } else if (item.kind == Item::Event && item.text.trimmed() == archive::OfflineEndText().trimmed()) {
                    if (offline == 0)
                        Fail(at + "off-line data end without a beginning, " + item.Show());
                    else
                        --offline;
                } else if (item.kind == Item::Reply) {
                    ++replies[item.number];
                    if (offline)
                        Fail(at + item.Show() + " inside the off-line data");
                    if (item.number < 1 || item.number > m_served.load())
                        Fail(at + item.Show() + " was never served");
                } else if (item.kind == Item::Memory) {
                    if (!offline)
                        Fail(at + item.Show() + " outside the off-line data");
                    if (++memoryTimes[item.time] == 2)
                        Fail(at + item.Show() + " stored twice");
                    const auto known = m_memory[name].find(item.time);
                    if (known == m_memory[name].end() || (known->second & 0xFF) != item.number)
                        Fail(at + item.Show() + " is not the analyser's record of that time");
                }
            }
            if (offline > 0)
                Fail(at + "the off-line data do not end");
            // Every record a download brought into this file.
            for (const auto& [t, n] : m_memory[name])
                if (!memoryTimes.count(t))
                    Fail(at + Item{Item::Memory, t, n & 0xFF, {}}.Show() + " is missing");
        }
        if (!m_downloadedInto.isEmpty() && !all.count(m_downloadedInto))
            Fail(m_downloadedInto.toStdString() + ": the download's file is gone");
        // Nothing a file held before the step is lost, but by the user's
        // leave.
        for (const auto& [name, before] : m_before) {
            if (name == m_overwritten)
                continue;
            const auto now = all.find(name);
            if (now == all.end()) {
                Fail(name.toStdString() + " is gone");
                continue;
            }
            const std::multiset<Item> held(now->second.items.begin(), now->second.items.end());
            std::multiset<Item> still = held;
            for (const Item& item : before.items) {
                const auto found = still.find(item);
                if (found != still.end()) {
                    still.erase(found);
                } else if (!Superseded(item, held)) {
                    Fail(name.toStdString() + ": " + item.Show() + " was lost");
                    break;
                }
            }
        }
        for (const auto& [n, count] : replies)
            if (count > 1)
                Fail("reply #" + std::to_string(n) + " stored " + std::to_string(count) + " times");
        if (complete) {
            for (int n = 1; n <= m_served.load(); ++n)
                if (!replies.count(n) && !m_inFlight.count(n) && !m_givenUp.count(n))
                    Fail("reply #" + std::to_string(n) + " of " + std::to_string(m_served.load())
                         + " is not stored");
        }
        {
            std::lock_guard guard(m_boxLock);
            for (const Box& box : m_boxes)
                if (!box.expected)
                    Fail("the program said \"" + box.text.toStdString() + "\" (" + box.caption.toStdString()
                         + ") at step " + std::to_string(box.step));
            m_boxes.clear();
        }
        return m_findings.empty();
    }

    // What a later download may take back: the mark of a hole in the
    // downloaded records once a record within half a record period of it
    // fills the hole (the first mark stands a second past a record's time),
    // and the end of an off-line section that the next download's records
    // continue, either right after it or past a hole, whose first mark then
    // stands one record period after the section's last record.
    static bool Superseded(const Item& item, const std::multiset<Item>& now)
    {
        const auto heldAt = [&now](Item::Kind kind, std::uint32_t from, std::uint32_t to) {
            for (const Item& other : now)
                if (other.kind == kind && other.time >= from && other.time <= to
                    && (kind != Item::Error || other.text.trimmed() == archive::DataUnavailableText().trimmed()))
                    return true;
            return false;
        };
        const QString text = item.text.trimmed();
        if (item.kind == Item::Error && text == archive::DataUnavailableText().trimmed())
            return heldAt(Item::Memory, item.time - kMemoryPeriod / 2, item.time + kMemoryPeriod / 2);
        if (item.kind == Item::Event && text == archive::OfflineEndText().trimmed())
            return heldAt(Item::Memory, item.time + 1, item.time + kMemoryPeriod)
                   || heldAt(Item::Error, item.time + 1 + kMemoryPeriod, item.time + 1 + kMemoryPeriod);
        return false;
    }

    bool Fail(const std::string& what)
    {
        m_findings.push_back(std::to_string(m_step) + ": " + what);
        return false;
    }

    Plan m_plan;
    bool m_dump = false;
    Pace m_pace = Pace::Waits;
    QTemporaryDir m_dir;
    QString m_base;
    sim::PtySimulator m_line;
    std::unique_ptr<CMavexApp> m_app;
    // What moved the program's time on: the pauses with Pace::Waits and the
    // downtimes; with Pace::Real the real time since the start as well.
    std::atomic<std::int64_t> m_movedMs{0};
    QElapsedTimer m_realMs;
    std::atomic<int> m_served{0};
    ui::MessageBoxHandler m_previousBoxes;
    mutable std::mutex m_boxLock;
    std::vector<Box> m_boxes;
    std::atomic<bool> m_overwriting{false};
    // The replies served when the user agreed to write over the file; -1
    // before that.
    std::atomic<int> m_servedAtYes{-1};
    int m_step = 0;
    std::vector<std::string> m_findings;

    // What the files held before the step, by name.
    std::map<QString, FileContent> m_before;
    // The file the step wrote over, the one a download went into and what it brought.
    QString m_overwritten;
    QString m_downloadedInto;
    std::map<std::uint32_t, std::int64_t> m_downloaded;
    // The memory records each file must hold, by time.
    std::map<QString, std::map<std::uint32_t, std::int64_t>> m_memory;
    // Replies that may be missing: on the line when the program ended, or in
    // a file the user had written over.
    std::set<std::int64_t> m_inFlight;
    std::set<std::int64_t> m_givenUp;
};

// Runs the plan of `seed`; the report is empty when every check held.
inline std::string RunSeed(std::uint64_t seed, int steps, int* served = nullptr, bool dump = false,
                           Pace pace = Pace::Waits)
{
    Run run(MakePlan(seed, steps), dump, pace);
    const bool ok = run.Go();
    if (served)
        *served = run.Served();
    return ok ? std::string() : run.Report();
}

} // namespace interleaving
