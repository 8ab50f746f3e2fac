#include "shell/WindowCommandKeeper.h"

#include <QAction>
#include <QMenu>

CWindowCommandKeeper::Running::Running(CWindowCommandKeeper& keeper) : m_keeper(keeper)
{
    ++m_keeper.m_running;
}

CWindowCommandKeeper::Running::~Running()
{
    if (--m_keeper.m_running == 0)
        m_keeper.ReleaseKept();
}

void CWindowCommandKeeper::Discard(QObject* object)
{
    if (!object)
        return;
    if (CommandRunning())
        m_kept.emplace_back(object);
    else
        object->deleteLater();
}

void CWindowCommandKeeper::ReleaseKept()
{
    // Still inside the handler of the input that ran the command: the
    // deletes wait until the event loop has left it.
    std::vector<QPointer<QObject>> kept;
    kept.swap(m_kept);
    for (const QPointer<QObject>& object : kept)
        if (object)
            object->deleteLater();
}

void CWindowCommandKeeper::Clear(QMenu& menu)
{
    for (QAction* action : menu.actions()) {
        menu.removeAction(action);
        if (QMenu* sub = action->menu(); sub && sub->parent() == &menu)
            Discard(sub);
        else if (action->parent() == &menu)
            Discard(action);
    }
}

void CWindowCommandKeeper::ShowThrough(const QMenu& source, QMenu& shown, QObject* context)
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
            ShowThrough(*sub, *copy, context);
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
        const QPointer<QAction> original(item);
        QObject::connect(copy, &QAction::triggered, context, [this, original] {
            const Running running(*this);
            if (original && original->isEnabled())
                original->trigger();
        });
    }
}
