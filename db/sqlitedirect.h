#pragma once
// A statement executed through SQLite's own interface on the connection that Qt's SQLite driver
// opened: the same database, lock and transaction, without Qt's per-row cost of binding through
// QSqlResult (about ten times the work of SQLite itself for a one-row insert). Used only where
// the program and Qt's driver share one SQLite library, which the build checks.
#include <memory>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace exam {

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
    int rowsAffected() const { return m_rowsAffected; }
    QString lastError() const { return m_error; }

private:
    SqliteStatement() = default;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    int m_rowsAffected = 0;
    QString m_error;
};

} // namespace exam
