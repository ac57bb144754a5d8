/*
 * Loads and saves the SCHOOL section of the settings file. Every write goes through storedEntries,
 * which turns a Settings into the eleven key/value pairs with both passwords scrambled. The
 * first-run write, a save and the storability check therefore all see the same values in the same
 * order. Reading goes the other way, key by key: it unscrambles the passwords and falls back to a
 * default for each missing key. A missing file is not read; it is filled with first-run values and
 * written at once.
 */
#include "settings/settings.h"

#include "settings/inidocument.h"
#include "settings/inifile.h"
#include "settings/numeric.h"
#include "settings/scramble.h"

#include <QFileInfo>
#include <QSysInfo>

namespace exam {
namespace {

// Every key lives in this one section, and reads and writes must use the same name; otherwise
// every read falls back to its default.
const QString Section = QStringLiteral("SCHOOL");
const QString DefaultAdminPassword = QStringLiteral("5209");

// All eleven keys in the order they are written.
QList<std::pair<QString, QString>> storedEntries(const Settings &s)
{
    // ADMSYSTYPE is written as the constant 3 whatever the settings hold, and it is never read
    // back. SINGLE is written as the decimal text of the qint16.
    return {
        {QStringLiteral("SERVER"), s.dataSourceName},
        {QStringLiteral("DATABASENAME"), s.databaseName},
        {QStringLiteral("USER"), s.databaseUser},
        {QStringLiteral("PASSWD"), encodeSetting(s.databasePassword)},
        {QStringLiteral("SYEAR"), s.schoolYear},
        {QStringLiteral("SSEMESTER"), s.semester},
        {QStringLiteral("SEXAMNO"), s.examNumber},
        {QStringLiteral("SEXAMNAME"), s.examName},
        {QStringLiteral("SINGLE"), QString::number(s.dedicatedOperator)},
        {QStringLiteral("ADMSYSTYPE"), QStringLiteral("3")},
        {QStringLiteral("ADMPASSWD"), encodeSetting(s.adminPassword)},
    };
}

// These are the values written when no file exists. Some differ from the read defaults in
// readSettings: DATABASENAME is junior here and shdb there, and SERVER is a fixed name here and
// the host name there. So a file lacking a key does not read back like a fresh one.
Settings firstRunSettings()
{
    Settings s;
    s.dataSourceName = QStringLiteral("KVT5830");
    s.databaseName = QStringLiteral("junior");
    s.databaseUser = QStringLiteral("kvt5830");
    s.databasePassword = QString();
    s.schoolYear = QStringLiteral("94");
    s.semester = QStringLiteral("1");
    s.examNumber = QStringLiteral("0");
    s.examName = QString();
    s.dedicatedOperator = 0;
    s.adminPassword = DefaultAdminPassword;
    return s;
}

// problem receives readIniFile's note when the file was read in part or not at all. The lookups
// still run on the document returned, so keys it lacks take their defaults.
Settings readSettings(const QString &fileName, QString *problem)
{
    // The file is read once and every key looked up in it, with each key's read default.
    const IniDocument document = readIniFile(fileName, nullptr, problem);
    auto read = [&](const char *key, const QString &defaultValue) {
        return readIniString(document, Section, QLatin1String(key), defaultValue);
    };
    Settings s;
    s.dataSourceName = read("SERVER", localHostName());
    s.databaseName = read("DATABASENAME", QStringLiteral("shdb"));
    s.databaseUser = read("USER", QStringLiteral("kvt5830"));
    s.databasePassword = decodeSetting(read("PASSWD", QString()));
    s.schoolYear = read("SYEAR", QStringLiteral("94"));
    s.semester = read("SSEMESTER", QStringLiteral("1"));
    s.examNumber = read("SEXAMNO", QStringLiteral("0"));
    s.examName = read("SEXAMNAME", QString());
    // The stored text goes through leadingNumber and then roundToInt16 before it lands in the
    // qint16 field.
    s.dedicatedOperator = roundToInt16(leadingNumber(read("SINGLE", QStringLiteral("0"))));
    // The default is the scrambled default password, so after decodeSetting a file without
    // ADMPASSWD yields the same plain password a first run writes.
    s.adminPassword = decodeSetting(read("ADMPASSWD", encodeSetting(DefaultAdminPassword)));
    return s;
}

} // namespace

// An existing file is only read, never rewritten, and ok stays true even when the read reports a
// problem; that text goes to notice. A missing file sets firstRun and fills settings with the
// first-run values even if writing them fails; in that case ok is false and error gives the
// reason.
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

// This is a dry run of the write. Each entry is set into an empty in-memory IniDocument, and the
// first entry setValue refuses ends the check, leaving its reason in error.
bool settingsStorable(const Settings &settings, QString *error)
{
    IniDocument document;
    for (const auto &[key, value] : storedEntries(settings)) {
        if (!document.setValue(Section, key, value, error))
            return false;
    }
    return true;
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
