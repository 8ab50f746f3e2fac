#include "platform/ui/FolderDialog.h"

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
    return QFileDialog::getExistingDirectory(owner, title, current);
}

FolderChooser SetFolderChooser(FolderChooser chooser)
{
    return std::exchange(Chooser(), std::move(chooser));
}

} // namespace ui
