#include "db/odbcreader.h"

#include "db/odbchandles.h"
#include "db/timelimit.h"

#include <cstring>
#include <vector>

namespace exam {

namespace {

using odbc::StatementHandle;
using odbc::WideIsUtf16;
using odbc::connectionHandle;
using odbc::wide;

constexpr SQLULEN MaxBlockRows = 256;
constexpr qsizetype BlockBytes = 1 << 20;
// Longer declared texts (memo, text without a length) are left to Qt, which reads them in parts.
constexpr SQLULEN MaxTextChars = 4000;
constexpr SQLSMALLINT NameChars = 256;

enum class Kind { Text, Int, UInt, BigInt, UBigInt, Double };

struct Column
{
    Kind kind = Kind::Text;
    qsizetype unitsPerValue = 0; // UTF-16 units of a text buffer, the terminating zero included
    std::vector<char> buffer;    // MaxBlockRows values, one after another
    std::vector<SQLLEN> indicators;
};

// Everything the driver reads from or writes into. Made before the statement, so that it
// outlives every binding of it.
struct Buffers
{
    std::vector<QString> paramTexts;
    std::vector<SQLLEN> paramIndicators;
    std::vector<Column> columns;
    std::vector<SQLUSMALLINT> status;
    SQLULEN fetched = 0;
};

// Text parameters only; the transfers' source queries have no others.
bool bindParameters(SQLHSTMT statement, const QVariantList &params, Buffers &buffers)
{
    buffers.paramTexts.reserve(size_t(params.size())); // no reallocation: the driver keeps pointers
    buffers.paramIndicators.resize(size_t(params.size()));
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QVariant &param = params.at(i);
        if (param.metaType().id() != QMetaType::QString)
            return false;
        buffers.paramTexts.push_back(param.toString());
        const QString &text = buffers.paramTexts.back();
        SQLLEN &indicator = buffers.paramIndicators[size_t(i)];
        indicator = text.isNull() ? SQL_NULL_DATA : SQLLEN(text.size() * 2);
        const SQLRETURN r = SQLBindParameter(
            statement, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
            SQLULEN(qMax<qsizetype>(text.size(), 1)), 0, const_cast<SQLWCHAR *>(wide(text)),
            SQLLEN(text.size() * 2), &indicator);
        if (!SQL_SUCCEEDED(r))
            return false;
    }
    return true;
}

// The values Qt's driver makes of each type, read the way it reads them: unsigned numbers as
// such (a tiny integer always), doubles only while the driver keeps its default low-precision
// policy.
std::optional<Kind> kindOf(SQLSMALLINT type, bool isUnsigned, bool doublesAllowed)
{
    switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return Kind::Text;
    case SQL_TINYINT:
        return Kind::UInt;
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIT:
        return isUnsigned ? Kind::UInt : Kind::Int;
    case SQL_BIGINT:
        return isUnsigned ? Kind::UBigInt : Kind::BigInt;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        if (doublesAllowed)
            return Kind::Double;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool isInteger(SQLSMALLINT type)
{
    return type == SQL_SMALLINT || type == SQL_INTEGER || type == SQL_BIT || type == SQL_BIGINT;
}

qsizetype valueBytes(const Column &column)
{
    switch (column.kind) {
    case Kind::Text:
        return column.unitsPerValue * 2;
    case Kind::Int:
        return sizeof(SQLINTEGER);
    case Kind::UInt:
        return sizeof(SQLUINTEGER);
    case Kind::BigInt:
        return sizeof(SQLBIGINT);
    case Kind::UBigInt:
        return sizeof(SQLUBIGINT);
    case Kind::Double:
        return sizeof(SQLDOUBLE);
    }
    return 0;
}

SQLSMALLINT cType(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return SQL_C_WCHAR;
    case Kind::Int:
        return SQL_C_SLONG;
    case Kind::UInt:
        return SQL_C_ULONG;
    case Kind::BigInt:
        return SQL_C_SBIGINT;
    case Kind::UBigInt:
        return SQL_C_UBIGINT;
    case Kind::Double:
        return SQL_C_DOUBLE;
    }
    return SQL_C_WCHAR;
}

// A number as read into its buffer; Null as a null value of the type Qt gives it (the signed one
// for unsigned numbers).
template <typename Stored, typename Value, typename NullType = Value>
QVariant numberAt(const char *data, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA)
        return QVariant(QMetaType::fromType<NullType>());
    Stored number;
    std::memcpy(&number, data, sizeof number);
    return QVariant::fromValue(Value(number));
}

// One value of a fetched block; false when a text did not fit (the caller then leaves the query to
// Qt, which reads long values in parts).
bool valueAt(const Column &column, SQLULEN row, QVariant &value)
{
    const SQLLEN indicator = column.indicators[row];
    const char *data = column.buffer.data() + qsizetype(row) * valueBytes(column);
    switch (column.kind) {
    case Kind::Text: {
        if (indicator == SQL_NULL_DATA) {
            value = QVariant(); // as Qt gives a Null text
            return true;
        }
        if (indicator == SQL_NO_TOTAL || indicator < 0 ||
            indicator > SQLLEN((column.unitsPerValue - 1) * 2))
            return false;
        qsizetype units = qsizetype(indicator / 2);
        const auto *text = reinterpret_cast<const char16_t *>(data);
        // Some drivers count a terminating zero into the length; Qt drops it too.
        if (units > 0 && text[units - 1] == 0)
            --units;
        value = QString::fromUtf16(text, units);
        return true;
    }
    case Kind::Int:
        value = numberAt<SQLINTEGER, int>(data, indicator);
        return true;
    case Kind::UInt:
        value = numberAt<SQLUINTEGER, uint, int>(data, indicator);
        return true;
    case Kind::BigInt:
        value = numberAt<SQLBIGINT, qlonglong>(data, indicator);
        return true;
    case Kind::UBigInt:
        value = numberAt<SQLUBIGINT, qulonglong, qlonglong>(data, indicator);
        return true;
    case Kind::Double:
        value = numberAt<SQLDOUBLE, double>(data, indicator);
        return true;
    }
    return false;
}

} // namespace

QString cleanColumnName(QString name)
{
    const qsizetype nul = name.indexOf(QChar(0));
    if (nul >= 0)
        name.truncate(nul);
    return name;
}

std::optional<OdbcRows> readOdbcRows(QSqlDatabase db, const QString &sql,
                                     const QVariantList &params)
{
    if constexpr (!WideIsUtf16)
        return std::nullopt;
    const SQLHDBC connection = connectionHandle(db);
    if (connection == SQL_NULL_HDBC)
        return std::nullopt;
    CallWatch watch(db);
    if (watch.lost())
        return std::nullopt;
    Buffers buffers;
    StatementHandle handle(connection);
    const SQLHSTMT statement = handle.get();
    if (statement == SQL_NULL_HSTMT)
        return std::nullopt;
    setQueryTimeout(statement, watch.watched());

    if (!bindParameters(statement, params, buffers))
        return std::nullopt;
    if (!SQL_SUCCEEDED(
            SQLExecDirectW(statement, const_cast<SQLWCHAR *>(wide(sql)), SQLINTEGER(sql.size()))))
        return std::nullopt;

    SQLSMALLINT width = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &width)) || width < 1)
        return std::nullopt;
    const bool doublesAllowed = db.driver()->numericalPrecisionPolicy() == QSql::LowPrecisionDouble;
    OdbcRows result;
    std::vector<Column> &columns = buffers.columns;
    columns.resize(static_cast<size_t>(width));
    qsizetype rowBytes = 0;
    for (SQLSMALLINT i = 0; i < width; ++i) {
        SQLWCHAR name[NameChars] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(statement, SQLUSMALLINT(i + 1), name, NameChars,
                                           &nameLength, &type, &size, &digits, &nullable)))
            return std::nullopt;
        SQLLEN isUnsigned = SQL_FALSE; // as Qt: signed unless the driver says otherwise
        if (isInteger(type))
            SQLColAttributeW(statement, SQLUSMALLINT(i + 1), SQL_DESC_UNSIGNED, nullptr, 0, nullptr,
                             &isUnsigned);
        const std::optional<Kind> kind = kindOf(type, isUnsigned != SQL_FALSE, doublesAllowed);
        if (!kind)
            return std::nullopt;
        Column &column = columns[size_t(i)];
        column.kind = *kind;
        if (*kind == Kind::Text) {
            if (size == 0 || size > MaxTextChars)
                return std::nullopt;
            // Room for twice the declared length: a declared length counts bytes on some servers
            // and is not enforced at all by SQLite.
            column.unitsPerValue = qsizetype(size) * 2 + 1;
        }
        rowBytes += valueBytes(column) + qsizetype(sizeof(SQLLEN));
        const int length = qBound(0, int(nameLength), int(NameChars) - 1);
        result.columns.append(
            cleanColumnName(QString::fromUtf16(reinterpret_cast<const char16_t *>(name), length)));
    }

    SQLULEN blockRows = qBound<SQLULEN>(1, SQLULEN(BlockBytes / rowBytes), MaxBlockRows);
    SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE, SQLPOINTER(SQL_BIND_BY_COLUMN), 0);
    if (!SQL_SUCCEEDED(
            SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(blockRows), 0)) ||
        !SQL_SUCCEEDED(
            SQLGetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, &blockRows, 0, nullptr)) ||
        blockRows < 1 || blockRows > MaxBlockRows)
        return std::nullopt; // a driver that settled on another block size is left to Qt
    buffers.status.assign(blockRows, 0);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &buffers.fetched, 0)) ||
        !SQL_SUCCEEDED(
            SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, buffers.status.data(), 0)))
        return std::nullopt;
    for (SQLSMALLINT i = 0; i < width; ++i) {
        Column &column = columns[size_t(i)];
        column.buffer.assign(size_t(valueBytes(column)) * blockRows, 0);
        column.indicators.assign(blockRows, 0);
        if (!SQL_SUCCEEDED(SQLBindCol(statement, SQLUSMALLINT(i + 1), cType(column.kind),
                                      column.buffer.data(), SQLLEN(valueBytes(column)),
                                      column.indicators.data())))
            return std::nullopt;
    }

    // A count the driver left untouched, or a successful fetch of nothing, is not trusted.
    constexpr SQLULEN Unset = ~SQLULEN(0);
    for (;;) {
        buffers.fetched = Unset;
        watch.restart();
        const SQLRETURN r = SQLFetch(statement);
        if (r == SQL_NO_DATA)
            break;
        const SQLULEN fetched = buffers.fetched;
        if (!SQL_SUCCEEDED(r) || fetched == Unset || fetched == 0 || fetched > blockRows)
            return std::nullopt;
        for (SQLULEN row = 0; row < fetched; ++row) {
            const SQLUSMALLINT status = buffers.status[row];
            if (status != SQL_ROW_SUCCESS && status != SQL_ROW_SUCCESS_WITH_INFO)
                return std::nullopt;
            QVector<QVariant> values(width);
            for (SQLSMALLINT i = 0; i < width; ++i) {
                if (!valueAt(columns[size_t(i)], row, values[i]))
                    return std::nullopt;
            }
            result.rows.append(std::move(values));
        }
    }
    return result;
}

} // namespace exam
