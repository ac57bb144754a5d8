#include "db/connstring.h"

#include <QFileInfo>
#include <QUrl>

namespace exam {

namespace {

const QString FileDataSourceMark = QStringLiteral(".dsn");

bool containsAny(const QString &value, QStringView characters)
{
    for (const QChar c : characters) {
        if (value.contains(c))
            return true;
    }
    return false;
}

// The driver-manager finds the data source by the plain "DSN=" value; braces around it make both
// drivers ignore the data source's own entry. ODBC data-source names cannot hold these anyway.
QString dataSourceProblem(const QString &dsn)
{
    if (containsAny(dsn, u";{}"))
        return QStringLiteral("資料來源名稱「%1」含有 ; { } 等字元, ODBC 不接受這樣的名稱").arg(dsn);
#ifndef Q_OS_WIN
    // unixODBC drops the high byte of each wide character before it looks the name up, so such
    // a name would only ever be "not found".
    for (const QChar c : dsn) {
        if (c.unicode() > 0x7e)
            return QStringLiteral("資料來源名稱「%1」含有中文等 ASCII 以外的字元, 這個系統的 ODBC "
                                  "驅動程式管理員無法以這樣的名稱找到資料來源, 請改用英文名稱")
                .arg(dsn);
    }
#endif
    return {};
}

// The PostgreSQL driver reads an unbraced value up to the next ';', but one that begins with '{'
// as braced after all: "{a}b" fails to parse, and "{ab" takes the password after it along.
QString unbracedProblem(const QString &value, const QString &what)
{
    if (value.contains(QLatin1Char(';')))
        return QStringLiteral("%1含有分號 (;), 這個 ODBC 驅動程式無法接受").arg(what);
    if (value.startsWith(QLatin1Char('{')))
        return QStringLiteral("%1以左大括號 ({) 開頭, 這個 ODBC 驅動程式無法接受").arg(what);
    return {};
}

// The SQLite3 driver takes the file name as it is, up to the next ';'. A name holding a ';' or a
// character outside ASCII (which unixODBC's wide-to-narrow step for this narrow-only driver turns
// into another byte) goes as a "file:" address instead, each such character percent-encoded:
// SQLite decodes it back to exactly the same name.
QString sqlitePathValue(const QString &path)
{
    bool plain = true;
    for (const QChar c : path) {
        if (c == QLatin1Char(';') || c.unicode() < 0x20 || c.unicode() > 0x7e) {
            plain = false;
            break;
        }
    }
    if (plain)
        return path;
    QString address = QString::fromLatin1(
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded(QUrl::FullyEncoded));
    return address.replace(QLatin1Char(';'), QStringLiteral("%3B"));
}

} // namespace

OdbcDialect dialectOfDriver(const QString &driver)
{
    if (driver.contains(QStringLiteral("sqlite"), Qt::CaseInsensitive))
        return OdbcDialect::Sqlite3;
    if (driver.contains(QStringLiteral("postgres"), Qt::CaseInsensitive) ||
        driver.contains(QStringLiteral("psqlodbc"), Qt::CaseInsensitive))
        return OdbcDialect::PostgreSql;
    return OdbcDialect::Standard;
}

QString quoteOdbcValue(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + quoted + QLatin1Char('}');
}

OdbcConnectionText schoolConnectionText(const Settings &settings, OdbcDialect dialect)
{
    OdbcConnectionText c;
    c.problem = dataSourceProblem(settings.dataSourceName);
    c.pieces << QStringLiteral("DSN=") + settings.dataSourceName;
    const bool withCatalog = !settings.databaseName.isEmpty();
    switch (dialect) {
    case OdbcDialect::Standard:
        c.pieces << QStringLiteral("UID=") + quoteOdbcValue(settings.databaseUser)
                 << QStringLiteral("PWD=") + quoteOdbcValue(settings.databasePassword);
        if (withCatalog)
            c.pieces << QStringLiteral("DATABASE=") + quoteOdbcValue(settings.databaseName);
        break;
    case OdbcDialect::PostgreSql:
        if (c.problem.isEmpty())
            c.problem = unbracedProblem(settings.databaseUser, QStringLiteral("資料庫使用者名稱"));
        if (c.problem.isEmpty())
            c.problem = unbracedProblem(settings.databaseName, QStringLiteral("資料庫名稱"));
        c.pieces << QStringLiteral("UID=") + settings.databaseUser
                 << QStringLiteral("PWD=") + quoteOdbcValue(settings.databasePassword);
        if (withCatalog)
            c.pieces << QStringLiteral("DATABASE=") + settings.databaseName;
        break;
    case OdbcDialect::Sqlite3:
        // No user or password (the driver has no login, and a ';' in either could add a keyword);
        // the empty "UID=" only gives a ".dsn" in the path a place to travel (see qtOdbcOpenArgs).
        c.pieces << QStringLiteral("UID=");
        if (withCatalog)
            c.pieces << QStringLiteral("DATABASE=") + sqlitePathValue(settings.databaseName);
        break;
    }
    return c;
}

QtOdbcOpenArgs qtOdbcOpenArgs(const QStringList &pieces)
{
    QtOdbcOpenArgs args;
    if (pieces.isEmpty())
        return args;
    const QString &dataSource = pieces.first();
    if (dataSource.contains(FileDataSourceMark, Qt::CaseInsensitive)) {
        args.problem = QStringLiteral("資料來源名稱含有 \".dsn\", Qt 的 ODBC 驅動程式會把它當成檔案資料來源");
        return args;
    }
    QString rest = pieces.mid(1).join(QLatin1Char(';'));
    QString databaseName = dataSource;
    if (rest.contains(FileDataSourceMark, Qt::CaseInsensitive)) {
        // Everything after the data source goes in the user part, which Qt appends after ";UID=".
        if (pieces.size() < 2 || !pieces.at(1).startsWith(QStringLiteral("UID="))) {
            args.problem = QStringLiteral("連線字串無法完整交給 Qt 的 ODBC 驅動程式");
            return args;
        }
        args.userName = rest.mid(4);
    } else if (!rest.isEmpty()) {
        databaseName += QLatin1Char(';') + rest;
    }
    args.databaseName = qtOdbcDatabaseName(databaseName);
    return args;
}

QString connectionStringProblem(const QString &connectionString)
{
    if (connectionString.contains(FileDataSourceMark, Qt::CaseInsensitive))
        return QStringLiteral("連線設定中不可含有 \".dsn\"");
    return {};
}

QString qtOdbcDatabaseName(const QString &connectionString)
{
    // Qt's ODBC driver puts "DSN=" in front of a name that holds neither "DRIVER=" nor "SERVER=",
    // and passes any other name unchanged. Give it exactly one "DSN=" either way.
    const bool passedAsIs = connectionString.contains(QStringLiteral("DRIVER="), Qt::CaseInsensitive) ||
                            connectionString.contains(QStringLiteral("SERVER="), Qt::CaseInsensitive);
    if (!passedAsIs && connectionString.startsWith(QStringLiteral("DSN=")))
        return connectionString.mid(4);
    return connectionString;
}

} // namespace exam
