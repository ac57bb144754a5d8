#pragma once
// The rows a run could not write, by name: each with its key as the user knows it (exam number
// and name, class and subject, ...) and the database's reason. The final message lists the
// first of them, a text file beside exam.mdb holds them all, and the window that runs the
// transfer is handed the whole list (the batch front-end prints it).
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace exam {

class TransferUi;

// The transfer a completion message names: "學生資料匯入完成!" gives "學生資料匯入".
QString transferOf(const QString &completion);

struct RefusedRow
{
    QString key;
    QString reason;
};

class RefusedRows
{
public:
    // How many rows the message names; the file holds all of them.
    static constexpr int ShownInMessage = 20;

    void add(const QString &key, const QString &reason);
    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QVector<RefusedRow> &rows() const { return m_rows; }
    // "key: reason", one line per row.
    QStringList lines() const;

    // Writes every row into a new UTF-8 text file in `folder` named from `transfer` and `at`
    // (for example 學生資料匯入_寫入失敗_20261213-094500.txt). Returns the file, or an empty
    // text with the reason in `error`.
    QString writeFile(const QString &folder, const QString &transfer, const QDateTime &at,
                      QString *error = nullptr) const;

    // What the final message adds for these rows: the count line, the first ShownInMessage rows
    // and the file that holds them all. Writes that file and hands the list to `ui`. Empty when
    // nothing was refused.
    QString report(TransferUi &ui, const QString &folder, const QString &transfer) const;

private:
    QVector<RefusedRow> m_rows;
};

// Whether the target table already holds a row equal to the one an insert was refusing: then
// nothing was lost. Understands "insert into t(c1,c2,...) values (?,...,literal,...)".
class StoredRowCheck
{
public:
    StoredRowCheck(QSqlDatabase db, const QString &insertSql);
    bool holds(const QVariantList &values) const;

private:
    QSqlDatabase m_db;
    QString m_sql;          // counts the rows equal to the insert's, one ? per bound value
    int m_placeholders = 0; // how many values the insert binds
};

} // namespace exam
