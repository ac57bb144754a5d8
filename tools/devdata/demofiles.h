#pragma once
// Ready-to-use demo copies of both databases on disk or on a server: what the exam-demo tool,
// the tests and the benchmark set up.
#include "tools/devdata/generator.h"

#include <QString>

namespace exam::devdata {

struct DemoFolderOptions
{
    SchoolSize size = smallSchool();
    DemoTerm term;
    quint32 seed = 1;
    QString dataSource = QStringLiteral("exam_demo"); // ODBC data source name for SERVER
    bool replace = false;                             // replace the files of an earlier demo folder
};

// File names inside a demo folder.
QString demoMarkingFile(const QString &folder);  // exam.mdb
QString demoSchoolFile(const QString &folder);   // school.db
QString demoSettingsFile(const QString &folder); // ASSISTANT.INI
QString demoOdbcIniFile(const QString &folder);  // odbc.ini

// Makes `folder` a program folder: an SQLite exam.mdb with every table (write-ahead journal), a
// filled SQLite school database, ASSISTANT.INI pointing at it through the data source
// `dataSource` and the assessment 1 of the term, and an odbc.ini that defines that data source
// for the SQLite3 ODBC driver (use it with ODBCINI). Refuses to overwrite unless `replace`.
bool createDemoFolder(const QString &folder, const DemoFolderOptions &options, QString *error,
                      SchoolSummary *summary = nullptr);

// An SQLite school database file (write-ahead journal) with every table, filled.
bool createSchoolFile(const QString &file, const SchoolSize &size, const DemoTerm &term,
                      quint32 seed, bool replace, QString *error, SchoolSummary *summary = nullptr);

// Fills the school database behind an ODBC connection string (DSN=...;UID=...;PWD=...;
// DATABASE=...), creating the tables when basbas is missing.
bool fillSchoolOdbc(const QString &connectionString, const SchoolSize &size, const DemoTerm &term,
                    quint32 seed, QString *error, SchoolSummary *summary = nullptr);

// markScores on the exam.mdb of a demo folder.
bool markFolderScores(const QString &folder, const QString &examNo, quint32 seed, QString *error,
                      int *rowsMarked = nullptr);

} // namespace exam::devdata
