#pragma once

#include <QPoint>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace ui {

// Fills `shown` with copies of the items of `source`: its submenus copied,
// each item with the source item's text, id, state and prompt. Choosing a
// copy calls `chosen` (while `context` lives) with the source item, or with
// null when that item has gone meanwhile.
void CopyMenuItems(const QMenu& source, QMenu& shown, QObject* context,
                   const std::function<void(QAction* item)>& chosen);

// A window's own context menu, as `fill` fills it, up at `at` (global) until
// it closes. The item chosen runs afterwards, from the event loop, and only
// while `owner` lives: a command may serve the event loop (a dialog, a
// message box, a reload's wait dialog), and a window may be closed and freed
// there with all it holds (the session's end closes every window, modal
// dialogs included), so neither the menu nor the handler of the input that
// brought it may be on the stack by then. The menu is `owner`'s, for its
// screen and the prompts of its items, but lives on the heap: a window freed
// while the menu is up takes the menu along, and this returns.
void ExecContextMenu(QWidget& owner, const QPoint& at, const std::function<void(QMenu& menu)>& fill);

} // namespace ui
