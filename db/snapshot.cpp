/*
 * Holds a fully fetched result as column names and rows, read by position or by column name, with
 * findNext building one value-to-rows index per searched column on its first search. openSnapshot
 * records the read in any live trace and then tries three readers in order. The first is the ODBC
 * block reader. The second is SQLite's own interface, tried only when the connection has no watch.
 * The last is a forward-only QSqlQuery loop, which applies the time limit and repeats transient
 * failures.
 */
#include "db/snapshot.h"

#include "db/odbcreader.h"
#include "db/readtrace.h"
#include "db/sqlitedirect.h"
#include "db/timelimit.h"

#include <algorithm>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace exam {

namespace {

// The loop runs attempts 0 through 10, so a transient failure is asked at most eleven times in
// all.
constexpr int MaxRetries = 10;

// A failure worth repeating at once: the database was busy or locked by another writer.
bool isTransient(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("5") || code == QLatin1String("6"))
        return true; // SQLITE_BUSY, SQLITE_LOCKED
    // Drivers that report no SQLite code are matched by their message text, ignoring case.
    const QString text = error.databaseText();
    return text.contains(QLatin1String("database is locked"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("database is busy"), Qt::CaseInsensitive);
}

} // namespace

Snapshot::Snapshot(QStringList columns, QVector<QVector<QVariant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

int Snapshot::columnIndex(const QString &name) const
{
    // Called for every value a transfer reads: the exact spelling first, as nearly every caller
    // writes it, before the slower comparison that ignores case.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i) == name)
            return i;
    }
    // Reached only when nothing matches exactly: with columns "ID" and "id", asking for "Id"
    // returns whichever comes first.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Snapshot::value(int row, int column) const
{
    // A current row past the end, or a column index of -1 from a missing name, gives a null
    // QVariant, the same as a Null value.
    if (row < 0 || row >= size() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows.at(row).at(column);
}

const QVariant &Snapshot::at(int row, int column) const
{
    // Static so that the out-of-range case can still return a reference that outlives the call.
    static const QVariant null;
    if (row < 0 || row >= size() || column < 0 || column >= m_columns.size())
        return null;
    return m_rows.at(row).at(column);
}

QVariant Snapshot::value(const QString &column) const
{
    return value(m_pos, columnIndex(column));
}

QString Snapshot::text(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QStringLiteral("") : v.toString();
}

bool Snapshot::findNext(const QString &column, const QString &value)
{
    const int col = columnIndex(column);
    // Setting m_pos to size() makes atEnd() true, the same state as a search that found nothing.
    if (col < 0 || m_pos >= size()) {
        m_pos = size();
        return false;
    }
    auto it = m_index.find(col);
    if (it == m_index.end()) {
        // Rows are appended in ascending order, so each list is sorted, as lower_bound needs. Null
        // is keyed as empty text, so searching for "" also finds Null values.
        QHash<QString, QVector<int>> index;
        index.reserve(size());
        for (int row = 0; row < size(); ++row) {
            const QVariant &v = m_rows.at(row).at(col);
            index[v.isNull() ? QStringLiteral("") : v.toString()].append(row);
        }
        it = m_index.insert(col, std::move(index));
    }
    const auto hit = it->constFind(value);
    if (hit != it->constEnd()) {
        const QVector<int> &rows = *hit;
        // The current row counts: with rows {2, 5, 9} for a value and m_pos 5, row 5 is found
        // again, so callers step with next() before searching on.
        const auto next = std::lower_bound(rows.cbegin(), rows.cend(), m_pos);
        if (next != rows.cend()) {
            m_pos = *next;
            return true;
        }
    }
    m_pos = size();
    return false;
}

std::optional<Snapshot> openSnapshot(QSqlDatabase db, const QString &sql,
                                     const QVariantList &params, QString *error)
{
    // Recorded once per call, before any reader runs, so failing and retried reads appear exactly
    // once.
    ReadTrace::add(db, sql, params);
    const std::shared_ptr<WatchedConnection> watched = watchedConnection(db);
    auto lost = [&]() -> std::optional<Snapshot> {
        if (error)
            *error = watched->lostText();
        return std::nullopt;
    };
    if (std::optional<OdbcRows> read = readOdbcRows(db, sql, params))
        return Snapshot(std::move(read->columns), std::move(read->rows));
    if (!watched) {
        QString busy;
        // A non-empty busy text means another writer held the database; an empty one falls through
        // to Qt.
        if (std::optional<SqliteRows> read = readSqliteRows(db, sql, params, &busy)) {
            for (QString &column : read->columns)
                column = cleanColumnName(std::move(column));
            return Snapshot(std::move(read->columns), std::move(read->rows));
        }
        // Another writer holds the database: a run that cannot have it learns so after one wait.
        if (!busy.isEmpty()) {
            if (error)
                *error = busy;
            return std::nullopt;
        }
    }
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    for (int attempt = 0;; ++attempt) {
        // A lost connection is not asked again.
        if (watched && watched->lost())
            return lost();
        // Restarted before each fetch below, so the limit applies to each call rather than to the
        // whole read.
        CallWatch watch(watched);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        bool ok = query.prepare(sql);
        if (ok) {
            setQueryTimeout(query, watched.get());
            for (int i = 0; i < params.size(); ++i)
                query.bindValue(i, params.at(i));
            ok = query.exec();
        }
        if (ok) {
            const QSqlRecord record = query.record();
            QStringList columns;
            columns.reserve(record.count());
            for (int i = 0; i < record.count(); ++i)
                columns.append(cleanColumnName(record.fieldName(i)));
            QVector<QVector<QVariant>> rows;
            const int width = int(columns.size());
            for (;;) {
                watch.restart();
                if (!query.next())
                    break;
                QVector<QVariant> row;
                row.reserve(width);
                for (int i = 0; i < width; ++i)
                    row.append(query.value(i));
                rows.append(std::move(row));
            }
            // A fetch cut off at the limit ends the loop like the last row, so the rows are not
            // taken as complete.
            if (watch.lost())
                return lost();
            // A fetch error also ends the loop; such a result goes to the retry and error path
            // below.
            if (!query.lastError().isValid() || query.lastError().type() == QSqlError::NoError)
                return Snapshot(std::move(columns), std::move(rows));
        }
        if (watch.lost())
            return lost();
        const QSqlError failure = query.lastError();
        // Qt's SQLite driver has already waited out the connection's busy time: asking again
        // would only multiply the wait of a run that cannot have the database.
        if (attempt < MaxRetries && !sqlite && isTransient(failure))
            continue;
        if (error)
            *error = failure.text();
        return std::nullopt;
    }
}

} // namespace exam
