#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <functional>

namespace platform {

// A file as it was last written whole, kept under a second name (a hard
// link: no byte copied, no room taken) while it is written anew, so that a
// write that did not land whole can give way to it again. Where no second
// name can be made (no file yet, a filesystem without hard links) nothing is
// kept. The second name goes with this object.
class KeptWholeFile {
public:
    explicit KeptWholeFile(const QString& file);
    ~KeptWholeFile();
    KeptWholeFile(const KeptWholeFile&) = delete;
    KeptWholeFile& operator=(const KeptWholeFile&) = delete;

    // Whether the file as it was is held.
    bool Held() const { return !m_kept.isEmpty(); }
    // The file did not land whole: the kept one takes its place again, or,
    // with none kept, the cut file goes. False when neither could be done.
    bool PutBack();

private:
    QString m_file;
    QString m_kept;
};

// A file written whole or not at all. The bytes go into a file beside it
// that takes its place only once every one of them is on disk; a write the
// disk refused (a full disk, a file size limit) leaves the earlier file as
// it was. QSaveFile alone does not do it: its commit() tells no failure of
// the last buffered write, nor of the sync, and renames the cut file over
// the whole one. So every write here goes straight to the disk and is
// checked, the sync is checked, and the file that landed is checked as the
// settings store checks its own (KeptWholeFile).
class SaveFile {
public:
    explicit SaveFile(const QString& path);
    // Without a successful Commit the file stays as it was.
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    bool Open();
    // All the bytes or false.
    bool Write(const QByteArray& bytes);
    bool Write(const char* data, qint64 size);
    // The written bytes take the file's place; false (the earlier file
    // kept) when they are not all on disk.
    bool Commit();
    // Gives the write up; the file stays as it was.
    void Cancel();

    const QString& Path() const { return m_path; }
    // The disk refused the bytes for want of room.
    bool NoSpace() const { return m_noSpace; }
    // Why the file was not saved, in words for the user (Czech, lower
    // case, ending with a full stop; says whether the earlier file stayed).
    QString Reason() const;

    // Testing only: a disk with room for `room` bytes of the file at
    // `path` (a negative room: no fault). The writes beyond it are refused
    // for want of room, as a full disk refuses them; with `unseen` every
    // call goes through instead and the bytes beyond are lost on the way
    // to the disk, as the disk that filled during QSaveFile's last
    // buffered write lost them behind its back.
    struct ShortWrite {
        qint64 room = -1;
        bool unseen = false;
    };
    using ShortWrites = std::function<ShortWrite(const QString& path)>;
    static void SetShortWritesForTesting(ShortWrites writes);

private:
    bool Fail(bool noSpace, const QString& why);

    QString m_path;
    QSaveFile m_file;
    ShortWrite m_fault;
    qint64 m_written = 0;
    bool m_existed = false;
    bool m_earlierKept = true;
    bool m_noSpace = false;
    bool m_failed = false;
    bool m_committed = false;
    QString m_why;
};

// Writes `bytes` as the file `path` through a SaveFile; on failure
// `reason` says why (SaveFile::Reason) and the earlier file stays.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString& reason);

// What the user is told when the disk has no room for a file.
QString NoSpaceText(const QString& file);

} // namespace platform
