#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPointer>

#include <vector>

namespace platform {

// While it lives, the event loop of this thread deletes nothing: an object
// let go with deleteLater (a window closed that deletes itself, a menu)
// stays, and is let go again when this goes. A nested turn of the event loop
// inside a handler runs with one of these: the objects whose code is on the
// stack below it (the menu whose item ran the handler, the window whose
// button did) must not be freed by that turn, and a delete asked deeper
// inside an earlier nested loop is delivered by the first turn at a lower
// level. Asked again here, a delete waits until the code that made this has
// returned to the event loop.
class CHeldDeletes : public QObject {
public:
    CHeldDeletes();
    ~CHeldDeletes() override;
    CHeldDeletes(const CHeldDeletes&) = delete;
    CHeldDeletes& operator=(const CHeldDeletes&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    std::vector<QPointer<QObject>> m_held;
};

// One turn of the event loop (paints, posted work, window messages) that
// frees no object.
void ServeEventsHoldingDeletes(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

} // namespace platform
