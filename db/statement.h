#pragma once
// Statements that change data: prepared once, executed with bound values, committed by the
// connection's own autocommit unless a Transaction is open.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <memory>

namespace exam {

class WatchedConnection;

class Statement
{
public:
    Statement(QSqlDatabase db, const QString &sql);
    bool isPrepared() const { return m_prepared; }
    // Binds `values` in order and executes. False with the driver's message on failure.
    bool exec(const QVariantList &values = {});
    int rowsAffected() const { return m_rowsAffected; }
    QString lastError() const { return m_error; }

private:
    std::shared_ptr<WatchedConnection> m_watched; // the time limit of a school statement
    QSqlQuery m_query;
    bool m_prepared = false;
    int m_rowsAffected = 0;
    QString m_error;
};

// One statement, prepared and run once.
bool execute(QSqlDatabase db, const QString &sql, const QVariantList &values = {},
             QString *error = nullptr, int *rowsAffected = nullptr);

// A transaction that rolls back unless committed.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    bool isActive() const { return m_active; }
    bool commit();
    void rollback();

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

} // namespace exam
