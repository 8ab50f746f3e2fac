#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>

namespace platform {

// Where a value lives: a path of section names from the root of the store.
// - From a string, '/' separates fixed names: "Obecne nastaveni", "pristroje".
// - From a braced list, every element is one name taken as it is, so names
//   chosen by the user (an instrument, a task, a port) may contain '/' or '\':
//   {"pristroje", instrumentName}, {"tasks", key}.
class SettingsSection {
public:
    SettingsSection(const char* path);
    SettingsSection(const QString& path);
    SettingsSection(std::initializer_list<QString> names);

    // This section's sub-section `name` (taken as it is).
    SettingsSection Child(const QString& name) const;
    const QStringList& Names() const { return m_names; }

private:
    SettingsSection() = default;
    QStringList m_names;
};

// An integer as the store holds it: missing (the caller's default applies),
// a number, or text that reads as no number of int's range ("1e99", "ano"),
// which the caller may refuse by name.
struct StoredInt {
    enum class State { Missing, Number, Unreadable };
    State state = State::Missing;
    int value = 0;  // Number
    QString text;   // Unreadable: what is stored
};

// The values of one section as one look at the store found them, read as
// the store's own calls read them: a long list of sections (every
// instrument's settings at the start) read value by value opens each
// section once per value.
class SectionValues {
public:
    // As Settings::ReadProfileInt and Settings::GetProfileString.
    StoredInt ReadInt(const QString& entry) const;
    QString GetString(const QString& entry, const QString& defaultValue = QString()) const;

private:
    friend class Settings;
    QHash<QString, QVariant> m_values; // by the name as stored
};

// What the start-up found of the program's settings file and did about it.
// A file the program cannot read is never written over: either it is set
// aside under a name of its own and the program starts afresh in its place,
// or, where it cannot be set aside, the program keeps every change in a
// scratch copy for the session and saves none.
struct SettingsFileGuard {
    enum class State {
        Usable,         // read and written as always
        SetAside,       // unreadable: now at `keptAs`, unchanged; a new file takes its place
        Unreadable,     // unreadable and left where it is: defaults, nothing saved
        FolderUnusable, // its folder cannot be read: defaults, nothing saved
        NotWritable,    // read (or not there), but cannot be written: nothing saved
    };
    State state = State::Usable;
    QString file;
    QString keptAs;

    // Whether the session's changes reach the file.
    bool Saves() const { return state == State::Usable || state == State::SetAside; }
    // What the user is told (Czech, both paths named); empty when all is well.
    QString Notice() const;
};

// The program's settings store, in the manner of the profile functions:
// integers, strings and byte blocks by section and value name; a missing
// value yields the caller's default. On Linux an INI file
// (~/.config/ZRT Systems/qorin01.ini), on Windows the registry under
// "ZRT Systems\qorin01".
//
// Every call is independent and thread-safe. The process reads each file
// once and holds its values: a read sees what every thread wrote, and again
// what another program saved to the file since (a stat tells, outside a
// batch). A write changes the held values and hands the file to the
// store's writing thread (within a SettingsBatch, when the batch ends),
// which writes it with the newest values, merged with what another program
// saved meanwhile: a write reports that the store took it, and a write
// that could not reach the file is told through the write failure handler
// and Flush. The values are looked at and changed under one process-wide
// lock that no call holds while a file is written or read again: no call
// waits for the disk (the window for a file of a thousand instruments, an
// instrument's thread for the window's save). A file is written whole into
// a new file beside it, which then takes its place: a write cut short or a
// program killed midway leaves the file as it was last written whole.
// Names may hold any characters, blanks included; '/' and '\' are escaped
// in the backing store and come back unchanged from the enumerations.
class Settings {
public:
    // The program's store, or the file set by SetFileForTesting.
    Settings();
    // A store in the given INI file.
    explicit Settings(const QString& iniFile);

    // Redirects every Settings() made afterwards to an INI file; an empty
    // path returns to the program's store.
    static void SetFileForTesting(const QString& iniFile);

    // Looks at the program's settings file before anything reads it (see
    // SettingsFileGuard); `now` stamps the name of a file set aside. Not for
    // a store of an explicit file.
    static SettingsFileGuard GuardProgramFile(const QDateTime& now = QDateTime::currentDateTime());

    // How many times a store was opened from its file: once per file for
    // the process.
    static quint64 StoresOpened();
    // How many times a store looked at its file on disk for what another
    // program saved (each call outside a batch looks, a batch once): a long
    // run of reads belongs in a batch.
    static quint64 FileLooks();

    // Waits until the writing thread has written every change handed to it
    // so far: the program's exit waits here, and so does whoever reads a
    // file's bytes. False when a write failed since the last Flush and its
    // file was not written since: the file lacks changes the store holds.
    static bool Flush();

    // What the program does when a write on the writing thread failed (the
    // file stays as it was last written whole, the store keeps the changes
    // for its next write): called on the thread of the application object
    // (QCoreApplication) once the events there are run, once for the
    // failures that came before it got there. An empty function removes it.
    static void SetWriteFailureHandler(std::function<void()> handler);

    // Testing only: called on the writing thread in the middle of every
    // write of a settings file, with the file's path, once the new file is
    // whole and before it takes the old one's place. Every other call goes
    // on meanwhile, but a write waits for this one: the hook must not write.
    // An empty function removes it.
    static void SetWriteHookForTesting(std::function<void(const QString& file)> hook);

    int GetProfileInt(const SettingsSection& section, const QString& entry, int defaultValue) const;
    StoredInt ReadProfileInt(const SettingsSection& section, const QString& entry) const;
    bool WriteProfileInt(const SettingsSection& section, const QString& entry, int value);

    QString GetProfileString(const SettingsSection& section, const QString& entry,
                             const QString& defaultValue = QString()) const;
    bool WriteProfileString(const SettingsSection& section, const QString& entry, const QString& value);

    // The exact bytes stored; false (and `value` untouched) when the value is
    // missing or is not a byte block.
    bool GetProfileBinary(const SettingsSection& section, const QString& entry, QByteArray& value) const;
    // The stored bytes, or defaultValue.
    QByteArray GetProfileBinary(const SettingsSection& section, const QString& entry,
                                const QByteArray& defaultValue = QByteArray()) const;
    bool WriteProfileBinary(const SettingsSection& section, const QString& entry, const QByteArray& value);

    bool Contains(const SettingsSection& section, const QString& entry) const;

    // Names of the sub-sections of `section` (e.g. the instruments under
    // "pristroje") and of its values, in the store's order.
    QStringList SubSections(const SettingsSection& section) const;
    QStringList Entries(const SettingsSection& section) const;
    // Whether `section` holds any value or sub-section: one look, where
    // listing the sub-sections of its parent reads every instrument's
    // values.
    bool HasSection(const SettingsSection& section) const;
    // Every value of `section` at once (its sub-sections not).
    SectionValues ReadSection(const SettingsSection& section) const;

    // Removing what does not exist is not an error.
    bool DeleteEntry(const SettingsSection& section, const QString& entry);
    // Removes the section with its values and all its sub-sections.
    bool DeleteSection(const SettingsSection& section);
    // Puts every value and sub-section of `from` under `to`, in place of
    // whatever `to` held, and removes `from`: in one write, so that the
    // file never holds both or neither. Moving a section onto itself keeps
    // it; a section never moves into itself.
    bool MoveSection(const SettingsSection& from, const SettingsSection& to);

    // The INI file behind this store; empty for the program's own store.
    QString FileName() const { return m_iniFile; }

private:
    QString m_iniFile;
};

// Holds back the writing of the settings files while it lives: a store of
// many values (every instrument's at exit) would otherwise rewrite the whole
// file for each of them. Every write, through any Settings object and on any
// thread, goes into the store at once and every read sees it; the file is
// written when the batch ends, whole or not at all, as a single write would
// be. Writes in a batch report only that the store took them, and so does
// Commit, which hands the files to the writing thread (Settings::Flush
// tells whether they reached the file). Batches nest; the outermost one
// writes.
// A batch also looks at each file on disk once, however many values a long
// run of reads (a start-up, a window opening) takes from it.
class SettingsBatch {
public:
    SettingsBatch();
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

    // Ends the batch now (later calls give the same answer): the store
    // took what it holds, and its files go to the writing thread.
    bool Commit();

private:
    bool m_ended = false;
    bool m_written = false;
};

} // namespace platform

