#pragma once
// A fully fetched, read-only snapshot of a query result: the exact size before the first row,
// values by column name with Null kept apart from empty text, and a forward search that stays
// fast when called once per row (an index per searched column, built on first use).
#include <memory>
#include <optional>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace exam {

class Snapshot
{
public:
    Snapshot() = default;
    Snapshot(QStringList columns, QVector<QVector<QVariant>> rows);

    int size() const { return int(m_rows.size()); }
    const QStringList &columns() const { return m_columns; }
    int columnIndex(const QString &name) const; // case-insensitive; -1 when missing

    void toFirst() { m_pos = 0; }
    void next()
    {
        if (m_pos < size())
            ++m_pos;
    }
    bool atEnd() const { return m_pos >= size(); } // past the last row
    int position() const { return m_pos; }

    // Value of a column in the current row; a Null value is a null QVariant.
    QVariant value(const QString &column) const;
    QVariant value(int row, int column) const;
    // As value(row, column), without a copy: for loops that look at every value of a row.
    const QVariant &at(int row, int column) const;
    bool isNull(const QString &column) const { return value(column).isNull(); }
    // The column's value as text, Null giving the empty text.
    QString text(const QString &column) const;

    // Forward search from the current row for the first row whose column equals `value` (text
    // compared exactly). Moves to it and returns true, or moves past the end and returns false.
    bool findNext(const QString &column, const QString &value);

private:
    QStringList m_columns;
    QVector<QVector<QVariant>> m_rows;
    int m_pos = 0;
    // column index -> (text value -> ascending row numbers)
    mutable QHash<int, QHash<QString, QVector<int>>> m_index;
};

// Opens `sql` (with `params` bound in order) and fetches every row; over ODBC in blocks where
// the columns allow it (db/odbcreader.h), on SQLite through SQLite's own interface
// (db/sqlitedirect.h). Returns nothing when the query cannot be opened;
// `error`, when given, then receives the driver's message. A failure that the driver reports as
// transient (busy, locked) is retried up to 10 times, at once, except on Qt's SQLite driver,
// which has already waited the connection's busy time.
std::optional<Snapshot> openSnapshot(QSqlDatabase db, const QString &sql,
                                     const QVariantList &params = {}, QString *error = nullptr);

} // namespace exam
