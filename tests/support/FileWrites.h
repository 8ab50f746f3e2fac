#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <cstring>

namespace testsupport {

// Counts what happens to a file from now on, as the folder it lies in sees
// it. Linux only; elsewhere Valid() is false.
class FileEvents {
public:
    enum class Kind {
        // Saved as the settings are: a finished copy renamed over it (the
        // copy's closing, which may come after, is not counted again).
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
                                   kind == Kind::Saves ? IN_MOVED_TO : IN_OPEN | IN_CLOSE)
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

} // namespace testsupport
