#include "platform/ui/ContextMenu.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace ui {

void CopyMenuItems(const QMenu& source, QMenu& shown, QObject* context,
                   const std::function<void(QAction* item)>& chosen)
{
    for (QAction* item : source.actions()) {
        if (item->isSeparator()) {
            shown.addSeparator()->setVisible(item->isVisible());
            continue;
        }
        if (const QMenu* sub = item->menu()) {
            QMenu* copy = shown.addMenu(sub->title());
            copy->setEnabled(sub->isEnabled());
            copy->menuAction()->setEnabled(item->isEnabled());
            copy->menuAction()->setVisible(item->isVisible());
            CopyMenuItems(*sub, *copy, context, chosen);
            continue;
        }
        QAction* copy = shown.addAction(item->icon(), item->text());
        copy->setData(item->data());
        copy->setStatusTip(item->statusTip());
        copy->setToolTip(item->toolTip());
        copy->setCheckable(item->isCheckable());
        copy->setChecked(item->isChecked());
        copy->setEnabled(item->isEnabled());
        copy->setVisible(item->isVisible());
        QObject::connect(copy, &QAction::triggered, context,
                         [chosen, original = QPointer<QAction>(item)] { chosen(original.data()); });
    }
}

void ExecContextMenu(QWidget& owner, const QPoint& at, const std::function<void(QMenu& menu)>& fill)
{
    // The items as the window makes them, never shown: each runs its command
    // when triggered, and they go with the window. The menu shown offers
    // copies, whose choice runs nothing while the menu is up.
    const QPointer<QMenu> items = new QMenu(&owner);
    fill(*items);
    const QPointer<QMenu> shown = new QMenu(&owner);
    QPointer<QAction> chosen;
    CopyMenuItems(*items, *shown, shown, [&chosen](QAction* item) { chosen = item; });
    shown->exec(at);
    // Gone already when the window went while the menu was up.
    delete shown.data();
    if (!items)
        return;
    if (!chosen) {
        items->deleteLater();
        return;
    }
    QMetaObject::invokeMethod(
        items.data(),
        [items, chosen] {
            if (chosen && chosen->isEnabled())
                chosen->trigger();
            if (items)
                items->deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace ui
