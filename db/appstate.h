#pragma once
// The process-wide state of one running program: the settings copies and what start-up learns.
// One Session object (session.h) owns it; nothing here is a global.
#include "settings/settings.h"

#include <QString>
#include <array>

namespace exam {

struct AppState : Settings
{
    QString AppPath;                  // the marking system's folder, no trailing separator
    std::array<QString, 10> ExamNames; // assessment names offered in the settings dialog
    QString SchoolNo;                 // read from basbas by LoadSchoolNumber
    bool SchoolConnected = false;
    QString SchoolConnString;
    QString ExamConnString;

    QString settingsFile() const;     // AppPath + "/ASSISTANT.INI"
    QString markingFile() const;      // AppPath + "/exam.mdb", in any letter case
    // SchoolYear + "學年第" + Semester + "學期" + ExamName
    QString termPrefix() const;
    // "periodical" + ExamNo
    QString rosterTable() const;
    // An assessment is chosen: ExamNo is 1, 2 or 3.
    bool examChosen() const;
};

} // namespace exam
