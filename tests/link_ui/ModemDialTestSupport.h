#pragma once

#include "link_ui/ModemDialDlg.h"
#include "support/EventPass.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace modemdialtest {

// Runs the window's events until `done` holds (generous bound).
template <class F>
bool PumpUntil(F done, int limitMs = 60000)
{
    const QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired())
        testsupport::EventPass(10);
    return done();
}

// `dialog` shown modal, as a window opens its dialogs; true once it is the
// modal window in front.
inline bool ShowModal(QDialog& dialog)
{
    dialog.setModal(true);
    dialog.show();
    return PumpUntil([&] { return QApplication::activeModalWidget() == &dialog; });
}

// The dial dialog on screen, or null.
inline CModemDialDlg* OpenDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CModemDialDlg*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Whether the user's input can reach `window`: while a modal window is up,
// only that window and those that stand on it take it, as Qt decides it,
// by the windows' own chain (a window may stand on a modal one it was not
// opened over).
inline bool Reachable(const QWidget* window)
{
    const QWindow* modal = QGuiApplication::modalWindow();
    for (const QWindow* w = window->window()->windowHandle(); modal && w;
         w = w->parent() ? w->parent() : w->transientParent())
        if (w == modal)
            return true;
    return !modal;
}

// A click of the user's on `button`: through its window, as the window
// system gives it, so that a window a modal one shuts out does not get it.
inline void UserClick(QWidget* button)
{
    QWindow* window = button->window()->windowHandle();
    if (!window)
        return;
    const QPoint at = window->mapFromGlobal(button->mapToGlobal(button->rect().center()));
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
}

inline QPushButton* Button(CModemDialDlg* dialog)
{
    return dialog->findChild<QPushButton*>(QString::number(CModemDialDlg::IdButton));
}

inline void ClickButton(CModemDialDlg* dialog)
{
    dialog->findChild<QPushButton*>(QString::number(CModemDialDlg::IdButton))->click();
}

} // namespace modemdialtest
