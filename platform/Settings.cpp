#include "platform/Settings.h"

#include "platform/SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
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


#include <algorithm>
#include <cerrno>
#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

// The store of one file, held for the whole process: the file is read when
// the store is first used and again only when it changed on disk, and every
// write goes through to it at once (outside a batch). QSettings would write
// its changes back on its own once its thread's event loop runs again, on
// that thread and outside the store lock: only the store writes.
class HeldSettings : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent* e) override { return e->type() == QEvent::UpdateRequest || QSettings::event(e); }
};

std::atomic<quint64> g_storesOpened{0};

HeldSettings* OpenSettings(const QString& file)
{
    ++g_storesOpened;
    if (!file.isEmpty())
        return new HeldSettings(file, QSettings::IniFormat);
#ifdef Q_OS_WIN
    const QSettings::Format format = QSettings::NativeFormat;
#else
    const QSettings::Format format = QSettings::IniFormat;
#endif
    auto* settings =
        new HeldSettings(format, QSettings::UserScope, QStringLiteral("ZRT Systems"), QStringLiteral("qorin01"));
    // The user's own file is the whole store, as the registry key was: what
    // a machine-wide file holds is neither read into it nor written out.
    settings->setFallbacksEnabled(false);
    return settings;
}

struct HeldStore {
    explicit HeldStore(const QString& file) : file(file), settings(OpenSettings(file))
    {
        // The registry is read live; only a file can change behind the store.
        if (settings->format() == QSettings::IniFormat)
            path = settings->fileName();
        seen = FileStamp::Of(path);
    }

    QString file; // as opened: empty for the program's own store
    std::unique_ptr<HeldSettings> settings;
    QString path; // the file behind it; empty for the registry
    FileStamp seen;
    // QSettings keeps the first error it met for good: once a failed write
    // (or a file it could not parse) has been reported, the next write
    // starts on a fresh object, which takes over the changes not yet
    // written and tries them again.
    bool errorTold = false;
    // In the running batch: the file was looked at / written to.
    bool checkedInBatch = false;
    bool writtenInBatch = false;
};

// The held stores, by file (empty: the program's store), and the batch
// depth. Guarded by StoreMutex; the stores are never freed, so that nothing
// of QSettings runs when the program's statics go.
struct OpenStores {
    int batchDepth = 0;
    std::map<QString, std::unique_ptr<HeldStore>> byFile;
};

OpenStores& Stores()
{
    static auto* stores = new OpenStores;
    return *stores;
}

std::atomic<quint64> g_fileLooks{0};

bool ReadsAsSettings(const QString& file);
QString SetAside(const QString& file, const QDateTime& now);
bool WriteThrough(HeldStore& held);

// Every value the store holds, with no group begun.
std::vector<std::pair<QString, QVariant>> HeldValues(QSettings& settings)
{
    std::vector<std::pair<QString, QVariant>> values;
    const QStringList keys = settings.allKeys();
    values.reserve(std::size_t(keys.size()));
    for (const QString& key : keys)
        values.emplace_back(key, settings.value(key));
    return values;
}

// The store starts on a fresh object, which takes `values` as changes not
// yet written: the next write puts exactly them into the file, whatever the
// file holds by then (a fresh object reads the file as it is now, and
// everything it read goes).
void HoldAsUnwritten(HeldStore& held, const std::vector<std::pair<QString, QVariant>>& values)
{
    QCoreApplication::removePostedEvents(held.settings.get(), QEvent::UpdateRequest);
    std::unique_ptr<HeldSettings> fresh(OpenSettings(held.file));
    fresh->clear();
    for (const auto& [key, value] : values)
        fresh->setValue(key, value);
    held.settings = std::move(fresh);
}

// Takes the file again when it changed on disk since the store last saw it.
// With nothing of its own left unwritten the store only reads; changes a
// failed write left are written, merged with what the other program saved.
// A file another program left damaged is never merged nor written over: it
// is kept beside under a name of its own, and the store's values take its
// place.
void Refresh(HeldStore& held)
{
    if (held.path.isEmpty())
        return;
    ++g_fileLooks;
    const FileStamp now = FileStamp::Of(held.path);
    if (now == held.seen)
        return;
    if (now.exists && !ReadsAsSettings(held.path)) {
        const QString kept = SetAside(held.path, QDateTime::currentDateTime());
        if (!kept.isEmpty()) {
            qWarning("qorin01: the settings file %s was damaged from outside; it is kept as %s",
                     qUtf8Printable(held.path), qUtf8Printable(kept));
            HoldAsUnwritten(held, HeldValues(*held.settings));
            WriteThrough(held);
            return;
        }
    }
    held.settings->sync();
    held.seen = FileStamp::Of(held.path);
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
        if (it == stores.byFile.end() || it->second->writtenInBatch)
            continue;
        QCoreApplication::removePostedEvents(it->second->settings.get(), QEvent::UpdateRequest);
        stores.byFile.erase(it);
    }
}

// Whether two values are stored alike: what the store set is typed, what
// a reading of the file gives back is text, bytes or a list of texts.
bool StoredAlike(const QVariant& held, const QVariant& read)
{
    if (held.typeId() == QMetaType::QByteArray || read.typeId() == QMetaType::QByteArray)
        return held.typeId() == read.typeId() && held.toByteArray() == read.toByteArray();
    if (held.typeId() == QMetaType::QStringList || read.typeId() == QMetaType::QStringList)
        return held.toStringList() == read.toStringList();
    return held.toString() == read.toString();
}

// Whether the file now on disk holds exactly what the store holds, as a
// later start reads it: parsed apart from this process's own QSettings
// objects (which share what they parsed by the file's name), through a
// second name or, where none can be made, a copy.
bool FileHolds(QSettings& settings, const QString& file)
{
    // QSettings makes no file for a store with nothing in it.
    if (!QFileInfo::exists(file))
        return settings.allKeys().isEmpty();
    static std::atomic<quint64> looks{0};
    const QString name = file + QStringLiteral(".kontrola-%1-%2").arg(QCoreApplication::applicationPid()).arg(++looks);
    QString parsed;
    std::unique_ptr<QTemporaryFile> copy;
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0)
        parsed = name;
#endif
    if (parsed.isEmpty()) {
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = source.readAll();
        copy = std::make_unique<QTemporaryFile>();
        if (source.error() != QFileDevice::NoError || !copy->open() || copy->write(bytes) != bytes.size()
            || !copy->flush())
            return false;
        parsed = copy->fileName();
    }
    bool same = false;
    {
        QSettings reading(parsed, QSettings::IniFormat);
        QStringList read = reading.allKeys();
        QStringList held = settings.allKeys();
        if (reading.status() == QSettings::NoError && read.size() == held.size()) {
            read.sort();
            held.sort();
            same = read == held && std::all_of(held.cbegin(), held.cend(), [&](const QString& key) {
                       return StoredAlike(settings.value(key), reading.value(key));
                   });
        }
    }
    if (!copy)
        QFile::remove(name);
    return same;
}

// Writes what the store holds through to the file; false when the file
// could not be written (the changes stay in the store for the next write).
// A write cut short (a full disk, a file size limit) may come back as a
// success: QSaveFile does not tell a failure of its last flush, and renames
// the cut file over the whole one. So the file is read back, and a cut one
// gives way again to the file as it was last written whole.
bool WriteThrough(HeldStore& held)
{
    std::optional<KeptWholeFile> whole;
    if (!held.path.isEmpty())
        whole.emplace(held.path);
    held.settings->sync();
    QCoreApplication::removePostedEvents(held.settings.get(), QEvent::UpdateRequest);
    bool ok = held.settings->status() == QSettings::NoError;
    if (ok && !held.path.isEmpty()) {
        const QString group = held.settings->group();
        if (!group.isEmpty())
            held.settings->endGroup();
        if (!FileHolds(*held.settings, held.path)) {
            ok = false;
            const auto values = HeldValues(*held.settings);
            if (!whole->PutBack())
                qWarning("qorin01: the settings file %s was written incompletely and could not be put back",
                         qUtf8Printable(held.path));
            HoldAsUnwritten(held, values);
        }
        if (!group.isEmpty())
            held.settings->beginGroup(group);
    }
    whole.reset();
    held.seen = FileStamp::Of(held.path);
    held.errorTold = !ok;
    return ok;
}

// A QSettings on the right store, taken for one call under the store lock.
// Outside a batch a read sees the file as it is on disk now (a stat tells
// whether it must be read again) and a write reaches the file before the
// call returns; in a batch the file is looked at once and written at the
// batch's end.
class Store {
public:
    Store(const QString& iniFile, const SettingsSection& section) : m_lock(StoreMutex())
    {
        const QString file = iniFile.isEmpty() ? ProgramFile() : iniFile;
        OpenStores& stores = Stores();
        std::unique_ptr<HeldStore>& held = stores.byFile[file];
        if (!held)
            held = std::make_unique<HeldStore>(file);
        m_held = held.get();
        m_inBatch = stores.batchDepth > 0;
        if (!m_inBatch || !m_held->checkedInBatch)
            Refresh(*m_held);
        m_held->checkedInBatch = m_inBatch;
        const std::optional<QString> group = GroupPath(section);
        m_valid = group.has_value();
        if (m_valid && !group->isEmpty()) {
            m_group = *group;
            m_held->settings->beginGroup(m_group);
        }
    }
    ~Store()
    {
        if (!m_group.isEmpty())
            m_held->settings->endGroup();
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool Valid() const { return m_valid; }
    // Whether changes the store took are not in the file (a write failed).
    bool HoldsUnwritten() const { return m_held->errorTold; }
    QSettings* operator->() { return m_held->settings.get(); }
    QSettings& operator*() { return *m_held->settings; }

    // Before the first change of a call: a store whose error was reported
    // starts afresh (see HeldStore::errorTold). Not while a batch holds
    // changes of its own in it: they would be written now.
    void WillChange()
    {
        if (m_held->errorTold && !m_held->writtenInBatch && m_held->settings->status() != QSettings::NoError) {
            QCoreApplication::removePostedEvents(m_held->settings.get(), QEvent::UpdateRequest);
            // Made before the old one goes, so that both share what is not
            // written yet.
            std::unique_ptr<HeldSettings> fresh(OpenSettings(m_held->file));
            m_held->settings = std::move(fresh);
            m_held->seen = FileStamp::Of(m_held->path);
            if (!m_group.isEmpty())
                m_held->settings->beginGroup(m_group);
        }
        m_held->errorTold = false;
        if (m_inBatch)
            m_held->writtenInBatch = true;
    }

    // Writes the changes through; false when the store could not be written.
    // In a batch the file is written when the batch ends, which tells.
    bool Commit()
    {
        if (m_inBatch)
            return true;
        return WriteThrough(*m_held);
    }

private:
    std::lock_guard<std::mutex> m_lock;
    HeldStore* m_held = nullptr;
    bool m_inBatch = false;
    bool m_valid = false;
    QString m_group;
};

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
    if (entry.isEmpty())
        return {};
    Store store(iniFile, section);
    if (!store.Valid())
        return {};
    return store->value(Escape(entry));
}

// Whether `stored`, as read back from the file, is what writing `value` would
// leave there: the ini file gives numbers and texts back as text, bytes as
// bytes.
bool StoredAlready(const QVariant& stored, const QVariant& value)
{
    if (!stored.isValid())
        return false;
    if (value.typeId() == QMetaType::QByteArray)
        return stored.typeId() == QMetaType::QByteArray && stored.toByteArray() == value.toByteArray();
    return stored.typeId() == QMetaType::QString && stored.toString() == value.toString();
}

bool WriteValue(const QString& iniFile, const SettingsSection& section, const QString& entry, const QVariant& value)
{
    if (entry.isEmpty())
        return false;
    Store store(iniFile, section);
    if (!store.Valid())
        return false;
    const QString key = Escape(entry);
    // Every write rewrites and flushes the whole file; saving twenty
    // instruments at exit would otherwise take seconds on a slow disk for
    // values that mostly did not change. A value that only the store holds
    // (its write failed) is not on disk yet.
    if (!store.HoldsUnwritten() && StoredAlready(store->value(key), value))
        return true;
    store.WillChange();
    store->setValue(key, value);
    return store.Commit();
}

enum class Keep { Value, SubSections };

// QSettings removes a key together with everything below it, while the store
// keeps a value and a sub-section of the same name apart (as the registry
// does): put back the part that was not asked to go.
void RemoveKey(QSettings& settings, const QString& key, Keep keep)
{
    std::vector<std::pair<QString, QVariant>> kept;
    if (keep == Keep::Value) {
        if (settings.contains(key))
            kept.emplace_back(key, settings.value(key));
    } else {
        settings.beginGroup(key);
        for (const QString& sub : settings.allKeys())
            kept.emplace_back(key + u'/' + sub, settings.value(sub));
        settings.endGroup();
    }
    settings.remove(key);
    for (const auto& [name, value] : kept)
        settings.setValue(name, value);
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
    std::lock_guard<std::mutex> lock(StoreMutex());
    ProgramStore& program = Program();
    ForgetProgramStores();
    program.testFile = iniFile;
    program.scratchFile.clear();
    program.scratch.reset();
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
// for good when its process is killed meanwhile: the second name its check
// parses ("<file>.kontrola-<pid>-<n>", FileHolds) and, where the filesystem
// has no unnamed files (FAT), the new file QSaveFile writes before renaming
// it over ("<file>.XXXXXX"). Those of processes that no longer run go. A
// check's name says whose it is. The new file does not, but QSettings makes
// it only while it holds the lock "<file>.lock": taken here, without waiting,
// the lock tells that no writer is at work (QLockFile takes over a lock whose
// process is gone), and a new file then belongs to nobody.
void RemoveLeftovers(const QString& file)
{
#ifdef Q_OS_UNIX
    const QFileInfo info(file);
    const QDir folder = info.absoluteDir();
    const QString name = info.fileName();
    static const QRegularExpression check(QStringLiteral("^\\.kontrola-(\\d+)-\\d+$"));
    static const QRegularExpression written(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    const QStringList beside = folder.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    QStringList unnamed;
    for (const QString& entry : beside) {
        const QString tail = entry.mid(name.size());
        if (const QRegularExpressionMatch match = check.match(tail); match.hasMatch()) {
            bool ok = false;
            const qint64 pid = match.captured(1).toLongLong(&ok);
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

// QSettings writes a new file beside the old one and renames it over, after
// taking a lock file there; permission bits do not tell all (a read-only
// mount, another owner), so a file is tried.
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
    Store store(m_iniFile, section);
    return store.Valid() ? UnescapeAll(store->childGroups()) : QStringList();
}

QStringList Settings::Entries(const SettingsSection& section) const
{
    Store store(m_iniFile, section);
    return store.Valid() ? UnescapeAll(store->childKeys()) : QStringList();
}

SectionValues Settings::ReadSection(const SettingsSection& section) const
{
    SectionValues values;
    Store store(m_iniFile, section);
    if (!store.Valid())
        return values;
    for (const QString& key : store->childKeys())
        values.m_values.insert(key, store->value(key));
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
    if (entry.isEmpty())
        return false;
    Store store(m_iniFile, section);
    if (!store.Valid())
        return false;
    store.WillChange();
    RemoveKey(*store, Escape(entry), Keep::SubSections);
    return store.Commit();
}

bool Settings::DeleteSection(const SettingsSection& section)
{
    if (section.Names().isEmpty())
        return false; // never the whole store
    const std::optional<QString> path = GroupPath(section);
    if (!path)
        return false;
    Store store(m_iniFile, SettingsSection(""));
    store.WillChange();
    RemoveKey(*store, *path, Keep::Value);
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
    Store store(m_iniFile, SettingsSection(""));
    store.WillChange();
    std::vector<std::pair<QString, QVariant>> moved;
    store->beginGroup(*source);
    for (const QString& key : store->allKeys())
        moved.emplace_back(key, store->value(key));
    store->endGroup();
    // The source goes before the target is written: where names differ only
    // in case, the registry takes them for one key.
    RemoveKey(*store, *source, Keep::Value);
    RemoveKey(*store, *target, Keep::Value);
    for (const auto& [key, value] : moved)
        store->setValue(*target + u'/' + key, value);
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
    std::lock_guard<std::mutex> lock(StoreMutex());
    OpenStores& stores = Stores();
    if (--stores.batchDepth > 0)
        return m_written = true;
    m_written = true;
    // Still under the lock: a call made now must find the file written.
    for (auto& [file, held] : stores.byFile) {
        held->checkedInBatch = false;
        if (!held->writtenInBatch)
            continue;
        held->writtenInBatch = false;
        m_written = WriteThrough(*held) && m_written;
    }
    return m_written;
}

} // namespace platform
