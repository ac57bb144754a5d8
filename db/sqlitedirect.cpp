#include "db/sqlitedirect.h"

#include <limits>
#include <QSqlDriver>

#ifdef EXAM_SQLITE_DIRECT
#include <sqlite3.h>
#endif

namespace exam {

#ifdef EXAM_SQLITE_DIRECT

namespace {

QString errorText(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// NULL is a value that is not there. A null text is the empty text, as Statement binds it.
bool isNullValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString)
        return false;
    if (!value.isValid() || value.isNull())
        return true;
    return value.metaType().id() == QMetaType::QByteArray && value.toByteArray().isNull();
}

int bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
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
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // Qt's driver binds what does not fit a signed integer as text.
        const qulonglong number = value.toULongLong();
        if (number <= qulonglong(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_int64(statement, index, qint64(number));
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()),
                                 SQLITE_TRANSIENT);
    }
    default:
        break;
    }
    const QString text = value.toString();
    return sqlite3_bind_text16(statement, index, text.utf16(), int(text.size()) * 2,
                               SQLITE_TRANSIENT);
}

} // namespace

std::unique_ptr<SqliteStatement> SqliteStatement::open(QSqlDatabase db, const QString &sql)
{
    if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    std::unique_ptr<SqliteStatement> result(new SqliteStatement);
    result->m_db = *static_cast<sqlite3 *const *>(handle.constData());
    if (!result->m_db)
        return nullptr;
    const int rc = sqlite3_prepare16_v2(result->m_db, sql.utf16(), int(sql.size()) * 2,
                                        &result->m_statement, nullptr);
    if (rc != SQLITE_OK) {
        result->m_error = errorText(result->m_db);
        sqlite3_finalize(result->m_statement);
        result->m_statement = nullptr;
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
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    for (int i = 0; i < values.size(); ++i) {
        if (bind(m_statement, i + 1, values.at(i)) != SQLITE_OK) {
            m_error = errorText(m_db);
            return false;
        }
    }
    int rc;
    while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        m_error = errorText(m_db);
        sqlite3_reset(m_statement);
        return false;
    }
    m_rowsAffected = sqlite3_changes(m_db);
    sqlite3_reset(m_statement);
    m_error.clear();
    return true;
}

#else

std::unique_ptr<SqliteStatement> SqliteStatement::open(QSqlDatabase, const QString &)
{
    return nullptr;
}

SqliteStatement::~SqliteStatement() = default;

bool SqliteStatement::exec(const QVariantList &)
{
    return false;
}

#endif

} // namespace exam
