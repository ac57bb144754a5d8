#pragma once
// ODBC connection strings built so that no setting can add another keyword.
#include "settings/settings.h"

#include <QString>

namespace exam {

// Brace-quotes a value when it holds ';', '{', '}', '=' or blanks (every '}' doubled inside).
QString quoteOdbcValue(const QString &value);

// The school database's ODBC connection string: DSN, UID, PWD and (when not empty) DATABASE,
// each value quoted as needed. The password is in it: never show or log this text.
QString schoolConnectionString(const Settings &settings);

// What to hand Qt's ODBC driver as the database name so that it sends `connectionString`
// unchanged. The whole string goes there, because the driver would append user and password
// unquoted.
QString qtOdbcDatabaseName(const QString &connectionString);

// Qt's ODBC driver treats a database name holding ".dsn" as a file data source: such a string
// cannot be passed safely. Returns an error text in that case, an empty text otherwise.
QString connectionStringProblem(const QString &connectionString);

} // namespace exam
