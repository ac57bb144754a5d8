#pragma once
// Reads a query's rows straight from the ODBC driver in blocks of bound columns: one driver call
// a block instead of two a field, and none of the per-column attribute calls Qt makes after every
// execute (on PostgreSQL each of those costs a catalog query on the server).
//
// Only plain text and number columns are read this way, into the same values Qt's ODBC driver
// gives. Anything else (another driver, other column types, a value longer than its column
// claims, any error) returns nothing and leaves the query to Qt, which then runs it again and
// reports its errors as ever; the reads are plain selects, so running one twice is harmless.
#include <optional>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace exam {

struct OdbcRows
{
    QStringList columns; // as the driver names them, cut at a NUL
    QVector<QVector<QVariant>> rows;
};

// The SQLite3 ODBC driver reports non-ASCII column names followed by a NUL and stray bytes; the
// text before the NUL is the name.
QString cleanColumnName(QString name);

std::optional<OdbcRows> readOdbcRows(QSqlDatabase db, const QString &sql,
                                     const QVariantList &params);

} // namespace exam
