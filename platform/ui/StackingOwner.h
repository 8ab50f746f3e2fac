#pragma once

class QWindow;

namespace ui {

// Makes the shown top-level `window` stand on `owner`, for the window
// manager as well as for Qt's modality. Qt tells the window manager a
// window's owner only as the window is shown: a box that must stay in front
// of a modal window opened before it would remain, to the window manager, a
// window of its own, which it may stack under that window or under the main
// window.
void SetStackingOwner(QWindow* window, QWindow* owner);

// Makes the shown top-level `window`, to the window manager, a window of
// the whole program (a transient of its group): it is kept in front of every
// window of the program, modal windows shown after it included, whichever of
// them the window manager raises. A window manager stacks a window's modal
// windows over the others standing on it (openbox does so on every raise of
// any of them), so a dialog standing on one window of the program would go
// under a modal window opened later, raised or not. Qt's owner of the
// window, for its modality, stays as it is. Told again after every show,
// since Qt tells its own owner as it shows the window.
void StandOnTheProgram(QWindow* window);

// Raises the shown top-level `window` now. Qt hands a raise to the window
// system only with its next request that waits for an answer or as the next
// event arrives: a window raised while nothing else happens would stay where
// it is, and be raised later, after the window manager stacked other windows
// over it meanwhile.
void Raise(QWindow* window);

} // namespace ui
