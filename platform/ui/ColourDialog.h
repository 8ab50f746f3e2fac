#pragma once

#include <QColor>

class QWidget;

namespace ui {

// The system's colour dialog over `owner`, opened at `initial`: the colour
// chosen, or an invalid one when the user cancelled, or when `owner` was
// closed and freed while the dialog was up (the session's end closes every
// window): the dialog then went with it.
QColor ChooseColour(QWidget* owner, const QColor& initial);

} // namespace ui
