#pragma once

#include <QPointer>
#include <QString>

#include <functional>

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

// Runs a blocking instrument exchange on a worker thread while the GUI thread
// keeps painting behind an application-modal wait dialog, so no window
// freezes and no second request can be started meanwhile. A dialog the
// exchange raises as application-modal above the wait (a modem line's dial)
// takes the user's input; the wait dialog itself cannot be closed. Called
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
