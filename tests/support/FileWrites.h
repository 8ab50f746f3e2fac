#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

#include <cstring>

namespace testsupport {

// Counts what happens to a file from now on, as the folder it lies in sees
// it. Linux only; elsewhere Valid() is false.
class FileEvents {
public:
    enum class Kind {
        // Saved as the settings are: a finished copy renamed over it (the
        // copy's closing, which may come after, is not counted again). The
        // copies' own moves are watched too, though not counted: the kernel
        // folds an event into the one before when they are alike, and one
        // save after another would count once.
        Saves,
        // Opened, for reading or writing, by anyone. The closings are
        // watched too: the kernel folds an event into the one before when
        // they are alike, and one opening after another would count once.
        Opens,
    };

    FileEvents(const QString& path, Kind kind) : m_name(QFile::encodeName(QFileInfo(path).fileName()))
    {
#ifdef Q_OS_LINUX
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0
            && ::inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                   kind == Kind::Saves ? IN_MOVED_TO | IN_MOVED_FROM : IN_OPEN | IN_CLOSE)
                   < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
#else
        (void)kind;
#endif
    }
    ~FileEvents()
    {
#ifdef Q_OS_LINUX
        if (m_fd >= 0)
            ::close(m_fd);
#endif
    }
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;

    bool Valid() const { return m_fd >= 0; }

    // The events so far.
    int Count()
    {
#ifdef Q_OS_LINUX
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && (event->mask & (IN_MOVED_TO | IN_OPEN)) != 0
                    && m_name == QByteArray(event->name, int(::strnlen(event->name, event->len))))
                    ++m_count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
#endif
        return m_count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_count = 0;
};

// The saves of a file, as the settings save theirs.
class FileWrites : public FileEvents {
public:
    explicit FileWrites(const QString& path) : FileEvents(path, Kind::Saves) {}
};

// The openings of a file.
class FileOpens : public FileEvents {
public:
    explicit FileOpens(const QString& path) : FileEvents(path, Kind::Opens) {}
};

// While it lives, no file of the process grows past `bytes`: a write that
// would is cut short there and fails with EFBIG, as on a disk that filled
// (the signal such a write raises is ignored, as a program that handles its
// own write errors has it). Linux only; elsewhere Valid() is false.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
#ifdef Q_OS_LINUX
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        m_valid = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        if (m_valid) {
            rlimit limit = m_old;
            limit.rlim_cur = rlim_t(bytes);
            m_valid = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
#else
        (void)bytes;
#endif
    }
    ~FileSizeLimit()
    {
#ifdef Q_OS_LINUX
        if (m_valid)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
#endif
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Valid() const { return m_valid; }

private:
    bool m_valid = false;
#ifdef Q_OS_LINUX
    rlimit m_old{};
    void (*m_oldSignal)(int) = SIG_DFL;
#endif
};

} // namespace testsupport
