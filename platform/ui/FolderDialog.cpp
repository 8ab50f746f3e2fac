#include "platform/ui/FolderDialog.h"

#include "platform/ui/GuardedDialog.h"

#include <QFileDialog>

#include <utility>

namespace ui {

namespace {

FolderChooser& Chooser()
{
    static FolderChooser chooser;
    return chooser;
}

} // namespace

QString ChooseFolder(QWidget* owner, const QString& title, const QString& current)
{
    if (Chooser())
        return Chooser()(owner, title, current);
    // On the heap, as a file's (ChooseFile).
    const CGuardedDialog<QFileDialog> dialog(new QFileDialog(owner, title, current));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    return accepted && dialog && !dialog->selectedFiles().isEmpty() ? dialog->selectedFiles().front() : QString();
}

FolderChooser SetFolderChooser(FolderChooser chooser)
{
    return std::exchange(Chooser(), std::move(chooser));
}

QString ChooseFile(QWidget* owner, bool save, const QString& title, const QString& start, const QString& filter,
                   bool confirmOverwrite)
{
    // On the heap: a dialog on this stack would be freed twice, by its
    // freed owner and by this function's end.
    const CGuardedDialog<QFileDialog> dialog(new QFileDialog(owner, title, start, filter));
    if (save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    const bool accepted = dialog->exec() == QDialog::Accepted;
    return accepted && dialog && !dialog->selectedFiles().isEmpty() ? dialog->selectedFiles().front() : QString();
}

} // namespace ui
