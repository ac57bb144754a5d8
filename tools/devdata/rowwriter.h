#pragma once
// Writes many rows into one table quickly: rows are gathered and sent as multi-row inserts
// through statements prepared once.
#include "db/statement.h"

#include <memory>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

namespace exam::devdata {

class RowWriter
{
public:
    RowWriter(QSqlDatabase db, const QString &table, const QStringList &columns,
              int rowsPerStatement = 64);
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // Adds one row (one value per column, in column order); may send a full batch.
    bool add(const QVariantList &row);
    // Sends the rows still gathered. Call once after the last add().
    bool finish();

    int rowsWritten() const { return m_written; }
    QString lastError() const { return m_error; }

private:
    bool send(int rows);
    QString insertText(int rows) const;

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_columns;
    int m_batchRows;
    QVariantList m_pending;
    std::unique_ptr<Statement> m_batch;
    std::unique_ptr<Statement> m_single;
    int m_written = 0;
    QString m_error;
};

} // namespace exam::devdata
