#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace testsupport {

// A disk that can be made full and given room again, with a folder on it.
class Disk {
public:
    virtual ~Disk() = default;
    // The folder for the archives; empty (with the reason) when this disk
    // cannot be had here.
    virtual QString Prepare(const QString& scratch, std::string& why) = 0;
    virtual void Fill() = 0;
    virtual void Free() = 0;
};

// A real filesystem of 2 MB (tmpfs), mounted in a mount namespace of a
// child process and reached through that process's root, so nothing is left
// mounted for anyone else: it goes when the child does. Filled with a file
// up to the last byte it takes.
class SmallDisk final : public Disk {
public:
    ~SmallDisk() override
    {
        if (m_hold >= 0)
            ::close(m_hold); // the child leaves, and its filesystem with it
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    QString Prepare(const QString& scratch, std::string& why) override
    {
        const QString mountPoint = QDir(scratch).filePath(QStringLiteral("small"));
        QDir().mkpath(mountPoint);
        const QByteArray where = QFile::encodeName(mountPoint);
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) {
            why = "no pipe";
            return {};
        }
        // Without the right to mount, a user namespace of its own gives it;
        // this process's ids are mapped there so that it may create files.
        const std::string uidMap = std::to_string(::getuid()) + ' ' + std::to_string(::getuid()) + " 1";
        const std::string gidMap = std::to_string(::getgid()) + ' ' + std::to_string(::getgid()) + " 1";
        m_child = ::fork();
        if (m_child == 0) {
            // Only calls that are safe after a fork of a threaded process.
            ::close(ready[0]);
            ::close(hold[1]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const auto put = [](const char* file, const std::string& text) {
                const int fd = ::open(file, O_WRONLY);
                const bool done = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
                if (fd >= 0)
                    ::close(fd);
                return done;
            };
            int failure[2] = {0, 0};
            if (::unshare(CLONE_NEWNS) != 0
                && (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny")
                    || !put("/proc/self/uid_map", uidMap) || !put("/proc/self/gid_map", gidMap)))
                failure[0] = 1;
            else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                failure[0] = 2;
            else if (::mount("qorin-test", where.constData(), "tmpfs", 0, "size=2m,mode=1777") != 0)
                failure[0] = 3;
            failure[1] = errno;
            if (::write(ready[1], failure, sizeof failure) != ssize_t(sizeof failure) || failure[0] != 0)
                ::_exit(1);
            char c = 0;
            while (::read(hold[0], &c, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        int failure[2] = {-1, 0};
        const bool heard = m_child > 0 && ::read(ready[0], failure, sizeof failure) == ssize_t(sizeof failure);
        ::close(ready[0]);
        if (!heard || failure[0] != 0) {
            static const char* const steps[] = {"", "a mount namespace", "private mounts", "a tmpfs mount"};
            why = heard ? std::string(steps[failure[0]]) + " is not allowed here: " + std::strerror(failure[1])
                        : std::string("the helper process did not start");
            return {};
        }
        m_folder = QStringLiteral("/proc/%1/root%2").arg(m_child).arg(mountPoint);
        QFile probe(QDir(m_folder).filePath(QStringLiteral("probe")));
        if (!probe.open(QIODevice::WriteOnly) || !probe.remove()) {
            why = "the mounted filesystem cannot be written from here: " + probe.errorString().toStdString();
            return {};
        }
        return m_folder;
    }
    void Fill() override
    {
        QFile filler(QDir(m_folder).filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // Large pieces first, then ever smaller ones, so that not even one
        // page is left.
        for (qsizetype piece = 65536; piece > 0; piece /= 8) {
            const QByteArray bytes(piece, 'x');
            while (filler.write(bytes) == piece) {
            }
        }
        filler.close();
    }
    void Free() override { ASSERT_TRUE(QFile::remove(QDir(m_folder).filePath(QStringLiteral("filler")))); }
    // Full but for `room` bytes (the pages of them that the filler frees).
    void FillLeaving(qint64 room)
    {
        Fill();
        if (room <= 0)
            return;
        QFile filler(QDir(m_folder).filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.resize(filler.size() - room));
    }

private:
    pid_t m_child = -1;
    int m_hold = -1;
    QString m_folder;
};

} // namespace testsupport
