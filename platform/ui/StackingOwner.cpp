#include "platform/ui/StackingOwner.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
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
// The leading member of the library's screen record, and its iterator.
struct XcbScreen {
    std::uint32_t root;
};
struct XcbScreenIterator {
    XcbScreen* data;
    int rem;
    int index;
};

struct Xcb {
    using ChangeProperty = XcbCookie (*)(xcb_connection_t*, std::uint8_t mode, std::uint32_t window,
                                         std::uint32_t property, std::uint32_t type, std::uint8_t format,
                                         std::uint32_t length, const void* data);
    using Flush = int (*)(xcb_connection_t*);
    using GetSetup = const void* (*)(xcb_connection_t*);
    using Roots = XcbScreenIterator (*)(const void*);

    ChangeProperty change = nullptr;
    Flush flush = nullptr;
    GetSetup setup = nullptr;
    Roots roots = nullptr;
};

const Xcb& Library()
{
    static const Xcb xcb = [] {
        Xcb found;
        if (void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD)) {
            found.change = reinterpret_cast<Xcb::ChangeProperty>(dlsym(library, "xcb_change_property"));
            found.flush = reinterpret_cast<Xcb::Flush>(dlsym(library, "xcb_flush"));
            found.setup = reinterpret_cast<Xcb::GetSetup>(dlsym(library, "xcb_get_setup"));
            found.roots = reinterpret_cast<Xcb::Roots>(dlsym(library, "xcb_setup_roots_iterator"));
        }
        return found;
    }();
    return xcb;
}

xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

constexpr std::uint8_t kReplace = 0;
constexpr std::uint32_t kWindowAtom = 33;
constexpr std::uint32_t kTransientForAtom = 68;

// Writes the owner property Qt wrote as it showed `window`.
bool WriteOwner(QWindow* window, std::uint32_t ownerId)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !Library().change || !window->handle())
        return false;
    Library().change(connection, kReplace, static_cast<std::uint32_t>(window->winId()), kTransientForAtom,
                     kWindowAtom, 32, 1, &ownerId);
    return true;
}

void SendRequests()
{
    if (xcb_connection_t* connection = Connection(); connection && Library().flush)
        Library().flush(connection);
}

// The root window of the program's screen: a window standing on it stands,
// by the desktop's conventions, on every window of its program.
std::uint32_t Root()
{
    xcb_connection_t* connection = Connection();
    if (!connection || !Library().setup || !Library().roots)
        return 0;
    const void* setup = Library().setup(connection);
    const XcbScreenIterator screens = setup ? Library().roots(setup) : XcbScreenIterator{};
    return screens.data ? screens.data->root : 0;
}
#else
bool WriteOwner(QWindow*, std::uint32_t) { return false; }
void SendRequests() {}
std::uint32_t Root() { return 0; }
#endif

void TellWindowManager(QWindow* window, QWindow* owner)
{
    if (!owner->handle() || !WriteOwner(window, static_cast<std::uint32_t>(owner->winId())))
        return;
    // The window manager stacks by the new owner only from the next raise.
    Raise(window);
}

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
            // Exposes come in bursts: the window manager is told once.
            m_owner->removeEventFilter(this);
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

void StandOnTheProgram(QWindow* window)
{
    if (!window || !window->isVisible())
        return;
    if (const std::uint32_t root = Root())
        WriteOwner(window, root);
    Raise(window);
}

void Raise(QWindow* window)
{
    if (!window)
        return;
    window->raise();
    SendRequests();
}

} // namespace ui
