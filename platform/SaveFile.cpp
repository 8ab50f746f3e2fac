/*
 * Writes a file through QSaveFile so that it replaces the old one only when every byte reached the
 * disk. Open records whether a file existed and picks up any test fault, Write pushes unbuffered
 * chunks and counts them, and Commit syncs, commits and compares the landed size with that count.
 * A KeptWholeFile hard link to the earlier file lets a short result be rolled back. Fail keeps the
 * first reason and cancels, and Reason turns it into the user's sentence. SaveWholeFile runs Open,
 * Write and Commit in that order.
 */
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex g_shortWritesMutex;
SaveFile::ShortWrites g_shortWrites;

SaveFile::ShortWrite ShortWriteOf(const QString& path)
{
    std::lock_guard lock(g_shortWritesMutex);
    // With no hook installed there is no fault, because room stays -1.
    return g_shortWrites ? g_shortWrites(path) : SaveFile::ShortWrite{};
}

} // namespace

KeptWholeFile::KeptWholeFile(const QString& file) : m_file(file)
{
#ifdef Q_OS_UNIX
    if (file.isEmpty())
        return;
    const QString name = file + QStringLiteral(".posledni-cely");
    // The unlink clears a name left behind by an earlier run, since link() refuses an existing
    // target name.
    const QByteArray to = QFile::encodeName(name);
    ::unlink(to.constData());
    if (::link(QFile::encodeName(file).constData(), to.constData()) == 0)
        m_kept = name;
#endif
}

KeptWholeFile::~KeptWholeFile()
{
    if (!m_kept.isEmpty())
        QFile::remove(m_kept);
}

bool KeptWholeFile::PutBack()
{
    if (m_kept.isEmpty())
        return QFile::remove(m_file) || !QFileInfo::exists(m_file);
    // rename() replaces the cut file in one step; QFile::rename would not.
    if (std::rename(QFile::encodeName(m_kept).constData(), QFile::encodeName(m_file).constData()) != 0)
        return false;
    m_kept.clear();
    return true;
}

SaveFile::SaveFile(const QString& path) : m_path(path), m_file(path) {}

SaveFile::~SaveFile()
{
    if (!m_committed)
        Cancel();
}

bool SaveFile::Open()
{
    m_existed = QFileInfo::exists(m_path);
    m_fault = ShortWriteOf(m_path);
    // Unbuffered: a write the disk cuts short is seen by the call that made
    // it, and the next one is told why (QFileDevice::ResourceError is ENOSPC).
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Fail(m_file.error() == QFileDevice::ResourceError,
                    QString::fromUtf8("soubor nelze vytvořit (%1).").arg(m_file.errorString()));
    return true;
}

bool SaveFile::Write(const QByteArray& bytes)
{
    return Write(bytes.constData(), bytes.size());
}

bool SaveFile::Write(const char* data, qint64 size)
{
    if (m_failed || !m_file.isOpen())
        return false;
    while (size > 0) {
        qint64 n = size;
        // With a visible fault, each chunk is trimmed to the room left: room 10, written 6 and a
        // chunk of 8 make n 4, then the loop's next pass gets n 0 and fails for want of room.
        if (m_fault.room >= 0 && !m_fault.unseen && m_written + n > m_fault.room) {
            n = m_fault.room - m_written;
            if (n <= 0)
                return Fail(true, {});
        }
        n = m_file.write(data, n);
        if (n <= 0)
            return Fail(m_file.error() == QFileDevice::ResourceError,
                        QString::fromUtf8("zápis se nezdařil (%1).").arg(m_file.errorString()));
        data += n;
        size -= n;
        m_written += n;
    }
    return true;
}

bool SaveFile::Commit()
{
    if (m_failed || !m_file.isOpen()) {
        Cancel();
        return false;
    }
#ifdef Q_OS_UNIX
    // A filesystem that keeps the bytes until the sync (a network share)
    // tells only here that it has no room for them.
    if (::fsync(m_file.handle()) != 0) {
        const int error = errno;
        if (error == ENOSPC || error == EDQUOT || error == EIO)
            return Fail(error != EIO, QString::fromUtf8("zápis se nezdařil (%1).").arg(qt_error_string(error)));
    }
#endif
    // With an unseen fault every write call succeeded, so the file is cut back to room here and
    // the size check after the commit catches it.
    if (m_fault.room >= 0 && m_fault.unseen && m_fault.room < m_written)
        m_file.resize(m_fault.room);
    // Made before the commit, the link still names the earlier file after the rename replaces it.
    KeptWholeFile whole(m_path);
    if (!m_file.commit()) {
        m_committed = true; // nothing left to give up
        return Fail(m_file.error() == QFileDevice::ResourceError,
                    QString::fromUtf8("zápis se nezdařil (%1).").arg(m_file.errorString()));
    }
    m_committed = true;
    // A landed size that differs from m_written means bytes were lost on the way; the earlier file
    // is then put back if it was held.
    if (QFileInfo(m_path).size() == m_written)
        return true;
    m_earlierKept = whole.Held() && whole.PutBack();
    if (!m_earlierKept && !whole.Held())
        whole.PutBack(); // the cut file goes
    return Fail(false, QString::fromUtf8("soubor se nepodařilo celý zapsat (disk je nejspíš plný)."));
}

void SaveFile::Cancel()
{
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // after cancelWriting this only removes the new file
    }
    m_committed = true;
}

bool SaveFile::Fail(bool noSpace, const QString& why)
{
    // Only the first failure's reason and kind are kept; later failures just cancel again.
    if (!m_failed) {
        m_failed = true;
        m_noSpace = noSpace;
        m_why = noSpace ? QString::fromUtf8("na disku není volné místo.") : why;
    }
    Cancel();
    return false;
}

QString SaveFile::Reason() const
{
    if (!m_failed)
        return {};
    // With no earlier file there was nothing to keep, so nothing is added about one.
    if (!m_existed)
        return m_why;
    return m_why
        + (m_earlierKept ? QString::fromUtf8(" Dřívější soubor zůstal beze změny.")
                         : QString::fromUtf8(" Dřívější soubor se nepodařilo zachovat."));
}

void SaveFile::SetShortWritesForTesting(ShortWrites writes)
{
    std::lock_guard lock(g_shortWritesMutex);
    g_shortWrites = std::move(writes);
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString& reason)
{
    SaveFile file(path);
    // The first failing step leaves the rest unrun, and Reason then reports that step's failure.
    if (file.Open() && file.Write(bytes) && file.Commit()) {
        reason.clear();
        return true;
    }
    reason = file.Reason();
    return false;
}

QString NoSpaceText(const QString& file)
{
    return QString::fromUtf8("Na disku není volné místo pro soubor „%1“.").arg(QDir::toNativeSeparators(file));
}

} // namespace platform
