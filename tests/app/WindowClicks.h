#pragma once

// Right clicks on the program's windows and clicks on the items of the menus
// they bring, as the platform gives them, for the tests that walk the
// windows' own context menus.
#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace walk {

// A point of `target` that none of its children covers, in its own
// coordinates: a right click there brings the target's own menu. Null when
// the children cover it all.
inline QPoint BareSpot(QWidget& target)
{
    QWidget* window = target.window();
    for (int y = 1; y < target.height(); y += 2)
        for (int x = 1; x < target.width(); x += 2) {
            QWidget* under = window->childAt(target.mapTo(window, QPoint(x, y)));
            if ((under ? under : window) == &target)
                return QPoint(x, y);
        }
    return QPoint();
}

// A right click on `target` at `spot`, through its window.
inline void RightClickOn(QWidget& target, QPoint spot)
{
    QWidget* window = target.window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, target.mapTo(window, spot));
}

// The item of `menu` that runs command `id`, or null.
inline QAction* ItemWithCommand(const QMenu& menu, int id)
{
    for (QAction* action : menu.actions())
        if (action->data().typeId() == QMetaType::Int && action->data().toInt() == id)
            return action;
    return nullptr;
}

// `item` clicked in `menu`'s own window, out of the caller's turn: the
// command may run loops of its own, where the caller's timer must come again.
inline void ClickLater(QMenu& menu, QAction& item)
{
    QTimer::singleShot(0, &menu, [shown = &menu, chosen = &item] {
        QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, {}, shown->actionGeometry(chosen).center());
    });
}

} // namespace walk
