/*
 * Checks how the school's ODBC connection text is built from settings and prepared for Qt's ODBC
 * driver. Values are wrapped in braces, the dialect is chosen from the driver's description, and
 * the whole string is assembled per dialect; a non-empty problem marks text that must not be used.
 * Later tests split such text into the database name and user name that Qt's open call takes, and
 * rebuild what Qt then sends to show nothing changes. Text holding ".dsn" is refused. Most checks
 * are data-driven: a _data slot fills rows that the slot of the same name fetches.
 */
#include "db/connstring.h"

#include <QTest>

using namespace exam;

class TestConnString : public QObject
{
    Q_OBJECT
private slots:
    void quoting_data();
    void quoting();
    void dialect_data();
    void dialect();
    void wholeString_data();
    void wholeString();
    void qtOpenArgs_data();
    void qtOpenArgs();
    void qtDatabaseName_data();
    void qtDatabaseName();
    void fileDataSourceRefused();
};

void TestConnString::quoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "school" << "{school}";
    QTest::newRow("empty") << "" << "{}";
    QTest::newRow("semicolon") << "p;w" << "{p;w}";
    // Only '}' is doubled; '{' stays as it is. So "p;w{d}" becomes "p;w{d}}" inside the outer
    // braces, giving "{p;w{d}}}".
    QTest::newRow("braces") << "p;w{d}" << "{p;w{d}}}";
    QTest::newRow("closing brace only") << "a}b" << "{a}}b}";
    // Because the closing brace is doubled, "DRIVER={evil}" stays part of the one braced value and
    // cannot end it early.
    QTest::newRow("keyword injection") << "x;DRIVER={evil}" << "{x;DRIVER={evil}}}";
    QTest::newRow("plus and percent") << "a+b%41" << "{a+b%41}";
    QTest::newRow("chinese and blank") << QStringLiteral("校務 系統") << QStringLiteral("{校務 系統}");
}

void TestConnString::quoting()
{
    QFETCH(QString, value);
    QFETCH(QString, quoted);
    QCOMPARE(quoteOdbcValue(value), quoted);
}

void TestConnString::dialect_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("dialect");
    // The dialect is recognised from either the driver's name or its library file, as the postgres
    // row with psqlodbcw.so shows. Anything unrecognised, the empty text included, falls back to
    // Standard.
    QTest::newRow("debian sqlite") << "SQLite3;Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"
                                   << int(OdbcDialect::Sqlite3);
    QTest::newRow("windows sqlite") << "SQLite3 ODBC Driver" << int(OdbcDialect::Sqlite3);
    QTest::newRow("postgres unicode") << "PostgreSQL Unicode" << int(OdbcDialect::PostgreSql);
    QTest::newRow("postgres by library") << "School;Driver=psqlodbcw.so" << int(OdbcDialect::PostgreSql);
    QTest::newRow("sql server") << "ODBC Driver 18 for SQL Server" << int(OdbcDialect::Standard);
    QTest::newRow("unknown data source") << "" << int(OdbcDialect::Standard);
}

void TestConnString::dialect()
{
    QFETCH(QString, driver);
    QFETCH(int, dialect);
    QCOMPARE(int(dialectOfDriver(driver)), dialect);
}

void TestConnString::wholeString_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("dsn");
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("refused");
    const int standard = int(OdbcDialect::Standard);
    const int pg = int(OdbcDialect::PostgreSql);
    const int sqlite = int(OdbcDialect::Sqlite3);
    // In the standard dialect only the DSN value goes unbraced. DATABASE comes last and is dropped
    // when the catalog is empty, as the next row shows.
    QTest::newRow("standard: all braced but the data source")
        << standard << "MY SCHOOL" << "junior" << "kvt5830" << "a+b"
        << "DSN=MY SCHOOL;UID={kvt5830};PWD={a+b};DATABASE={junior}" << false;
    QTest::newRow("standard: empty catalog left out")
        << standard << "school" << "" << "u" << "" << "DSN=school;UID={u};PWD={}" << false;
    // The password "x};DATABASE=other" becomes "{x}};DATABASE=other}". The doubled brace keeps it
    // one value, so the trailing DATABASE={db} is the only real keyword.
    QTest::newRow("standard: password cannot add a keyword")
        << standard << "school" << "db" << "u" << "x};DATABASE=other"
        << "DSN=school;UID={u};PWD={x}};DATABASE=other};DATABASE={db}" << false;
    // For PostgreSQL only PWD is braced. User and catalog go in plain, so '=' and inner braces
    // reach the driver as written.
    QTest::newRow("postgres: only the password braced")
        << pg << "my school" << QStringLiteral("校 db=1{x}") << "u=v{w}" << "100%;{}"
        << QStringLiteral("DSN=my school;UID=u=v{w};PWD={100%;{}}};DATABASE=校 db=1{x}") << false;
    // A refused row still carries text: expected shows what would have been sent, and refusal is
    // read only from the problem.
    QTest::newRow("postgres: a user holding ';' is refused")
        << pg << "school" << "" << "a;b" << "" << "DSN=school;UID=a;b;PWD={}" << true;
    QTest::newRow("postgres: a catalog holding ';' is refused")
        << pg << "school" << "a;UID=postgres" << "u" << "" << "DSN=school;UID=u;PWD={};DATABASE=a;UID=postgres"
        << true;
    // The driver reads a value that begins with '{' as braced: "{a}b" would not parse, and
    // "{ab" would take the password along.
    QTest::newRow("postgres: a user beginning with '{' is refused")
        << pg << "school" << "" << "{ab" << "pw" << "DSN=school;UID={ab;PWD={pw}" << true;
    QTest::newRow("postgres: a catalog beginning with '{' is refused")
        << pg << "school" << "{a}b" << "u" << "" << "DSN=school;UID=u;PWD={};DATABASE={a}b" << true;
    QTest::newRow("postgres: braces after the first character pass")
        << pg << "school" << "a{b}" << "u{" << "" << "DSN=school;UID=u{;PWD={};DATABASE=a{b}"
        << false;
    // SQLite takes no login: UID is always empty and PWD is left out. The password, along with its
    // "LoadExt=x", never reaches the string, and an ASCII path stays plain.
    QTest::newRow("sqlite: an ASCII path plain, no login")
        << sqlite << "exam sqlite" << "/tmp/my school/{a}=b+%.db" << "u" << "p;LoadExt=x"
        << "DSN=exam sqlite;UID=;DATABASE=/tmp/my school/{a}=b+%.db" << false;
#ifdef Q_OS_WIN
    // A path without a drive letter is on the current drive there: the address would name it.
    const QString drive = QStringLiteral("C:");
#else
    const QString drive;
#endif
    // The path becomes a file address with UTF-8 percent-encoding: the space becomes %20, ';'
    // becomes %3B and '%' becomes %25.
    QTest::newRow("sqlite: chinese or ';' in the path as a file address")
        << sqlite << "exam_sqlite" << drive + QStringLiteral("/tmp/閱卷 系統/a;b%.db") << "" << ""
        << QStringLiteral("DSN=exam_sqlite;UID=;DATABASE=file:///") +
               (drive.isEmpty() ? QString() : drive + QLatin1Char('/')) +
               QStringLiteral("tmp/%E9%96%B1%E5%8D%B7%20%E7%B3%BB%E7%B5%B1/a%3Bb%25.db")
        << false;
#ifdef Q_OS_WIN
    const bool narrowedNames = false;
#else
    const bool narrowedNames = true; // unixODBC looks a data source up by ASCII alone
#endif
    // Whether this row is refused follows narrowedNames, so the same text is accepted on Windows.
    QTest::newRow("a chinese data source name: refused where names are narrowed")
        << pg << "校務 資料庫" << "" << "u" << "" << QStringLiteral("DSN=校務 資料庫;UID=u;PWD={}")
        << narrowedNames;
    // Braces in the data source name are refused in any case, since DSN is never braced.
    QTest::newRow("a data source name holding braces is refused")
        << pg << "a{b}" << "" << "u" << "" << "DSN=a{b};UID=u;PWD={}" << true;
}

void TestConnString::wholeString()
{
    QFETCH(int, dialect);
    QFETCH(QString, dsn);
    QFETCH(QString, catalog);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QFETCH(bool, refused);
    // Only the four connection fields are set; the rest keep Settings' defaults.
    Settings s;
    s.dataSourceName = dsn;
    s.databaseName = catalog;
    s.databaseUser = user;
    s.databasePassword = password;
    const OdbcConnectionText c = schoolConnectionText(s, OdbcDialect(dialect));
    QCOMPARE(c.text(), expected);
    QCOMPARE(!c.problem.isEmpty(), refused);
}

// Builds a QStringList from UTF-8 literals, so table rows can list their pieces inline.
static QStringList pieces(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

void TestConnString::qtOpenArgs_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("databaseName");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<bool>("refused");
    // Qt prepends "DSN=" itself, so it is stripped and every later piece rides in the database
    // name. The user name stays empty.
    QTest::newRow("all in the database name")
        << pieces({"DSN=a", "UID=u", "PWD={p}"}) << "a;UID=u;PWD={p}" << "" << false;
    QTest::newRow("a value holding SERVER= keeps DSN=")
        << pieces({"DSN=a", "UID={SERVER=x}", "PWD={p}"}) << "DSN=a;UID={SERVER=x};PWD={p}" << ""
        << false;
    // When ".dsn" appears, the pieces from UID on move into userName, leaving databaseName as just
    // "a". Qt appends ";UID=" plus the user name, which rebuilds the original text.
    QTest::newRow(".dsn in the password travels as the user part")
        << pieces({"DSN=a", "UID=u", "PWD={x.DSN}", "DATABASE=d"}) << "a"
        << "u;PWD={x.DSN};DATABASE=d" << false;
    QTest::newRow(".dsn in the catalog, empty user")
        << pieces({"DSN=a", "UID=", "PWD={}", "DATABASE=q.dsn"}) << "a" << ";PWD={};DATABASE=q.dsn"
        << false;
    // A ".dsn" inside the DSN piece cannot be moved out of the database name, so it is refused.
    QTest::newRow(".dsn in the data source name is refused")
        << pieces({"DSN=my.dsn", "UID=u"}) << "" << "" << true;
    // With no UID piece to carry the rest, the ".dsn" would stay in the database name.
    QTest::newRow(".dsn without a user piece is refused")
        << pieces({"DSN=a", "DATABASE=/x/a.dsn.db"}) << "" << "" << true;
}

void TestConnString::qtOpenArgs()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, databaseName);
    QFETCH(QString, userName);
    QFETCH(bool, refused);
    const QtOdbcOpenArgs args = qtOdbcOpenArgs(pieces);
    QCOMPARE(!args.problem.isEmpty(), refused);
    if (refused)
        return;
    QCOMPARE(args.databaseName, databaseName);
    QCOMPARE(args.userName, userName);
    // What Qt's driver then sends: the pieces, unchanged.
    QVERIFY(!databaseName.contains(QStringLiteral(".dsn"), Qt::CaseInsensitive));
    // Only SERVER= is checked here because no row holds DRIVER=. For "a;UID=u;PWD={p}", the
    // rebuilt text is "DSN=a;UID=u;PWD={p}".
    QString sent = databaseName.contains(QStringLiteral("SERVER=")) ? databaseName
                                                                    : QStringLiteral("DSN=") + databaseName;
    if (!userName.isEmpty())
        sent += QStringLiteral(";UID=") + userName;
    QCOMPARE(sent, pieces.join(QLatin1Char(';')));
}

void TestConnString::qtDatabaseName_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("forQt");
    // Qt adds "DSN=" itself unless the text holds "DRIVER=" or "SERVER=".
    QTest::newRow("plain") << "DSN=a;UID=u;PWD=p" << "a;UID=u;PWD=p";
    // A keyword inside a braced value still counts, so "DSN=" is kept as given and Qt adds none.
    QTest::newRow("value holding SERVER=") << "DSN=a;UID={SERVER=x};PWD=p"
                                           << "DSN=a;UID={SERVER=x};PWD=p";
    // The match ignores case: lower-case "driver=" keeps "DSN=" as well.
    QTest::newRow("value holding driver=") << "DSN=a;UID=u;PWD={driver=y}"
                                           << "DSN=a;UID=u;PWD={driver=y}";
}

void TestConnString::qtDatabaseName()
{
    QFETCH(QString, connection);
    QFETCH(QString, forQt);
    QCOMPARE(qtOdbcDatabaseName(connection), forQt);
}

// The ".DSN" is found even inside a braced password and in upper case.
void TestConnString::fileDataSourceRefused()
{
    // A connection string given whole (a tool's argument) cannot hold ".dsn".
    QVERIFY(!connectionStringProblem(QStringLiteral("DSN=school;PWD={a.DSN}")).isEmpty());
    QVERIFY(connectionStringProblem(QStringLiteral("DSN=school;PWD={plain}")).isEmpty());
}

QTEST_GUILESS_MAIN(TestConnString)
#include "tst_connstring.moc"
