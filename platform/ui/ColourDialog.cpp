#include "platform/ui/ColourDialog.h"

#include "platform/ui/GuardedDialog.h"

#include <QColorDialog>

namespace ui {

QColor ChooseColour(QWidget* owner, const QColor& initial)
{
    // On the heap: a dialog on this stack would be freed twice, by its
    // freed owner and by this function's end.
    const CGuardedDialog<QColorDialog> dialog(new QColorDialog(initial, owner));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    return accepted && dialog ? dialog->selectedColor() : QColor();
}

} // namespace ui
