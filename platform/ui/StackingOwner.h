#pragma once

class QWindow;

namespace ui {

// Makes the shown top-level `window` stand on `owner`, for the window
// manager as well as for Qt's modality. Qt tells the window manager a
// window's owner only as the window is shown: a dialog that must stay in
// front of a modal window opened after it would remain, to the window
// manager, a sibling of that window, which it stacks above the dialog again
// whenever it raises it (an owner's modal windows go above its others). A
// window standing on the modal one stays above it.
void SetStackingOwner(QWindow* window, QWindow* owner);

} // namespace ui
