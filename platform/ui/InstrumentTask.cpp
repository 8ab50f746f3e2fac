#include "platform/ui/InstrumentTask.h"

#include "platform/ui/WaitDlg.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace ui {

namespace {

thread_local bool t_windowWaits = false;

} // namespace

CExchangeGuard::CExchangeGuard(QWidget* waiting)
{
    for (QWidget* window = waiting; window; window = window->parentWidget())
        m_waiting.emplace_back(window);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

CExchangeGuard::~CExchangeGuard()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    // Queued, so that they come at the next turn of whichever loop runs
    // then: a dialog the handler shows after the exchange goes with its
    // window, as it would had the close come while it was up.
    if (!m_closeAfter.empty() || !m_deleteAfter.empty())
        QMetaObject::invokeMethod(
            qApp,
            [closes = std::move(m_closeAfter), deletes = std::move(m_deleteAfter)] {
                for (const QPointer<QWidget>& window : deletes)
                    if (window)
                        window->deleteLater();
                for (const QPointer<QWidget>& window : closes)
                    if (window)
                        window->close();
            },
            Qt::QueuedConnection);
}

bool CExchangeGuard::eventFilter(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Close && type != QEvent::DeferredDelete)
        return false;
    const auto waits = std::find(m_waiting.begin(), m_waiting.end(), receiver);
    if (waits == m_waiting.end() || !*waits)
        return false;
    std::vector<QPointer<QWidget>>& after = type == QEvent::Close ? m_closeAfter : m_deleteAfter;
    if (std::find(after.begin(), after.end(), receiver) == after.end())
        after.push_back(*waits);
    // Not accepted: an accepted close would hide the window, and the main
    // window's would close every window, without waiting.
    event->ignore();
    return true;
}

bool WindowWaitsForThisThread()
{
    return t_windowWaits;
}

CInstrumentWait::CInstrumentWait(QWidget* parent, const QString& text)
{
    // The wait cursor goes with the exchange, not with the command: a
    // message box or dialog that follows gets the ordinary pointer back,
    // whichever way the exchange ended.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_dialog = new CWaitDlg(parent);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->SetText(text.isEmpty() ? QStringLiteral("Probíhá komunikace s přístrojem...") : text);
    // A dialog that waits for its data lends the wait its title; anything
    // else says what is going on.
    const auto* owner = parent ? qobject_cast<const QDialog*>(parent->window()) : nullptr;
    m_dialog->setWindowTitle(owner && !owner->windowTitle().isEmpty() ? owner->windowTitle()
                                                                      : QStringLiteral("Komunikace s přístrojem"));
    m_dialog->HoldOpen(true);
    m_dialog->show();
}

CInstrumentWait::~CInstrumentWait()
{
    if (m_dialog) {
        m_dialog->HoldOpen(false);
        m_dialog->close();
    }
    QApplication::restoreOverrideCursor();
}

bool RunInstrumentTask(QWidget* parent, const std::function<bool()>& task, const QString& text)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return task();

    // Before the worker starts: what it writes into must outlive it.
    const CExchangeGuard guard(parent);
    std::atomic<bool> done{false};
    bool result = false;
    QEventLoop loop;
    std::thread worker([&] {
        t_windowWaits = true;
        result = task();
        done.store(true);
        // By name, so that no functor made on this thread is run and freed
        // on two threads behind Qt's uninstrumented reference count.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });

    {
        const CInstrumentWait wait(parent, text);
        // The user's input is not held back: the application-modal wait
        // keeps it from every window but a dialog the exchange raises above
        // it, whose Storno must be answered while the exchange waits.
        if (!done.load())
            loop.exec();
        worker.join();
    }
    return result;
}

bool RetryThreeTimes(const std::function<bool()>& call, const std::function<void(int)>& sleep, int pause1,
                     int pause2)
{
    const int pauses[2] = {pause1, pause2};
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (call())
            return true;
        if (attempt < 2 && sleep)
            sleep(pauses[attempt]);
    }
    return false;
}

} // namespace ui
