#pragma once
// Development and demo copies of the two databases: schemas and generated data. Used by the
// tools, the tests and the benchmark; never by the program itself.
#include <QSqlDatabase>
#include <QString>

namespace exam::devdata {

// Creates an SQLite marking database (exam.mdb stand-in) at `path` with every table.
bool createMarkingDatabase(const QString &path, QString *error = nullptr);

// Creates the school database's tables on an open connection (SQLite or PostgreSQL).
bool createSchoolSchema(QSqlDatabase db, QString *error = nullptr);

// Runs a script of statements separated by ";" at line ends.
bool runScript(QSqlDatabase db, const QString &script, QString *error = nullptr);

} // namespace exam::devdata
