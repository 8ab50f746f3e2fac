#pragma once

#include <functional>

namespace ui {

// Runs `work` on a worker thread while the GUI thread keeps turning its
// event loop without the user's input: windows repaint, timers and posted
// messages are served, and `tick` (when given) runs on the GUI thread every
// `tickMs` milliseconds, so a progress bar can follow. Returns when the work
// is done; an exception thrown by the work is thrown again here. `data`
// names what the work changes: ServedWorkChanges tells the windows that draw
// from it to wait. Called from another thread, or without a QApplication,
// it runs the work directly.
void RunServed(const void* data, const std::function<void()>& work, const std::function<void()>& tick = {},
               int tickMs = 50);

// True on the GUI thread while a RunServed work changes `data`.
bool ServedWorkChanges(const void* data);

} // namespace ui
