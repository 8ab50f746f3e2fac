#pragma once
// The item of a view's context menu the user picks by its text.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QTimer>

// Fills `menu` as the view does when the user opens it and returns the item
// showing `text` (null when the menu has none). The item lives as long as
// `menu`.
template <class View>
QAction* ViewMenuAction(View& view, QMenu& menu, const QString& text)
{
    view.FillMenu(menu);
    QAction* found = nullptr;
    for (QAction* action : menu.actions())
        if (action->text() == text)
            found = action;
    return found;
}

// "Zobrazené veličiny ..." picked from the view's menu: the first quantity's
// box is clicked in the dialog that comes, then its OK. False when no dialog
// of the kind came.
template <class Dialog, class View>
bool FlipFirstQuantity(View& view)
{
    QMenu menu;
    QAction* quantities = ViewMenuAction(view, menu, QStringLiteral("Zobrazené veličiny ..."));
    if (!quantities)
        return false;
    bool done = false;
    QTimer::singleShot(0, [&done] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->Box(0)->click();
        for (QPushButton* button : dialog->template findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                button->click();
        done = true;
    });
    quantities->trigger();
    return done;
}
