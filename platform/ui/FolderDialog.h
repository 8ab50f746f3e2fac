#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ui {

// Every folder browser of the program goes through here: the system's
// folder dialog titled `title`, opened at `current`. An empty answer means
// the user cancelled. GUI thread only.
QString ChooseFolder(QWidget* owner, const QString& title, const QString& current);

// Replaces what shows the folder browser (tests answer from a script);
// returns the handler it replaced. An empty handler restores the real one.
using FolderChooser = std::function<QString(QWidget* owner, const QString& title, const QString& current)>;
FolderChooser SetFolderChooser(FolderChooser chooser);

} // namespace ui
