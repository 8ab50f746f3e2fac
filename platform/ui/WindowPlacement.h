#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// A rectangle kept from a larger screen, or from a larger main window,
// brought wholly into `room`: no larger than the room (unless `least` asks
// for more), then moved in no further than it must.
QRect FitInto(const QRect& wanted, const QRect& room, QSize least = QSize());

// Where a window may stand whole, in the coordinates its geometry is given
// in: a window inside an MDI area on the area's shown part; a top-level
// window on the available part of the screen that holds most of `wanted`
// (else of its own screen), less its frame where the frame is known.
QRect RoomFor(const QWidget* window, const QRect& wanted);

// Gives `window` the geometry a layout kept for it (its inside, as
// setGeometry takes it), brought where the user reaches all of it. Every
// window that comes back where the user left it goes through here: the
// layout may come from a larger screen than the one it opens on.
void SetRestoredGeometry(QWidget* window, const QRect& saved);

// A top-level window not shown yet is brought wholly onto its screen once
// more when it is, frame and all: its frame is known only then.
void BringInWhenShown(QWidget* window);

} // namespace ui
