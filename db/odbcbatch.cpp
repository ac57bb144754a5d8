#include "db/odbcbatch.h"

#include "db/odbchandles.h"
#include "db/timelimit.h"

#include <QElapsedTimer>
#include <vector>

namespace exam {

using odbc::StatementHandle;
using odbc::WideIsUtf16;

namespace {

// The first block is two rows, which have most of the time limit each, as a row-by-row
// statement has; each next one at most four times the last, as the time of the last one allows.
// (Not one row: see prepareForArrays.)
constexpr qsizetype FirstBlockRows = 2;
constexpr qsizetype MaxGrowth = 4;
// What one call may take: a small share of the school's time limit of 15 s.
constexpr qint64 BlockTargetMs = 1000;

} // namespace

struct OdbcBatch::Private
{
    Private(SQLHDBC connection, std::shared_ptr<WatchedConnection> watched)
        : watched(std::move(watched)), handle(connection)
    {
    }

    // The queued values of one marker.
    struct Column
    {
        Kind kind = Kind::Integer;
        std::vector<SQLBIGINT> numbers;
        std::vector<QString> texts;
        std::vector<SQLLEN> indicators;
        // For the call: every text copied into one buffer of equal slots.
        std::vector<char16_t> textBuffer;
        SQLLEN slotUnits = 0;
    };

    bool prepare()
    {
        return SQL_SUCCEEDED(SQLPrepareW(handle.get(), const_cast<SQLWCHAR *>(odbc::wide(sql)),
                                         SQLINTEGER(sql.size())));
    }
    bool prepareForArrays(qsizetype count);

    bool fail(const QString &reason)
    {
        error = reason.isEmpty() ? QStringLiteral("ODBC parameter array failed") : reason;
        return false;
    }
    bool lost() { return fail(watched->lostText()); }
    bool bind(qsizetype rows);

    std::shared_ptr<WatchedConnection> watched;
    QString sql;
    enum class Executed { Never, OneRowFirst, Arrays } executed = Executed::Never;
    std::vector<Column> columns;
    qsizetype rows = 0;
    qsizetype blockRows = FirstBlockRows; // a full block, as the last one's time suggests
    std::vector<SQLUSMALLINT> status = std::vector<SQLUSMALLINT>(size_t(MaxRows));
    SQLULEN processed = 0;
    QString error;
    // Last, so that it is freed before the buffers bound to it.
    StatementHandle handle;
};

bool OdbcBatch::Private::bind(qsizetype count)
{
    const SQLHSTMT statement = handle.get();
    for (size_t i = 0; i < columns.size(); ++i) {
        Column &column = columns[i];
        const auto marker = SQLUSMALLINT(i + 1);
        SQLRETURN r;
        if (column.kind == Kind::Integer) {
            r = SQLBindParameter(statement, marker, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0,
                                 0, column.numbers.data(), 0, column.indicators.data());
        } else {
            qsizetype longest = 1;
            for (qsizetype row = 0; row < count; ++row)
                longest = qMax(longest, column.texts[size_t(row)].size());
            column.slotUnits = SQLLEN(longest + 1);
            column.textBuffer.assign(size_t(count * column.slotUnits), u'\0');
            for (qsizetype row = 0; row < count; ++row) {
                const QString &text = column.texts[size_t(row)];
                // constData(): utf16() would copy a text that does not own its buffer.
                const auto *units = reinterpret_cast<const char16_t *>(text.constData());
                std::copy(units, units + text.size(),
                          column.textBuffer.begin() + row * column.slotUnits);
                if (column.indicators[size_t(row)] != SQL_NULL_DATA)
                    column.indicators[size_t(row)] = SQLLEN(text.size() * 2);
            }
            // As Qt's driver binds a text: its size in bytes, long text above 254 of them.
            const qsizetype bytes = longest * 2;
            r = SQLBindParameter(statement, marker, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                 bytes > 254 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, SQLULEN(bytes), 0,
                                 column.textBuffer.data(), column.slotUnits * 2,
                                 column.indicators.data());
        }
        if (!SQL_SUCCEEDED(r))
            return fail(odbc::diagnostic(statement));
    }
    return true;
}

// The PostgreSQL driver settles how it sends arrays at a statement's first execution: after a
// first execution of a single row it sends every later array row by row, a round trip each. A
// statement first run with one row is prepared anew before its first larger block.
bool OdbcBatch::Private::prepareForArrays(qsizetype count)
{
    if (executed == Executed::Never)
        executed = count == 1 ? Executed::OneRowFirst : Executed::Arrays;
    else if (executed == Executed::OneRowFirst && count > 1) {
        executed = Executed::Arrays;
        SQLFreeStmt(handle.get(), SQL_CLOSE);
        if (!prepare())
            return fail(odbc::diagnostic(handle.get()));
    }
    return true;
}

OdbcBatch::OdbcBatch(std::unique_ptr<Private> d) : d(std::move(d)) {}
OdbcBatch::~OdbcBatch() = default;

std::unique_ptr<OdbcBatch> OdbcBatch::open(QSqlDatabase db, const QString &sql,
                                           const QVector<Kind> &kinds)
{
    if constexpr (!WideIsUtf16)
        return nullptr;
    const SQLHDBC connection = odbc::connectionHandle(db);
    if (connection == SQL_NULL_HDBC || kinds.isEmpty())
        return nullptr;
    SQLUINTEGER counts = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_PARAM_ARRAY_ROW_COUNTS, &counts, sizeof counts,
                                  nullptr)) ||
        counts != SQL_PARC_BATCH)
        return nullptr;
    CallWatch watch(db);
    if (watch.lost())
        return nullptr;
    auto d = std::make_unique<Private>(connection, watchedConnection(db));
    const SQLHSTMT statement = d->handle.get();
    if (statement == SQL_NULL_HSTMT)
        return nullptr;
    if (d->watched && !d->watched->canCut())
        setQueryTimeout(statement, d->watched.get());
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_PARAM_BIND_TYPE,
                                      SQLPOINTER(SQL_PARAM_BIND_BY_COLUMN), 0)) ||
        !SQL_SUCCEEDED(
            SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, SQLPOINTER(SQLULEN(MaxRows)), 0)) ||
        !SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, &size, 0, nullptr)) ||
        size != SQLULEN(MaxRows) ||
        !SQL_SUCCEEDED(
            SQLSetStmtAttr(statement, SQL_ATTR_PARAM_STATUS_PTR, d->status.data(), 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_PARAMS_PROCESSED_PTR, &d->processed, 0)))
        return nullptr; // a driver without parameter arrays
    d->sql = sql;
    if (!d->prepare())
        return nullptr;
    d->columns.resize(size_t(kinds.size()));
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        Private::Column &column = d->columns[size_t(i)];
        column.kind = kinds.at(i);
        column.indicators.resize(size_t(MaxRows));
        if (column.kind == Kind::Integer)
            column.numbers.resize(size_t(MaxRows));
        else
            column.texts.resize(size_t(MaxRows));
    }
    return std::unique_ptr<OdbcBatch>(new OdbcBatch(std::move(d)));
}

bool OdbcBatch::isFull() const
{
    return d->rows >= d->blockRows;
}

bool OdbcBatch::add(const QVariantList &values)
{
    if (isFull() || values.size() != qsizetype(d->columns.size()))
        return false;
    const auto row = size_t(d->rows);
    // Checked before anything is queued.
    for (size_t i = 0; i < d->columns.size(); ++i) {
        const QVariant &value = values.at(qsizetype(i));
        if (!value.isValid())
            continue;
        const int type = value.metaType().id();
        const bool whole = type == QMetaType::LongLong || type == QMetaType::Int ||
                           type == QMetaType::UInt || type == QMetaType::Short;
        if (d->columns[i].kind == Kind::Integer ? !whole : type != QMetaType::QString)
            return false;
    }
    for (size_t i = 0; i < d->columns.size(); ++i) {
        Private::Column &column = d->columns[i];
        const QVariant &value = values.at(qsizetype(i));
        column.indicators[row] = value.isValid() ? 0 : SQL_NULL_DATA;
        if (column.kind == Kind::Integer)
            column.numbers[row] = value.isValid() ? SQLBIGINT(value.toLongLong()) : 0;
        else
            column.texts[row] = value.isValid() ? value.toString() : QString();
    }
    ++d->rows;
    return true;
}

qsizetype OdbcBatch::size() const
{
    return d->rows;
}

QString OdbcBatch::lastError() const
{
    return d->error;
}

bool OdbcBatch::run(QVector<int> *affected)
{
    affected->clear();
    const qsizetype count = d->rows;
    d->rows = 0;
    d->error.clear();
    if (count == 0)
        return true;
    const SQLHSTMT statement = d->handle.get();
    CallWatch watch(d->watched);
    if (watch.lost())
        return d->lost();
    // A count the driver left untouched is not trusted.
    constexpr SQLULEN Unset = ~SQLULEN(0);
    d->processed = Unset;
    if (!d->prepareForArrays(count))
        return false;
    if (!d->bind(count) ||
        !SQL_SUCCEEDED(
            SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, SQLPOINTER(SQLULEN(count)), 0)))
        return d->fail(odbc::diagnostic(statement));
    QElapsedTimer timer;
    timer.start();
    const SQLRETURN executed = SQLExecute(statement);
    if (watch.lost())
        return d->lost();
    // No data: the first row changed nothing, which its count tells as well. The reason for a
    // refused row is taken now: moving on to the next row's count clears it.
    const QString reason = executed == SQL_SUCCESS ? QString() : odbc::diagnostic(statement);
    bool ok = SQL_SUCCEEDED(executed) || executed == SQL_NO_DATA;
    if (!ok)
        d->fail(reason);
    else if (d->processed != SQLULEN(count))
        ok = d->fail(QStringLiteral("ODBC parameter array: %1 of %2 rows processed")
                         .arg(qlonglong(d->processed))
                         .arg(count));
    // Each row's count comes as a result of its own.
    for (qsizetype row = 0; ok && row < count; ++row) {
        if (row > 0) {
            watch.restart();
            const SQLRETURN next = SQLMoreResults(statement);
            if (!SQL_SUCCEEDED(next)) {
                ok = d->fail(next == SQL_NO_DATA
                                 ? QStringLiteral("ODBC parameter array: no count for row %1")
                                       .arg(row + 1)
                                 : odbc::diagnostic(statement));
                break;
            }
        }
        const SQLUSMALLINT status = d->status[size_t(row)];
        SQLLEN rows = -1;
        if (status != SQL_PARAM_SUCCESS && status != SQL_PARAM_SUCCESS_WITH_INFO) {
            const QString now = odbc::diagnostic(statement);
            ok = d->fail(now.isEmpty() ? reason : now);
        }
        else if (!SQL_SUCCEEDED(SQLRowCount(statement, &rows)) || rows < 0)
            ok = d->fail(odbc::diagnostic(statement));
        else
            affected->append(int(rows));
    }
    while (SQL_SUCCEEDED(SQLMoreResults(statement))) {
    }
    SQLFreeStmt(statement, SQL_CLOSE);
    if (count >= d->blockRows) {
        const qint64 took = qMax<qint64>(timer.elapsed(), 1);
        d->blockRows = qBound<qsizetype>(1, qsizetype(count * BlockTargetMs / took),
                                         qMin(count * MaxGrowth, MaxRows));
    }
    if (watch.lost())
        return d->lost();
    if (!ok)
        affected->clear();
    return ok;
}

} // namespace exam
