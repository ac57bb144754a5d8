#include "settings/settings.h"

#include "settings/inidocument.h"
#include "settings/inifile.h"
#include "settings/numeric.h"
#include "settings/scramble.h"

#include <QFileInfo>
#include <QSysInfo>

namespace exam {
namespace {

const QString Section = QStringLiteral("SCHOOL");
const QString DefaultAdminPassword = QStringLiteral("5209");

// All eleven keys in the order they are written.
QList<std::pair<QString, QString>> storedEntries(const Settings &s)
{
    return {
        {QStringLiteral("SERVER"), s.ServerName},
        {QStringLiteral("DATABASENAME"), s.DatabaseName},
        {QStringLiteral("USER"), s.DbUser},
        {QStringLiteral("PASSWD"), EncodeSetting(s.DbPassword)},
        {QStringLiteral("SYEAR"), s.SchoolYear},
        {QStringLiteral("SSEMESTER"), s.Semester},
        {QStringLiteral("SEXAMNO"), s.ExamNo},
        {QStringLiteral("SEXAMNAME"), s.ExamName},
        {QStringLiteral("SINGLE"), QString::number(s.DedicatedOperator)},
        {QStringLiteral("ADMSYSTYPE"), QStringLiteral("3")},
        {QStringLiteral("ADMPASSWD"), EncodeSetting(s.AdminPassword)},
    };
}

Settings firstRunSettings()
{
    Settings s;
    s.ServerName = QStringLiteral("KVT5830");
    s.DatabaseName = QStringLiteral("junior");
    s.DbUser = QStringLiteral("kvt5830");
    s.DbPassword = QString();
    s.SchoolYear = QStringLiteral("94");
    s.Semester = QStringLiteral("1");
    s.ExamNo = QStringLiteral("0");
    s.ExamName = QString();
    s.DedicatedOperator = 0;
    s.AdminPassword = DefaultAdminPassword;
    return s;
}

Settings readSettings(const QString &fileName, QString *problem)
{
    // The file is read once and every key looked up in it, with each key's read default.
    const IniDocument document = readIniFile(fileName, nullptr, problem);
    auto read = [&](const char *key, const QString &defaultValue) {
        return StringFormINI(document, Section, QLatin1String(key), defaultValue);
    };
    Settings s;
    s.ServerName = read("SERVER", localHostName());
    s.DatabaseName = read("DATABASENAME", QStringLiteral("shdb"));
    s.DbUser = read("USER", QStringLiteral("kvt5830"));
    s.DbPassword = DecodeSetting(read("PASSWD", QString()));
    s.SchoolYear = read("SYEAR", QStringLiteral("94"));
    s.Semester = read("SSEMESTER", QStringLiteral("1"));
    s.ExamNo = read("SEXAMNO", QStringLiteral("0"));
    s.ExamName = read("SEXAMNAME", QString());
    s.DedicatedOperator = roundToInt16(leadingNumber(read("SINGLE", QStringLiteral("0"))));
    s.AdminPassword = DecodeSetting(read("ADMPASSWD", EncodeSetting(DefaultAdminPassword)));
    return s;
}

} // namespace

SettingsLoadResult loadSettingsFile(const QString &fileName, Settings &settings)
{
    SettingsLoadResult result;
    if (QFileInfo::exists(fileName)) {
        settings = readSettings(fileName, &result.notice);
        return result;
    }
    result.firstRun = true;
    settings = firstRunSettings();
    result.ok = writeIniEntries(fileName, Section, storedEntries(settings), &result.error);
    return result;
}

bool saveSettingsFile(const QString &fileName, const Settings &settings, QString *error)
{
    return writeIniEntries(fileName, Section, storedEntries(settings), error);
}

QString localHostName()
{
    return QSysInfo::machineHostName();
}

} // namespace exam
