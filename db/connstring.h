#pragma once
// ODBC connection strings that carry every setting to the driver exactly as the user typed it, and
// never let a value add another keyword.
//
// Qt's ODBC driver always opens a connection with SQLDriverConnect and the whole string; it can
// only adopt a connection opened elsewhere (SQLConnect with separate arguments) through a
// constructor its plugin does not export. So each value is written in the form its driver reads
// literally, and a value that driver cannot take at all is refused with the reason, not altered.
#include "settings/settings.h"

#include <QString>
#include <QStringList>

namespace exam {

// How a driver reads the values of a connection string (measured with the drivers):
enum class OdbcDialect {
    // The ODBC grammar: a value in braces is taken literally, each '}' inside doubled.
    Standard,
    // The PostgreSQL driver: only the password may be braced (an unbraced one is URL-decoded, so
    // "a+b" would arrive as "a b"); any other value is literal up to the next ';', braces inside
    // included, but one that begins with '{' is read as braced.
    PostgreSql,
    // The SQLite3 driver: no braces at all, every value ends at the next ';'. It has no login, and
    // takes the database file also as a "file:" address.
    Sqlite3,
};

// The dialect of a driver, from its name or library file as the driver manager lists them.
OdbcDialect dialectOfDriver(const QString &driver);

// Brace-quotes a value for the ODBC grammar: every '}' doubled, the whole in braces.
QString quoteOdbcValue(const QString &value);

struct OdbcConnectionText
{
    QStringList pieces; // "DSN=…", "UID=…", "PWD=…", "DATABASE=…" in this order, as sent
    QString problem;    // why these settings cannot be carried to the driver; empty when they can
    QString text() const { return pieces.join(QLatin1Char(';')); }
};

// The school database's connection: data source, user, password and (when not empty) catalog.
// The password is in it: never show or log it.
OdbcConnectionText schoolConnectionText(const Settings &settings, OdbcDialect dialect);

// What to hand Qt's ODBC driver so that it sends exactly `pieces`. Qt puts "DSN=" in front of a
// database name that holds neither "DRIVER=" nor "SERVER=", treats one holding ".dsn" as a file
// data source, and appends ";UID=" and ";PWD=" with the user and password as they are. A ".dsn"
// after the data source therefore travels in the user-name part.
// For a connection string given whole (a tool's argument): what to hand Qt's ODBC driver as the
// database name so that it sends the string unchanged.
QString qtOdbcDatabaseName(const QString &connectionString);

// Qt's ODBC driver treats a database name holding ".dsn" as a file data source: such a string
// cannot be passed whole. Returns an error text in that case, an empty text otherwise.
QString connectionStringProblem(const QString &connectionString);

struct QtOdbcOpenArgs
{
    QString databaseName;
    QString userName;
    QString problem; // set when Qt cannot be made to send the pieces unchanged
};
QtOdbcOpenArgs qtOdbcOpenArgs(const QStringList &pieces);

} // namespace exam
