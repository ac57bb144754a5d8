#pragma once
// ODBC connection strings built so that no setting can add another keyword.
#include "settings/settings.h"

#include <QString>

namespace exam {

// Brace-quotes a value when it holds ';', '{', '}', '=' or blanks (every '}' doubled inside).
QString quoteOdbcValue(const QString &value);

// The school database's connection string for Qt's ODBC driver: the data source name, then
// UID, PWD and (when not empty) DATABASE. It is passed whole as the database name, because the
// driver would append user and password unquoted.
QString schoolConnectionString(const Settings &settings);

// Qt's ODBC driver treats a database name holding ".dsn" as a file data source: such a string
// cannot be passed safely. Returns an error text in that case, an empty text otherwise.
QString connectionStringProblem(const QString &connectionString);

} // namespace exam
