#pragma once
// The process-wide state of one running program: the settings copies and what start-up learns.
// One Session object (session.h) owns it; nothing here is a global.
#include "settings/settings.h"

#include <QString>
#include <array>

namespace exam {

struct AppState : Settings
{
    QString appPath;                   // the marking system's folder, no trailing separator
    std::array<QString, 10> examNames; // assessment names offered in the settings dialog
    QString schoolNumber;              // read from basbas by loadSchoolNumber
    bool schoolConnected = false;
    QString schoolConnectionString;
    QString markingConnectionString;

    QString settingsFile() const; // appPath + "/ASSISTANT.INI"
    QString markingFile() const;  // appPath + "/exam.mdb", in any letter case
    // schoolYear + "學年第" + semester + "學期" + examName
    QString termPrefix() const;
    // "periodical" + examNumber
    QString rosterTable() const;
    // An assessment is chosen: examNumber is 1, 2 or 3.
    bool examChosen() const;
};

} // namespace exam
