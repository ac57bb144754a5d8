#pragma once
// Statements that change data: prepared once, executed with bound values, committed by the
// connection's own autocommit unless a Transaction is open. On SQLite they run through SQLite's
// own interface (db/sqlitedirect.h).
#include "db/encodedvalue.h"

#include <memory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <span>

namespace exam {

class SqliteStatement;
class WatchedConnection;

class Statement
{
public:
    Statement(QSqlDatabase db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool isPrepared() const { return m_prepared; }
    // Binds `values` in order and executes. False with the driver's message on failure.
    bool exec(const QVariantList &values = {});
    // The same with values the caller keeps encoded. On SQLite the texts go in as they are,
    // with no conversion and no copy: the quickest way to run a statement for many rows.
    bool execEncoded(std::span<const EncodedValue> values);
    int rowsAffected() const { return m_rowsAffected; }
    QString lastError() const { return m_error; }

private:
    std::unique_ptr<SqliteStatement> m_direct;    // on SQLite; otherwise the query below
    std::shared_ptr<WatchedConnection> m_watched; // the time limit of a school statement
    QSqlQuery m_query;
    bool m_prepared = false;
    qsizetype m_parameterCount = 0; // on the query's path: the statement's parameter markers
    int m_rowsAffected = 0;
    QString m_error;
};

// A value as a Statement binds it: a null QString is the empty text, which is what the transfers
// mean by it; a real NULL is an invalid QVariant. Anything else is itself.
QVariant bindableValue(const QVariant &value);

// One statement, prepared and run once.
bool execute(QSqlDatabase db, const QString &sql, const QVariantList &values = {},
             QString *error = nullptr, int *rowsAffected = nullptr);

// A transaction that rolls back unless committed. On SQLite it takes the write lock when it
// begins (BEGIN IMMEDIATE), waiting at most the connection's busy time for another writer, so
// that a run either holds the database for all its writes or learns at once that it cannot;
// elsewhere it turns autocommit off.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    bool isActive() const { return m_active; }
    // The driver's reason when the transaction could not begin or commit.
    QString lastError() const { return m_error; }
    bool commit();
    void rollback();

private:
    bool run(const QString &sqliteSql, bool (QSqlDatabase::*generic)());

    QSqlDatabase m_db;
    bool m_sqlite = false;
    bool m_active = false;
    QString m_error;
};

} // namespace exam
