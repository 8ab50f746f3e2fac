#pragma once

// Whether a menu or menu item went while a command chosen from it ran. The
// memory of a Qt menu is not the program's, so a menu freed under its own
// key or mouse handler goes unseen by the address checker; here it is seen
// as it goes.
#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace shelltest {

class MenuLifeWatch {
public:
    MenuLifeWatch() = default;
    ~MenuLifeWatch() { Stop(); }
    MenuLifeWatch(const MenuLifeWatch&) = delete;
    MenuLifeWatch& operator=(const MenuLifeWatch&) = delete;

    // A menu with its items and submenus, an action, or any other object.
    void Watch(QObject& object)
    {
        if (auto* menu = qobject_cast<QMenu*>(&object)) {
            Watch(&object, QStringLiteral("menu ") + menu->title());
            for (QAction* action : menu->actions()) {
                if (action->menu())
                    Watch(*action->menu());
                else
                    Watch(action, QStringLiteral("item ") + action->text());
            }
        } else if (auto* action = qobject_cast<QAction*>(&object)) {
            Watch(&object, QStringLiteral("item ") + action->text());
        } else {
            Watch(&object, object.objectName());
        }
    }

    // Ends the watch: what went meanwhile.
    QStringList Stop()
    {
        for (const QMetaObject::Connection& connection : m_connections)
            QObject::disconnect(connection);
        m_connections.clear();
        return *m_gone;
    }

private:
    void Watch(QObject* object, const QString& what)
    {
        m_connections.push_back(
            QObject::connect(object, &QObject::destroyed, [gone = m_gone, what] { gone->push_back(what); }));
    }

    std::shared_ptr<QStringList> m_gone = std::make_shared<QStringList>();
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace shelltest
