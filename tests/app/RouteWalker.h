#pragma once

// The route walker: a user's hand that chooses every item of a window's
// menus and tool bars, presses the buttons of every modal window a command
// brings up, answers every message box with its first button, and names
// each route it walks on the output ("route: ..."; with WALKER_VERBOSE set
// also each button pressed and tab chosen). What would break a user's day
// on the way fails the walk with the route: a menu or menu item that went
// while its command ran, a modal window nobody can end, a window out of the
// screen's reach; a crash or a sanitizer's report is named by the last
// route said.
#include "platform/ui/MessageBox.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QTimer;
class QToolBar;
class QWidget;

namespace walk {

class CRouteWalker {
public:
    CRouteWalker();
    ~CRouteWalker();
    CRouteWalker(const CRouteWalker&) = delete;
    CRouteWalker& operator=(const CRouteWalker&) = delete;

    // Texts of buttons that the hand leaves alone (a route of their own
    // presses them).
    void HoldBack(const QStringList& texts) { m_heldBack = texts; }
    // The route walked from now on; said on the output first, so that a
    // crash on it is named by the last route the output shows.
    void Enter(const QString& route);
    // `route` once more (for the buttons its windows showed and the hand
    // did not press the time before).
    void Again(const QString& route);
    // What happens in the world before each route from now on (a recorder
    // writing into the file the window shows); empty: nothing.
    void BeforeEachRoute(std::function<void()> before) { m_beforeRoute = std::move(before); }
    const QString& Route() const { return m_route; }
    // Fails the walk, naming the route.
    void Fault(const QString& what);
    const QStringList& Walked() const { return m_walked; }
    // The message boxes the routes met, "route: text".
    const QStringList& Boxes() const { return m_boxes; }

    // Runs `command` (a click, a key) with the hand on every modal window it
    // brings up, one button a turn of that window's event loop: every button
    // of the window not pressed on an earlier visit, each page of its tabs
    // in turn, then one that ends it. Windows the program did not make (file,
    // print and colour dialogs) are cancelled. The menus the command was
    // chosen from and its action (`from`) must outlive it. Returns the
    // titles of the modal windows that came.
    QStringList Command(const std::function<void()>& command, const std::vector<QObject*>& from = {});
    // What the program's event loop does once a command has returned: the
    // posted work and the objects that went with deleteLater.
    static void Settle();
    // The next command's own hand: shown each modal window that comes first;
    // a window it takes (returns true for) is its to end.
    void SetRouteHand(std::function<bool(QWidget&)> hand) { m_routeHand = std::move(hand); }
    // As Command, again while a modal window that came still has buttons
    // never pressed (at most `passes` times).
    QStringList CommandUntilPressed(const std::function<void()>& command, int passes = 4);

    // The items of a menu, each as the path of texts from the menu down.
    using ItemPath = QStringList;
    static std::vector<ItemPath> Items(QMenu& menu);
    // Opens the menu as `open` does, follows `path` down its submenus by the
    // mouse and clicks the item, as a command. False (and a fault) when the
    // item is not there or cannot be chosen.
    bool Choose(const std::function<QMenu*()>& open, const ItemPath& path);
    // A menu of the menu bar, opened by a click on its title.
    static QMenu* OpenFromMenuBar(QMenuBar& bar, const QString& title);
    // A context menu that `show` runs in a loop of its own, or leaves up
    // when it returns: `path` chosen in it by the mouse once it is up, as a
    // command. False when the menu did not come or the item was not there
    // (a fault) or is disabled.
    bool ChooseInPopup(const std::function<void()>& show, const ItemPath& path);
    // Whether a modal window that the last command brought up still has
    // buttons the hand never pressed.
    bool LeftUnpressed() const;
    // A tool-bar button, clicked, as a command.
    bool Press(QToolBar& bar, QAction& action);

    // Every top-level window shown, and every window inside the main
    // window's work area, must lie where the user reaches it: its title
    // bar on the screen (in the work area).
    void CheckReach(QWidget& mainWindow);

private:
    struct Visit;
    // Follows `path` from the open menu `menu` down its submenus; the item,
    // and the menus on the way in `chain`. Null (and a fault when it is not
    // there) when it cannot be chosen.
    QAction* Reach(QMenu* menu, const ItemPath& path, std::vector<QMenu*>& chain);
    void Tick();
    // The hand's next move on the modal window `modal`; false when there
    // was nothing to do.
    bool Handle(QWidget& modal);
    bool PressNext(QWidget& modal, Visit& visit);
    bool HeldBack(const QString& text) const;
    void ChooseFirstRows(QWidget& modal);
    static QString Key(const QWidget& window);

    std::function<bool(QWidget&)> m_routeHand;
    std::function<void()> m_beforeRoute;
    QStringList m_heldBack;
    QString m_route;
    QStringList m_walked;
    QStringList m_boxes;
    ui::MessageBoxHandler m_previousBoxes;
    std::unique_ptr<QTimer> m_timer;
    // The buttons pressed on each kind of modal window (class and title),
    // and the ones seen there.
    struct Pressed {
        std::set<QString> pressed;
        std::set<QString> seen;
    };
    std::map<QString, Pressed> m_pressed;
    // The kinds of modal window the running command brought up.
    std::vector<QString> m_came;
    std::map<QWidget*, std::unique_ptr<Visit>> m_visits;
    bool m_inTick = false;
};

} // namespace walk
