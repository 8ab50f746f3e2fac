#pragma once

// A modal dialog run over a window that may be closed while the dialog's
// own event loop runs: the session's end closes the main window whatever
// is open, and a closed document window deletes its children, the dialog
// among them. The dialog therefore lives on the heap and is deleted here
// only when its window has not taken it along; after a run, test the guard
// before touching the dialog, and touch nothing the window owned.
#include <QPointer>

namespace ui {

template <class Dialog>
class CGuardedDialog {
public:
    explicit CGuardedDialog(Dialog* dialog) : m_dialog(dialog) {}
    ~CGuardedDialog() { delete m_dialog.data(); }
    CGuardedDialog(const CGuardedDialog&) = delete;
    CGuardedDialog& operator=(const CGuardedDialog&) = delete;

    Dialog* get() const { return m_dialog.data(); }
    Dialog* operator->() const { return m_dialog.data(); }
    explicit operator bool() const { return !m_dialog.isNull(); }

private:
    QPointer<Dialog> m_dialog;
};

} // namespace ui
