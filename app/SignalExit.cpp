/*
 * Turns SIGTERM, SIGINT and SIGHUP into a callback on the Qt event loop by writing each signal's
 * number into a pipe whose read end a `QSocketNotifier` watches. The signal handler only writes
 * one byte, and `OnReadable` drains the pipe on the main thread and calls the callback at most
 * once per object. The pipe is process-wide, so only the first `CSignalExit` that finds it
 * unopened installs the handlers, and its destructor restores the default handlers before closing
 * the pipe. `ExitOnSignal` supplies the callback that saves state, stops the measurement thread
 * and ends the application. On non-Unix builds the class does nothing.
 */
#include "app/SignalExit.h"

#include "platform/Settings.h"
#include "shell/MainFrame.h"
#include "shell/MavexApp.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Both ends stay at -1 while no instance owns the pipe, and the constructor checks the read end to
// detect an owner.
int g_pipe[2] = {-1, -1};

extern "C" void OnSignal(int signal)
{
    // `write` may change `errno` in the interrupted code, so it is saved and restored. Writing one
    // byte is the only work the handler does, and a failed write is ignored.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
#endif

} // namespace

CSignalExit::CSignalExit(std::function<void(int signal)> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
#ifdef Q_OS_UNIX
    // A second instance, or a failed `pipe2`, returns with no notifier, which leaves that
    // instance's destructor with nothing to undo. `O_NONBLOCK` stops both the handler's write and
    // the drain loop from blocking.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CSignalExit::OnReadable);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // `SA_RESTART` resumes system calls the signal interrupts instead of failing them with
    // `EINTR`.
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
#endif
}

CSignalExit::~CSignalExit()
{
#ifdef Q_OS_UNIX
    if (!m_notifier)
        return;
    // The handlers are reset before the pipe is closed, so a late signal cannot write to a closed
    // or reused descriptor.
    for (int s : kSignals)
        std::signal(s, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
#endif
}

void CSignalExit::OnReadable()
{
#ifdef Q_OS_UNIX
    unsigned char byte = 0;
    int signal = 0;
    // Reads until the non-blocking pipe is empty and keeps the last signal number. Several signals
    // that arrive together therefore cause one callback.
    while (::read(g_pipe[0], &byte, 1) == 1)
        signal = byte;
    // `m_taken` lets only the first signal through, and any later signal is drained and ignored.
    if (signal == 0 || m_taken)
        return;
    m_taken = true;
    if (m_onSignal)
        m_onSignal(signal);
#endif
}

std::function<void(int signal)> ExitOnSignal(CMavexApp& app)
{
    // `app` is captured by reference and must outlive the installed callback. Settings are held
    // and the window state saved before the measurement thread is stopped and the loop is left.
    return [&app](int) {
        app.ExitWithoutUser();
        app.HoldSettingsUntilExit();
        if (CMainFrame* frame = app.MainFrame()) {
            platform::Settings settings;
            frame->SaveState(settings);
        }
        app.StopThreadSynchronised();
        // Out of a dialog's loop at once; a signal taken before the main loop
        // ran leaves it as soon as it starts.
        QCoreApplication::exit(0);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };
}
