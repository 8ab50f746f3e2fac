#include "platform/ui/ServedWork.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <exception>
#include <thread>
#include <vector>

namespace ui {

namespace {

// What the works in progress change, innermost last (GUI thread only).
std::vector<const void*> g_changing;

} // namespace

bool ServedWorkChanges(const void* data)
{
    if (!data)
        return false;
    for (const void* d : g_changing)
        if (d == data)
            return true;
    return false;
}

void RunServed(const void* data, const std::function<void()>& work, const std::function<void()>& tick, int tickMs)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    g_changing.push_back(data);
    struct Pop {
        ~Pop() { g_changing.pop_back(); }
    } pop;

    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // By name, so that no functor made on this thread is run and freed
        // on two threads behind Qt's uninstrumented reference count.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    QTimer ticker;
    if (tick) {
        QObject::connect(&ticker, &QTimer::timeout, tick);
        ticker.start(tickMs);
    }
    // The user's input waits: nothing the user asks for may start on data
    // that is being changed. Everything else goes on, at least what was
    // waiting already, also when the work is quicker.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    ticker.stop();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ui
