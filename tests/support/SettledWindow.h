#pragma once

#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace testsupport {

// Runs the event loop until `window` sits as the user sees it in the lower
// right corner of what the screen leaves free: its frame wholly on the free
// area, the frame's lower right corner in the area's, its inside `inside`.
// The window system frames a window only after the show, and the window is
// brought in once more then, so its place is final only after that turn.
inline bool SettlesInLowerRight(const QWidget& window, QSize inside, int limitMs = 20000)
{
    return WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            const QRect frame = window.frameGeometry();
            return window.isVisible() && area.contains(frame) && frame.bottomRight() == area.bottomRight()
                && window.geometry().size() == inside;
        },
        limitMs);
}

} // namespace testsupport
