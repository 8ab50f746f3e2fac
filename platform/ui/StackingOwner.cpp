#include "platform/ui/StackingOwner.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdint>

#if QT_CONFIG(xcb)
#include <dlfcn.h>
#endif

namespace ui {

namespace {

#if QT_CONFIG(xcb)
// The X connection's own library, which the platform plugin has loaded:
// looked up rather than linked, so that the program needs no X library to
// build and runs unchanged where Qt draws without X.
struct XcbCookie {
    unsigned int sequence;
};
using ChangeProperty = XcbCookie (*)(xcb_connection_t*, std::uint8_t mode, std::uint32_t window, std::uint32_t property,
                                     std::uint32_t type, std::uint8_t format, std::uint32_t length, const void* data);
using Flush = int (*)(xcb_connection_t*);

constexpr std::uint8_t kReplace = 0;
constexpr std::uint32_t kWindowAtom = 33;
constexpr std::uint32_t kTransientForAtom = 68;
constexpr int kSettleMs = 250;

void TellWindowManager(QWindow* window, QWindow* owner)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window->handle() || !owner->handle())
        return;
    static void* const library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
    static const auto change =
        library ? reinterpret_cast<ChangeProperty>(dlsym(library, "xcb_change_property")) : nullptr;
    static const auto flush = library ? reinterpret_cast<Flush>(dlsym(library, "xcb_flush")) : nullptr;
    if (!change || !flush)
        return;
    const auto ownerId = static_cast<std::uint32_t>(owner->winId());
    change(x11->connection(), kReplace, static_cast<std::uint32_t>(window->winId()), kTransientForAtom, kWindowAtom,
           32, 1, &ownerId);
    flush(x11->connection());
    // The window manager stacks by the new owner only from the next raise,
    // and its own raise of the owner, which may still be on its way as the
    // owner appears, may stack by the old one: the window is raised again
    // once that is done.
    window->raise();
    QTimer::singleShot(kSettleMs, window, [window] {
        if (window->isVisible())
            window->raise();
    });
}
#else
void TellWindowManager(QWindow*, QWindow*) {}
#endif

// An owner the window manager has yet to take in (shown a moment ago, not
// on the screen yet) is no owner to it: told then, the window would stand
// on nothing. It is told once the owner is on the screen, if the window
// still stands on it.
class TellWhenExposed final : public QObject {
public:
    TellWhenExposed(QWindow* window, QWindow* owner) : QObject(owner), m_window(window), m_owner(owner)
    {
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_owner && event->type() == QEvent::Expose && m_owner->isExposed()) {
            if (m_window && m_window->transientParent() == m_owner && m_window->isVisible())
                TellWindowManager(m_window, m_owner);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWindow> m_window;
    QWindow* m_owner;
};

} // namespace

void SetStackingOwner(QWindow* window, QWindow* owner)
{
    if (!window)
        return;
    if (window->transientParent() != owner)
        window->setTransientParent(owner);
    if (!owner || !window->isVisible())
        return;
    if (owner->isExposed())
        TellWindowManager(window, owner);
    else
        new TellWhenExposed(window, owner);
}

} // namespace ui
