#pragma once
// The values kept in ASSISTANT.INI (section SCHOOL), in plain form.
#include <QString>

namespace exam {

struct Settings
{
    QString dataSourceName;       // SERVER: ODBC data source name of the school database
    QString databaseName;         // DATABASENAME: catalog on that server
    QString databaseUser;         // USER
    QString databasePassword;     // PASSWD, stored scrambled
    QString adminPassword;        // ADMPASSWD, stored scrambled
    QString schoolYear;           // SYEAR, unpadded ("94")
    QString semester;             // SSEMESTER, "1" or "2"
    QString examNumber;           // SEXAMNO, "0" (none) to "3"
    QString examName;             // SEXAMNAME
    qint16 dedicatedOperator = 0; // SINGLE
};

// Result of loading the settings file at start-up.
struct SettingsLoadResult
{
    bool ok = true;        // false only when a first-run write failed
    bool firstRun = false; // the file was missing and has been written
    QString error;         // why the write failed, for the user
    QString notice;        // the file was read in part or not at all: the text for the user
};

// Start-up loading: writes the first-run values when the file is missing, otherwise reads every
// key with its read default. `settings` receives plain values either way.
SettingsLoadResult loadSettingsFile(const QString &fileName, Settings &settings);

// Writes all eleven keys in table order. Returns false with a reason when the file could not be
// written; `settings` is the caller's working copy and is never touched.
bool saveSettingsFile(const QString &fileName, const Settings &settings, QString *error = nullptr);

// Whether every value can be stored (the file's encoding, no line break, the length a reader
// keeps), with the reason saveSettingsFile would give when not; the file is not touched.
bool settingsStorable(const Settings &settings, QString *error = nullptr);

// The default of SERVER when the key is missing: the local computer's host name.
QString localHostName();

} // namespace exam
