/*
 * Keeps menus and actions alive while commands run. Running counts the nested commands. Discard
 * holds objects in QPointers while that count is above zero, and the last Running to end hands
 * them to deleteLater. Clear empties a menu through Discard, and ShowThrough runs each copied item
 * under a Running.
 */
#include "shell/WindowCommandKeeper.h"

#include "platform/ui/ContextMenu.h"

#include <QAction>
#include <QMenu>

CWindowCommandKeeper::Running::Running(CWindowCommandKeeper& keeper) : m_keeper(keeper)
{
    ++m_keeper.m_running;
}

CWindowCommandKeeper::Running::~Running()
{
    // Only the outermost command releases: with two nested commands the count goes 2→1 without
    // releasing, then 1→0 and releases.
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
    // Objects deleted by their owners meanwhile read as null and are skipped.
    for (const QPointer<QObject>& object : kept)
        if (object)
            object->deleteLater();
}

void CWindowCommandKeeper::Clear(QMenu& menu)
{
    for (QAction* action : menu.actions()) {
        menu.removeAction(action);
        // Items the menu does not parent belong elsewhere and are only removed.
        if (QMenu* sub = action->menu(); sub && sub->parent() == &menu)
            Discard(sub);
        else if (action->parent() == &menu)
            Discard(action);
    }
}

void CWindowCommandKeeper::ShowThrough(const QMenu& source, QMenu& shown, QObject* context)
{
    ui::CopyMenuItems(source, shown, context, [this](QAction* original) {
        const Running running(*this);
        if (original && original->isEnabled())
            original->trigger();
    });
}
