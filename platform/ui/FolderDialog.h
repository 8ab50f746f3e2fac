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

// The system's file dialog over `owner`, titled `title`, opened at `start`
// (a folder, or a file in one) with `filter`: a file to open, or with
// `save` one to save to (`confirmOverwrite`: asking before one that exists
// is replaced). Empty when the user cancelled, or when `owner` was closed
// and freed while the dialog was up (the session's end closes every
// window): the dialog then went with it.
QString ChooseFile(QWidget* owner, bool save, const QString& title, const QString& start, const QString& filter,
                   bool confirmOverwrite = true);

} // namespace ui
