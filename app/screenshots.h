#pragma once
// Pictures of the windows for the documentation, filled with demo values; needs no database.
#include <QString>

namespace exam::gui {

// Writes mainwindow.png, mainwindow-menu.png, mainwindow-progress.png, login.png,
// parameters.png and about.png into `folder`. False with a reason when a file cannot be written.
bool writeScreenshots(const QString &folder, QString *error);

} // namespace exam::gui
