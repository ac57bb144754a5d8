#pragma once
// The application's own name and version texts, shared by the windows that show them.
#include "version.h" // generated from the project version

#include <QString>

namespace exam::gui {

// The main window's caption; message boxes of the program carry it as their title.
inline QString appTitle()
{
    return QStringLiteral("小幫手");
}

// "1.0.0": major, minor and revision of the program version.
inline QString versionText()
{
    return QStringLiteral(EXAM_VERSION_STRING);
}

} // namespace exam::gui
