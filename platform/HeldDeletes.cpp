/*
 * Holds back DeferredDelete events with an application-wide event filter for as long as a
 * CHeldDeletes lives. When the holder is destroyed, it issues deleteLater again for each held
 * object that still exists.
 */
#include "platform/HeldDeletes.h"

#include <QCoreApplication>
#include <QEvent>

namespace platform {

CHeldDeletes::CHeldDeletes()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

CHeldDeletes::~CHeldDeletes()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    for (const QPointer<QObject>& object : m_held)
        if (object)
            object->deleteLater();
}

bool CHeldDeletes::eventFilter(QObject* receiver, QEvent* event)
{
    // The holder's own deferred delete passes through, so the filter never swallows it.
    if (event->type() != QEvent::DeferredDelete || receiver == this)
        return false;
    m_held.emplace_back(receiver);
    return true;
}

void ServeEventsHoldingDeletes(QEventLoop::ProcessEventsFlags flags)
{
    const CHeldDeletes held;
    QCoreApplication::processEvents(flags);
}

} // namespace platform
