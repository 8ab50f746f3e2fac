#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMetaObject>
#include <QMetaType>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QVariant>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif


#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

// One lock for every store: two Settings objects may well name the same file.
std::mutex& StoreMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Where the store made without a file name lives. Guarded by StoreMutex.
struct ProgramStore {
    QString testFile; // SetFileForTesting
    // While the real file cannot be trusted with writes (SettingsFileGuard):
    // the session's copy, deleted at the end.
    std::unique_ptr<QTemporaryDir> scratch;
    QString scratchFile;
};

ProgramStore& Program()
{
    static ProgramStore store;
    return store;
}

// The file behind the program's store; empty for the system's own store.
QString ProgramFile()
{
    const ProgramStore& program = Program();
    return program.scratchFile.isEmpty() ? program.testFile : program.scratchFile;
}

// QSettings takes '/' and '\' as separators of its own; '%' is escaped too so
// that the escape stays reversible.
QString Escape(const QString& name)
{
    // Most names need nothing: shared as they are, with nothing built (the
    // start reads every instrument's values through here).
    const auto plain = [](QChar c) { return c != u'%' && c != u'/' && c != u'\\'; };
    if (std::all_of(name.cbegin(), name.cend(), plain))
        return name;
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

QString Unescape(const QString& key)
{
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (key[i] == u'%' && i + 2 < key.size()) {
            const QString code = key.mid(i + 1, 2).toUpper();
            const QChar decoded = code == QLatin1String("25")   ? QChar(u'%')
                                  : code == QLatin1String("2F") ? QChar(u'/')
                                  : code == QLatin1String("5C") ? QChar(u'\\')
                                                                : QChar();
            if (!decoded.isNull()) {
                out += decoded;
                i += 2;
                continue;
            }
        }
        out += key[i];
    }
    return out;
}

QStringList UnescapeAll(const QStringList& keys)
{
    QStringList out;
    out.reserve(keys.size());
    for (const QString& key : keys)
        out << Unescape(key);
    return out;
}

// The group path inside QSettings; nullopt when a name is empty (the backing
// store cannot hold it).
std::optional<QString> GroupPath(const SettingsSection& section)
{
    const QStringList& names = section.Names();
    if (names.size() == 1)
        return names.front().isEmpty() ? std::nullopt : std::optional<QString>(Escape(names.front()));
    QString path;
    for (const QString& name : names) {
        if (name.isEmpty())
            return std::nullopt;
        if (!path.isEmpty())
            path += u'/';
        path += Escape(name);
    }
    return path;
}

// What the file on disk was when the store last read or wrote it: another
// program (a second instance, an editor) that saved it since changes one of
// these, and a stat tells that without reading the file.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;

    static FileStamp Of(const QString& path)
    {
        const QFileInfo info(path);
        FileStamp stamp;
        stamp.exists = info.exists();
        if (stamp.exists) {
            stamp.size = info.size();
            stamp.modified = info.lastModified();
        }
        return stamp;
    }
    bool operator==(const FileStamp& other) const
    {
        return exists == other.exists && size == other.size && modified == other.modified;
    }
};

// A file's values as the process holds them, by the key QSettings takes: the
// escaped names of the sections and the value joined by '/'. Kept in order,
// as QSettings lists them.
using Values = QMap<QString, QVariant>;

// The store of one file, held for the whole process. The file is read when
// the store is first used and again only when another program changed it;
// every call reads and changes the values here, under the store lock, and a
// change reaches the file through a write of all of them, made outside that
// lock (WriteOut): a call of another thread never waits for the disk.
struct HeldStore {
    QString file; // as opened: empty for the program's own store
    QString path; // the INI file behind it; empty for the registry
    Values values;
    // Changes are numbered: the keys set or removed since the file last
    // took the values, each with its change's number. They are the store's
    // own over what another program saved to the file meanwhile, and what
    // the registry is given.
    QHash<QString, quint64> changed;
    quint64 changes = 0; // the number of the last change
    quint64 written = 0; // the last change the file holds
    FileStamp seen;
    // A write is under way: what the file on disk is until it ends is the
    // store's own doing, not another program's.
    bool writing = false;
    // In the running batch: the file was looked at / written to.
    bool checkedInBatch = false;
    bool writtenInBatch = false;
    // The system's store (the registry), written key by key.
    std::unique_ptr<QSettings> registry;

    bool HoldsUnwritten() const { return written < changes; }

    void Set(const QString& key, const QVariant& value)
    {
        values.insert(key, value);
        changed.insert(key, ++changes);
    }
    void Remove(const QString& key)
    {
        if (values.remove(key) > 0)
            changed.insert(key, ++changes);
    }
};

// The held stores, by file (empty: the program's store), and the batch
// depth. Guarded by StoreMutex. A write holds the store it writes, so that
// one the program lets go meanwhile (SetFileForTesting) stays until then.
struct OpenStores {
    int batchDepth = 0;
    std::map<QString, std::shared_ptr<HeldStore>> byFile;
};

OpenStores& Stores()
{
    static auto* stores = new OpenStores;
    return *stores;
}

// One write of the files at a time, the store lock taken only around its
// looks at the values: taken before that lock, never under it.
std::mutex& WriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::atomic<quint64> g_storesOpened{0};
std::atomic<quint64> g_fileLooks{0};

// Settings::SetWriteHookForTesting; guarded by WriteMutex.
std::function<void(const QString&)>& WriteHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

bool ReadsAsSettings(const QString& file);
QString SetAside(const QString& file, const QDateTime& now);

// A name beside `file` that no other file has, and that tells whose it is
// ("<file>.<what>-<pid>-<n>"): one a process killed meanwhile leaves behind
// goes at the next start (RemoveLeftovers).
QString NameBeside(const QString& file, const char* what)
{
    static std::atomic<quint64> made{0};
    return file + QStringLiteral(".%1-%2-%3").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid()).arg(++made);
}

// The values of the file as a later start reads them: parsed from a copy,
// apart from every QSettings of this process, which keep what they parsed
// of a file by its name, size and time (another program's save of the same
// length in the same second would pass unseen). A file that is not there
// holds nothing; nullopt when the file cannot be read.
std::optional<Values> ReadFile(const QString& file)
{
    QFile source(file);
    if (!source.exists())
        return Values();
    if (!source.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return std::nullopt;
    source.close();
    QTemporaryFile copy;
    const bool copied = copy.open() && copy.write(bytes) == bytes.size() && copy.flush();
    Values values;
    QSettings reading(copied ? copy.fileName() : file, QSettings::IniFormat);
    for (const QString& key : reading.allKeys())
        values.insert(key, reading.value(key));
    if (reading.status() == QSettings::AccessError)
        return std::nullopt;
    return values;
}

// Whether the file QSettings wrote holds every one of `count` values whole.
// A write cut short (a full disk, a file size limit) may come back as a
// success: QSaveFile does not tell a failure of its last flush, and renames
// the cut file into place. QSettings writes one line a value, never one
// that begins with a bracket (a section's header) or is empty (between
// sections), and ends every line: a cut file ends inside a line or lacks
// lines.
bool HoldsEveryLine(const QString& file, qsizetype count)
{
    QFile written(file);
    if (!written.open(QIODevice::ReadOnly))
        return count == 0 && !QFileInfo::exists(file);
    const QByteArray bytes = written.readAll();
    if (written.error() != QFileDevice::NoError)
        return false;
    if (bytes.isEmpty())
        return count == 0;
    if (!bytes.endsWith('\n'))
        return false;
    qsizetype lines = 0;
    for (qsizetype begin = 0; begin < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', begin);
        const char first = bytes[begin];
        if (end > begin && first != '[' && first != '\r')
            ++lines;
        begin = end + 1;
    }
    return lines == count;
}

// `from` takes the place of `to` in one step: a program killed at any
// moment leaves either file whole under the name `to`.
bool ReplaceFile(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    return ::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                         reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
           != 0;
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

enum class Written { Yes, Failed, Outdated };

// Writes `values` as the INI file `path`, whole or not at all: they go into
// a new file beside it, which takes the old one's place only once it holds
// every value. The old file is never opened for writing, so a write the disk
// refused or a program killed midway leaves it as it was. When `path` no
// longer has the stamp `merged` (another program saved it since its values
// were merged into `values`) the new file does not take its place: that
// save would be lost. No `merged`: written whatever the file holds. `stamp` is what the file has once written.
Written WriteFile(const QString& path, const Values& values, const std::optional<FileStamp>& merged, FileStamp& stamp)
{
    const QFileInfo old(path);
    // A link's target is written, the link stays.
    const QString target = old.isSymLink() && !old.canonicalFilePath().isEmpty() ? old.canonicalFilePath() : path;
    const QString fresh = NameBeside(target, "novy");
    bool ok = true;
    if (values.isEmpty()) {
        // QSettings makes no file for a store with nothing in it; one that
        // was emptied leaves an empty file.
        if (!old.exists()) {
            stamp = FileStamp();
            return Written::Yes;
        }
        QFile empty(fresh);
        ok = empty.open(QIODevice::WriteOnly);
    } else {
        QSettings writing(fresh, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            writing.setValue(it.key(), it.value());
        writing.sync();
        ok = writing.status() == QSettings::NoError;
    }
    ok = ok && HoldsEveryLine(fresh, values.size());
    // The user's choice of who may read the file stays.
    if (ok && old.exists())
        QFile::setPermissions(fresh, old.permissions());
    if (ok) {
        if (const auto& hook = WriteHook())
            hook(path);
        if (merged && !(FileStamp::Of(path) == *merged)) {
            QFile::remove(fresh);
            return Written::Outdated;
        }
        // Taken before the new file has the name: a save by another
        // program after it differs from it, and is merged at the next look.
        stamp = FileStamp::Of(fresh);
        ok = ReplaceFile(fresh, target);
    }
    if (!ok)
        QFile::remove(fresh);
    return ok ? Written::Yes : Written::Failed;
}

// The registry takes the changes key by key. QSettings removes a key with
// everything below it, while the store keeps a value and a section of the
// same name apart (as the registry does): what lies below a removed key is
// put back. Removals go first: where names differ only in case, the registry
// takes them for one key.
bool WriteRegistry(QSettings& registry, const Values& values, const QHash<QString, quint64>& changed)
{
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        if (values.contains(it.key()))
            continue;
        registry.remove(it.key());
        const QString below = it.key() + u'/';
        for (auto kept = values.lowerBound(below); kept != values.cend() && kept.key().startsWith(below); ++kept)
            registry.setValue(kept.key(), kept.value());
    }
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        if (const auto value = values.constFind(it.key()); value != values.cend())
            registry.setValue(it.key(), *value);
    registry.sync();
    return registry.status() == QSettings::NoError;
}

std::shared_ptr<HeldStore> OpenStore(const QString& file)
{
    ++g_storesOpened;
    auto held = std::make_shared<HeldStore>();
    held->file = file;
    if (!file.isEmpty()) {
        held->path = file;
    } else {
#ifdef Q_OS_WIN
        const QSettings::Format format = QSettings::NativeFormat;
#else
        const QSettings::Format format = QSettings::IniFormat;
#endif
        auto settings = std::make_unique<QSettings>(format, QSettings::UserScope, QStringLiteral("ZRT Systems"),
                                                    QStringLiteral("qorin01"));
        // The user's own file is the whole store, as the registry key was:
        // what a machine-wide file holds is neither read into it nor written
        // out.
        settings->setFallbacksEnabled(false);
        if (settings->format() == QSettings::IniFormat) {
            held->path = settings->fileName();
        } else {
            for (const QString& key : settings->allKeys())
                held->values.insert(key, settings->value(key));
            held->registry = std::move(settings);
        }
    }
    if (!held->path.isEmpty()) {
        held->seen = FileStamp::Of(held->path);
        if (std::optional<Values> read = ReadFile(held->path))
            held->values = std::move(*read);
    }
    return held;
}

// Takes the file again when another program changed it since the store last
// saw it: its values, with the store's own changes not yet written over
// them. A file another program left damaged is never merged nor written
// over: it is kept beside under a name of its own, and the store's values
// take its place; true when they are to be written so. A call's look is
// counted (Settings::FileLooks), a write's own before it writes not.
enum class Look { Counted, OfAWrite };
bool Refresh(HeldStore& held, Look look)
{
    if (held.path.isEmpty() || held.writing)
        return false;
    if (look == Look::Counted)
        ++g_fileLooks;
    const FileStamp now = FileStamp::Of(held.path);
    if (now == held.seen)
        return false;
    if (now.exists && !ReadsAsSettings(held.path)) {
        const QString kept = SetAside(held.path, QDateTime::currentDateTime());
        if (!kept.isEmpty()) {
            qWarning("qorin01: the settings file %s was damaged from outside; it is kept as %s",
                     qUtf8Printable(held.path), qUtf8Printable(kept));
            held.seen = FileStamp::Of(held.path);
            // Nothing of the store is in the file now.
            held.written = 0;
            if (held.changes == 0)
                held.changes = 1;
            return true;
        }
    }
    std::optional<Values> read = ReadFile(held.path);
    if (!read)
        return false;
    for (auto it = held.changed.cbegin(); it != held.changed.cend(); ++it) {
        if (const auto own = held.values.constFind(it.key()); own != held.values.cend())
            read->insert(it.key(), *own);
        else
            read->remove(it.key());
    }
    held.values = std::move(*read);
    held.seen = now;
    return false;
}

// Puts the store's values into its file, unless a write since the change
// numbered `upTo` has already put them there; false when the file could not
// be written (the changes stay in the store for the next write). Called with
// no lock held: the disk is written outside the store lock, from the values
// as they were when the write began, so that every other call goes on
// meanwhile; a change made meanwhile goes with the next write.
bool WriteOut(const std::shared_ptr<HeldStore>& held, quint64 upTo)
{
    std::lock_guard<std::mutex> writer(WriteMutex());
    // A program saving the file again and again while it is written does
    // not hold the store's changes back for ever: the last try writes.
    constexpr int tries = 4;
    for (int attempt = 1;; ++attempt) {
        Values values;
        QHash<QString, quint64> changed;
        quint64 number = 0;
        FileStamp merged;
        {
            std::lock_guard<std::mutex> lock(StoreMutex());
            if (held->written >= upTo)
                return true;
            // What another program saved since the store last looked stays.
            Refresh(*held, Look::OfAWrite);
            values = held->values;
            if (held->registry)
                changed = held->changed;
            number = held->changes;
            merged = held->seen;
            held->writing = true;
        }
        FileStamp stamp;
        Written written = Written::Yes;
        if (held->registry)
            written = WriteRegistry(*held->registry, values, changed) ? Written::Yes : Written::Failed;
        else
            written = WriteFile(held->path, values, attempt < tries ? std::optional(merged) : std::nullopt, stamp);
        std::lock_guard<std::mutex> lock(StoreMutex());
        held->writing = false;
        if (written == Written::Outdated)
            continue;
        if (written == Written::Yes) {
            held->written = number;
            held->changed.removeIf([number](const auto& change) { return change.value() <= number; });
            held->seen = stamp;
        }
        return written == Written::Yes;
    }
}

// The writing thread of the stores: a call that changed a store hands it
// over with its change's number and goes on; the thread writes each store
// handed to it once, with its newest values, however many changes came
// meanwhile (a write already past a change skips it). It runs while there
// is work and ends when there is none. Made once, never destroyed: a thread
// may still look at it while the process ends.
struct StoreWriter {
    std::mutex mutex;
    std::condition_variable idle;
    // By store, the newest change handed over and not yet written.
    std::map<HeldStore*, std::pair<std::shared_ptr<HeldStore>, quint64>> pending;
    bool running = false;
    // The stores whose last write failed: their files lack changes.
    std::map<HeldStore*, std::shared_ptr<HeldStore>> failing;
    // Settings::SetWriteFailureHandler, and whether a call of it is on its way.
    std::function<void()> failureHandler;
    bool failureToTell = false;
};

StoreWriter& Writer()
{
    static auto* writer = new StoreWriter;
    return *writer;
}

// A failed write is told on the application's thread, once however many
// failed before it got there.
void TellWriteFailure()
{
    std::function<void()> handler;
    {
        StoreWriter& writer = Writer();
        std::lock_guard<std::mutex> lock(writer.mutex);
        writer.failureToTell = false;
        handler = writer.failureHandler;
    }
    if (handler)
        handler();
}

void RunWriter()
{
    StoreWriter& writer = Writer();
    std::unique_lock<std::mutex> lock(writer.mutex);
    while (!writer.pending.empty()) {
        const auto first = writer.pending.begin();
        const std::shared_ptr<HeldStore> held = std::move(first->second.first);
        const quint64 upTo = first->second.second;
        writer.pending.erase(first);
        lock.unlock();
        const bool ok = WriteOut(held, upTo);
        lock.lock();
        if (ok) {
            writer.failing.erase(held.get());
            continue;
        }
        writer.failing[held.get()] = held;
        if (writer.failureHandler && !writer.failureToTell) {
            if (QCoreApplication* app = QCoreApplication::instance()) {
                writer.failureToTell = true;
                QMetaObject::invokeMethod(app, &TellWriteFailure, Qt::QueuedConnection);
            }
        }
    }
    writer.running = false;
    writer.idle.notify_all();
}

// A process that ends without waiting for the writer (a test) still finds
// its files whole and written.
struct WaitForWriterAtExit {
    // Statics are destroyed at exit in the reverse order of their making,
    // Qt's own (those QSettings keeps its formats and files in) as well:
    // made first by a write of the writing thread, they went before this
    // waited, and a write still under way met them destroyed. One write
    // here makes them before this object, so they outlive its wait.
    WaitForWriterAtExit()
    {
        const QTemporaryDir scratch;
        if (!scratch.isValid())
            return;
        const QString path = scratch.filePath(QStringLiteral("zapis.ini"));
        {
            QSettings writing(path, QSettings::IniFormat);
            writing.setValue(QStringLiteral("zapis"), 1);
            writing.sync();
        }
        QFile::setPermissions(path, QFileInfo(path).permissions());
    }
    ~WaitForWriterAtExit() { Settings::Flush(); }
};

// Hands the store's changes up to `upTo` to the writing thread; taken with
// no lock of the store held.
void HandToWriter(const std::shared_ptr<HeldStore>& held, quint64 upTo)
{
    static WaitForWriterAtExit waitAtExit;
    StoreWriter& writer = Writer();
    std::lock_guard<std::mutex> lock(writer.mutex);
    auto& [store, number] = writer.pending[held.get()];
    store = held;
    number = std::max(number, upTo);
    if (writer.running)
        return;
    writer.running = true;
    std::thread(RunWriter).detach();
}

// The program's store is about to live in another file, or to be looked at
// afresh: the held stores of the files it used go (a batch's changes not
// yet written stay until it ends).
void ForgetProgramStores()
{
    const ProgramStore& program = Program();
    for (const QString& file : {QString(), program.testFile, program.scratchFile}) {
        OpenStores& stores = Stores();
        const auto it = stores.byFile.find(file);
        if (it != stores.byFile.end() && !it->second->writtenInBatch)
            stores.byFile.erase(it);
    }
}

// The store of a file, taken for one call under the store lock. Outside a
// batch a read sees the file as it is on disk now (a stat tells whether it
// must be read again) and a change reaches the file before the call
// returns; in a batch the file is looked at once and written at the batch's
// end.
class Store {
public:
    explicit Store(const QString& iniFile) : m_lock(StoreMutex())
    {
        const QString file = iniFile.isEmpty() ? ProgramFile() : iniFile;
        OpenStores& stores = Stores();
        std::shared_ptr<HeldStore>& held = stores.byFile[file];
        if (!held)
            held = OpenStore(file);
        m_held = held;
        m_inBatch = stores.batchDepth > 0;
        if ((!m_inBatch || !m_held->checkedInBatch) && Refresh(*m_held, Look::Counted))
            m_mustWrite = true;
        m_held->checkedInBatch = m_inBatch;
    }
    // What a look at a damaged file left to write is written now; a change
    // goes through Commit.
    ~Store()
    {
        if (m_mustWrite)
            Commit();
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    HeldStore& Held() { return *m_held; }
    const Values& Read() const { return m_held->values; }

    // Ends the call; a change goes to the writing thread now, after the
    // store lock is let go (in a batch when it ends). True: the store took
    // it (Settings::Flush tells whether the file did).
    bool Commit()
    {
        m_mustWrite = false;
        if (m_inBatch) {
            m_held->writtenInBatch = true;
            return true;
        }
        const quint64 upTo = m_held->changes;
        m_lock.unlock();
        HandToWriter(m_held, upTo);
        return true;
    }

private:
    std::unique_lock<std::mutex> m_lock;
    std::shared_ptr<HeldStore> m_held;
    bool m_inBatch = false;
    bool m_mustWrite = false;
};

// The key of `entry` in `group` (empty: the root); empty when a name is.
QString KeyOf(const SettingsSection& section, const QString& entry)
{
    const std::optional<QString> group = GroupPath(section);
    if (!group || entry.isEmpty())
        return {};
    return group->isEmpty() ? Escape(entry) : *group + u'/' + Escape(entry);
}

enum class Children { Keys, Groups };

// The names of the values or the sections directly in `group` (empty: the
// root), as QSettings lists them: sorted, each once.
QStringList ChildrenOf(const Values& values, const QString& group, Children kind)
{
    const QString prefix = group.isEmpty() ? QString() : group + u'/';
    QStringList names;
    for (auto it = values.lowerBound(prefix); it != values.cend() && it.key().startsWith(prefix); ++it) {
        const QStringView rest = QStringView(it.key()).sliced(prefix.size());
        const qsizetype slash = rest.indexOf(u'/');
        if ((slash < 0) == (kind == Children::Keys))
            names << (slash < 0 ? rest : rest.first(slash)).toString();
    }
    if (kind == Children::Groups) {
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
    }
    return names;
}

// Removes every value below `group` (a value of the group's own name stays).
void RemoveBelow(HeldStore& held, const QString& group)
{
    const QString prefix = group + u'/';
    QStringList keys;
    for (auto it = held.values.lowerBound(prefix); it != held.values.cend() && it.key().startsWith(prefix); ++it)
        keys << it.key();
    for (const QString& key : keys)
        held.Remove(key);
}

StoredInt IntOf(const QVariant& value)
{
    StoredInt stored;
    if (!value.isValid())
        return stored;
    // QVariant's toInt() cuts a longer number to its low bits and calls it
    // a success: 99999999999 would come back as 1215752191.
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (ok && number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
        stored.state = StoredInt::State::Number;
        stored.value = int(number);
        return stored;
    }
    const QString text =
        value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
    // "ONP=" says no more than a missing line.
    if (text.trimmed().isEmpty())
        return stored;
    stored.state = StoredInt::State::Unreadable;
    stored.text = text;
    return stored;
}

QString StringOf(const QVariant& value, const QString& defaultValue)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::QByteArray:
        return defaultValue;
    case QMetaType::QStringList:
        // A hand-edited INI line with unquoted commas reads as a list.
        return value.toStringList().join(u',');
    default:
        return value.toString();
    }
}

QVariant ReadValue(const QString& iniFile, const SettingsSection& section, const QString& entry)
{
    const QString key = KeyOf(section, entry);
    if (key.isEmpty())
        return {};
    Store store(iniFile);
    return store.Read().value(key);
}

// Whether `stored` is what writing `value` would leave in the file: a value
// read from the file is text (or bytes), one this process wrote keeps its
// type.
bool StoredAlready(const QVariant& stored, const QVariant& value)
{
    if (!stored.isValid())
        return false;
    const bool bytes = value.typeId() == QMetaType::QByteArray;
    if (bytes || stored.typeId() == QMetaType::QByteArray)
        return bytes && stored.typeId() == QMetaType::QByteArray && stored.toByteArray() == value.toByteArray();
    return (stored.typeId() == QMetaType::QString || stored.typeId() == value.typeId())
           && stored.toString() == value.toString();
}

bool WriteValue(const QString& iniFile, const SettingsSection& section, const QString& entry, const QVariant& value)
{
    const QString key = KeyOf(section, entry);
    if (key.isEmpty())
        return false;
    Store store(iniFile);
    // Every write rewrites the whole file; saving twenty instruments at exit
    // would otherwise take seconds on a slow disk for values that mostly did
    // not change. A value that only the store holds (its write failed) is
    // not on disk yet.
    if (!store.Held().HoldsUnwritten() && StoredAlready(store.Read().value(key), value))
        return true;
    store.Held().Set(key, value);
    return store.Commit();
}

} // namespace

SettingsSection::SettingsSection(const char* path) : SettingsSection(QString::fromUtf8(path)) {}

SettingsSection::SettingsSection(const QString& path) : m_names(path.split(u'/', Qt::SkipEmptyParts)) {}

SettingsSection::SettingsSection(std::initializer_list<QString> names) : m_names(names) {}

SettingsSection SettingsSection::Child(const QString& name) const
{
    SettingsSection child;
    child.m_names = m_names;
    child.m_names << name;
    return child;
}

Settings::Settings() = default;

Settings::Settings(const QString& iniFile) : m_iniFile(iniFile) {}

void Settings::SetFileForTesting(const QString& iniFile)
{
    // The file the program's store leaves is whole and holds every change.
    Flush();
    std::lock_guard<std::mutex> lock(StoreMutex());
    ProgramStore& program = Program();
    ForgetProgramStores();
    program.testFile = iniFile;
    program.scratchFile.clear();
    program.scratch.reset();
}

void Settings::SetWriteHookForTesting(std::function<void(const QString& file)> hook)
{
    std::lock_guard<std::mutex> writer(WriteMutex());
    WriteHook() = std::move(hook);
}

bool Settings::Flush()
{
    StoreWriter& writer = Writer();
    std::unique_lock<std::mutex> lock(writer.mutex);
    writer.idle.wait(lock, [&writer] { return !writer.running; });
    // Each failure is told once.
    const bool written = writer.failing.empty();
    writer.failing.clear();
    return written;
}

void Settings::SetWriteFailureHandler(std::function<void()> handler)
{
    StoreWriter& writer = Writer();
    std::lock_guard<std::mutex> lock(writer.mutex);
    writer.failureHandler = std::move(handler);
}

quint64 Settings::StoresOpened()
{
    return g_storesOpened.load();
}

quint64 Settings::FileLooks()
{
    return g_fileLooks.load();
}

namespace {

// Whether QSettings reads the file as it is. What it makes of a damaged
// file is not to be trusted: random bytes parse into stray groups and keys
// without complaint as far as they go, and only a line somewhere (a section
// header without its bracket, a key of bytes no key has, a byte-order mark)
// tells, as FormatError, once every section is parsed, which allKeys()
// forces. A file that cannot be opened or read to its end is unreadable too.
// And a file with text in it from which not a single key can be read is no
// settings file either, although QSettings passes over lines without '='
// silently. Nor is a file with a control byte other than a tab or a line
// end: the store writes every other one escaped, so such a byte is damage
// (a run of NUL bytes where a crash left a block unwritten), and QSettings
// would take the line it sits in without complaint, cut or garbled.
//
// The bytes are looked at in a copy of their own: QSettings keeps what it
// parsed of a file by its name, size and time, and reports no error when it
// parses nothing anew.
bool ReadsAsSettings(const QString& file)
{
    QFile raw(file);
    if (!raw.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = raw.readAll();
    if (raw.error() != QFileDevice::NoError)
        return false;
    if (bytes.trimmed().isEmpty())
        return true;
    // The store ends every line it writes; a last line without its end is
    // one cut short (a copy broken off, a disk that filled), and what it
    // says is not to be taken: "com=/dev" for "com=/dev/ttyUSB0".
    qsizetype end = bytes.size();
    while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t'))
        --end;
    if (bytes[end - 1] != '\n' && bytes[end - 1] != '\r')
        return false;
    const bool damaged = std::any_of(bytes.cbegin(), bytes.cend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
    });
    if (damaged)
        return false;
    QTemporaryFile copy;
    const bool copied = copy.open() && copy.write(bytes) == bytes.size() && copy.flush();
    QSettings probe(copied ? copy.fileName() : file, QSettings::IniFormat);
    const QStringList keys = probe.allKeys();
    return probe.status() == QSettings::NoError && !keys.isEmpty();
}

// A write of the file leaves files beside it while it runs, and leaves them
// for good when its process is killed meanwhile: the new file it fills
// ("<file>.novy-<pid>-<n>", with the lock and, where the filesystem has no
// unnamed files (FAT), the file QSettings makes of it); an older program
// also left the second name its check parsed ("<file>.kontrola-<pid>-<n>").
// Those of processes that no longer run go: each name says whose it is. An
// older program wrote the file itself, through a new file QSaveFile made beside it
// before renaming it over ("<file>.XXXXXX"): that name does not say whose it
// is, but it was made only while its writer held the lock "<file>.lock":
// taken here, without waiting, the lock tells that no writer is at work
// (QLockFile takes over a lock whose process is gone), and a new file then
// belongs to nobody.
void RemoveLeftovers(const QString& file)
{
#ifdef Q_OS_UNIX
    const QFileInfo info(file);
    const QDir folder = info.absoluteDir();
    const QString name = info.fileName();
    static const QRegularExpression check(QStringLiteral("^\\.(kontrola|novy)-(\\d+)-\\d+(\\..*)?$"));
    static const QRegularExpression written(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    const QStringList beside = folder.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    QStringList unnamed;
    for (const QString& entry : beside) {
        const QString tail = entry.mid(name.size());
        if (const QRegularExpressionMatch match = check.match(tail); match.hasMatch()) {
            bool ok = false;
            const qint64 pid = match.captured(2).toLongLong(&ok);
            // A process that runs, or that this one may not signal, keeps it.
            if (ok && pid > 0 && pid <= std::numeric_limits<pid_t>::max() && ::kill(pid_t(pid), 0) != 0
                && errno == ESRCH)
                QFile::remove(folder.filePath(entry));
        } else if (written.match(tail).hasMatch()) {
            unnamed << entry;
        }
    }
    // A write killed midway leaves its lock behind; without one, no write
    // was cut short and a name of this shape is the user's own copy.
    const QString lockPath = info.absoluteFilePath() + QStringLiteral(".lock");
    if (unnamed.isEmpty() || !QFileInfo::exists(lockPath))
        return;
    QLockFile lock(lockPath);
    // Only a lock whose process is gone is taken over, never one held long.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return;
    for (const QString& entry : unnamed)
        QFile::remove(folder.filePath(entry));
#else
    Q_UNUSED(file);
#endif
}

// The store writes a new file beside the old one and renames it over;
// permission bits do not tell all (a read-only mount, another owner), so a
// file is tried.
bool TakesWrites(const QString& file)
{
    const QFileInfo info(file);
    if (info.exists() && !info.isWritable())
        return false;
    QTemporaryFile probe(QDir(info.absolutePath()).filePath(info.fileName() + QStringLiteral(".zapis-XXXXXX")));
    return probe.open();
}

// Renames the file to its name with the time stamp, never over another
// file (a copy kept earlier in the same second gets a number); the new name,
// or empty when it could not be renamed.
QString SetAside(const QString& file, const QDateTime& now)
{
    const QString base = file + QStringLiteral(".necitelny-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    constexpr int kTries = 1000;
    for (int i = 1; i <= kTries; ++i) {
        const QString name = i == 1 ? base : base + QStringLiteral("-%1").arg(i);
        const QFileInfo taken(name);
        if (taken.exists() || taken.isSymLink())
            continue;
        // QFile::rename refuses a name that appeared meanwhile.
        if (QFile::rename(file, name))
            return name;
        if (!QFileInfo::exists(file))
            return {};
    }
    return {};
}

// From now on the program's store is a copy for this session (of `from`, or
// empty), so that its changes are kept while it runs and the real file is
// never written.
void WorkInScratch(ProgramStore& program, const QString& from)
{
    program.scratch = std::make_unique<QTemporaryDir>();
    if (program.scratch->isValid()) {
        program.scratchFile = program.scratch->filePath(QStringLiteral("qorin01.ini"));
        // The copy takes the file's mode, and the session must be able to
        // write its copy of a read-only file.
        if (!from.isEmpty() && QFile::copy(from, program.scratchFile))
            QFile::setPermissions(program.scratchFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return;
    }
    program.scratch.reset();
    // No temporary folder either: a place where no file can be made, so
    // that nothing is read from or written over the real file.
    program.scratchFile = QStringLiteral("/dev/null/qorin01.ini");
}

} // namespace

SettingsFileGuard Settings::GuardProgramFile(const QDateTime& now)
{
    Flush();
    std::lock_guard<std::mutex> lock(StoreMutex());
    ProgramStore& program = Program();
    ForgetProgramStores();
    program.scratch.reset();
    program.scratchFile.clear();
    using State = SettingsFileGuard::State;
    SettingsFileGuard guard;
    guard.file = program.testFile;
#ifndef Q_OS_WIN
    if (guard.file.isEmpty())
        guard.file = QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ZRT Systems"),
                               QStringLiteral("qorin01"))
                         .fileName();
#endif
    if (guard.file.isEmpty())
        return guard; // the registry
    const QFileInfo file(guard.file);
    const QFileInfo folder(file.absolutePath());
    // A folder that cannot be searched hides the file: it looks missing.
    const bool folderUsable = folder.exists() ? folder.isDir() && folder.isReadable() && folder.isExecutable()
                                              : QDir().mkpath(folder.absoluteFilePath());
    if (folderUsable)
        RemoveLeftovers(guard.file);
    if (!folderUsable) {
        guard.state = State::FolderUnusable;
    } else if (file.exists() && !ReadsAsSettings(guard.file)) {
        guard.keptAs = SetAside(guard.file, now);
        guard.state = guard.keptAs.isEmpty() ? State::Unreadable : State::SetAside;
    } else if (!TakesWrites(guard.file)) {
        guard.state = State::NotWritable;
    }
    if (!guard.Saves())
        WorkInScratch(program, guard.state == State::NotWritable ? guard.file : QString());
    return guard;
}

QString SettingsFileGuard::Notice() const
{
    const QString shown = QDir::toNativeSeparators(file);
    const QString unsaved =
        QString::fromUtf8(" Změny nastavení provedené za běhu programu platí jen do jeho ukončení, uložit je nelze.");
    switch (state) {
    case State::Usable:
        return {};
    case State::SetAside:
        return QString::fromUtf8("Soubor nastavení „%1“ nelze přečíst (je poškozený nebo nečitelný). Byl ponechán "
                                 "beze změny pod názvem „%2“ a program začíná s výchozím nastavením, bez přístrojů. "
                                 "Nastavení lze obnovit z této kopie.")
            .arg(shown, QDir::toNativeSeparators(keptAs));
    case State::Unreadable:
        return QString::fromUtf8("Soubor nastavení „%1“ nelze přečíst (je poškozený nebo nečitelný) a nelze jej ani "
                                 "přejmenovat. Program jej ponechá beze změny a začíná s výchozím nastavením, bez "
                                 "přístrojů.")
                   .arg(shown)
               + unsaved;
    case State::FolderUnusable:
        return QString::fromUtf8("Složka souboru nastavení „%1“ není přístupná, soubor nelze přečíst. Program začíná "
                                 "s výchozím nastavením, bez přístrojů.")
                   .arg(shown)
               + unsaved;
    case State::NotWritable:
        return QString::fromUtf8("Do souboru nastavení „%1“ nelze zapisovat. Program pracuje s nastavením, které z "
                                 "něj přečetl.")
                   .arg(shown)
               + unsaved;
    }
    return {};
}

StoredInt Settings::ReadProfileInt(const SettingsSection& section, const QString& entry) const
{
    return IntOf(ReadValue(m_iniFile, section, entry));
}

int Settings::GetProfileInt(const SettingsSection& section, const QString& entry, int defaultValue) const
{
    const StoredInt stored = ReadProfileInt(section, entry);
    return stored.state == StoredInt::State::Number ? stored.value : defaultValue;
}

bool Settings::WriteProfileInt(const SettingsSection& section, const QString& entry, int value)
{
    return WriteValue(m_iniFile, section, entry, value);
}

QString Settings::GetProfileString(const SettingsSection& section, const QString& entry,
                                   const QString& defaultValue) const
{
    return StringOf(ReadValue(m_iniFile, section, entry), defaultValue);
}

bool Settings::WriteProfileString(const SettingsSection& section, const QString& entry, const QString& value)
{
    return WriteValue(m_iniFile, section, entry, value);
}

bool Settings::GetProfileBinary(const SettingsSection& section, const QString& entry, QByteArray& value) const
{
    const QVariant stored = ReadValue(m_iniFile, section, entry);
    if (stored.typeId() != QMetaType::QByteArray)
        return false;
    value = stored.toByteArray();
    return true;
}

QByteArray Settings::GetProfileBinary(const SettingsSection& section, const QString& entry,
                                      const QByteArray& defaultValue) const
{
    QByteArray value = defaultValue;
    GetProfileBinary(section, entry, value);
    return value;
}

bool Settings::WriteProfileBinary(const SettingsSection& section, const QString& entry, const QByteArray& value)
{
    return WriteValue(m_iniFile, section, entry, value);
}

bool Settings::Contains(const SettingsSection& section, const QString& entry) const
{
    return ReadValue(m_iniFile, section, entry).isValid();
}

QStringList Settings::SubSections(const SettingsSection& section) const
{
    const std::optional<QString> group = GroupPath(section);
    if (!group)
        return {};
    Store store(m_iniFile);
    return UnescapeAll(ChildrenOf(store.Read(), *group, Children::Groups));
}

bool Settings::HasSection(const SettingsSection& section) const
{
    const std::optional<QString> group = GroupPath(section);
    if (!group || group->isEmpty())
        return false;
    Store store(m_iniFile);
    const Values& held = store.Read();
    const QString below = *group + u'/';
    const auto first = held.lowerBound(below);
    return first != held.cend() && first.key().startsWith(below);
}

QStringList Settings::Entries(const SettingsSection& section) const
{
    const std::optional<QString> group = GroupPath(section);
    if (!group)
        return {};
    Store store(m_iniFile);
    return UnescapeAll(ChildrenOf(store.Read(), *group, Children::Keys));
}

SectionValues Settings::ReadSection(const SettingsSection& section) const
{
    SectionValues values;
    const std::optional<QString> group = GroupPath(section);
    if (!group)
        return values;
    Store store(m_iniFile);
    const Values& held = store.Read();
    for (const QString& key : ChildrenOf(held, *group, Children::Keys))
        values.m_values.insert(key, held.value(group->isEmpty() ? key : *group + u'/' + key));
    return values;
}

StoredInt SectionValues::ReadInt(const QString& entry) const
{
    return entry.isEmpty() ? StoredInt() : IntOf(m_values.value(Escape(entry)));
}

QString SectionValues::GetString(const QString& entry, const QString& defaultValue) const
{
    return StringOf(entry.isEmpty() ? QVariant() : m_values.value(Escape(entry)), defaultValue);
}

bool Settings::DeleteEntry(const SettingsSection& section, const QString& entry)
{
    const QString key = KeyOf(section, entry);
    if (key.isEmpty())
        return false;
    Store store(m_iniFile);
    // The section of the same name stays, as the registry keeps it.
    store.Held().Remove(key);
    return store.Commit();
}

bool Settings::DeleteSection(const SettingsSection& section)
{
    if (section.Names().isEmpty())
        return false; // never the whole store
    const std::optional<QString> path = GroupPath(section);
    if (!path)
        return false;
    Store store(m_iniFile);
    // A value of the section's name stays, as the registry keeps it.
    RemoveBelow(store.Held(), *path);
    return store.Commit();
}

bool Settings::MoveSection(const SettingsSection& from, const SettingsSection& to)
{
    if (from.Names().isEmpty() || to.Names().isEmpty())
        return false;
    const std::optional<QString> source = GroupPath(from);
    const std::optional<QString> target = GroupPath(to);
    if (!source || !target)
        return false;
    if (*source == *target)
        return true;
    if (target->startsWith(*source + u'/'))
        return false;
    Store store(m_iniFile);
    HeldStore& held = store.Held();
    std::vector<std::pair<QString, QVariant>> moved;
    const QString prefix = *source + u'/';
    for (auto it = held.values.lowerBound(prefix); it != held.values.cend() && it.key().startsWith(prefix); ++it)
        moved.emplace_back(it.key().mid(prefix.size()), it.value());
    RemoveBelow(held, *source);
    RemoveBelow(held, *target);
    for (const auto& [key, value] : moved)
        held.Set(*target + u'/' + key, value);
    return store.Commit();
}

SettingsBatch::SettingsBatch()
{
    std::lock_guard<std::mutex> lock(StoreMutex());
    ++Stores().batchDepth;
}

SettingsBatch::~SettingsBatch()
{
    Commit();
}

bool SettingsBatch::Commit()
{
    if (m_ended)
        return m_written;
    m_ended = true;
    std::vector<std::pair<std::shared_ptr<HeldStore>, quint64>> toWrite;
    {
        std::lock_guard<std::mutex> lock(StoreMutex());
        OpenStores& stores = Stores();
        if (--stores.batchDepth > 0)
            return m_written = true;
        for (auto& [file, held] : stores.byFile) {
            held->checkedInBatch = false;
            if (!held->writtenInBatch)
                continue;
            held->writtenInBatch = false;
            toWrite.emplace_back(held, held->changes);
        }
    }
    // Outside the store lock, as every write: a call made meanwhile, on any
    // thread, reads what the batch stored; the writing thread puts it in
    // the file.
    for (const auto& [held, upTo] : toWrite)
        HandToWriter(held, upTo);
    return m_written = true;
}

} // namespace platform
