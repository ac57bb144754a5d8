#pragma once
// The raw ODBC handles behind a Qt connection, for the few places that call the driver directly
// (block reads, parameter arrays). Include only in .cpp files: it brings in the ODBC headers.
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVariant>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace exam::odbc {

// Texts go to the driver as UTF-16. For a driver without wide text the driver manager converts
// to the system's code page, where Qt's driver would take the bytes as UTF-8.
constexpr bool WideIsUtf16 = sizeof(SQLWCHAR) == 2;

inline const SQLWCHAR *wide(const QString &text)
{
    return reinterpret_cast<const SQLWCHAR *>(text.utf16());
}

// The connection handle of an open ODBC connection; null for any other.
inline SQLHDBC connectionHandle(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QODBC") || !db.isOpen() || !db.driver())
        return SQL_NULL_HDBC;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || handle.metaType().sizeOf() != int(sizeof(SQLHANDLE)))
        return SQL_NULL_HDBC;
    return *static_cast<const SQLHDBC *>(handle.constData());
}

// A statement handle of its own on a connection, freed with it.
class StatementHandle
{
public:
    explicit StatementHandle(SQLHDBC connection)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &m_handle)))
            m_handle = SQL_NULL_HSTMT;
    }
    ~StatementHandle()
    {
        if (m_handle != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
    }
    StatementHandle(const StatementHandle &) = delete;
    StatementHandle &operator=(const StatementHandle &) = delete;
    SQLHSTMT get() const { return m_handle; }

private:
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
};

// The driver's first diagnostic of a statement, in its own words.
inline QString diagnostic(SQLHSTMT statement)
{
    SQLWCHAR state[6] = {};
    SQLWCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!WideIsUtf16 || !SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, statement, 1, state,
                                                      &native, text, 1024, &length)))
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), qBound(0, int(length), 1023));
}

} // namespace exam::odbc
