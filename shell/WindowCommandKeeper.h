#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QMenu;

// The main frame's menus and actions for the active window run commands
// that may open a dialog; the dialog's own event loop runs meanwhile, and a
// window it opens becomes the active one, so the frame takes down the menus
// and actions it showed for the window before. Those are still on the stack
// of the command that opened the dialog (the menu's key or mouse handler,
// the action's trigger), so none of them may go before that command has
// returned. The keeper counts the commands running and keeps what the
// frame discards meanwhile, until the outermost of them has returned.
class CWindowCommandKeeper {
public:
    CWindowCommandKeeper() = default;
    CWindowCommandKeeper(const CWindowCommandKeeper&) = delete;
    CWindowCommandKeeper& operator=(const CWindowCommandKeeper&) = delete;

    // Held for as long as a command runs.
    class Running {
    public:
        explicit Running(CWindowCommandKeeper& keeper);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        CWindowCommandKeeper& m_keeper;
    };

    bool CommandRunning() const { return m_running > 0; }

    // The object goes with the next turn of the event loop, or, while a
    // command runs, once the outermost command has returned.
    void Discard(QObject* object);
    // Takes every item out of `menu`, discarding those it owns (its
    // submenus with theirs).
    void Clear(QMenu& menu);

    // `shown` offers the items of `source` (its submenus copied, each item
    // with the source item's text, id, state and prompt); choosing one runs
    // the source item as a command of this keeper. `source` is the menu a
    // window filled and stays hidden; it must outlive `shown`'s items, or
    // they do nothing.
    void ShowThrough(const QMenu& source, QMenu& shown, QObject* context);

private:
    void ReleaseKept();

    int m_running = 0;
    std::vector<QPointer<QObject>> m_kept;
};
