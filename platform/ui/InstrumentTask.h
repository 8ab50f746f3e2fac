#pragma once

#include "platform/HeldDeletes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace ui {

class CWaitDlg;

// While it lives: the wait cursor and the application-modal wait dialog of
// an exchange with an instrument ("Probíhá komunikace s přístrojem..." when
// no text is given), titled as the dialog that waits or, for any other
// window, as what is going on. The caller keeps the event loop turning,
// without the user's input.
class CInstrumentWait {
public:
    explicit CInstrumentWait(QWidget* parent, const QString& text = QString());
    ~CInstrumentWait();
    CInstrumentWait(const CInstrumentWait&) = delete;
    CInstrumentWait& operator=(const CInstrumentWait&) = delete;

private:
    QPointer<CWaitDlg> m_dialog;
};

// While it lives, the event loop turns under a handler that waits for an
// exchange, and the windows waiting for it are not taken away: `waiting`,
// the window the exchange was started for, and the windows that hold it up
// to the main window. Their code is on the stack and the exchange's worker
// may write into them. No object is deleted meanwhile (as with
// platform::CHeldDeletes); a close asked of one of these windows (the
// session's end closes the main window) and a delete of one (the
// measurement thread's request closes the live window) are carried out at
// the first turn of the event loop after this goes: right after the
// exchange the handler finds its windows as they were, and after the next
// dialog or box it shows, as after any, it tests its guard before it
// touches them.
class CExchangeGuard : public QObject {
public:
    explicit CExchangeGuard(QWidget* waiting);
    ~CExchangeGuard() override;
    CExchangeGuard(const CExchangeGuard&) = delete;
    CExchangeGuard& operator=(const CExchangeGuard&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    // Made before the guard's own filter, which therefore sees the deletes
    // first and takes those of the waiting windows.
    platform::CHeldDeletes m_heldDeletes;
    std::vector<QPointer<QWidget>> m_waiting;
    std::vector<QPointer<QWidget>> m_closeAfter;
    std::vector<QPointer<QWidget>> m_deleteAfter;
};

// Runs a blocking instrument exchange on a worker thread while the GUI thread
// keeps painting behind an application-modal wait dialog, so no window
// freezes and no second request can be started meanwhile. A dialog the
// exchange raises above the wait (a modem line's dial) stands on the wait
// and takes the user's input; the wait dialog itself cannot be closed. The
// windows of `parent` are kept meanwhile (CExchangeGuard). Called
// from any other thread (or without a QApplication) it runs `task` directly.
bool RunInstrumentTask(QWidget* parent, const std::function<bool()>& task,
                       const QString& text = QString());

// True on the thread of a RunInstrumentTask exchange: a window waits for it,
// so what the exchange shows belongs in front of that window's wait.
bool WindowWaitsForThisThread();

// `call` up to three times in all, sleeping `pause1` and then `pause2`
// milliseconds through `sleep` after a failed try while a try remains.
bool RetryThreeTimes(const std::function<bool()>& call, const std::function<void(int)>& sleep, int pause1,
                     int pause2);

} // namespace ui
