/*
 * Finds out from the ODBC driver manager which driver serves a named data source, so that the
 * school connection text is written in that driver's dialect, and then prepares a Qt connection
 * with it. driverOfDataSource opens its own environment, walks the data source list to the first
 * case-insensitive name match, and then walks the driver list for that driver's attributes.
 * schoolConnectionFor feeds the result to dialectOfDriver and schoolConnectionText, and
 * setUpOdbcConnection turns the pieces into Qt's database and user names.
 */
#include "db/datasource.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace exam {

namespace {

// fromWide reinterprets SQLWCHAR as char16_t, which holds only for a two-byte wide type.
static_assert(sizeof(SQLWCHAR) == 2, "wide ODBC text is UTF-16");

QString fromWide(const SQLWCHAR *text, SQLSMALLINT length, SQLSMALLINT capacity)
{
    // A reported length can exceed the buffer when the text was cut, so it is clamped to
    // 0..capacity-1; with capacity 1024 a reported 2000 reads 1023 units.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text),
                              qBound(qsizetype(0), qsizetype(length), qsizetype(capacity - 1)));
}

// Owns one environment handle per lookup; a failed allocation leaves SQL_NULL_HENV, which callers
// check, and only a real handle is freed.
class Environment
{
public:
    Environment()
    {
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_handle)))
            SQLSetEnvAttr(m_handle, SQL_ATTR_ODBC_VERSION, SQLPOINTER(SQL_OV_ODBC3), 0);
        else
            m_handle = SQL_NULL_HENV;
    }
    ~Environment()
    {
        if (m_handle != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, m_handle);
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;
    SQLHENV get() const { return m_handle; }

private:
    SQLHENV m_handle = SQL_NULL_HENV;
};

// The attributes of the named driver, joined by ';' (the library file is one of them).
QString driverAttributes(SQLHENV env, const QString &driver)
{
    constexpr SQLSMALLINT Capacity = 1024;
    SQLWCHAR name[Capacity];
    SQLWCHAR attributes[Capacity * 4];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The first call must be SQL_FETCH_FIRST to start at the top of the list; the loop ends when
    // no entry is left.
    while (SQL_SUCCEEDED(SQLDriversW(env, direction, name, Capacity, &nameLength, attributes,
                                     Capacity * 4, &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        if (fromWide(name, nameLength, Capacity).compare(driver, Qt::CaseInsensitive) != 0)
            continue;
        // The list is made of zero-terminated pairs, ended by an empty one.
        QString text = fromWide(attributes, attributesLength, Capacity * 4);
        // The pairs "A=1", "B=2" become "A=1;B=2".
        text.replace(QChar(0), QLatin1Char(';'));
        return text;
    }
    return {};
}

} // namespace

QString driverOfDataSource(const QString &dataSource)
{
    Environment env;
    if (env.get() == SQL_NULL_HENV)
        return {};
    constexpr SQLSMALLINT Capacity = 1024;
    SQLWCHAR name[Capacity];
    SQLWCHAR driver[Capacity];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT driverLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    QString found;
    // found doubles as the stop condition, so the loop ends at the first match.
    while (found.isEmpty() &&
           SQL_SUCCEEDED(SQLDataSourcesW(env.get(), direction, name, Capacity, &nameLength, driver,
                                         Capacity, &driverLength))) {
        direction = SQL_FETCH_NEXT;
        if (fromWide(name, nameLength, Capacity).compare(dataSource, Qt::CaseInsensitive) == 0)
            found = fromWide(driver, driverLength, Capacity);
    }
    if (found.isEmpty())
        return {};
    const QString attributes = driverAttributes(env.get(), found);
    return attributes.isEmpty() ? found : found + QLatin1Char(';') + attributes;
}

OdbcConnectionText schoolConnectionFor(const Settings &settings)
{
    return schoolConnectionText(settings,
                                dialectOfDriver(driverOfDataSource(settings.dataSourceName)));
}

QString setUpOdbcConnection(QSqlDatabase &db, const OdbcConnectionText &connection)
{
    // Nothing on db is touched when either step reports a problem.
    if (!connection.problem.isEmpty())
        return connection.problem;
    const QtOdbcOpenArgs args = qtOdbcOpenArgs(connection.pieces);
    if (!args.problem.isEmpty())
        return args.problem;
    db.setDatabaseName(args.databaseName);
    db.setUserName(args.userName);
    // The password travels only inside the pieces, so one set earlier on db is cleared.
    db.setPassword(QString());
    return {};
}

} // namespace exam
