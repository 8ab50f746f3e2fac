#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace testsupport {

// One pass over the events waiting (for at most `ms`), then a short sleep.
// A test that waits in a loop for the program's threads must leave them
// the processor: bare passes return at once when nothing waits and keep a
// core busy, which on a small machine starves the very threads waited for.
inline void EventPass(int ms = 20)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QThread::msleep(2);
}

} // namespace testsupport
