#include "db/login.h"
#include "db/session.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace exam;
using namespace exam::test;

class TestSession : public QObject
{
    Q_OBJECT
private slots:
    void markingFormat_data();
    void markingFormat();
    void schoolNumber_data() { addSchoolKindRows(); }
    void schoolNumber();
    void unreachableSchool_data();
    void unreachableSchool();
    void login_data();
    void login();
    void loginWithoutAccounts();
    void stateHelpers();
    void markingFileInAnyCase_data();
    void markingFileInAnyCase();
};

static void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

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

void TestSession::markingFormat()
{
    QFETCH(QByteArray, content);
    QFETCH(int, format);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    Session session;
    session.AppPath = dir.path();
    QCOMPARE(detectMarkingFormat(session.markingFile()), MarkingFormat::Missing);
    writeFile(session.markingFile(), content);
    QCOMPARE(int(detectMarkingFormat(session.markingFile())), format);
    QString error;
    QCOMPARE(session.openExamConnection(&error), opens);
    QVERIFY(!error.isEmpty());

    MarkingFolder marking;
    QCOMPARE(detectMarkingFormat(marking.markingFile()), MarkingFormat::Sqlite);
    session.AppPath = marking.path();
    QVERIFY2(session.openExamConnection(&error), qPrintable(error));
    QVERIFY(session.ExamConnection().isOpen());
}

void TestSession::schoolNumber()
{
    QFETCH(QString, school);
    QString whyNot;
    auto db = SchoolDb::create(schoolKindFromName(school), &whyNot);
    QVERIFY2(db, qPrintable(whyNot));
    Session session;
    static_cast<Settings &>(session) = db->connectionSettings();
    session.SchoolNo = QStringLiteral("kept");
    session.buildSchoolConnString();
    session.LoadSchoolNumber();
    // An empty basbas still counts as connected, and the number keeps its value.
    QVERIFY2(session.SchoolConnected, qPrintable(session.lastSchoolError()));
    QCOMPARE(session.SchoolNo, QStringLiteral("kept"));

    QVERIFY(db->insert(QStringLiteral("basbas"), {QStringLiteral("schno")}, {QStringLiteral("064601")}));
    QVERIFY(db->insert(QStringLiteral("basbas"), {QStringLiteral("schno")}, {QStringLiteral("999999")}));
    session.LoadSchoolNumber();
    QVERIFY(session.SchoolConnected);
    QCOMPARE(session.SchoolNo, QStringLiteral("064601"));
}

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
    session.ServerName = dsn;
    session.DbUser = qEnvironmentVariable("EXAM_TEST_PG_USER");
    session.DbPassword = password;
    session.buildSchoolConnString();
    session.LoadSchoolNumber();
    QVERIFY(!session.SchoolConnected);
    QVERIFY(!session.lastSchoolError().isEmpty());
    QVERIFY(!session.lastSchoolError().contains(QStringLiteral("DRIVER=SQLite3")));
}

void TestSession::login_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    QTest::newRow("exact") << "admin" << "1234" << int(LoginResult::Succeeded);
    QTest::newRow("blanks around the name") << "  admin " << "1234" << int(LoginResult::Succeeded);
    QTest::newRow("password in other case, stored with blanks") << "teacher" << "abc" << int(LoginResult::Succeeded);
    QTest::newRow("null password equals empty") << "nopass" << "" << int(LoginResult::Succeeded);
    QTest::newRow("null password refuses text") << "nopass" << "x" << int(LoginResult::WrongPassword);
    QTest::newRow("wrong password") << "admin" << "4321" << int(LoginResult::WrongPassword);
    QTest::newRow("unknown user") << "nobody" << "1234" << int(LoginResult::NoSuchUser);
    QTest::newRow("user name in other case") << "ADMIN" << "1234" << int(LoginResult::Succeeded);
    QTest::newRow("stored name: other case, trailing blanks") << "Mixed" << "" << int(LoginResult::Succeeded);
    QTest::newRow("stored name's leading blanks count") << "lead" << "" << int(LoginResult::NoSuchUser);
    QTest::newRow("first match has the password") << "admin" << "9" << int(LoginResult::WrongPassword);
    QTest::newRow("quote in the name") << "admin' or '1'='1" << "" << int(LoginResult::NoSuchUser);
    QTest::newRow("empty user") << "" << "" << int(LoginResult::NoSuchUser);
}

void TestSession::login()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, result);
    std::optional<Recordset> accounts =
        Recordset({QStringLiteral("account"), QStringLiteral("passwd")},
                  {{QStringLiteral("admin"), QStringLiteral("1234")},
                   {QStringLiteral("teacher"), QStringLiteral("ABC  ")},
                   {QStringLiteral("nopass"), QVariant()},
                   {QStringLiteral("MIXED  "), QStringLiteral("")},
                   {QStringLiteral(" lead"), QStringLiteral("")},
                   {QStringLiteral("Admin"), QStringLiteral("9")}});
    QCOMPARE(int(checkLogin(accounts, user, password)), result);
}

void TestSession::loginWithoutAccounts()
{
    std::optional<Recordset> none;
    QCOMPARE(checkLogin(none, QStringLiteral("admin"), QString()), LoginResult::NoAccounts);
    std::optional<Recordset> empty = Recordset({QStringLiteral("account"), QStringLiteral("passwd")}, {});
    QCOMPARE(checkLogin(empty, QStringLiteral("admin"), QString()), LoginResult::NoAccounts);
}

void TestSession::stateHelpers()
{
    AppState s;
    s.SchoolYear = QStringLiteral("94");
    s.Semester = QStringLiteral("1");
    s.ExamName = QStringLiteral("定期評量一");
    QCOMPARE(s.termPrefix(), QStringLiteral("94學年第1學期定期評量一"));
    for (const char *no : {"1", "2", "3"}) {
        s.ExamNo = QString::fromLatin1(no);
        QVERIFY(s.examChosen());
    }
    // A number outside 0-3 in the file names no assessment: no roster table, no name.
    for (const char *no : {"0", "", "-1", " 1", "4", "5", "9", "a", "10"}) {
        s.ExamNo = QString::fromLatin1(no);
        QVERIFY2(!s.examChosen(), no);
    }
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
    QTest::newRow("exact name first")
        << QStringList{QStringLiteral("Exam.mdb"), QStringLiteral("exam.mdb")} << QStringList{}
        << "exam.mdb";
    QTest::newRow("a folder is no file")
        << QStringList{} << QStringList{QStringLiteral("Exam.mdb")} << "exam.mdb";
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
    for (const QString &name : files)
        writeFile(dir.filePath(name), "x");
    for (const QString &name : folders)
        QVERIFY(QDir(dir.path()).mkdir(name));
    AppState s;
    s.AppPath = dir.path();
    QCOMPARE(s.markingFile(), dir.path() + QLatin1Char('/') + found);
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
