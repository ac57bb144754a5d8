#include "db/appstate.h"

namespace exam {

QString AppState::settingsFile() const
{
    return AppPath + QStringLiteral("/ASSISTANT.INI");
}

QString AppState::markingFile() const
{
    return AppPath + QStringLiteral("/exam.mdb");
}

QString AppState::termPrefix() const
{
    return SchoolYear + QStringLiteral("學年第") + Semester + QStringLiteral("學期") + ExamName;
}

QString AppState::rosterTable() const
{
    return QStringLiteral("periodical") + ExamNo;
}

bool AppState::examChosen() const
{
    // Ordinal comparison, as the menu has always done it: "1".."3" (and anything else that sorts
    // after "0") counts as chosen.
    return QString::compare(ExamNo, QStringLiteral("0"), Qt::CaseSensitive) > 0;
}

} // namespace exam
