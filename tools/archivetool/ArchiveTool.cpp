/*
 * Implements the archive tool's three commands and the in-process record reader. A file's family
 * is picked by its lowercased ending from a fixed table, whose entries bind Info, Records, Csv and
 * ReadRecords to that family's data class. Each run first installs a storage provider that opens
 * the named file read-only, then opens the archive, checks its header and reads every written
 * slot, oldest first, into memory while noting damaged slots. info and records print from that
 * in-memory copy; csv hands the same records to the family's window and exporter under a signal
 * guard. Damaged blocks turn the exit status into the bad-file code, but only after all output is
 * written.
 */
#include "tools/archivetool/ArchiveTool.h"

#include "archive/store/ArchivFileList.h"
#include "archive/store/ArchivHeader.h"
#include "archive/store/CfbArchivStorage.h"
#include "charts_data/ArchiveCsvExport.h"
#include "platform/Cp1250.h"
#include "platform/cfb/cfb.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace archivetool {
namespace {

using platform::CTime;

// strftime-style pattern for CTime::Format, used for every time the tool prints.
const QString kTimeFormat = QStringLiteral("%Y-%m-%d %H:%M:%S");

int Usage(QTextStream& err)
{
    err << "usage: archivetool info FILE\n"
           "       archivetool csv FILE OUT [--from TIME] [--to TIME]\n"
           "       archivetool records FILE\n"
           "TIME: local time, YYYY-MM-DD HH:MM[:SS]\n";
    err.flush();
    return kExitUsage;
}

// Prints one prefixed diagnostic line and always yields kExitBadFile, so callers can return its
// result directly.
int BadFile(QTextStream& err, const QString& path, const QString& why)
{
    err << "archivetool: " << path << ": " << why << '\n';
    err.flush();
    return kExitBadFile;
}

QString BadBlockText(int slot)
{
    return QStringLiteral("Blok %1 je poškozený; ostatní bloky jsou přečteny.").arg(slot);
}

// Each damaged block that was passed over, after what was read.
int BadBlocks(QTextStream& err, const QString& path, const std::vector<int>& badSlots)
{
    // With no damaged slots the result stays kExitOk. Any damage gives kExitBadFile and one line
    // per slot: for slots {3, 7}, two lines are printed and 2 is returned.
    int rc = kExitOk;
    for (int slot : badSlots)
        rc = BadFile(err, path, BadBlockText(slot));
    return rc;
}

// Accepts the three layouts in order, with seconds, without seconds, and date only (midnight). Any
// text no layout matches yields nullopt, which the caller reports as a usage error.
std::optional<CTime> ParseTime(QString text)
{
    text = text.trimmed();
    // Lets the ISO form with a "T" between date and time parse through the same space-separated
    // layouts.
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid()) {
            const qint64 s = t.toSecsSinceEpoch();
            // CTime is built from an unsigned 32-bit second count, so moments before the epoch or
            // past that range are rejected rather than wrapped.
            if (s >= 0 && s <= qint64(UINT32_MAX))
                return CTime(CTime::time_type(s));
        }
    }
    return std::nullopt;
}

const char* TypeName(std::uint8_t type)
{
    switch (type) {
    case kRecordSettings: return "settings";
    case kRecordFull: return "full";
    case kRecordChanged: return "changed";
    case kRecordError: return "error";
    case kRecordFault: return "fault";
    case kRecordCondition: return "condition";
    case kRecordState: return "state";
    case kRecordBlockMarker: return "block-marker";
    case kRecordIden: return "identification";
    case kRecordStatus: return "status";
    case kRecordVKT: return "vkt";
    case kRecordWord: return "word";
    default: return "unknown";
    }
}

// What one line of `records` says of the record beyond its head.
QString Summary(const CArchivRecord& r)
{
    // Event records hold text padded with NULs; only the part before the first NUL is decoded from
    // code page 1250 and quoted.
    if (r.IsEvent()) {
        QByteArray text = r.data;
        const qsizetype end = text.indexOf('\0');
        if (end >= 0)
            text.truncate(end);
        return QLatin1Char('"') + platform::FromCp1250(text) + QLatin1Char('"');
    }
    // The first two bytes are read little-endian: bytes 0x34, 0x12 give 4660. A shorter word
    // record falls through to the hex dump below.
    if (r.type == kRecordWord && r.data.size() >= 2)
        return QString::number(std::uint8_t(r.data[0]) | (std::uint8_t(r.data[1]) << 8));
    if (r.IsData())
        return QStringLiteral("measurement");
    // At most 16 bytes are shown, space-separated; a trailing ellipsis marks that the record was
    // longer.
    return r.data.left(16).toHex(' ') + (r.data.size() > 16 ? QStringLiteral(" …") : QString());
}

// The family's archive with its ring open to the tool.
template <class Data>
class Archive : public Data {
public:
    // Written slots, oldest block first.
    std::vector<int> WrittenSlots() const
    {
        // The ring's header and slot table are read under the archive's own lock, as the base
        // class guards them.
        std::lock_guard ring(this->ringLock);
        std::vector<int> written;
        if (!this->header)
            return written;
        const auto& table = this->header->slotTable;
        for (int s = 0; s < int(table.size()); ++s)
            if (table[std::size_t(s)] != 0)
                written.push_back(s);
        // Slots are ordered by their table value, the smaller value first. The stable sort keeps
        // slot order between equal values, so a table {0, 5, 2} gives {2, 1}.
        std::stable_sort(written.begin(), written.end(),
                         [&table](int a, int b) { return table[std::size_t(a)] < table[std::size_t(b)]; });
        return written;
    }
    int SlotTotal() const
    {
        std::lock_guard ring(this->ringLock);
        return this->header ? this->header->SlotCount() : 0;
    }
};

// The file a command reads is opened read-only: the tool never writes it
// (an inconsistent container is not repaired under its owner's feet) and
// reads beside other readers. Every other file (the export's temporary copy)
// opens as usual. Installed for one command.
class ReadOnlyInput final : public archive::StorageProvider {
public:
    // Captures whichever provider was installed at construction; that is where every path other
    // than the input goes, and what is put back afterwards.
    explicit ReadOnlyInput(QString input)
        : m_input(std::move(input)), m_usual(CArchivFileList::Instance().GetProvider())
    {
    }
    std::shared_ptr<archive::Storage> Open(const QString& path, archive::StorageStatus* status) override
    {
        return path == m_input ? archive::OpenCfbReadOnly(path, status) : m_usual->Open(path, status);
    }
    std::shared_ptr<archive::Storage> OpenReadOnly(const QString& path, archive::StorageStatus* status) override
    {
        return path == m_input ? archive::OpenCfbReadOnly(path, status) : m_usual->OpenReadOnly(path, status);
    }
    std::shared_ptr<archive::Storage> Create(const QString& path, bool overwrite,
                                             archive::StorageStatus* status) override
    {
        if (path == m_input) {
            if (status)
                *status = archive::StorageStatus::Failed;
            return nullptr;
        }
        return m_usual->Create(path, overwrite, status);
    }
    // Lets InputReadOnly restore the provider it replaced, so nested installations unwind in
    // order.
    std::shared_ptr<archive::StorageProvider> Usual() const { return m_usual; }

private:
    const QString m_input;
    const std::shared_ptr<archive::StorageProvider> m_usual;
};

// Scoped installation of ReadOnlyInput as the global provider. The destructor puts back the
// provider that was active at construction, so the provider reverts on every return and on
// exceptions.
class InputReadOnly {
public:
    explicit InputReadOnly(const QString& path) : m_provider(std::make_shared<ReadOnlyInput>(path))
    {
        CArchivFileList::Instance().SetProvider(m_provider);
    }
    ~InputReadOnly() { CArchivFileList::Instance().SetProvider(m_provider->Usual()); }
    InputReadOnly(const InputReadOnly&) = delete;
    InputReadOnly& operator=(const InputReadOnly&) = delete;

private:
    std::shared_ptr<ReadOnlyInput> m_provider;
};

// Holds references to the streams, so a Context must not outlive the streams it was built from.
struct Context {
    QString path;
    QTextStream& out;
    QTextStream& err;
};

template <class Data>
int OpenArchive(Archive<Data>& archive, const Context& c)
{
    // Checked first so that a missing path or a directory gets its own message instead of a
    // generic open failure.
    if (!QFileInfo(c.path).isFile())
        return BadFile(c.err, c.path, QStringLiteral("Soubor neexistuje."));
    // The program holds the file it records into: that is no damage.
    const auto held = cfb::CompoundFile::open(QFile::encodeName(c.path).toStdString(), cfb::OpenMode::ReadOnly);
    // A lock found by this separate read-only open is reported as the file being in use by a
    // recording program, distinct from damage. Any other failure here is left for archive.Open to
    // report.
    if (!held && held.code() == cfb::Errc::locked)
        return BadFile(c.err, c.path,
                       QStringLiteral("Soubor právě používá jiný program (zaznamenává se do něj); "
                                      "čtěte jeho kopii, nebo to zkuste později."));
    // Both calls signal success with 1. An empty error text after a failure gets the generic
    // empty-or-damaged message instead.
    if (archive.Open(c.path) != 1 || archive.ReadHeader() != 1) {
        const QString why = archive.GetErrorText();
        return BadFile(c.err, c.path, why.isEmpty() ? QStringLiteral("Soubor je prázdný, nebo poškozený.") : why);
    }
    return kExitOk;
}

// Every written block in time order; of a damaged block, the records before
// the damage and a record that marks it, so that it hides nothing written
// after it.
struct Contents {
    CArchivRecordList records;
    std::vector<int> written;              // the written slots, in the order read
    std::vector<std::size_t> slotFirst;    // where each one's records begin in `records`
    std::vector<int> badSlots;
    std::uint32_t first = 0; // 0: no record with a time
    std::uint32_t last = 0;
    int measurements = 0;
};

template <class Data>
Contents ReadAll(Archive<Data>& archive)
{
    // written, slotFirst and the bad-slot list are filled in the same pass, so slotFirst[i] is the
    // index in records where written[i] begins.
    Contents c;
    c.written = archive.WrittenSlots();
    for (int slot : c.written) {
        // The start index is recorded before reading, so a damaged slot still has a boundary; what
        // ReadBlock appended before failing stays in the list.
        c.slotFirst.push_back(c.records.size());
        if (archive.ReadBlock(slot, c.records) != 1)
            c.badSlots.push_back(slot);
    }
    for (const CArchivRecord& r : c.records) {
        // Time 0 means no time, so it is skipped for first. For last, max ignores it anyway unless
        // every record has time 0, in which case last stays 0 too.
        if (r.time != 0 && (c.first == 0 || r.time < c.first))
            c.first = r.time;
        c.last = std::max(c.last, r.time);
        c.measurements += r.IsData() ? 1 : 0;
    }
    return c;
}

template <class Data>
int Info(const Context& c, const char* family)
{
    Archive<Data> archive;
    // A non-zero code from OpenArchive has already been printed, so it is returned as it stands.
    if (const int rc = OpenArchive(archive, c))
        return rc;
    const Contents all = ReadAll(archive);
    // The summary goes to out even when blocks are damaged. The damage is then reported on err and
    // in the return code.
    c.out << "file: " << c.path << '\n'
          << "family: " << family << '\n'
          << "instrument: " << archive.GetInstrumentName() << '\n'
          << "slots: " << archive.SlotTotal() << '\n'
          << "blocks: " << archive.WrittenSlots().size() << '\n'
          << "records: " << all.records.size() << '\n'
          << "measurements: " << all.measurements << '\n'
          << "first: " << (all.first ? CTime(all.first).Format(kTimeFormat) : QStringLiteral("-")) << '\n'
          << "last: " << (all.last ? CTime(all.last).Format(kTimeFormat) : QStringLiteral("-")) << '\n';
    c.out.flush();
    archive.Close();
    return BadBlocks(c.err, c.path, all.badSlots);
}

template <class Data>
int Records(const Context& c)
{
    Archive<Data> archive;
    if (const int rc = OpenArchive(archive, c))
        return rc;
    const Contents all = ReadAll(archive);
    for (const CArchivRecord& r : all.records) {
        // One tab-separated line per record: time, numeric type with its name, data length,
        // summary. A record with time 0 is still formatted through CTime.
        c.out << CTime(r.time).Format(kTimeFormat) << '\t' << int(r.type) << ' ' << TypeName(r.type) << '\t'
              << r.data.size() << '\t' << Summary(r) << '\n';
    }
    c.out.flush();
    archive.Close();
    return BadBlocks(c.err, c.path, all.badSlots);
}

template <class Data>
bool ReadRecords(const QString& path, CArchivRecordList& records, QString& instrument, QString& error)
{
    const InputReadOnly readOnly(path);
    Archive<Data> archive;
    // OpenArchive writes its message into these in-memory streams, so its text can be returned as
    // error instead of being printed.
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    if (OpenArchive(archive, Context{path, outStream, errStream}) != kExitOk) {
        error = err.trimmed();
        return false;
    }
    instrument = archive.GetInstrumentName();
    Contents all = ReadAll(archive);
    archive.Close();
    records = std::move(all.records);
    // Only the first damaged slot is named. The records read up to and around the damage are still
    // handed back with the false result.
    if (!all.badSlots.empty())
        error = BadBlockText(all.badSlots.front());
    return all.badSlots.empty();
}

// An export stopped by SIGTERM, SIGINT or SIGHUP (a user's Ctrl+C, a time
// limit) leaves nothing behind: the stop ends it between two blocks of rows
// as any failed export ends (its copy of the archive and the unfinished file
// removed), and the tool then ends by that signal. Installed for one export,
// from just before its copy is made.
#ifdef Q_OS_UNIX
volatile std::sig_atomic_t g_stopSignal = 0;

// Only stores the signal number in the sig_atomic_t flag; the export polls it through Stopped and
// the destructor acts on it.
extern "C" void OnStopSignal(int signal)
{
    g_stopSignal = signal;
}

class StopOnSignal {
public:
    // Installs the handler for each of the three signals and keeps the previous actions, in the
    // same index order, for the destructor.
    StopOnSignal()
    {
        struct sigaction action = {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &action, &m_saved[i]);
    }
    // The previous actions are restored before re-raising, so the pending signal then takes its
    // earlier effect, typically ending the process, once the export's cleanup has run.
    ~StopOnSignal()
    {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &m_saved[i], nullptr);
        const int signal = g_stopSignal;
        g_stopSignal = 0;
        if (signal != 0)
            ::raise(signal);
    }
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    // Polled by the exporter through SetStop between blocks of rows.
    static bool Stopped() { return g_stopSignal != 0; }

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction m_saved[std::size(kSignals)] = {};
};
#else
// Without POSIX signals nothing ever stops an export early.
struct StopOnSignal {
    static bool Stopped() { return false; }
};
#endif

struct CsvOptions {
    QString outPath;
    std::optional<CTime> from;
    std::optional<CTime> to;
};

template <class Data, class Columns>
int Csv(const Context& c, const CsvOptions& o, const Columns& columns)
{
    Archive<Data> archive;
    if (const int rc = OpenArchive(archive, c))
        return rc;
    Contents all = ReadAll(archive);
    // The whole file by default: from its first record to one second past
    // its last, so that the last row is inside the window.
    charts::CsvWindow window;
    // Slots that failed to read are left out of the window, so the export uses only whole blocks.
    window.blocks = archive.WrittenSlots();
    std::erase_if(window.blocks, [&all](int slot) { return std::ranges::count(all.badSlots, slot) > 0; });
    window.start = o.from ? *o.from : CTime(all.first);
    // The end is exclusive, hence last + 1: first 1000 and last 1060 give span 61. An explicit
    // --to is used exactly as given.
    const std::int64_t end = o.to ? std::int64_t(o.to->GetTime()) : std::int64_t(all.last) + 1;
    // The span is clamped to 0..INT32_MAX, so a --to earlier than the start gives an empty window
    // rather than a negative span.
    window.span = int(std::clamp<std::int64_t>(end - std::int64_t(window.start.GetTime()), 0, INT32_MAX));

    // The bound archive reads, scales and walks the window first, as the
    // value list has done before its export: the copy takes the window's
    // formats and the ratios, identification and connection in force. The
    // file is open read-only and nobody records into it, so the window is
    // made of the blocks just read, and the copy takes the same records.
    std::vector<std::ptrdiff_t> position(std::size_t(archive.SlotTotal()), -1);
    // Maps a slot number to its index in written; -1 marks a slot that was not read.
    for (std::size_t i = 0; i < all.written.size(); ++i)
        position[std::size_t(all.written[i])] = std::ptrdiff_t(i);
    // Serves a slot's records from memory instead of reading the file again. It returns 0 for an
    // unknown slot and for a damaged one, and 1 otherwise.
    const auto firstPass = [&all, &position](int slot, CArchivRecordList& out) {
        const std::ptrdiff_t i = slot >= 0 && std::size_t(slot) < position.size() ? position[std::size_t(slot)] : -1;
        if (i < 0)
            return 0;
        const auto begin = all.records.begin() + std::ptrdiff_t(all.slotFirst[std::size_t(i)]);
        const auto end = std::size_t(i) + 1 < all.written.size()
                             ? all.records.begin() + std::ptrdiff_t(all.slotFirst[std::size_t(i) + 1])
                             : all.records.end();
        // Records are moved out of all.records, so each slot can be served only once; nothing
        // later reads all.records.
        out.insert(out.end(), std::make_move_iterator(begin), std::make_move_iterator(end));
        return std::ranges::count(all.badSlots, slot) > 0 ? 0 : 1;
    };
    // Load pulls the window's blocks through firstPass, so the window holds exactly the records
    // that ReadAll produced.
    archive.Window().Load(firstPass, window.blocks, window.start, window.span);
    charts::csvfamily::ScaleAndWalkLikeTheList(archive);
    const StopOnSignal stop; // outlives the export, which goes first
    charts::TArchiveCsvExport<Data, Columns> exporter;
    exporter.SetStop(&StopOnSignal::Stopped);
    exporter.PrepareFromLoaded(archive, window);
    if (!exporter.Ready()) {
        archive.Close();
        c.err << "archivetool: " << c.path << ": " << exporter.CopyError() << '\n';
        c.err.flush();
        // An exporter that cannot prepare its copy is a usage-level failure, unless blocks were
        // damaged, in which case the bad-file code and per-slot lines are given instead.
        return all.badSlots.empty() ? kExitUsage : BadBlocks(c.err, c.path, all.badSlots);
    }
    QString error;
    const int ok = exporter.Write(o.outPath, charts::kCsvDecimalComma, columns, error);
    archive.Close();
    if (!ok) {
        c.err << "archivetool: " << o.outPath << ": " << error << '\n';
        c.err.flush();
        // What could not be read may be what made the export fail.
        return all.badSlots.empty() ? kExitUsage : BadBlocks(c.err, c.path, all.badSlots);
    }
    return BadBlocks(c.err, c.path, all.badSlots);
}

// Sets every column or flag to 1, meaning all selected, so each family exports its full set of
// columns.
template <class Array>
Array AllChecked()
{
    Array a{};
    a.fill(1);
    return a;
}

// One entry per archive kind. The extension is lowercase with its dot, and each callable runs the
// matching command for that kind's data class.
struct Family {
    const char* extension;
    const char* name;
    std::function<int(const Context&)> info;
    std::function<int(const Context&)> records;
    std::function<int(const Context&, const CsvOptions&)> csv;
    std::function<bool(const QString&, CArchivRecordList&, QString&, QString&)> read;
};

template <class Data, class Columns>
Family Make(const char* extension, const char* name, Columns columns)
{
    // The family name and the column selection are captured by value, so each entry carries its
    // own copy.
    return {extension, name, [name](const Context& c) { return Info<Data>(c, name); },
            [](const Context& c) { return Records<Data>(c); },
            [columns](const Context& c, const CsvOptions& o) { return Csv<Data>(c, o, columns); },
            [](const QString& path, CArchivRecordList& records, QString& instrument, QString& error) {
                return ReadRecords<Data>(path, records, instrument, error);
            }};
}

const std::vector<Family>& Families()
{
    // Built once, on first use; FamilyOf returns pointers into this vector, which stay valid for
    // the life of the program.
    static const std::vector<Family> all = [] {
        charts::VKRCsvColumns vkr;
        vkr.flags.fill(1);
        vkr.extra.fill(1);
        return std::vector<Family>{
            Make<CQorinArchivData>(".qor", "Qorin", AllChecked<CQorinArchivData::Columns>()),
            Make<CVKRArchivData>(".vkr", "VKR", vkr),
            Make<CVKTArchivData>(".vkt", "VKT", AllChecked<CVKTArchivData::Selection>()),
            Make<CVKArchivData>(".vk", "VK", charts::VKCsvColumns{AllChecked<decltype(charts::VKCsvColumns::flags)>()}),
            Make<CDuskarArchivData>(".dsk", "Duskar", AllChecked<CDuskarArchivData::Columns>()),
        };
    }();
    return all;
}

const Family* FamilyOf(const QString& path)
{
    // The suffix is lowercased, so "A.QOR" matches ".qor". A path without a suffix gives "." and
    // matches no family.
    const QString suffix = QLatin1Char('.') + QFileInfo(path).suffix().toLower();
    for (const Family& f : Families())
        if (suffix == QLatin1String(f.extension))
            return &f;
    return nullptr;
}

} // namespace

bool ReadArchiveRecords(const QString& path, CArchivRecordList& records, QString& instrument, QString& error)
{
    // Cleared first, so an unknown file type leaves records empty.
    records.clear();
    const Family* family = FamilyOf(path);
    if (!family) {
        error = QStringLiteral("Neznámý typ archivního souboru.");
        return false;
    }
    return family->read(path, records, instrument, error);
}

namespace {

int RunCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() < 2)
        return Usage(err);
    const QString& command = args.at(0);
    const Context c{args.at(1), out, err};
    // Installed before the command is checked, so the input stays read-only for everything the
    // command opens, including the export's copy.
    const InputReadOnly readOnly(c.path);
    const Family* family = FamilyOf(c.path);
    // An unknown command is a usage error even when the file type is also unknown.
    const bool known = command == QLatin1String("info") || command == QLatin1String("records")
                       || command == QLatin1String("csv");
    if (!known)
        return Usage(err);
    if (!family)
        return BadFile(err, c.path, QStringLiteral("Neznámý typ archivního souboru (.qor, .vk, .vkr, .vkt, .dsk)."));

    if (command == QLatin1String("info")) {
        return args.size() == 2 ? family->info(c) : Usage(err);
    }
    if (command == QLatin1String("records")) {
        return args.size() == 2 ? family->records(c) : Usage(err);
    }
    if (args.size() < 3)
        return Usage(err);
    CsvOptions options;
    options.outPath = args.at(2);
    // Each option must be followed by its value, and ++i consumes that value. A repeated option
    // overwrites the earlier value, and an unknown word is a usage error.
    for (int i = 3; i < args.size(); ++i) {
        const QString& option = args.at(i);
        if ((option != QLatin1String("--from") && option != QLatin1String("--to")) || i + 1 >= args.size())
            return Usage(err);
        const std::optional<CTime> t = ParseTime(args.at(++i));
        if (!t) {
            err << "archivetool: " << args.at(i) << ": not a time (YYYY-MM-DD HH:MM[:SS])\n";
            err.flush();
            return kExitUsage;
        }
        (option == QLatin1String("--from") ? options.from : options.to) = t;
    }
    return family->csv(c, options);
}

} // namespace

// Exceptions from any command end up here, after RunCommand's locals, including the provider and
// any export copy, have been destroyed.
int Run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // What failed midway ends here with a message, after every object of the
    // command has gone (an export's copy of the archive with it).
    try {
        return RunCommand(args, out, err);
    } catch (const std::exception& e) {
        // The file path is named when one was given; otherwise the prefix is followed by an empty
        // path.
        err << "archivetool: " << (args.size() > 1 ? args.at(1) : QString()) << ": " << e.what() << '\n';
        err.flush();
        return kExitBadFile;
    }
}

} // namespace archivetool
