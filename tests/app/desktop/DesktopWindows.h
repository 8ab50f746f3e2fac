#pragma once

// The desktop as its window manager and its X server see the program's
// windows, and the user's hand on its pointer.
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QWidget>

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace desktoptest {

// The desktop's windows from the bottom of the window manager's stack
// to its top.
inline std::vector<WId> Stacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(10000);
    std::vector<WId> ids;
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    for (const QString& id : out.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.push_back(WId(id.trimmed().toULongLong(nullptr, 16)));
    return ids;
}

// Whether `upper` lies above `lower` in the window manager's stack.
inline bool StackedAbove(const QWidget& upper, const QWidget& lower)
{
    const std::vector<WId> ids = Stacking();
    const auto at = [&ids](const QWidget& w) { return std::find(ids.begin(), ids.end(), w.winId()) - ids.begin(); };
    return at(upper) < std::ptrdiff_t(ids.size()) && at(lower) < std::ptrdiff_t(ids.size()) && at(upper) > at(lower);
}

// A click of the left button at the screen's point `at`, made by the X
// server's test extension on the desktop's pointer: it reaches the program
// as a user's click does, through the window manager and the program's
// handling of the user's input, which Qt's own test clicks pass by. False
// when the extension's library (which the X utilities bring) is missing.
inline bool PointerClickAt(QPoint at)
{
    struct Display;
    using OpenDisplay = Display* (*)(const char*);
    using CloseDisplay = int (*)(Display*);
    using Sync = int (*)(Display*, int);
    using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
    using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
    static void* const x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    static void* const xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!x11 || !xtst)
        return false;
    const auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
    const auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
    const auto motion = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
    const auto button = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
    if (!open || !close || !sync || !motion || !button)
        return false;
    Display* display = open(nullptr);
    if (!display)
        return false;
    motion(display, -1, at.x(), at.y(), 0);
    sync(display, 0);
    button(display, 1, 1, 0);
    button(display, 1, 0, 0);
    sync(display, 0);
    close(display);
    return true;
}

// The same click in the middle of `widget`.
inline bool PointerClick(const QWidget& widget)
{
    return PointerClickAt(widget.mapToGlobal(widget.rect().center()));
}

} // namespace desktoptest
