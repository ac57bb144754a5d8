#include "db/connstring.h"

#include <QTest>

using namespace exam;

class TestConnString : public QObject
{
    Q_OBJECT
private slots:
    void quoting_data();
    void quoting();
    void wholeString_data();
    void wholeString();
    void qtDatabaseName_data();
    void qtDatabaseName();
    void fileDataSourceRefused();
};

void TestConnString::quoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "school" << "school";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("semicolon") << "p;w" << "{p;w}";
    QTest::newRow("braces") << "p;w{d}" << "{p;w{d}}}";
    QTest::newRow("closing brace only") << "a}b" << "{a}}b}";
    QTest::newRow("equals") << "a=b" << "{a=b}";
    QTest::newRow("blank") << "my school" << "{my school}";
    QTest::newRow("keyword injection") << "x;DRIVER={evil}" << "{x;DRIVER={evil}}}";
    QTest::newRow("chinese") << QStringLiteral("校務") << QStringLiteral("校務");
}

void TestConnString::quoting()
{
    QFETCH(QString, value);
    QFETCH(QString, quoted);
    QCOMPARE(quoteOdbcValue(value), quoted);
}

void TestConnString::wholeString_data()
{
    QTest::addColumn<QString>("dsn");
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all plain") << "KVT5830" << "junior" << "kvt5830" << "pw"
                               << "DSN=KVT5830;UID=kvt5830;PWD=pw;DATABASE=junior";
    QTest::newRow("empty catalog left out") << "school" << "" << "u" << ""
                                            << "DSN=school;UID=u;PWD=";
    QTest::newRow("password cannot add a keyword")
        << "school" << "db" << "u" << "x;DATABASE=other"
        << "DSN=school;UID=u;PWD={x;DATABASE=other};DATABASE=db";
}

void TestConnString::wholeString()
{
    QFETCH(QString, dsn);
    QFETCH(QString, catalog);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    Settings s;
    s.ServerName = dsn;
    s.DatabaseName = catalog;
    s.DbUser = user;
    s.DbPassword = password;
    QCOMPARE(schoolConnectionString(s), expected);
}

void TestConnString::qtDatabaseName_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("forQt");
    // Qt adds "DSN=" itself unless the text holds "DRIVER=" or "SERVER=".
    QTest::newRow("plain") << "DSN=a;UID=u;PWD=p" << "a;UID=u;PWD=p";
    QTest::newRow("value holding SERVER=") << "DSN=a;UID={SERVER=x};PWD=p"
                                           << "DSN=a;UID={SERVER=x};PWD=p";
    QTest::newRow("value holding driver=") << "DSN=a;UID=u;PWD={driver=y}"
                                           << "DSN=a;UID=u;PWD={driver=y}";
}

void TestConnString::qtDatabaseName()
{
    QFETCH(QString, connection);
    QFETCH(QString, forQt);
    QCOMPARE(qtOdbcDatabaseName(connection), forQt);
}

void TestConnString::fileDataSourceRefused()
{
    Settings s;
    s.ServerName = QStringLiteral("school");
    s.DbPassword = QStringLiteral("a.DSN");
    QVERIFY(!connectionStringProblem(schoolConnectionString(s)).isEmpty());
    s.DbPassword = QStringLiteral("plain");
    QVERIFY(connectionStringProblem(schoolConnectionString(s)).isEmpty());
}

QTEST_GUILESS_MAIN(TestConnString)
#include "tst_connstring.moc"
