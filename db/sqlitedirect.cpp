/*
 * Runs statements straight through SQLite's C interface on the handle that Qt's QSQLITE driver
 * holds, which connectionHandle unwraps. readSqliteRows reads a whole result, SqliteCursor steps
 * through one row at a time, and SqliteStatement binds and runs one prepared write again and
 * again. columnValue and columnText shape each read value as Qt's driver would; bind and bindText
 * shape parameters as Statement binds them through Qt. Without EXAM_SQLITE_DIRECT the open and
 * read entry points give null or nullopt, so callers use Qt's path.
 */
#include "db/sqlitedirect.h"

#include "db/readtrace.h"

#include <limits>
#include <QSqlDriver>

#ifdef EXAM_SQLITE_DIRECT
#include <sqlite3.h>
#endif

namespace exam {

#ifdef EXAM_SQLITE_DIRECT

namespace {

// The connection's latest message, read right after the failing call, before another call on the
// connection replaces it.
QString errorText(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// A text's UTF-16 units for SQLite, which is always given their count. Not QString::utf16(): on
// a text that does not own its buffer (a literal, a null text) that makes a copy, on every call
// and into the caller's own value, const as it is.
const char16_t *unitsOf(const QString &text)
{
    // An empty text, null or not, gets a real pointer to a terminator, since a null pointer would
    // make SQLite bind NULL.
    return text.isEmpty() ? u"" : reinterpret_cast<const char16_t *>(text.constData());
}

// NULL is a value that is not there. A null text is the empty text, as Statement binds it.
bool isNullValue(const QVariant &value)
{
    // Text is checked first so that no text of any kind becomes NULL here.
    if (value.metaType().id() == QMetaType::QString)
        return false;
    if (!value.isValid() || value.isNull())
        return true;
    // A null byte array is NULL, but an empty non-null one becomes a blob of length zero.
    return value.metaType().id() == QMetaType::QByteArray && value.toByteArray().isNull();
}

} // namespace

// A text held by the caller's values: SQLite reads it during the step at the latest, while the
// values still live, so it need not copy it first. Plain ASCII goes in as the very bytes SQLite
// stores, without its conversion from UTF-16.
int SqliteStatement::bindText(int index, const QString &text)
{
    const qsizetype size = text.size();
    // The empty text goes in as a zero-length text, not NULL.
    if (size == 0)
        return sqlite3_bind_text(m_statement, index, "", 0, SQLITE_STATIC);
    const char16_t *units = unitsOf(text);
    // Only indexes 1 to the parameter count have a buffer; index 0 turns size_t(-1), which fails
    // the test, so any other index goes in as UTF-16 for SQLite to judge.
    bool ascii = size_t(index - 1) < m_ascii.size();
    for (qsizetype i = 0; ascii && i < size; ++i)
        ascii = units[i] < 0x80;
    if (!ascii)
        return sqlite3_bind_text16(m_statement, index, units, int(size) * 2, SQLITE_STATIC);
    // One buffer per parameter, kept by the statement, so binding parameter 2 leaves the bytes
    // SQLite holds for parameter 1 alone. Reusing it across executions lets resize keep its
    // capacity. Example: "A12" becomes the three bytes A, 1, 2 with a count of 3.
    QByteArray &bytes = m_ascii[size_t(index - 1)];
    bytes.resize(size);
    char *out = bytes.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(units[i]);
    return sqlite3_bind_text(m_statement, index, out, int(size), SQLITE_STATIC);
}

int SqliteStatement::bind(int index, const QVariant &value)
{
    sqlite3_stmt *statement = m_statement;
    if (value.metaType().id() == QMetaType::QString)
        return bindText(index, *static_cast<const QString *>(value.constData()));
    if (isNullValue(value))
        return sqlite3_bind_null(statement, index);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // Every signed or narrow integer type widens to a 64-bit integer.
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // Qt's driver binds what does not fit a signed integer as text.
        const qulonglong number = value.toULongLong();
        // Values up to 2^63−1 stay integers; larger ones fall through and are bound as their
        // decimal text.
        if (number <= qulonglong(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_int64(statement, index, qint64(number));
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    // `bytes` is local, so SQLITE_TRANSIENT makes SQLite take its own copy before the call
    // returns.
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()),
                                 SQLITE_TRANSIENT);
    }
    default:
        break;
    }
    // Any other type, such as a date, is bound as its toString() text, copied by SQLite for the
    // same reason.
    const QString text = value.toString();
    return sqlite3_bind_text16(statement, index, unitsOf(text), int(text.size()) * 2,
                               SQLITE_TRANSIENT);
}

namespace {

// SQLite's handle of a connection Qt's SQLite driver opened; null for any other.
sqlite3 *connectionHandle(const QSqlDatabase &db)
{
    // Any other driver, or a closed connection, yields null, and each caller then declines the
    // direct path.
    if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The handle is accepted only when the QVariant names exactly the type "sqlite3*"; the pointer
    // stored in it is then unwrapped.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// A text column's value as Qt's SQLite driver makes it. Plain ASCII, as nearly every code and
// number is, reads the same either way without SQLite converting the value to UTF-16 first;
// anything else is read as Qt reads it.
QString columnText(sqlite3_stmt *statement, int column)
{
    // The text is fetched before its byte count, so the count is that of the UTF-8 form.
    const auto *text = sqlite3_column_text(statement, column);
    const int bytes = sqlite3_column_bytes(statement, column);
    // A null pointer counts as not ASCII and takes the UTF-16 read.
    bool ascii = text != nullptr;
    for (int i = 0; ascii && i < bytes; ++i)
        ascii = text[i] < 0x80;
    // Bytes below 0x80 mean the same in Latin-1 and UTF-8, so this direct widening gives the text
    // Qt would.
    if (ascii)
        return QString::fromLatin1(reinterpret_cast<const char *>(text), bytes);
    const void *wide = sqlite3_column_text16(statement, column);
    // The UTF-16 byte count divided by two is the unit count.
    return QString(static_cast<const QChar *>(wide),
                   sqlite3_column_bytes16(statement, column) / int(sizeof(QChar)));
}

// A column's value as Qt's SQLite driver makes it.
QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        // NULL becomes a null value of type QString.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    default:
        break;
    }
    // What is left, SQLITE_TEXT, is read as text.
    return QVariant(columnText(statement, column));
}

// Finalizes a statement on every path.
struct StatementGuard
{
    sqlite3_stmt *statement = nullptr;
    // Finalizing a null statement does nothing, so the guard can go out of scope before anything
    // was prepared.
    ~StatementGuard() { sqlite3_finalize(statement); }
};

} // namespace

void configureSqliteLibrary()
{
    // Refused (SQLITE_MISUSE) once the library has started: it then keeps its statistics.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

std::optional<SqliteRows> readSqliteRows(QSqlDatabase db, const QString &sql,
                                         const QVariantList &params, QString *busy)
{
    sqlite3 *handle = connectionHandle(db);
    // Qt turns reals into integers under the other precision policies.
    if (!handle || db.driver()->numericalPrecisionPolicy() != QSql::LowPrecisionDouble)
        return std::nullopt;
    // The connection has waited its busy time already when SQLite answers busy or locked: Qt
    // would only wait it out once more.
    const auto failed = [&](int rc) -> std::optional<SqliteRows> {
        // The low byte is the primary code of an extended one: SQLITE_BUSY_SNAPSHOT, 517, gives 5,
        // which is SQLITE_BUSY.
        const int primary = rc & 0xff;
        if (busy && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED))
            *busy = errorText(handle);
        return std::nullopt;
    };
    StatementGuard guard;
    const void *tail = nullptr;
    // `tail` points into the same UTF-16 buffer, just after the first statement.
    const int prepared =
        sqlite3_prepare16_v2(handle, unitsOf(sql), int(sql.size()) * 2, &guard.statement, &tail);
    if (prepared != SQLITE_OK)
        return failed(prepared);
    // Text with no statement in it, such as only a comment, prepares without error but with no
    // statement, and is left to Qt.
    if (!guard.statement)
        return std::nullopt;
    // Qt refuses a second statement after the first; it is left to say so.
    if (tail) {
        const auto *rest = static_cast<const QChar *>(tail);
        // The end of the query's own buffer, so only what follows the first statement is checked,
        // and only whitespace may follow.
        const QChar *end = reinterpret_cast<const QChar *>(unitsOf(sql)) + sql.size();
        for (; rest < end; ++rest) {
            if (!rest->isSpace())
                return std::nullopt;
        }
    }
    // The counts must match exactly: a query with two markers and one parameter goes to Qt.
    if (sqlite3_bind_parameter_count(guard.statement) != params.size())
        return std::nullopt;
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &param = params.at(i);
        // Only text parameters are taken; any other type is left to Qt.
        if (param.metaType().id() != QMetaType::QString)
            return std::nullopt;
        const QString text = param.toString();
        // As Qt binds it: a null text is NULL.
        const int rc = text.isNull() ? sqlite3_bind_null(guard.statement, i + 1)
                                     : sqlite3_bind_text16(guard.statement, i + 1, unitsOf(text),
                                                           int(text.size()) * 2, SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            return std::nullopt;
    }
    SqliteRows result;
    const int width = sqlite3_column_count(guard.statement);
    result.columns.reserve(width);
    for (int i = 0; i < width; ++i) {
        const void *name = sqlite3_column_name16(guard.statement, i);
        if (!name)
            return std::nullopt;
        // Every double quote is removed, so a name reported as "code" in quotes reads code.
        result.columns.append(QString(static_cast<const QChar *>(name)).remove(u'"'));
    }
    int rc;
    // Each row's values are copied out before the next step, because SQLite's text and blob
    // pointers last only until then.
    while ((rc = sqlite3_step(guard.statement)) == SQLITE_ROW) {
        QVector<QVariant> row;
        row.reserve(width);
        for (int i = 0; i < width; ++i)
            row.append(columnValue(guard.statement, i));
        result.rows.append(std::move(row));
    }
    // Any end other than SQLITE_DONE is a failure; `failed` passes on a busy or locked message.
    if (rc != SQLITE_DONE)
        return failed(rc);
    return result;
}

std::unique_ptr<SqliteCursor> SqliteCursor::open(QSqlDatabase db, const QString &sql)
{
    sqlite3 *handle = connectionHandle(db);
    if (!handle || db.driver()->numericalPrecisionPolicy() != QSql::LowPrecisionDouble)
        return nullptr;
    std::unique_ptr<SqliteCursor> cursor(new SqliteCursor);
    // If preparing fails, the cursor is dropped and its destructor finalizes whatever was left.
    if (sqlite3_prepare16_v2(handle, unitsOf(sql), int(sql.size()) * 2, &cursor->m_statement,
                             nullptr) != SQLITE_OK ||
        !cursor->m_statement)
        return nullptr;
    // Recorded only once the query has prepared, with no parameters.
    ReadTrace::add(db, sql, {}, true);
    return cursor;
}

SqliteCursor::~SqliteCursor()
{
    sqlite3_finalize(m_statement);
}

bool SqliteCursor::next()
{
    // After a failure, stepping stops for good.
    if (m_failed)
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    m_failed = rc != SQLITE_DONE;
    return false;
}

int SqliteCursor::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

bool SqliteCursor::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

bool SqliteCursor::isInteger(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_INTEGER;
}

QString SqliteCursor::text(int column) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_TEXT)
        return columnText(m_statement, column);
    // Other types go through Qt's value and its toString(): the integer 42 reads "42".
    return columnValue(m_statement, column).toString();
}

QVariant SqliteCursor::value(int column) const
{
    return columnValue(m_statement, column);
}

QString SqliteCursor::text(int column, const QString &same) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_TEXT) {
        const auto *text = sqlite3_column_text(m_statement, column);
        const int bytes = sqlite3_column_bytes(m_statement, column);
        // A match needs one byte per unit, which holds only for ASCII. Stored "A12" with `same`
        // "A12" returns `same` itself, sharing its buffer; "A13" or a null `same` makes a new
        // text.
        if (text && bytes == same.size() && !same.isNull()) {
            bool equal = true;
            for (int i = 0; equal && i < bytes; ++i)
                equal = text[i] < 0x80 && text[i] == same.at(i).unicode();
            if (equal)
                return same;
        }
    }
    return text(column);
}

QByteArrayView SqliteCursor::asciiText(int column) const
{
    if (sqlite3_column_type(m_statement, column) != SQLITE_TEXT)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int bytes = sqlite3_column_bytes(m_statement, column);
    // A text value of length zero still gives a non-null view, so callers can tell it from a
    // refused one.
    if (!text)
        return {};
    for (int i = 0; i < bytes; ++i) {
        if (quint8(text[i]) >= 0x80)
            return {};
    }
    return QByteArrayView(text, bytes);
}

qint64 SqliteCursor::number(int column) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_INTEGER)
        return sqlite3_column_int64(m_statement, column);
    // Other types go through the converted Qt value.
    return columnValue(m_statement, column).toLongLong();
}

std::unique_ptr<SqliteStatement> SqliteStatement::open(QSqlDatabase db, const QString &sql)
{
    sqlite3 *handle = connectionHandle(db);
    // Unlike the read paths, no precision policy is checked: values here only go in.
    if (!handle)
        return nullptr;
    std::unique_ptr<SqliteStatement> result(new SqliteStatement);
    result->m_db = handle;
    const int rc = sqlite3_prepare16_v2(result->m_db, unitsOf(sql), int(sql.size()) * 2,
                                        &result->m_statement, nullptr);
    // A failed prepare still returns a statement object: it holds the message, isPrepared() is
    // false, and exec returns false.
    if (rc != SQLITE_OK) {
        result->m_error = errorText(result->m_db);
        sqlite3_finalize(result->m_statement);
        result->m_statement = nullptr;
    } else {
        result->m_parameters = sqlite3_bind_parameter_count(result->m_statement);
        // One ASCII buffer per parameter, which bindText needs.
        result->m_ascii.resize(size_t(result->m_parameters));
    }
    return result;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::exec(const QVariantList &values)
{
    m_rowsAffected = 0;
    if (!m_statement)
        return false;
    // A statement must be reset before it can be bound again and rerun.
    sqlite3_reset(m_statement);
    // A parameter without a value is NULL; one that gets a value is bound anew.
    if (values.size() < m_parameters)
        sqlite3_clear_bindings(m_statement);
    for (int i = 0; i < values.size(); ++i) {
        if (bind(i + 1, values.at(i)) != SQLITE_OK) {
            m_error = errorText(m_db);
            return false;
        }
    }
    return step();
}

bool SqliteStatement::execEncoded(std::span<const EncodedValue> values)
{
    m_rowsAffected = 0;
    if (!m_statement)
        return false;
    sqlite3_reset(m_statement);
    if (qsizetype(values.size()) < m_parameters)
        sqlite3_clear_bindings(m_statement);
    for (size_t i = 0; i < values.size(); ++i) {
        const EncodedValue &value = values[i];
        const int index = int(i) + 1;
        // Numbers go in as integers; texts as their UTF-8 bytes without a copy. A null text is
        // bound as the empty text, not NULL.
        const int rc = value.isNumber
                           ? sqlite3_bind_int64(m_statement, index, value.number)
                           : sqlite3_bind_text(m_statement, index,
                                               value.text.isNull() ? "" : value.text.data(),
                                               int(value.text.size()), SQLITE_STATIC);
        if (rc != SQLITE_OK) {
            m_error = errorText(m_db);
            return false;
        }
    }
    return step();
}

bool SqliteStatement::step()
{
    int rc;
    // Rows a statement returns are stepped past and dropped, so it always runs to its end.
    while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // The message is read before the reset so it stays the failing step's message.
        m_error = errorText(m_db);
        sqlite3_reset(m_statement);
        return false;
    }
    // The change count is read before the reset, while it still belongs to this execution.
    m_rowsAffected = sqlite3_changes(m_db);
    sqlite3_reset(m_statement);
    m_error.clear();
    return true;
}

#else

// Without the direct path these entries answer as for a connection that is not SQLite's, so every
// caller uses Qt.
void configureSqliteLibrary() {}

std::optional<SqliteRows> readSqliteRows(QSqlDatabase, const QString &, const QVariantList &,
                                         QString *)
{
    return std::nullopt;
}

std::unique_ptr<SqliteCursor> SqliteCursor::open(QSqlDatabase, const QString &)
{
    return nullptr;
}

SqliteCursor::~SqliteCursor() = default;

bool SqliteCursor::next()
{
    return false;
}

int SqliteCursor::columnCount() const
{
    return 0;
}

bool SqliteCursor::isNull(int) const
{
    return true;
}

bool SqliteCursor::isInteger(int) const
{
    return false;
}

QString SqliteCursor::text(int) const
{
    return {};
}

qint64 SqliteCursor::number(int) const
{
    return 0;
}

QByteArrayView SqliteCursor::asciiText(int) const
{
    return {};
}

QString SqliteCursor::text(int, const QString &same) const
{
    // Here `same` comes back unchanged, since no value is read.
    return same;
}

QVariant SqliteCursor::value(int) const
{
    return {};
}

std::unique_ptr<SqliteStatement> SqliteStatement::open(QSqlDatabase, const QString &)
{
    return nullptr;
}

SqliteStatement::~SqliteStatement() = default;

bool SqliteStatement::exec(const QVariantList &)
{
    return false;
}

bool SqliteStatement::execEncoded(std::span<const EncodedValue>)
{
    return false;
}

#endif

} // namespace exam
