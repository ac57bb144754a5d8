/*
 * Qt Test cases for Session and AppState, run against real school databases of each kind, a SQLite
 * marking folder and account rows held in memory. Each data function builds a table of inputs and
 * expected outcomes. Most test functions fill a Session's settings, call
 * buildSchoolConnectionString() and then loadSchoolNumber() in that order, and check
 * schoolConnected, schoolNumber and lastSchoolError(). Fixture databases from SchoolDb::create are
 * kept in m_pg and m_accountSchools so that later rows reuse them, and cleanupTestCase() releases
 * them. The login rows send the same accounts through checkLogin() twice: once from a snapshot in
 * memory, and once from a basnet table read through openSession() and openAccounts().
 */
#include "db/connections.h"
#include "db/datasource.h"
#include "db/login.h"
#include "db/session.h"
#include "tests/support/testfiles.h"
#include "tests/support/testsupport.h"
#include "tests/support/wine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <QTest>

using namespace exam;
using namespace exam::test;

namespace {
// (account, password) rows of basnet; a null QVariant is stored as Null.
using Accounts = QVector<QPair<QVariant, QVariant>>;
} // namespace

// Registering Accounts as a metatype lets QTest::addColumn<Accounts> and QFETCH carry the account
// rows from login_data() to login().
Q_DECLARE_METATYPE(Accounts)

class TestSession : public QObject
{
    Q_OBJECT
private slots:
    void markingFormat_data();
    void markingFormat();
    // Adds one row per school kind. schoolNumber() reads the "school" column that this fills.
    void schoolNumber_data() { addSchoolKindRows(); }
    void schoolNumber();
    void pgValuesArrive_data();
    void pgValuesArrive();
    void sqlitePathArrives_data();
    void sqlitePathArrives();
    void unreachableSchool_data();
    void unreachableSchool();
    void login_data();
    void login();
    void loginWithoutAccounts();
    void stateHelpers();
    void markingFileInAnyCase_data();
    void markingFileInAnyCase();
    void cleanupTestCase();

private:
    // The PostgreSQL fixture is created by the first pgValuesArrive row and reused by later rows,
    // so the grant and the basbas row are written only once. It is released in cleanupTestCase().
    std::unique_ptr<SchoolDb> m_pg;
    // Each entry is created the first time login() meets its SchoolKind and is kept across rows.
    // Only the basnet table inside is deleted and refilled for each row.
    std::map<SchoolKind, std::unique_ptr<SchoolDb>> m_accountSchools; // emptied per login case
};

// The Jet and ACE headers are 64 zero bytes with a signature written at offset 4. Both are
// expected to be detected as MarkingFormat::Jet, while text and empty content are expected as
// Unknown.
void TestSession::markingFormat_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("opens");
    QByteArray jet(64, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    QByteArray ace(64, '\0');
    ace.replace(4, 15, "Standard ACE DB");
    QTest::newRow("jet") << jet << int(MarkingFormat::Jet) << false; // no Access driver here
    QTest::newRow("ace") << ace << int(MarkingFormat::Jet) << false;
    QTest::newRow("text") << QByteArray("hello, I am not a database") << int(MarkingFormat::Unknown) << false;
    QTest::newRow("empty") << QByteArray() << int(MarkingFormat::Unknown) << false;
}

// Before any file is written, the marking file must be reported Missing. After the row's bytes are
// written, the detected format must match and opening must fail with a message. A MarkingFolder's
// file must then be detected as Sqlite and open.
void TestSession::markingFormat()
{
    QFETCH(QByteArray, content);
    QFETCH(int, format);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    Session session;
    // markingFile() is derived from appPath, so pointing appPath at the empty temporary directory
    // gives a path where no file exists yet.
    session.appPath = dir.path();
    QCOMPARE(detectMarkingFormat(session.markingFile()), MarkingFormat::Missing);
    QVERIFY(writeFileBytes(session.markingFile(), content));
    QCOMPARE(int(detectMarkingFormat(session.markingFile())), format);
    QString error;
    QCOMPARE(session.openMarkingConnection(&error), opens);
    // The error must be filled on every row, including formats that no driver is tried for, such
    // as the empty file.
    QVERIFY(!error.isEmpty());
    if (format == int(MarkingFormat::Jet)) {
        // Both Access drivers were tried, the 64-bit one first, and the message names them.
        const qsizetype newer = error.indexOf(QStringLiteral("Microsoft Access Driver (*.mdb, *.accdb)"));
        QVERIFY2(newer >= 0, qPrintable(error));
        // The older driver's name must appear after the newer one's index, which fixes the order
        // in which the two drivers were tried.
        QVERIFY2(error.indexOf(QStringLiteral("Microsoft Access Driver (*.mdb)")) > newer,
                 qPrintable(error));
    }

    MarkingFolder marking;
    QCOMPARE(detectMarkingFormat(marking.markingFile()), MarkingFormat::Sqlite);
    session.appPath = marking.path();
    // The same Session is reused and only appPath changes. This shows that after a failed attempt,
    // openMarkingConnection() opens the file of the current folder.
    QVERIFY2(session.openMarkingConnection(&error), qPrintable(error));
    QVERIFY(session.markingConnection().isOpen());
}

// Runs once per school kind. The connection string is built from the fixture's own settings, and
// the school number is read from basbas.
void TestSession::schoolNumber()
{
    QFETCH(QString, school);
    QString whyNot;
    auto db = SchoolDb::create(schoolKindFromName(school), &whyNot);
    QVERIFY2(db, qPrintable(whyNot));
    Session session;
    // Assigning through a Settings reference overwrites only the Settings base of Session.
    // Session's own fields keep their constructed values.
    static_cast<Settings &>(session) = db->connectionSettings();
    // A sentinel value: loadSchoolNumber() on an empty basbas must leave it untouched rather than
    // clear it.
    session.schoolNumber = QStringLiteral("kept");
    session.buildSchoolConnectionString();
    session.loadSchoolNumber();
    // An empty basbas still counts as connected, and the number keeps its value.
    QVERIFY2(session.schoolConnected, qPrintable(session.lastSchoolError()));
    QCOMPARE(session.schoolNumber, QStringLiteral("kept"));

    // Two rows are inserted, and the expected 064601 is the one inserted first (and also the
    // smaller). With several rows in basbas, the number read comes from that row.
    QVERIFY(db->insert(QStringLiteral("basbas"), {QStringLiteral("schno")}, {QStringLiteral("064601")}));
    QVERIFY(db->insert(QStringLiteral("basbas"), {QStringLiteral("schno")}, {QStringLiteral("999999")}));
    session.loadSchoolNumber();
    QVERIFY(session.schoolConnected);
    QCOMPARE(session.schoolNumber, QStringLiteral("064601"));
}

// Runs a statement that the server builds from bound values (names and passwords cannot be
// bound in DDL, so format() quotes them on the server).
static bool execFormatted(QSqlDatabase db, const QString &format, const QVariantList &values)
{
    // Step one asks the server to run format() with the caller's values as bound parameters. For
    // example, format('CREATE ROLE %I LOGIN PASSWORD %L', 'exam_v1', 'a+b') returns the statement
    // text, with the name quoted as an identifier and the password as a literal.
    QSqlQuery build(db);
    build.prepare(QStringLiteral("SELECT format(") + format + QStringLiteral(")"));
    for (const QVariant &v : values)
        build.addBindValue(v);
    // A failed exec and a result with no row both log the driver's message and return false. The
    // calls inside the scope guard ignore this result.
    if (!build.exec() || !build.next()) {
        qWarning().noquote() << build.lastError().text();
        return false;
    }
    const QString sql = build.value(0).toString();
    // finish() releases the first result before the second query runs on the same connection.
    build.finish();
    QSqlQuery run(db);
    // The text the server built is run unprepared on the same connection, and any failure is
    // logged the same way.
    if (!run.exec(sql)) {
        qWarning().noquote() << run.lastError().text();
        return false;
    }
    return true;
}

// Each row uses a fresh role name, because roles are created and dropped per row. Names and
// passwords mix the characters that matter in ODBC connection strings (';', '{', '}', '=') and in
// URL-style encodings ('+', '%'), plus blanks, quotes and a '.DSN' suffix.
void TestSession::pgValuesArrive_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("catalog"); // empty: the fixture's database
    QTest::newRow("plus") << "exam_v1" << "a+b" << "";
    QTest::newRow("percent") << "exam_v2" << "100%" << "";
    QTest::newRow("percent escape") << "exam_v3" << "%41" << "";
    QTest::newRow("separators and braces") << "exam_v4" << "p;w{d}}x=y" << "";
    QTest::newRow("blanks and chinese") << "exam_v5" << QStringLiteral(" 校務 密碼 ") << "";
    QTest::newRow("file data source mark") << "exam_v6" << "x.DSN" << "";
    QTest::newRow("quotes") << "exam_v7" << "\"q'" << "";
    // In this row the user name itself carries the special characters, and the password is plain.
    QTest::newRow("user with every class but ';'")
        << QStringLiteral("校 u=v{w}+%'\".dsn") << "pw" << "";
    // Only this row creates a database. Its name is used both for CREATE DATABASE and as the
    // session's databaseName.
    QTest::newRow("catalog with every class but ';'")
        << "exam_v9" << "k" << QStringLiteral("校務 db{1}=+%'\".dsn");
}

// Each value reaches the PostgreSQL driver byte for byte: the server (scram logins) takes the
// password, and reports the user and database it was given.
void TestSession::pgValuesArrive()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, catalog);
    // The fixture is created by the first row and kept in m_pg. basbas gets one row and a PUBLIC
    // grant, so every new role can read the school number.
    if (!m_pg) {
        QString whyNot;
        m_pg = SchoolDb::create(SchoolKind::Postgres, &whyNot);
        if (!m_pg)
            EXAM_SET_UP_FAILED(SchoolKind::Postgres, whyNot);
        QVERIFY(m_pg->exec(QStringLiteral("GRANT SELECT ON basbas TO PUBLIC")));
        QVERIFY(m_pg->insert(QStringLiteral("basbas"), {QStringLiteral("schno")},
                             {QStringLiteral("064601")}));
    }
    // The role is created with the row's exact password, so the server's authentication decides
    // whether the value arrived unchanged.
    QVERIFY(execFormatted(m_pg->db(), QStringLiteral("'CREATE ROLE %I LOGIN PASSWORD %L', ?, ?"),
                          {user, password}));
    // The fixture supplies the data source name and the default database. Only the user, the
    // password and possibly the catalog come from the row.
    const Settings fixture = m_pg->connectionSettings();
    if (!catalog.isEmpty()) {
        QVERIFY(execFormatted(m_pg->db(), QStringLiteral("'CREATE DATABASE %I', ?"), {catalog}));
        // The administrator reaches the new catalog the same way, and gives it its basbas.
        Settings admin = fixture;
        admin.databaseName = catalog;
        // A unique connection name keeps this QODBC connection apart from the others. The inner
        // block destroys the QSqlDatabase and QSqlQuery handles before removeConnection() runs.
        const QString name = uniqueConnectionName(QStringLiteral("catalog-admin"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            // setUpOdbcConnection returns an empty string on success, so any message fails the
            // comparison and is printed.
            QCOMPARE(setUpOdbcConnection(db, schoolConnectionFor(admin)), QString());
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE basbas (schno varchar(6))")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO basbas VALUES ('064601')")));
            QVERIFY(q.exec(QStringLiteral("GRANT SELECT ON basbas TO PUBLIC")));
        }
        removeConnection(name);
    }
    // The drops run on scope exit even when a QVERIFY returns early, so a failed row leaves no
    // role or database behind. The database is dropped first, with FORCE ending any sessions still
    // open on it.
    auto dropAll = qScopeGuard([&] {
        if (!catalog.isEmpty())
            execFormatted(m_pg->db(), QStringLiteral("'DROP DATABASE %I WITH (FORCE)', ?"), {catalog});
        execFormatted(m_pg->db(), QStringLiteral("'DROP ROLE %I', ?"), {user});
    });

    // The Session is filled field by field rather than copied from fixture. The row's user and
    // password therefore reach the driver only through buildSchoolConnectionString().
    Session session;
    session.dataSourceName = fixture.dataSourceName;
    session.databaseName = catalog.isEmpty() ? fixture.databaseName : catalog;
    session.databaseUser = user;
    session.databasePassword = password;
    session.buildSchoolConnectionString();
    session.loadSchoolNumber();
    QVERIFY2(session.schoolConnected, qPrintable(session.lastSchoolError()));
    QCOMPARE(session.schoolNumber, QStringLiteral("064601"));
    {
        QSqlQuery q(session.schoolConnection());
        // The server's own report of current_user and current_database() shows that the user and
        // catalog were passed unchanged, not merely that some login worked.
        QVERIFY(q.exec(QStringLiteral("SELECT current_user, current_database()")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), user);
        QCOMPARE(q.value(1).toString(), session.databaseName);
    }
    // The connections are closed so that the next loadSchoolNumber() opens a new one with the
    // changed password.
    session.closeConnections();

    // One character more is refused by the server: the password was really checked.
    session.databasePassword += QLatin1Char('x');
    session.buildSchoolConnectionString();
    session.loadSchoolNumber();
    QVERIFY(!session.schoolConnected);
    // The failure must come from authentication, not from a malformed connection string.
    QVERIFY2(session.lastSchoolError().contains(QStringLiteral("password authentication failed")),
             qPrintable(session.lastSchoolError()));
}

// dsnVariable names the environment variable that holds the data source. folder is created under a
// temporary directory and holds school.db.
void TestSession::sqlitePathArrives_data()
{
    QTest::addColumn<QString>("dsnVariable");
    QTest::addColumn<QString>("folder");
#ifdef Q_OS_WIN
    const QString quote; // Windows allows no '"' in a file name
#else
    const QString quote = QStringLiteral("\"");
#endif
    QTest::newRow("blank and chinese") << "EXAM_TEST_SQLITE_DSN" << QStringLiteral("閱卷 系統");
    QTest::newRow("every class but ';', data source named with a blank")
        << "EXAM_TEST_SQLITE_BLANK_DSN" << QStringLiteral("閱卷 系統/{a}=b+%'") + quote + QStringLiteral(" x.dsn");
    QTest::newRow("ascii braces, quotes and signs")
        << "EXAM_TEST_SQLITE_DSN" << QStringLiteral("{a}=b+%'") + quote + QStringLiteral(" x.dsn");
    // This row puts a ';' followed by a second DATABASE keyword into the path itself.
    QTest::newRow("semicolon") << "EXAM_TEST_SQLITE_DSN" << QStringLiteral("a;DATABASE=b");
}

// The SQLite3 driver opens exactly the file named as the catalog; the user and password it has no
// use for cannot add a keyword.
void TestSession::sqlitePathArrives()
{
    QFETCH(QString, dsnVariable);
    QFETCH(QString, folder);
    // The whole test is skipped when no SQLite data source is configured, including rows that read
    // the other variable.
    if (qEnvironmentVariableIsEmpty("EXAM_TEST_SQLITE_DSN"))
        QSKIP("no ODBC data sources: run under scripts/with-test-env.sh");
    const QString dsn = qEnvironmentVariable(qPrintable(dsnVariable));
    QVERIFY2(!dsn.isEmpty(), qPrintable(dsnVariable + QStringLiteral(" is not set")));
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString file = QDir(dir.path()).filePath(folder + QStringLiteral("/school.db"));
    const QString name = uniqueConnectionName(QStringLiteral("sqlite-school"));
    {
        // The file is written with Qt's own SQLite driver, so the ODBC path through the Session is
        // the only one under test.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE basbas (schno varchar(6))")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO basbas VALUES ('777001')")));
    }
    removeConnection(name);

    // Under Wine the driver is the host's, which opens the host's path; a name that must go as a
    // "file:" address would reach it as a Windows address, which it cannot open.
    const QString hostFile = driverPath(file);
    // The skip applies to rows whose folder contains ';' or any character above 0x7e, such as the
    // Chinese folders.
    if (underWine() && (folder.contains(u';') ||
                        std::any_of(folder.begin(), folder.end(),
                                    [](QChar c) { return c.unicode() > 0x7e; })))
        QSKIP("under Wine the host's SQLite3 driver cannot open a Windows file: address");

    Session session;
    session.dataSourceName = dsn;
    session.databaseName = hostFile;
    // The user and password each carry their own keyword after a ';'. If either were split into
    // keywords, DATABASE or LoadExt could change the connection, and 777001 would not come back.
    session.databaseUser = QStringLiteral("u;DATABASE=/nowhere.db");
    session.databasePassword = QStringLiteral("p;LoadExt=/nowhere.so");
    session.buildSchoolConnectionString();
    session.loadSchoolNumber();
    QVERIFY2(session.schoolConnected, qPrintable(session.lastSchoolError()));
    QCOMPARE(session.schoolNumber, QStringLiteral("777001"));
}

// Each row must leave the school unconnected: a data source that does not exist, a wrong password,
// and a password that would add DRIVER and DATABASE keywords if it were not kept as one value.
void TestSession::unreachableSchool_data()
{
    QTest::addColumn<QString>("dsn");
    QTest::addColumn<QString>("password");
    QTest::newRow("no such data source") << "no_such_dsn" << "";
    QTest::newRow("wrong password") << qEnvironmentVariable("EXAM_TEST_PG_DSN") << "wrong";
    QTest::newRow("password adding a driver keyword")
        << qEnvironmentVariable("EXAM_TEST_PG_DSN") << "x;DRIVER=SQLite3;DATABASE=/tmp/x.db";
}

void TestSession::unreachableSchool()
{
    QFETCH(QString, dsn);
    QFETCH(QString, password);
    if (qEnvironmentVariableIsEmpty("EXAM_TEST_PG_DSN"))
        QSKIP("no PostgreSQL test server");
    Session session;
    session.dataSourceName = dsn;
    session.databaseUser = qEnvironmentVariable("EXAM_TEST_PG_USER");
    session.databasePassword = password;
    session.buildSchoolConnectionString();
    session.loadSchoolNumber();
    QVERIFY(!session.schoolConnected);
    QVERIFY(!session.lastSchoolError().isEmpty());
    // Besides the failure itself, the reported error must not contain the DRIVER=SQLite3 text
    // carried in the password.
    QVERIFY(!session.lastSchoolError().contains(QStringLiteral("DRIVER=SQLite3")));
}

// The login rules in one table, each row on the rows of a real account table of both kinds
// (and on the same rows held in memory): the dialog and the batch tool only add their own
// concerns on top.
void TestSession::login_data()
{
    QTest::addColumn<QString>("school"); // "memory": the rows as a snapshot, no database
    QTest::addColumn<Accounts>("accounts");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");

    // Results are stored as int so the table can use a plain int column instead of registering
    // LoginResult.
    const int ok = int(LoginResult::Succeeded);
    const int noUser = int(LoginResult::NoSuchUser);
    const int wrong = int(LoginResult::WrongPassword);
    const int none = int(LoginResult::NoAccounts);
    const QVariant null;
    auto text = [](const char16_t *s) { return QVariant(QString::fromUtf16(s)); };
    // Names and passwords as they are stored: case, blanks, Null, a second spelling of a name.
    const Accounts mixed{{text(u"admin"), text(u"1234")},  {text(u"teacher"), text(u"ABC  ")},
                         {text(u"nopass"), null},          {text(u"MIXED  "), text(u"")},
                         {text(u" lead"), text(u"")},      {text(u"Admin"), text(u"9")}};
    // Rows without an account beside the one real account.
    const Accounts unnamed{{text(u"admin"), text(u"1234")}, {null, null}, {null, text(u"")}};
    // A lone account, used where one extra character or blanks around the name are the only
    // difference from a match.
    const Accounts secret{{text(u"admin"), text(u"Secret")}};
    // A mixed-case name and a password stored with trailing blanks. " Clerk " with " abc "
    // succeeds only if both sides are trimmed and compared without regard to case.
    const Accounts clerks{{text(u"admin"), text(u"1234")},
                          {text(u"Clerk"), text(u"AbC  ")},
                          {text(u"guest"), null}};
    // Each row is added three times, once per kind, so memory, sqlite and postgres must agree. The
    // rows show the rules: the typed name and password are trimmed, case is ignored, stored
    // trailing blanks are ignored but stored leading blanks count, Null equals empty, and the
    // first name match decides (the admin/9 row gives wrong).
    for (const char *kind : {"memory", "sqlite", "postgres"}) {
        // row() returns a pointer to the new QTestData, so the remaining columns can be streamed
        // with *row(...) <<. Its first column is the kind name.
        auto row = [kind](const char *name) {
            // Rows are named kind/name, for example "sqlite/exact".
            return &(QTest::addRow("%s/%s", kind, name) << QString::fromLatin1(kind));
        };
        *row("exact") << mixed << QStringLiteral("admin") << QStringLiteral("1234") << ok;
        *row("blanks around the name") << mixed << QStringLiteral("  admin ") << QStringLiteral("1234") << ok;
        *row("password in other case, stored with blanks")
            << mixed << QStringLiteral("teacher") << QStringLiteral("abc") << ok;
        *row("null password equals empty") << mixed << QStringLiteral("nopass") << QString() << ok;
        *row("null password refuses text") << mixed << QStringLiteral("nopass") << QStringLiteral("x") << wrong;
        *row("wrong password") << mixed << QStringLiteral("admin") << QStringLiteral("4321") << wrong;
        *row("unknown user") << mixed << QStringLiteral("nobody") << QStringLiteral("1234") << noUser;
        *row("user name in other case") << mixed << QStringLiteral("ADMIN") << QStringLiteral("1234") << ok;
        *row("stored name: other case, trailing blanks") << mixed << QStringLiteral("Mixed") << QString() << ok;
        *row("stored name's leading blanks count") << mixed << QStringLiteral("lead") << QString() << noUser;
        *row("first match has the password") << mixed << QStringLiteral("admin") << QStringLiteral("9") << wrong;
        *row("quote in the name") << mixed << QStringLiteral("admin' or '1'='1") << QString() << noUser;
        *row("empty user") << mixed << QString() << QString() << noUser;

        *row("blanks around the name of a lone account")
            << secret << QStringLiteral("  admin  ") << QStringLiteral("Secret") << ok;
        *row("password case and leading blank")
            << Accounts{{text(u"admin"), text(u"ABC  ")}} << QStringLiteral("admin") << QStringLiteral(" abc") << ok;
        *row("empty password, blanks typed")
            << Accounts{{text(u"admin"), text(u"")}} << QStringLiteral("admin") << QStringLiteral("   ") << ok;
        *row("password with one more character")
            << secret << QStringLiteral("admin") << QStringLiteral("Secret1") << wrong;
        *row("empty account table") << Accounts{} << QStringLiteral("admin") << QStringLiteral("Secret") << none;
        *row("quote in a stored name")
            << Accounts{{text(u"o'neil"), text(u"pw")}} << QStringLiteral("o'neil") << QStringLiteral("pw") << noUser;
        *row("second account")
            << Accounts{{text(u"admin"), text(u"a")}, {text(u"clerk"), text(u"b")}}
            << QStringLiteral("clerk") << QStringLiteral("B") << ok;
        *row("chinese user name")
            << Accounts{{text(u"教務處"), text(u"pw")}} << QStringLiteral("教務處") << QStringLiteral("PW") << ok;
        *row("blanks and case on both")
            << clerks << QStringLiteral(" Clerk ") << QStringLiteral(" abc ") << ok;
        *row("null password, empty line") << clerks << QStringLiteral("guest") << QString() << ok;

        // Crafted names and passwords, beside rows without an account.
        *row("blanks around a crafted-table login")
            << unnamed << QStringLiteral(" admin ") << QStringLiteral("1234 ") << ok;
        *row("tautology in name") << unnamed << QStringLiteral("' or '1'='1") << QStringLiteral("x") << noUser;
        *row("tautology in both") << unnamed << QStringLiteral("' or ''='") << QStringLiteral("' or ''='") << noUser;
        *row("comment after name") << unnamed << QStringLiteral("admin'--") << QString() << noUser;
        *row("comment in password") << unnamed << QStringLiteral("admin") << QStringLiteral("' or 1=1 --") << wrong;
        *row("trailing NUL in name")
            << unnamed << QString(QStringLiteral("admin") + QChar(0)) << QStringLiteral("1234") << noUser;
        *row("trailing NUL in password")
            << unnamed << QStringLiteral("admin") << QString(QStringLiteral("1234") + QChar(0)) << wrong;
        *row("wildcard name") << unnamed << QStringLiteral("%") << QStringLiteral("1234") << noUser;
        *row("very long name") << unnamed << QString(100000, u'a') << QStringLiteral("1234") << noUser;
        *row("full-width name") << unnamed << QStringLiteral("ａｄｍｉｎ") << QStringLiteral("1234") << noUser;
        *row("empty name, empty password") << unnamed << QString() << QString() << noUser;
        *row("blank name, blank password") << unnamed << QStringLiteral("   ") << QStringLiteral("   ") << noUser;
        *row("password prefix") << unnamed << QStringLiteral("admin") << QStringLiteral("123") << wrong;
        *row("password with more") << unnamed << QStringLiteral("admin") << QStringLiteral("12345") << wrong;
    }
}

void TestSession::login()
{
    QFETCH(QString, school);
    QFETCH(Accounts, accounts);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, result);
    // The snapshot is optional because checkLogin() takes an optional. An empty optional stands
    // for accounts that could not be read.
    std::optional<Snapshot> snapshot;
    // The memory rows use no database. The account pairs become a two-column snapshot with columns
    // account and passwd and go straight to checkLogin().
    if (school == QLatin1String("memory")) {
        QVector<QVector<QVariant>> rows;
        for (const auto &account : accounts)
            rows.append({account.first, account.second});
        snapshot = Snapshot({QStringLiteral("account"), QStringLiteral("passwd")}, rows);
        QCOMPARE(int(checkLogin(snapshot, user, password)), result);
        return;
    }
    const SchoolKind kind = schoolKindFromName(school);
    // operator[] inserts a null pointer on first use, which the next lines fill. A failed create
    // leaves it null, so the next row tries again.
    auto &db = m_accountSchools[kind];
    QString whyNot;
    if (!db)
        db = SchoolDb::create(kind, &whyNot);
    if (!db)
        EXAM_SET_UP_FAILED(kind, whyNot);
    // Rows from earlier cases are deleted so that each case sees exactly its own accounts,
    // including an empty table.
    QVERIFY(db->exec(QStringLiteral("DELETE FROM basnet")));
    for (const auto &account : accounts)
        QVERIFY(db->insert(QStringLiteral("basnet"),
                           {QStringLiteral("saccount"), QStringLiteral("spasswd")},
                           {account.first, account.second}));
    MarkingFolder marking;
    // The accounts reach checkLogin() along the same path as a real login: open the session on the
    // school, then read the accounts into a snapshot.
    auto session = openSession(*db, marking);
    QVERIFY(session);
    snapshot = openAccounts(*session);
    QVERIFY(snapshot);
    QCOMPARE(int(checkLogin(snapshot, user, password)), result);
}

void TestSession::loginWithoutAccounts()
{
    // An absent snapshot and an empty one give different results: unreadable accounts versus a
    // table with no accounts.
    std::optional<Snapshot> none;
    QCOMPARE(checkLogin(none, QStringLiteral("admin"), QString()),
             LoginResult::AccountsUnreadable);
    std::optional<Snapshot> empty =
        Snapshot({QStringLiteral("account"), QStringLiteral("passwd")}, {});
    QCOMPARE(checkLogin(empty, QStringLiteral("admin"), QString()), LoginResult::NoAccounts);
}

void TestSession::stateHelpers()
{
    AppState s;
    // termPrefix() joins the year, the semester and the exam name with fixed text between them,
    // and the expected string is compared whole.
    s.schoolYear = QStringLiteral("94");
    s.semester = QStringLiteral("1");
    s.examName = QStringLiteral("定期評量一");
    QCOMPARE(s.termPrefix(), QStringLiteral("94學年第1學期定期評量一"));
    // Exactly "1", "2" and "3" are accepted. The list below refuses "0", the empty string, a sign,
    // a leading blank, letters and two digits.
    for (const char *no : {"1", "2", "3"}) {
        s.examNumber = QString::fromLatin1(no);
        QVERIFY(s.examChosen());
    }
    // A number outside 0-3 in the file names no assessment: no roster table, no name.
    for (const char *no : {"0", "", "-1", " 1", "4", "5", "9", "a", "10"}) {
        s.examNumber = QString::fromLatin1(no);
        QVERIFY2(!s.examChosen(), no);
    }
}

void TestSession::cleanupTestCase()
{
    // The fixtures are released here, after the last row, because rows share them.
    m_pg.reset();
    m_accountSchools.clear();
}

void TestSession::markingFileInAnyCase_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("found"); // the name markingFile() gives
    QTest::newRow("exact") << QStringList{QStringLiteral("exam.mdb")} << QStringList{}
                           << "exam.mdb";
    QTest::newRow("as the message writes it")
        << QStringList{QStringLiteral("Exam.mdb")} << QStringList{} << "Exam.mdb";
    QTest::newRow("capitals") << QStringList{QStringLiteral("EXAM.MDB")} << QStringList{}
                              << "EXAM.MDB";
    // When both spellings exist, the exact lowercase name wins over a match that ignores case.
    QTest::newRow("exact name first")
        << QStringList{QStringLiteral("Exam.mdb"), QStringLiteral("exam.mdb")} << QStringList{}
        << "exam.mdb";
    // A directory named Exam.mdb is ignored, and the default name exam.mdb comes back even though
    // no such file exists.
    QTest::newRow("a folder is no file")
        << QStringList{} << QStringList{QStringLiteral("Exam.mdb")} << "exam.mdb";
    // A name that only begins with exam.mdb does not match, so the default name is returned.
    QTest::newRow("none") << QStringList{QStringLiteral("exam.mdb.bak")} << QStringList{}
                          << "exam.mdb";
}

void TestSession::markingFileInAnyCase()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, found);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each file gets one byte, so it exists as a regular file.
    for (const QString &name : files)
        QVERIFY(writeFileBytes(dir.filePath(name), "x"));
    for (const QString &name : folders)
        QVERIFY(QDir(dir.path()).mkdir(name));
    AppState s;
    s.appPath = dir.path();
#ifdef Q_OS_WIN
    // Windows opens any letter case by the name the program writes (and "Exam.mdb" and
    // "exam.mdb" are one file there).
    QCOMPARE(s.markingFile(), dir.path() + QStringLiteral("/exam.mdb"));
    // Whether the returned path is a file depends only on whether some spelling of exam.mdb was
    // written as a file.
    QCOMPARE(QFileInfo(s.markingFile()).isFile(),
             files.contains(QStringLiteral("exam.mdb"), Qt::CaseInsensitive));
    // The return skips the case-sensitive comparison below, which holds only on other systems.
    return;
#endif
    // found is the exact name on disk, so the path keeps the case of the file that was found.
    QCOMPARE(s.markingFile(), dir.path() + QLatin1Char('/') + found);
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
