#include "db/appstate.h"

#include <QDir>
#include <QFileInfo>

namespace exam {

QString AppState::settingsFile() const
{
    return appPath + QStringLiteral("/ASSISTANT.INI");
}

QString AppState::markingFile() const
{
    // The marking system lives on Windows, where "Exam.mdb" is the same file: any letter case
    // is taken, the exact name first.
    const QString name = QStringLiteral("exam.mdb");
    const QString exact = appPath + QLatin1Char('/') + name;
    if (QFileInfo(exact).isFile())
        return exact;
    // Name filters ignore letter case unless told otherwise.
    const QStringList found = QDir(appPath).entryList({name}, QDir::Files, QDir::Name);
    return found.isEmpty() ? exact : appPath + QLatin1Char('/') + found.first();
}

QString AppState::termPrefix() const
{
    return schoolYear + QStringLiteral("學年第") + semester + QStringLiteral("學期") + examName;
}

QString AppState::rosterTable() const
{
    return QStringLiteral("periodical") + examNumber;
}

bool AppState::examChosen() const
{
    // Only the three assessments have a roster table and a name; any other stored number chooses
    // none, as "0" does.
    return examNumber == QLatin1String("1") || examNumber == QLatin1String("2") ||
           examNumber == QLatin1String("3");
}

} // namespace exam
