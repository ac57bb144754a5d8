#pragma once
// A statement executed through SQLite's own interface on the connection that Qt's SQLite driver
// opened: the same database, lock and transaction, without Qt's per-row cost of binding through
// QSqlResult (about ten times the work of SQLite itself for a one-row insert). Used only where
// the program and Qt's driver share one SQLite library, which the build checks.
#include "db/encodedvalue.h"
#include <memory>
#include <optional>

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <span>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace exam {

// Turns SQLite's memory statistics off for the whole program. Debian's SQLite has no lookaside
// memory, so with the statistics on every small allocation of a statement takes a global lock:
// about a sixth of a bulk insert's time. Nothing here reads the statistics. Call it first thing
// in main(), before any connection (the SQLite3 ODBC driver's included) starts the library;
// later it does nothing.
void configureSqliteLibrary();

// Texts are bound without a copy: SQLite keeps pointing at the caller's bytes after a call, but
// every call binds all parameters again (NULL for a value not given) before it steps, so nothing
// reads them after the call returns. The statement must go before Qt closes the connection.
class SqliteStatement
{
public:
    // Nothing when `db` is not Qt's SQLite driver, or the build has no direct path.
    static std::unique_ptr<SqliteStatement> open(QSqlDatabase db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isPrepared() const { return m_statement != nullptr; }
    // Binds `values` in order as Statement binds them through Qt (an invalid value as NULL, a
    // null text as the empty text) and runs the statement to its end.
    bool exec(const QVariantList &values);
    // Binds `values` in order and runs the statement to its end. SQLite takes the texts' bytes
    // as they are, with no conversion and no copy: they must stay unchanged until the call
    // returns.
    bool execEncoded(std::span<const EncodedValue> values);
    int rowsAffected() const { return m_rowsAffected; }
    QString lastError() const { return m_error; }

private:
    SqliteStatement() = default;
    int bind(int index, const QVariant &value);
    int bindText(int index, const QString &text);
    bool step(); // runs the bound statement to its end

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    int m_parameters = 0;
    std::vector<QByteArray> m_ascii; // per parameter: the bytes of its ASCII text
    int m_rowsAffected = 0;
    QString m_error;
};

// A query read row by row through SQLite's own interface on Qt's connection, for a snapshot
// too large to hold as values first. Each value reads as Qt's driver would give it.
class SqliteCursor
{
public:
    // Nothing when `db` is not Qt's SQLite driver, the build has no direct path, or the query
    // cannot be prepared.
    static std::unique_ptr<SqliteCursor> open(QSqlDatabase db, const QString &sql);
    ~SqliteCursor();
    SqliteCursor(const SqliteCursor &) = delete;
    SqliteCursor &operator=(const SqliteCursor &) = delete;

    // The next row; false at the end, and when the read failed (failed()).
    bool next();
    bool failed() const { return m_failed; }
    int columnCount() const;
    bool isNull(int column) const;
    // Whether the value is stored as an integer, which number() then reads as it is.
    bool isInteger(int column) const;
    // The value's toString() and toLongLong(), as of Qt's value.
    QString text(int column) const;
    // The same, as `same` itself when it reads so, without making the text anew.
    QString text(int column, const QString &same) const;
    qint64 number(int column) const;
    // A text value of plain ASCII as the very bytes SQLite holds, valid until the next row; a
    // null view for any other value.
    QByteArrayView asciiText(int column) const;
    // The value itself, as Qt's driver gives it.
    QVariant value(int column) const;

private:
    SqliteCursor() = default;
    sqlite3_stmt *m_statement = nullptr;
    bool m_failed = false;
};

// A query's rows read through SQLite's own interface on Qt's connection, into the very values Qt's
// driver gives (an integer as qlonglong, a real as double, a blob as QByteArray, text as QString,
// Null as a null QString) and the column names as it gives them. Nothing when `db` is not Qt's
// SQLite driver, the build has no direct path, a parameter is not a text, or anything fails: the
// query is then left to Qt, which runs it again and reports its errors as ever. Except when the
// database is busy or locked past the connection's busy time: `busy`, when given, then receives
// SQLite's message, and the query is not to be asked again.
struct SqliteRows
{
    QStringList columns;
    QVector<QVector<QVariant>> rows;
};
std::optional<SqliteRows> readSqliteRows(QSqlDatabase db, const QString &sql,
                                         const QVariantList &params, QString *busy = nullptr);

} // namespace exam
