// The batch program as scripts run it: a process with arguments, standard input, an environment,
// printed messages and an exit status, on real databases.
#include "buildversion.h"
#include "settings/settings.h"
#include "tests/support/testsupport.h"
#include "transfer/texts.h"
#include "tools/devdata/generator.h"
#include "tools/devdata/markscores.h"

#include <csignal>
#include <optional>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace exam;
using namespace exam::test;

namespace {

// What one run of the batch program left behind: its exit code and the raw bytes of standard
// output and standard error.
struct BatchResult
{
    // -1 means there was no usable exit code: the program did not start, did not finish in time,
    // or did not exit normally. A test comparing against 0 to 3 then fails.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the batch program with the given arguments and returns its exit code and both output
// streams. It writes `input` to standard input and then closes it, so a program that reads the
// first line sees end of input after that. It waits at most 300000 ms (five minutes) for the
// program to finish. The password variable is always cleared first and set only when
// `passwordVariable` holds a value. std::nullopt means unset, while an empty QString means set but
// empty. The "empty variable" login row depends on that difference.
BatchResult runProgram(const QStringList &arguments, const QByteArray &input = QByteArray(),
                       const std::optional<QString> &passwordVariable = std::nullopt)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Clearing an inherited value means a case that expects the variable to be unset never picks
    // one up from the shell that runs the tests.
    environment.remove(QStringLiteral("EXAM_ASSISTANT_PASSWORD"));
    if (passwordVariable)
        environment.insert(QStringLiteral("EXAM_ASSISTANT_PASSWORD"), *passwordVariable);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(EXAM_BATCH_PROGRAM), arguments);
    BatchResult result;
    // If the program cannot start, the result keeps status -1 and empty output, and the warning
    // names the program and the reason.
    if (!process.waitForStarted()) {
        qWarning().noquote() << "cannot start" << EXAM_BATCH_PROGRAM << process.errorString();
        return result;
    }
    // Closing the write channel after the input gives the child end of file. An empty `input`
    // therefore behaves as a closed standard input, which the "closed standard input" login row
    // relies on.
    process.write(input);
    process.closeWriteChannel();
    // On a timeout the child is killed and then waited for, so the QProcess is not destroyed while
    // the child is still running. The result then keeps status -1.
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        qWarning() << "the batch program did not finish";
        return result;
    }
    // The two streams are read separately because no merged channel mode is set. The tests check
    // what the program sends to each one.
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
#ifdef Q_OS_WIN
    // The console's text mode ends each line in CR LF there.
    result.out.replace("\r\n", "\n");
    // After this the expected byte strings can be written with plain LF on every platform.
    result.err.replace("\r\n", "\n");
#endif
    // After a crash the exit code means nothing, so status stays -1 unless the exit was normal.
    if (process.exitStatus() == QProcess::NormalExit)
        result.status = process.exitCode();
    return result;
}

// Builds the form in which the batch program prints a message: the flag number in brackets, a
// space, the text, then a blank line. For example, printed("X", 64) gives "[64] X\n\n".
QByteArray printed(const QString &text, int flags)
{
    return QStringLiteral("[%1] %2\n\n").arg(flags).arg(text).toUtf8();
}

// Expected outputs are complete lines, including the trailing blank line, and are compared byte
// for byte with `BatchResult::out`.
const QByteArray NoMarkingDatabase =
    "[16] 請將小幫手程式放在電腦閱卷系統的資料夾下, 必須有 Access 資料庫檔 Exam.mdb!\n\n";
// The prompt ends with the answer the batch program gives itself, printed after the arrow. Here it
// answers No and so ends the run.
const QByteArray ConnectionRefused =
    "[52] 無法與校務行政資料庫伺服器連結,選擇[是]重新設定參數;選擇[否]結束離開! → 否\n\n";
// These messages carry flag 0. Each of them is the whole output of a run.
const QByteArray ClassesDone = "[0] 班級資料匯入完成!\n\n";
const QByteArray WrongPassword = "[0] 使用者密碼錯誤，請重新輸入!\n\n";
const QByteArray NoSuchUser = "[0] 無此使用者帳號，請重新輸入!\n\n";
const QByteArray NoAccounts = "[0] 無符合之使用者，請重新輸入!\n\n";
const QByteArray NoAssessment = "[16] 尚未選擇考試別, 請先在「參數設定」選擇校務行政考試別!\n\n";
// RosterRebuild and RosterUpdate differ only in the answer after the arrow. That answer shows
// which of --rebuild or --update the run was given.
const QByteArray RosterRebuild =
    "[3] 選擇[是]清除所有資料重新轉入, 選擇[否]更新資料, 選擇[取消]離開 → 是\n\n";
const QByteArray RosterUpdate =
    "[3] 選擇[是]清除所有資料重新轉入, 選擇[否]更新資料, 選擇[取消]離開 → 否\n\n";
// Names the term 94/1 and the first assessment, as set up by makeTerm's settings.
const QByteArray RosterDone = "[0] 94學年第1學期定期評量一考試科目資料匯入完成!\n\n";

// A school database with its school record and accounts, and the marking system's folder whose
// ASSISTANT.INI reaches it, for the term 94/1 and the first assessment.
struct Term
{
    // The Term owns both databases. `settings` is kept in memory so a test can change a value and
    // write it out again with writeSettings.
    std::unique_ptr<SchoolDb> school;
    std::unique_ptr<MarkingFolder> marking;
    Settings settings;

    // Puts --folder and --user in front of the command arguments. For example,
    // args({"import-classes"}) gives {"--folder", <marking path>, "--user", "admin",
    // "import-classes"}. No password is ever added here: it comes from the environment or standard
    // input.
    QStringList args(const QStringList &rest, const QString &user = QStringLiteral("admin")) const
    {
        return QStringList{QStringLiteral("--folder"), marking->path(), QStringLiteral("--user"),
                           user} +
               rest;
    }
    // Writes `settings` to ASSISTANT.INI in the marking folder and warns with the error text on
    // failure. The batch program reads this file, so a test that changes `settings` must call this
    // before its run.
    bool writeSettings() const
    {
        QString error;
        const bool ok =
            saveSettingsFile(marking->path() + QStringLiteral("/ASSISTANT.INI"), settings, &error);
        if (!ok)
            qWarning().noquote() << error;
        return ok;
    }
};

// Builds a school database of the named kind and a marking folder. It inserts the school record
// 064601 and three accounts, then writes ASSISTANT.INI pointing at that school database. On any
// failure it returns nullptr with the reason in *whyNot, which therefore must not be null. When
// SchoolDb::create itself fails, the reason comes from create.
std::unique_ptr<Term> makeTerm(const QString &kindName, QString *whyNot)
{
    auto term = std::make_unique<Term>();
    term->school = SchoolDb::create(schoolKindFromName(kindName), whyNot);
    if (!term->school)
        return nullptr;
    term->marking = std::make_unique<MarkingFolder>();
    if (!term->marking->isValid()) {
        *whyNot = QStringLiteral("no marking folder");
        return nullptr;
    }
    SchoolDb &school = *term->school;
    // The accounts cover the login cases. "admin" with "1234" is the password most tests pass.
    // "Clerk" has mixed case and trailing blanks in its password. "guest" has a null password: a
    // QVariant of type QString that holds no value, not an empty string.
    if (!school.insert(QStringLiteral("basbas"),
                       {QStringLiteral("schno"), QStringLiteral("schname")},
                       {QStringLiteral("064601"), QStringLiteral("示範國中")}) ||
        !school.insert(QStringLiteral("basnet"),
                       {QStringLiteral("saccount"), QStringLiteral("spasswd")},
                       {QStringLiteral("admin"), QStringLiteral("1234")}) ||
        !school.insert(QStringLiteral("basnet"),
                       {QStringLiteral("saccount"), QStringLiteral("spasswd")},
                       {QStringLiteral("Clerk"), QStringLiteral("AbC  ")}) ||
        !school.insert(QStringLiteral("basnet"),
                       {QStringLiteral("saccount"), QStringLiteral("spasswd")},
                       {QStringLiteral("guest"), QVariant(QMetaType::fromType<QString>())})) {
        *whyNot = QStringLiteral("cannot fill the school database");
        return nullptr;
    }
    // The connection settings come from the school database just made, with withTestTerm applied.
    // They are written out before makeTerm returns, so every run reads settings that reach this
    // database.
    term->settings = withTestTerm(school.connectionSettings());
    if (!term->writeSettings()) {
        *whyNot = QStringLiteral("cannot write ASSISTANT.INI");
        return nullptr;
    }
    return term;
}

// Adds one class with the given code and name under school 064601 for year 094, semester 1. These
// are the same school and term makeTerm sets up, so import-classes picks the class up (login's
// successful rows expect class 101 to arrive).
bool addClass(SchoolDb &school, const QString &id, const QString &name)
{
    return school.insert(
        QStringLiteral("bascls"),
        {QStringLiteral("classid"), QStringLiteral("classname"), QStringLiteral("schno"),
         QStringLiteral("seyear"), QStringLiteral("sesem")},
        {id, name, QStringLiteral("064601"), QStringLiteral("094"), QStringLiteral("1")});
}

#ifndef Q_OS_WIN // for the tests that signal processes
// A term whose export to the school database takes a while: `rows` ready scores, and a school
// server that spends 50 ms on each record it updates.
std::unique_ptr<Term> makeSlowExport(int rows, QString *whyNot)
{
    // Only PostgreSQL is used because the delay relies on plpgsql and pg_sleep.
    std::unique_ptr<Term> term = makeTerm(QStringLiteral("postgres"), whyNot);
    if (!term)
        return nullptr;
    SchoolDb &school = *term->school;
    // The trigger runs before each row updated in per_niegen and sleeps 0.05 s. Exporting 200 rows
    // therefore takes at least 10 s, long enough to act on the program in the middle of it. The
    // marking transaction lets all inserts be committed together at the end.
    bool ok = school.exec(QStringLiteral(
                  "create function slow_update() returns trigger as "
                  "'begin perform pg_sleep(0.05); return new; end' language plpgsql")) &&
              school.exec(QStringLiteral("create trigger slow_update before update on per_niegen "
                                         "for each row execute function slow_update()")) &&
              term->marking->db().transaction();
    for (int i = 1; ok && i <= rows; ++i) {
        // Values for row i. The sid is "S" plus four digits (i = 7 gives "S0007"). The seat is i %
        // 100 in two digits (i = 100 gives "00"). The examno is "101" plus the seat. The score is
        // 50 + i % 50 (i = 7 gives 57, i = 50 gives 50). stalledSchoolServer later checks the
        // school side against this same formula.
        const QString sid = QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString seat = QStringLiteral("%1").arg(i % 100, 2, 10, QLatin1Char('0'));
        ok = school.insert(
                 QStringLiteral("per_niegen"),
                 {QStringLiteral("stdno"), QStringLiteral("subno"), QStringLiteral("seyear"),
                  QStringLiteral("sesem")},
                 {sid, QStringLiteral("123456"), QStringLiteral("094"), QStringLiteral("1")}) &&
             term->marking->exec(
                 QStringLiteral("insert into periodical1(sid,class,seat,examno,namec,sub,tchno,"
                                "gro,examsnot,score2,abs,upload) "
                                "values(?,'101',?,?,'某生','123456','T01','00','0',?,0,1)"),
                 {sid, seat, QStringLiteral("101") + seat, 50 + i % 50});
    }
    // A failed commit leaves the marking database unfilled, so it is handled the same way as a
    // failed insert.
    if (!ok || !term->marking->db().commit()) {
        *whyNot = QStringLiteral("cannot fill the slow export");
        return nullptr;
    }
    return term;
}

// Waits until the batch program's connection sends its first score update, and returns the
// server process serving it (of this test's own database: the server is shared). The driver may
// send the updates behind a statement of its own, hence the leading wildcard.
qint64 updatingBackend(const Term &term, const QProcess &process)
{
    // Polls every 20 ms for up to 60 s while the process is still running. It returns 0 when the
    // process ended or the time ran out before any matching query was seen.
    QElapsedTimer waited;
    waited.start();
    while (process.state() == QProcess::Running && waited.elapsed() < 60000) {
        // Only queries on this test's database name count. This test's own backend is excluded
        // with pg_backend_pid(), so the query doing the polling never matches itself.
        const auto rows = term.school->rows(
            QStringLiteral("select pid from pg_stat_activity where datname=? and "
                           "pid<>pg_backend_pid() and state='active' and "
                           "query like '%update per_niegen%'"),
            {term.settings.databaseName});
        // Exactly one matching backend is needed. With none, or more than one, polling goes on.
        if (rows.size() == 1)
            return rows.first().value(0).toLongLong();
        QThread::msleep(20);
    }
    return 0;
}

// Dumps the five marking tables as lines of the form "table: value|value|...", ordered by their
// first two columns. Snapshots taken before and after a run can then be compared byte for byte.
// Row order does not depend on how the database returns rows.
QByteArray markingContents(const Term &term)
{
    QByteArray contents;
    // Reading periodical1 through periodical3 means a run that touched a different assessment's
    // table would also show up.
    for (const char *table : {"name", "course", "periodical1", "periodical2", "periodical3"}) {
        for (const QStringList &row : term.marking->rows(
                 QStringLiteral("select * from %1 order by 1,2").arg(QLatin1String(table))))
            contents += table + QByteArray(": ") + row.join(QLatin1Char('|')).toUtf8() + '\n';
    }
    return contents;
}
#endif

} // namespace

// Declares `whyNot` and `term` in the calling test, so it can be used only once per function. On
// failure it hands the school kind and the reason to EXAM_SET_UP_FAILED.
#define MAKE_TERM(kind)                                                                            \
    QString whyNot;                                                                                \
    const std::unique_ptr<Term> term = makeTerm(kind, &whyNot);                                    \
    if (!term)                                                                                     \
        EXAM_SET_UP_FAILED(schoolKindFromName(kind), whyNot);

// Each test slot with a matching _data slot runs once per row of that table. Slots filled by
// addSchoolKindRows fetch the school kind from a "school" column. Every case starts the real batch
// program through EXAM_BATCH_PROGRAM on databases it builds itself.
class TestBatchRun : public QObject
{
    Q_OBJECT
private slots:
    void help();
    void version_data();
    void version();
    void usageErrors_data();
    void usageErrors();
    void missingMarkingDatabase();
    void firstRunThenNoConnection();
    void connectionFailureKeepsPassword();
    void unreadableSettingsNamed();
    void unreadableMarkingDatabase_data() { addSchoolKindRows(); }
    void unreadableMarkingDatabase();
    void login_data();
    void login();
    void loginWithoutAccounts_data();
    void loginWithoutAccounts();
    void outputToAFullDisk_data() { addSchoolKindRows(); }
    void outputToAFullDisk();
    void importOutcomes_data();
    void importOutcomes();
    void noAssessmentChosen_data();
    void noAssessmentChosen();
    void rosterModes_data() { addSchoolKindRows(); }
    void rosterModes();
    void exportOutcomes_data();
    void exportOutcomes();
    void wholeTerm_data() { addSchoolKindRows(); }
    void wholeTerm();
    void interruptedRun_data();
    void interruptedRun();
    void stalledSchoolServer();
};

void TestBatchRun::help()
{
    // --help needs no folder or user. The text must name every command and option, the password
    // variable, and the usage and exit status headings in both languages.
    const BatchResult run = runProgram({QStringLiteral("--help")});
    QCOMPARE(run.status, 0);
    const QString text = QString::fromUtf8(run.out);
    for (const char *word :
         {"import-departments", "import-classes", "import-students", "import-subjects",
          "import-teachers", "import-courses", "import-roster", "export-csv", "export-school",
          "--folder", "--user", "--password-stdin", "EXAM_ASSISTANT_PASSWORD", "--rebuild",
          "--update", "用法", "Usage", "結束狀態", "Exit status"})
        QVERIFY2(text.contains(QString::fromUtf8(word)), word);
    // The help goes to standard output only.
    QVERIFY(run.err.isEmpty());
}

void TestBatchRun::version_data()
{
    QTest::addColumn<QStringList>("arguments");
    // --version alone, with nothing else on the line.
    QTest::newRow("alone") << QStringList{QStringLiteral("--version")};
    // Like --help, it answers whatever else the line holds, before any folder is looked at.
    QTest::newRow("with a command") << QStringList{
        QStringLiteral("--folder"), QStringLiteral("/nonexistent"),   QStringLiteral("--user"),
        QStringLiteral("admin"),    QStringLiteral("import-classes"), QStringLiteral("--version")};
}

void TestBatchRun::version()
{
    QFETCH(QStringList, arguments);
    const BatchResult run = runProgram(arguments);
    QCOMPARE(run.status, 0);
    // The output is exactly the program name, a space, the build version and a newline.
    QCOMPARE(run.out, QByteArray("exam-assistant-batch " EXAM_BUILD_VERSION "\n"));
    // The number of project(), then the commit it was built from when it is not the tagged one.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^1\\.0\\.0(\\+[0-9]+\\.g[0-9a-f]{7,}(\\.dirty)?)?$"))
            .match(QStringLiteral(EXAM_BUILD_VERSION))
            .hasMatch(),
        EXAM_BUILD_VERSION);
    QVERIFY(run.err.isEmpty());
}

void TestBatchRun::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Every row except "no user" passes the user in the --user=admin form, so that form must be
    // accepted like "--user admin".
    const QString user = QStringLiteral("--user=admin");
    QTest::newRow("no command") << QStringList{user};
    QTest::newRow("unknown command") << QStringList{user, QStringLiteral("import-everything")};
    QTest::newRow("roster without mode") << QStringList{user, QStringLiteral("import-roster")};
    QTest::newRow("roster with both modes")
        << QStringList{user, QStringLiteral("import-roster"), QStringLiteral("--rebuild"),
                       QStringLiteral("--update")};
    QTest::newRow("mode on another command")
        << QStringList{user, QStringLiteral("export-csv"), QStringLiteral("--update")};
    // A password on the command line is a usage error, whether given as a separate argument or
    // after "=". usageErrors also checks that the value is never echoed back.
    QTest::newRow("password as argument")
        << QStringList{user, QStringLiteral("--password"), QStringLiteral("TopSecret9"),
                       QStringLiteral("import-classes")};
    QTest::newRow("password with equals") << QStringList{
        user, QStringLiteral("--password=TopSecret9"), QStringLiteral("import-classes")};
    // Without --user even a known command is a usage error.
    QTest::newRow("no user") << QStringList{QStringLiteral("import-classes")};
}

void TestBatchRun::usageErrors()
{
    QFETCH(QStringList, arguments);
    // A usage error is found before the folder is touched.
    QTemporaryDir folder;
    const BatchResult run =
        runProgram(QStringList{QStringLiteral("--folder"), folder.path()} + arguments);
    // Usage errors exit with 2. Nothing goes to standard output, and standard error starts with
    // the program name and refers to --help.
    QCOMPARE(run.status, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY(run.err.startsWith("exam-assistant-batch: "));
    QVERIFY(run.err.contains("--help"));
    QVERIFY(!run.err.contains("TopSecret9"));
    QVERIFY(QDir(folder.path()).isEmpty());
}

void TestBatchRun::missingMarkingDatabase()
{
    // The folder exists but holds no marking database at all.
    QTemporaryDir folder;
    const BatchResult run =
        runProgram({QStringLiteral("--folder"), folder.path(), QStringLiteral("--user"),
                    QStringLiteral("admin"), QStringLiteral("import-classes")});
    // Status 3 with the single NoMarkingDatabase message, and nothing on standard error.
    QCOMPARE(run.status, 3);
    QCOMPARE(run.out, NoMarkingDatabase);
    QVERIFY(run.err.isEmpty());
    // No settings file is written without the marking database.
    QVERIFY(QDir(folder.path()).isEmpty());
}

void TestBatchRun::firstRunThenNoConnection()
{
    // A valid marking folder that has no ASSISTANT.INI yet. The program has to write its first-run
    // settings and then try to connect with them.
    MarkingFolder marking;
    QVERIFY(marking.isValid());
    const QString iniFile = marking.path() + QStringLiteral("/ASSISTANT.INI");
    QVERIFY(!QFile::exists(iniFile));
    const BatchResult run =
        runProgram({QStringLiteral("--folder"), marking.path(), QStringLiteral("--user"),
                    QStringLiteral("admin"), QStringLiteral("import-classes")},
                   QByteArray(), QStringLiteral("1234"));
    // The default settings reach no school server here, so the run ends with ConnectionRefused and
    // status 3.
    QCOMPARE(run.status, 3);
    QCOMPARE(run.out, ConnectionRefused);
    // The first-run settings were written before the one connection attempt.
    QFile ini(iniFile);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray content = ini.readAll();
    // The file holds the first-run defaults: server KVT5830, year 94 and assessment 0.
    QVERIFY(content.contains("SERVER=KVT5830"));
    QVERIFY(content.contains("SYEAR=94"));
    QVERIFY(content.contains("SEXAMNO=0"));
}

// A settings file that cannot be read is named, as the window version's box would, and the run
// goes on with the defaults (which reach no school database here).
void TestBatchRun::unreadableSettingsNamed()
{
    MarkingFolder marking;
    QVERIFY(marking.isValid());
    const QString ini = marking.path() + QStringLiteral("/ASSISTANT.INI");
    // A directory named ASSISTANT.INI cannot be read as a settings file. The notice is expected to
    // name it with native separators.
    QVERIFY(QDir().mkdir(ini));
    const BatchResult run =
        runProgram({QStringLiteral("--folder"), marking.path(), QStringLiteral("--user"),
                    QStringLiteral("admin"), QStringLiteral("import-classes")},
                   QByteArray(), QStringLiteral("1234"));
    const QByteArray notice =
        QStringLiteral("[64] 無法讀取設定檔 %1 (不是一般檔案), 本次使用預設值!\n\n")
            .arg(QDir::toNativeSeparators(ini))
            .toUtf8();
    // Only the start of the output is fixed. The failed connection with the defaults prints after
    // the notice.
    QVERIFY2(run.out.startsWith(notice), run.out.constData());
    QCOMPARE(run.status, 3);
    // The program did not remove or replace the directory.
    QVERIFY(QFileInfo(ini).isDir());
}

void TestBatchRun::connectionFailureKeepsPassword()
{
    MarkingFolder marking;
    QVERIFY(marking.isValid());
    Settings settings;
    // A data source name that does not exist makes the connection fail. The settings still carry a
    // database password, so the run has a secret it could leak.
    settings.dataSourceName = QStringLiteral("exam_no_such_source");
    settings.databaseName = QStringLiteral("shdb");
    settings.databaseUser = QStringLiteral("kvt5830");
    settings.databasePassword = QStringLiteral("Db-Secret-77");
    settings.schoolYear = QStringLiteral("94");
    settings.semester = QStringLiteral("1");
    settings.examNumber = QStringLiteral("1");
    settings.adminPassword = QStringLiteral("5209");
    QVERIFY(saveSettingsFile(marking.path() + QStringLiteral("/ASSISTANT.INI"), settings));
    // The login password arrives as the first line of standard input, a second secret that must
    // not appear in either stream.
    const BatchResult run =
        runProgram({QStringLiteral("--folder"), marking.path(), QStringLiteral("--user"),
                    QStringLiteral("admin"), QStringLiteral("--password-stdin"),
                    QStringLiteral("export-school")},
                   "Login-Secret-88\n");
    QCOMPARE(run.status, 3);
    QCOMPARE(run.out, ConnectionRefused);
    QVERIFY(!run.err.isEmpty()); // the driver's reason, for whoever reads the log
    for (const QByteArray &secret : {QByteArray("Db-Secret-77"), QByteArray("Login-Secret-88")}) {
        QVERIFY(!run.out.contains(secret));
        QVERIFY(!run.err.contains(secret));
    }
}

void TestBatchRun::unreadableMarkingDatabase()
{
    QFETCH(QString, school);
    MAKE_TERM(school);
    // A marking database that is no database at all.
    const QString otherFolder = term->marking->path() + QStringLiteral("/other");
    QVERIFY(QDir().mkpath(otherFolder));
    QFile file(otherFolder + QStringLiteral("/exam.mdb"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is not a database of any kind");
    file.close();
    QVERIFY(QFile::copy(term->marking->path() + QStringLiteral("/ASSISTANT.INI"),
                        otherFolder + QStringLiteral("/ASSISTANT.INI")));
    const BatchResult run =
        runProgram({QStringLiteral("--folder"), otherFolder, QStringLiteral("--user"),
                    QStringLiteral("admin"), QStringLiteral("import-classes")},
                   QByteArray(), QStringLiteral("1234"));
    QCOMPARE(run.status, 3);
    // The message starts with flag 16 and the full path in native separators, then a reason, and
    // ends with a blank line. So only the start and the end are checked.
    const QByteArray expected =
        "[16] 無法開啟閱卷資料庫 " + QDir::toNativeSeparators(file.fileName()).toUtf8() + "!\n";
    QVERIFY2(run.out.startsWith(expected), run.out.constData());
    QVERIFY(run.out.endsWith("\n\n"));
}

// The login rules themselves are tst_session's table; here where the password comes from, what
// the tool prints and the exit status.
void TestBatchRun::login_data()
{
    // "fromInput" adds --password-stdin. "input" is what standard input receives. A null
    // "variable" leaves EXAM_ASSISTANT_PASSWORD unset, while an empty one sets it to "". "out" and
    // "err" are compared exactly.
    QTest::addColumn<QString>("school");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("fromInput");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("variable"); // null: not set
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // missingInput and missingVariable are expected on standard error, bilingual, with nothing on
    // standard output.
    const QByteArray missingInput =
        "沒有讀到密碼: 標準輸入已關閉或是空的 (--password-stdin 讀取第一行)。\n"
        "No password was read: standard input was closed or empty (--password-stdin reads its "
        "first line).\n";
    const QByteArray missingVariable =
        "沒有密碼: 環境變數 EXAM_ASSISTANT_PASSWORD 未設定或是空的; 也可用 --password-stdin。\n"
        "No password: the environment variable EXAM_ASSISTANT_PASSWORD is unset or empty; "
        "--password-stdin reads it from standard input.\n";
    for (SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
        const QString k = schoolKindName(kind);
        // Returns a pointer to the new row so that `*row(tag) << ...` chains the values. Tags take
        // the form "<kind>/<tag>", so each case runs for both kinds.
        auto row = [&](const char *tag) {
            return &QTest::newRow(qPrintable(k + QLatin1Char('/') + QLatin1String(tag)));
        };
        // In the rows below, "standard input before environment" passes 9999 in the variable and
        // still logs in with the 1234 line, so standard input wins. "blanks and case" logs in as "
        // Clerk " with the line " abc \r\n" against the account Clerk whose password is "AbC  ".
        // Both guest rows log in with a null password, from an empty line or from nothing at all.
        const QString admin = QStringLiteral("admin");
        *row("standard input") << k << admin << true << QByteArray("1234\n") << QString() << 0
                               << ClassesDone << QByteArray();
        *row("environment") << k << admin << false << QByteArray() << QStringLiteral("1234") << 0
                            << ClassesDone << QByteArray();
        *row("standard input before environment") << k << admin << true << QByteArray("1234\n")
                                                  << QStringLiteral("9999") << 0 << ClassesDone << QByteArray();
        *row("blanks and case") << k << QStringLiteral(" Clerk ") << true << QByteArray(" abc \r\n")
                                << QString() << 0 << ClassesDone << QByteArray();
        *row("null password, empty line") << k << QStringLiteral("guest") << true
                                          << QByteArray("\n") << QString() << 0 << ClassesDone << QByteArray();
        *row("wrong password") << k << admin << true << QByteArray("12345\n") << QString() << 3
                               << WrongPassword << QByteArray();
        *row("wrong password in environment")
            << k << admin << false << QByteArray() << QStringLiteral("4321") << 3 << WrongPassword << QByteArray();
        // A password that never came is told apart from a wrong one.
        *row("no password at all")
            << k << admin << false << QByteArray() << QString() << 3 << QByteArray() << missingVariable;
        *row("empty variable")
            << k << admin << false << QByteArray() << QStringLiteral("") << 3 << QByteArray()
            << missingVariable;
        *row("closed standard input")
            << k << admin << true << QByteArray() << QString() << 3 << QByteArray() << missingInput;
        *row("null password, nothing given")
            << k << QStringLiteral("guest") << true << QByteArray() << QString() << 0 << ClassesDone
            << QByteArray();
        *row("no such user") << k << QStringLiteral("nobody") << true << QByteArray("1234\n")
                             << QString() << 3 << NoSuchUser << QByteArray();
    }
}

void TestBatchRun::login()
{
    QFETCH(QString, school);
    QFETCH(QString, user);
    QFETCH(bool, fromInput);
    QFETCH(QByteArray, input);
    QFETCH(QString, variable);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    MAKE_TERM(school);
    // Class 101 is in the school database, and an old class 999 is in the marking database. After
    // the run the marking table holds only 101 on success and only 999 otherwise.
    QVERIFY(addClass(*term->school, QStringLiteral("101"), QStringLiteral("一年一班")));
    QVERIFY(
        term->marking->exec(QStringLiteral("insert into class values ('999','舊班','00','9')")));

    QStringList rest;
    if (fromInput)
        rest << QStringLiteral("--password-stdin");
    rest << QStringLiteral("import-classes");
    const BatchResult run =
        runProgram(term->args(rest, user), input,
                   variable.isNull() ? std::nullopt : std::optional<QString>(variable));
    // QCOMPARE returns at the first mismatch, so a wrong message is reported before a wrong status
    // or standard error.
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
    QCOMPARE(run.err, err);
    // Only a successful login reaches the transfer.
    const QString expectedClass = status == 0 ? QStringLiteral("101") : QStringLiteral("999");
    QCOMPARE(term->marking->rows(QStringLiteral("select class from class")),
             (QVector<QStringList>{{expectedClass}}));
}

void TestBatchRun::loginWithoutAccounts_data()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<bool>("withReason"); // the driver's reason follows `out`
    // The expected start for an unreadable accounts table: flag 16 and the text with an empty
    // argument in place of the reason. Its CR LF line ends are turned into LF, as runProgram does
    // with the output on Windows.
    const QByteArray unreadable =
        QString(QStringLiteral("[16] ") + exam::texts::LoginAccountsUnreadable.arg(QString()))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .toUtf8();
    for (SchoolKind k : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
        const QString kind = schoolKindName(k);
        QTest::addRow("%s/empty table", qPrintable(kind))
            << kind << QStringLiteral("delete from basnet") << NoAccounts << false;
        // Not the empty table's message: the reason comes with it.
        QTest::addRow("%s/table unreadable", qPrintable(kind))
            << kind << QStringLiteral("drop table basnet") << unreadable << true;
    }
}

void TestBatchRun::loginWithoutAccounts()
{
    QFETCH(QString, school);
    QFETCH(QString, sql);
    QFETCH(QByteArray, out);
    QFETCH(bool, withReason);
    MAKE_TERM(school);
    // Either empties basnet or drops it. Both leave no account to log in with.
    QVERIFY(term->school->exec(sql));
    const BatchResult run = runProgram(term->args({QStringLiteral("import-classes")}), QByteArray(),
                                       QStringLiteral("1234"));
    QCOMPARE(run.status, 3);
    if (withReason) {
        QVERIFY2(run.out.startsWith(out), run.out.constData());
        // The output must be longer than the message plus its blank line, so some reason was
        // printed after it.
        QVERIFY(run.out.size() > out.size() + 2);
    } else {
        QCOMPARE(run.out, out);
    }
}

// The run's messages cannot be written: the transfer is done, but whoever reads the output has
// not seen how it ended, so the status says so and standard error tells why.
void TestBatchRun::outputToAFullDisk()
{
#ifdef Q_OS_WIN
    QSKIP("no full device here");
#else
    QFETCH(QString, school);
    MAKE_TERM(school);
    QVERIFY(addClass(*term->school, QStringLiteral("101"), QStringLiteral("一年一班")));
    // A QProcess of its own, because standard output goes to /dev/full, where every write fails
    // with no space left. runProgram reads standard output through a pipe instead.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("EXAM_ASSISTANT_PASSWORD"), QStringLiteral("1234"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(EXAM_BATCH_PROGRAM), term->args({QStringLiteral("import-classes")}));
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Exit code 1 tells the caller that the end of the run was not reported. Standard error must
    // start with the "cannot write the messages" text.
    QCOMPARE(process.exitCode(), 1);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(errors.startsWith(QStringLiteral("無法寫出執行的訊息 (")), qPrintable(errors));
    // The import itself went through: class 101 reached the marking database.
    QCOMPARE(term->marking->rows(QStringLiteral("select class from class")),
             (QVector<QStringList>{{QStringLiteral("101")}}));
#endif
}

void TestBatchRun::importOutcomes_data()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QStringList>("classes"); // code, name, code, name...
    QTest::addColumn<bool>("dropSource");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");

    // Forty classes coded 101 to 140, all with the same name. That gives a run long enough for
    // progress output to appear if standard error were a terminal.
    QStringList many;
    for (int i = 1; i <= 40; ++i)
        many << QStringLiteral("1%1").arg(i, 2, 10, QLatin1Char('0')) << QStringLiteral("班");
    for (SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
        const QString k = schoolKindName(kind);
        auto row = [&](const char *tag) {
            return &QTest::newRow(qPrintable(k + QLatin1Char('/') + QLatin1String(tag)));
        };
        *row("completion") << k << many << false << 0 << ClassesDone;
        *row("information") << k << QStringList() << false << 0
                            << printed(QStringLiteral("沒有可供匯入的班級資料!"), 64);
        *row("duplicate report")
            << k
            << QStringList{QStringLiteral("101"), QStringLiteral("一年一班"), QStringLiteral("101"),
                           QStringLiteral("一年二班")}
            << false << 1
            << QByteArray("[16] [一年一班] 與 [一年二班] 有相同班級代號 - 101!\n請檢查!\n\n");
        *row("failure") << k << QStringList() << true << 1
                        << printed(QStringLiteral("班級資料匯入失敗, 請重新執行!"), 16);
    }
}

void TestBatchRun::importOutcomes()
{
    QFETCH(QString, school);
    QFETCH(QStringList, classes);
    QFETCH(bool, dropSource);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    MAKE_TERM(school);
    // Classes come as pairs of code and name. The i + 1 < size condition ignores an odd trailing
    // entry.
    for (int i = 0; i + 1 < classes.size(); i += 2)
        QVERIFY(addClass(*term->school, classes.at(i), classes.at(i + 1)));
    // With bascls dropped, the import has no source table to read, which gives the "failure" row's
    // message and status 1.
    if (dropSource)
        QVERIFY(term->school->exec(QStringLiteral("drop table bascls")));
    const BatchResult run = runProgram(term->args({QStringLiteral("import-classes")}), QByteArray(),
                                       QStringLiteral("1234"));
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
    // Standard error is no terminal here: no progress, however many rows. (Drivers may still
    // write their own diagnostics there.)
    QVERIFY(!run.err.contains('\r'));
    QVERIFY(!run.err.contains("/0000"));
    // Standard error is required to be empty only when the source table exists. A dropped table
    // may bring a driver diagnostic there.
    if (!dropSource)
        QVERIFY2(run.err.isEmpty(), run.err.constData());
    // The marking database ends up with one class per pair given. For example, "completion"
    // expects 40 and "information" and "failure" expect 0. "duplicate report", with two pairs both
    // coded 101, expects 2.
    QCOMPARE(term->marking->rows(QStringLiteral("select count(*) from class")).value(0).value(0),
             QString::number(classes.size() / 2));
}

void TestBatchRun::noAssessmentChosen_data()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QStringList>("command");
    for (SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
        const QString k = schoolKindName(kind);
        QTest::newRow(qPrintable(k + QStringLiteral("/import-roster")))
            << k << QStringList{QStringLiteral("import-roster"), QStringLiteral("--rebuild")};
        QTest::newRow(qPrintable(k + QStringLiteral("/export-csv")))
            << k << QStringList{QStringLiteral("export-csv")};
        QTest::newRow(qPrintable(k + QStringLiteral("/export-school")))
            << k << QStringList{QStringLiteral("export-school")};
    }
}

void TestBatchRun::noAssessmentChosen()
{
    QFETCH(QString, school);
    QFETCH(QStringList, command);
    MAKE_TERM(school);
    // Assessment number "0" is written to ASSISTANT.INI. Every command in the table then stops
    // with NoAssessment and status 1.
    term->settings.examNumber = QStringLiteral("0");
    QVERIFY(term->writeSettings());
    // A ready roster row with score 88 and upload 1. Any change made by the command would show in
    // the check below.
    QVERIFY(term->marking->exec(QStringLiteral(
        "insert into periodical1 (sid,class,seat,examno,namec,sub,tchno,gro,examsnot,score2,"
        "upload) values ('S1','101','01','10101','王小明','100100','T1','00','0',88,1)")));
    const BatchResult run = runProgram(term->args(command), QByteArray(), QStringLiteral("1234"));
    QCOMPARE(run.out, NoAssessment);
    QCOMPARE(run.status, 1);
    // Nothing ran: the roster and its export state are as they were, no file was written.
    QCOMPARE(term->marking->rows(QStringLiteral("select score2,upload from periodical1")),
             (QVector<QStringList>{{QStringLiteral("88"), QStringLiteral("1")}}));
    QCOMPARE(QDir(term->marking->path()).entryList({QStringLiteral("*.csv")}), QStringList());
}

void TestBatchRun::rosterModes()
{
    QFETCH(QString, school);
    MAKE_TERM(school);
    SchoolDb &db = *term->school;
    // Subject 100100 and its nieset row for year 1 of term 094/1. Together with two students in
    // `name` and one course for class 101 with teacher T01, these give a roster of two rows.
    QVERIFY(
        db.insert(QStringLiteral("subdat"),
                  {QStringLiteral("subno"), QStringLiteral("scname"), QStringLiteral("schno")},
                  {QStringLiteral("100100"), QStringLiteral("國文"), QStringLiteral("064601")}));
    QVERIFY(db.insert(
        QStringLiteral("nieset"),
        {QStringLiteral("seyear"), QStringLiteral("sesem"), QStringLiteral("year"),
         QStringLiteral("subno"), QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")},
        {QStringLiteral("094"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("100100"),
         QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
    MarkingFolder &marking = *term->marking;
    QVERIFY(marking.exec(QStringLiteral("insert into name (class,seat,name,sid,examno,gro) values "
                                        "('101','01','王小明','S001','10101','00'),"
                                        "('101','02','李小華','S002','10102','00')")));
    QVERIFY(marking.exec(
        QStringLiteral("insert into course (clsno,subjno,tchno) values ('101','100100','T01')")));

    // The columns that show whether a score survived: student, subject, teacher and score2,
    // ordered by sid so the two rows compare in order.
    const QString scores =
        QStringLiteral("select sid,sub,tchno,score2 from periodical1 order by sid");
    // Expected roster rows for S001 and S002 with the given scores. For example, roster("87", "0")
    // means only S001 keeps a score.
    auto roster = [&](const char *score1, const char *score2) {
        return QVector<QStringList>{{QStringLiteral("S001"), QStringLiteral("100100"),
                                     QStringLiteral("T01"), QLatin1String(score1)},
                                    {QStringLiteral("S002"), QStringLiteral("100100"),
                                     QStringLiteral("T01"), QLatin1String(score2)}};
    };

    // The first rebuild creates both rows with score 0.
    BatchResult run =
        runProgram(term->args({QStringLiteral("import-roster"), QStringLiteral("--rebuild")}),
                   QByteArray(), QStringLiteral("1234"));
    QCOMPARE(run.out, RosterRebuild + RosterDone);
    QCOMPARE(run.status, 0);
    QCOMPARE(marking.rows(scores), roster("0", "0"));

    // The marking system fills in a score; an update keeps it.
    QVERIFY(marking.exec(QStringLiteral("update periodical1 set score2=87 where sid='S001'")));
    // --update comes before the command here, so the position of the mode option does not matter.
    run = runProgram(term->args({QStringLiteral("--update"), QStringLiteral("import-roster")}),
                     QByteArray(), QStringLiteral("1234"));
    // The update keeps the 87 the marking system entered for S001.
    QCOMPARE(run.out, RosterUpdate + RosterDone);
    QCOMPARE(run.status, 0);
    QCOMPARE(marking.rows(scores), roster("87", "0"));

    // A student gone from `name` whose score was never exported: the update would remove it, so
    // it asks, and the batch program answers No; the roster stays as it was.
    QVERIFY(marking.exec(QStringLiteral("update periodical1 set upload=1 where sid='S001'")));
    QVERIFY(marking.exec(QStringLiteral("delete from name where sid='S001'")));
    // The roster now holds a row for S001 that is missing from `name`, so the update has to ask
    // before removing it.
    run = runProgram(term->args({QStringLiteral("--update"), QStringLiteral("import-roster")}),
                     QByteArray(), QStringLiteral("1234"));
    QCOMPARE(run.out, RosterUpdate +
                          "[308] 94學年第1學期定期評量一有 1 筆尚未匯出的成績或缺考資料, "
                          "其學生或科目已不在本次轉入的資料中, 更新時將被刪除。\n"
                          "選擇[是]仍然更新並刪除這些資料, 選擇[否]保留原有資料不更新 → 否\n\n"
                          "[48] 94學年第1學期定期評量一更新已取消, 原有的考試科目資料全部保留, "
                          "請先匯出成績或檢查學生資料!\n\n");
    QCOMPARE(run.status, 1); // the update asked for did not happen
    QCOMPARE(marking.rows(scores), roster("87", "0"));
    // S001 is put back into `name` so the rebuild below again creates two rows.
    QVERIFY(marking.exec(QStringLiteral("insert into name (class,seat,name,sid,examno,gro) "
                                        "values ('101','01','王小明','S001','10101','00')")));

    // A rebuild starts from zero: asked whether the score not exported may go, the batch program
    // answers Yes, as --rebuild says.
    run = runProgram(term->args({QStringLiteral("import-roster"), QStringLiteral("--rebuild")}),
                     QByteArray(), QStringLiteral("1234"));
    // This time the batch program answers Yes, and the completion message reports the one row it
    // cleared.
    QCOMPARE(run.out, RosterRebuild +
                          "[308] 94學年第1學期定期評量一考試科目資料中有 1 筆尚未匯出的成績或缺考"
                          "資料, 清除所有資料重新轉入後, 這些資料將無法復原。\n"
                          "選擇[是]仍然清除並重新轉入, 選擇[否]保留原有資料不轉入 → 是\n\n"
                          "[48] 94學年第1學期定期評量一考試科目資料匯入完成!\n"
                          "已清除 1 筆尚未匯出的成績或缺考資料!\n\n");
    QCOMPARE(run.status, 0);
    // The rebuild dropped S001's 87: both students are back to 0.
    QCOMPARE(marking.rows(scores), roster("0", "0"));
    QVERIFY(run.err.isEmpty());
}

// The exit status follows how an export ended, not the icon of its message: every way an
// export fails exits 1, also those whose message carries the information icon.
void TestBatchRun::exportOutcomes_data()
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("markingSql");
    QTest::addColumn<QStringList>("schoolSql");
    QTest::addColumn<bool>("blockFile"); // a folder where the score file belongs
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out"); // how the output begins

    // Prefix for the term and assessment that makeTerm sets up. The messages below are built from
    // it, so each expected output starts with its flag.
    const QByteArray term = "94學年第1學期定期評量一";
    const QByteArray sent = "[0] " + term + "考試科目成績資料匯出完成!\n\n";
    const QByteArray sendFailed = "[64] " + term +
                                  "考試科目成績資料匯出錯誤!\n"
                                  "校務行政資料庫的成績沒有任何變更, 所有成績仍待匯出!\n\n";
    const QByteArray fileDone = "[0] " + term + "考試科目成績資料匯出檔案完成!\n檔案";
    const QByteArray fileFailed = term + "考試科目成績資料匯出檔案錯誤!";
    const QString school = QStringLiteral("export-school");
    const QString csv = QStringLiteral("export-csv");
    // Template of a trigger that aborts the named statement with the message "refused". For
    // example, refuse.arg("update on periodical1") gives "create trigger refuse before update on
    // periodical1 begin select raise(abort,'refused'); end". It is used only in markingSql.
    const QString refuse = QStringLiteral("create trigger refuse before %1 begin "
                                          "select raise(abort,'refused'); end");
    for (SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
        const QString k = schoolKindName(kind);
        // The same row helper as in login_data: tags "<kind>/<tag>", values chained through the
        // returned pointer.
        auto row = [&](const char *tag) {
            return &QTest::newRow(qPrintable(k + QLatin1Char('/') + QLatin1String(tag)));
        };
        *row("school: sent") << k << school << QStringList() << QStringList() << false << 0 << sent;
        *row("school: roster unreadable")
            << k << school << QStringList{QStringLiteral("drop table periodical1")} << QStringList()
            << false << 1 << QByteArray("[16] " + term + "考試科目成績資料匯出錯誤!\n\n");
        *row("school: update fails")
            << k << school << QStringList()
            << QStringList{QStringLiteral("alter table per_niegen rename column s1grade to x")}
            << false << 1 << sendFailed;
        *row("school: rows cannot be marked")
            << k << school << QStringList{refuse.arg(QStringLiteral("update on periodical1"))}
            << QStringList() << false << 1 << sendFailed;
        *row("school: no record")
            << k << school << QStringList() << QStringList{QStringLiteral("delete from per_niegen")}
            << false << 1
            << QByteArray(
                   "[16] " + term +
                   "考試科目成績資料匯出完成!\n有 1 筆成績在校務行政資料庫找不到學生成績紀錄, "
                   "未標記為已匯出, 請檢查!\n\n");
        *row("school: score that is no score")
            << k << school << QStringList{QStringLiteral("update periodical1 set score2='缺'")}
            << QStringList() << false << 1
            << QByteArray("[16] " + term +
                          "考試科目成績資料匯出完成!\n有 1 筆成績不是有效的分數 (不是數字或超出"
                          "成績欄位範圍), 未匯出, 未標記為已匯出, 請檢查!\n\n");
        *row("school: absent, earlier score kept")
            << k << school << QStringList{QStringLiteral("update periodical1 set abs=1")}
            << QStringList{QStringLiteral("update per_niegen set s1grade=50")} << false << 0
            << QByteArray("[48] " + term +
                          "考試科目成績資料匯出完成!\n有 1 筆缺考資料在校務行政資料庫仍留有先前"
                          "匯出的成績, 未予變更, 請檢查!\n\n");
        *row("file: written") << k << csv << QStringList() << QStringList() << false << 0
                              << fileDone;
        *row("file: roster unreadable")
            << k << csv << QStringList{QStringLiteral("drop table periodical1")} << QStringList()
            << false << 1 << "[16] " + fileFailed + "\n\n";
        *row("file: work table cannot be emptied")
            << k << csv << QStringList{QStringLiteral("drop table merge")} << QStringList() << false
            << 1 << "[16] " + fileFailed + "\n\n";
        *row("file: pivot row refused")
            << k << csv << QStringList{refuse.arg(QStringLiteral("insert on merge"))}
            << QStringList() << false << 1
            << "寫入失敗的資料 (共 1 筆):\n  S1 100100: refused\n[16] " + fileFailed +
                   "\n有 1 筆資料寫入失敗, 請檢查!\n";
        // The file named under the failure, with the system's reason.
        *row("file cannot be written") << k << csv << QStringList() << QStringList() << true << 1
                                       << "[64] " + fileFailed + "\n無法寫入檔案 ";
        *row("file: score that is no score")
            << k << csv << QStringList{QStringLiteral("update periodical1 set score2=1e999")}
            << QStringList() << false << 1 << "[16] " + fileDone.mid(4);
    }
}

void TestBatchRun::exportOutcomes()
{
    QFETCH(QString, school);
    QFETCH(QString, command);
    QFETCH(QStringList, markingSql);
    QFETCH(QStringList, schoolSql);
    QFETCH(bool, blockFile);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    MAKE_TERM(school);
    // One roster row, S1 in subject 100100 with score 88, abs 0 and upload 1, and its matching
    // per_niegen record for 094/1. Each table row's SQL then breaks one part of this setup before
    // the run.
    QVERIFY(term->marking->exec(QStringLiteral(
        "insert into periodical1 (sid,class,seat,examno,namec,sub,tchno,gro,examsnot,score2,abs,"
        "upload) values ('S1','101','01','10101','王小明','100100','T1','00','0',88,0,1)")));
    QVERIFY(term->school->insert(QStringLiteral("per_niegen"),
                                 {QStringLiteral("stdno"), QStringLiteral("subno"),
                                  QStringLiteral("seyear"), QStringLiteral("sesem")},
                                 {QStringLiteral("S1"), QStringLiteral("100100"),
                                  QStringLiteral("094"), QStringLiteral("1")}));
    for (const QString &sql : markingSql)
        QVERIFY(term->marking->exec(sql));
    for (const QString &sql : schoolSql)
        QVERIFY(term->school->exec(sql));
    // A directory named 09411.csv takes the place of the score file, so the export cannot write
    // it.
    if (blockFile)
        QVERIFY(QDir(term->marking->path()).mkdir(QStringLiteral("09411.csv")));
    const BatchResult run = runProgram(term->args({command}), QByteArray(), QStringLiteral("1234"));
    // Only the start of the output is fixed, because some messages end with a path or a reason.
    // Every output must still end with the blank line.
    QVERIFY2(run.out.startsWith(out), run.out.constData());
    QVERIFY(run.out.endsWith("\n\n"));
    QCOMPARE(run.status, status);
}

void TestBatchRun::wholeTerm()
{
    QFETCH(QString, school);
    MAKE_TERM(school);
    // A whole school instead of the hand-made rows.
    QVERIFY(term->school->exec(QStringLiteral("delete from basbas")));
    QVERIFY(term->school->exec(QStringLiteral("delete from basnet")));
    QString error;
    devdata::SchoolSummary summary;
    // Generates a small school for the demo term, passing 7 (the same 7 goes to markScores below),
    // and fills `summary` with the counts the checks compare against.
    QVERIFY2(devdata::generateSchool(term->school->db(), devdata::smallSchool(),
                                     devdata::DemoTerm(), 7, &error, &summary),
             qPrintable(error));

    // The commands in the order the test runs them. The roster comes last. Each step must exit 0
    // without any flag-16 message.
    const QStringList steps[] = {
        {QStringLiteral("import-classes")},
        {QStringLiteral("import-students")},
        {QStringLiteral("import-subjects")},
        {QStringLiteral("import-teachers")},
        {QStringLiteral("import-courses")},
        {QStringLiteral("import-roster"), QStringLiteral("--rebuild")},
    };
    for (const QStringList &step : steps) {
        const BatchResult run = runProgram(term->args(step), QByteArray(), QStringLiteral("1234"));
        QVERIFY2(run.status == 0, run.out.constData());
        QVERIFY2(!run.out.contains("[16]"), run.out.constData());
    }
    // The rebuilt roster has as many rows as the generator reported in rosterRows[0].
    QCOMPARE(
        term->marking->rows(QStringLiteral("select count(*) from periodical1")).value(0).value(0),
        QString::number(summary.rosterRows[0]));

    int marked = 0;
    // Fills in scores for assessment "1" and reports in `marked` how many it filled. The export
    // needs at least one.
    QVERIFY2(devdata::markScores(term->marking->db(), QStringLiteral("1"), 7, &error, &marked),
             qPrintable(error));
    QVERIFY(marked > 0);

    BatchResult run = runProgram(term->args({QStringLiteral("export-school")}), QByteArray(),
                                 QStringLiteral("1234"));
    QVERIFY2(run.status == 0, run.out.constData());
    QVERIFY(run.out.startsWith("[0] 94學年第1學期定期評量一考試科目成績資料匯出完成!"));
    // The file export goes into the marking folder as 09411.csv, and the output names it with
    // native separators.
    run = runProgram(term->args({QStringLiteral("export-csv")}), QByteArray(),
                     QStringLiteral("1234"));
    QVERIFY2(run.status == 0, run.out.constData());
    const QString csv = term->marking->path() + QStringLiteral("/09411.csv");
    QVERIFY(QFile::exists(csv));
    QVERIFY(run.out.contains(QDir::toNativeSeparators(csv).toUtf8()));
    // Every score of a present student arrived in the term's assessment records.
    const QString present =
        term->marking->rows(QStringLiteral("select count(*) from periodical1 where abs=0"))
            .value(0)
            .value(0);
    QVERIFY(present.toInt() > 0);
    QCOMPARE(term->school
                 ->rows(QStringLiteral("select count(*) from per_niegen where seyear='094' and "
                                       "sesem='1' and s1grade is not null"))
                 .value(0)
                 .value(0),
             present);
}

void TestBatchRun::interruptedRun_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("note");
    // Each note is the exact standard error expected for that signal, in both languages and with
    // the signal's name.
    QTest::newRow("SIGINT") << int(SIGINT)
                            << QByteArray(
                                   "執行已中斷 (SIGINT), 本次執行沒有變更任何資料。 / The run "
                                   "was interrupted (SIGINT); nothing was changed.\n");
    QTest::newRow("SIGTERM") << int(SIGTERM)
                             << QByteArray("執行已中斷 (SIGTERM), 本次執行沒有變更任何資料。 / The "
                                           "run was interrupted (SIGTERM); nothing was changed.\n");
}

// Ctrl+C or a termination request in the middle of the export: the marking database is as it
// was, the program says so and ends with 128 + the signal's number.
void TestBatchRun::interruptedRun()
{
    QFETCH(int, signal);
    QFETCH(QByteArray, note);
#ifdef Q_OS_WIN
    // Windows has no signals to send another process; Ctrl+C reaches only its own console.
    Q_UNUSED(signal);
    Q_UNUSED(note);
    QSKIP("POSIX signals only");
#else
    QString whyNot;
    // 200 rows at 50 ms each on the school server keep the export running for at least 10 s, long
    // enough to signal it partway through.
    const std::unique_ptr<Term> term = makeSlowExport(200, &whyNot);
    if (!term)
        EXAM_SET_UP_FAILED(SchoolKind::Postgres, whyNot);
    const QByteArray before = markingContents(*term);
    // The snapshot holds the 200 roster rows the interrupted run must leave as they are.
    QVERIFY(before.count("periodical1: ") == 200);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("EXAM_ASSISTANT_PASSWORD"), QStringLiteral("1234"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(EXAM_BATCH_PROGRAM),
                  term->args({QStringLiteral("export-school")}));
    QVERIFY(process.waitForStarted());
    // Nothing is written to standard input: the password comes from the environment.
    process.closeWriteChannel();
    // The signal is sent only once the program's connection has an update running, so it arrives
    // during the export rather than before it.
    QVERIFY2(updatingBackend(*term, process) > 0, "the export never started its updates");
    // A process id of 0 would send the signal to this test's whole process group (CTest too).
    const qint64 pid = process.processId();
    // processId() is 0 once the process has ended, which would mean the export finished too early
    // to be interrupted.
    QVERIFY2(pid > 0, "the batch program ended before it could be interrupted");
    QCOMPARE(kill(pid_t(pid), signal), 0);
    QVERIFY(process.waitForFinished(30000));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The exit code is 128 plus the signal number: on Linux, 130 for SIGINT and 143 for SIGTERM.
    QCOMPARE(process.exitCode(), 128 + signal);
    QCOMPARE(process.readAllStandardError(), note);
    // No completion message was printed, and the marking tables compare equal to the snapshot.
    QVERIFY(!process.readAllStandardOutput().contains("完成"));
    QCOMPARE(markingContents(*term), before);
#endif
}

// The school server stops answering in the middle of the export (its backend stopped): the run
// ends with the export's failure text after the time limit of 15 s, marks nothing, and the next
// run, once the server answers again, sends everything.
void TestBatchRun::stalledSchoolServer()
{
#ifdef Q_OS_WIN
    // The test stops the server's process with SIGSTOP, which a Windows program cannot send.
    QSKIP("POSIX signals only");
#else
    QString whyNot;
    // 40 rows at 50 ms each: enough to stop the server partway through, and few enough for the
    // second run to finish quickly.
    const std::unique_ptr<Term> term = makeSlowExport(40, &whyNot);
    if (!term)
        EXAM_SET_UP_FAILED(SchoolKind::Postgres, whyNot);
    const QByteArray before = markingContents(*term);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("EXAM_ASSISTANT_PASSWORD"), QStringLiteral("1234"));
    // Removing EXAM_SCHOOL_TIME_LIMIT_MS makes the run use its own limit, which the timing check
    // below expects to be about 15 s.
    environment.remove(QStringLiteral("EXAM_SCHOOL_TIME_LIMIT_MS"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(EXAM_BATCH_PROGRAM),
                  term->args({QStringLiteral("export-school")}));
    QVERIFY(process.waitForStarted());
    process.closeWriteChannel();
    const qint64 backend = updatingBackend(*term, process);
    QVERIFY2(backend > 0, "the export never started its updates");
    // SIGSTOP freezes the server backend that serves the batch program's connection. The program's
    // next request then gets no answer.
    QCOMPARE(kill(pid_t(backend), SIGSTOP), 0);
    QElapsedTimer sinceStop;
    sinceStop.start();
    const bool finished = process.waitForFinished(40000);
    const qint64 waited = sinceStop.elapsed();
    // SIGCONT is sent before any check can return, so a failed check never leaves the backend
    // stopped.
    kill(pid_t(backend), SIGCONT);
    QVERIFY(finished);
    // The run must have waited out its limit, between 15 and 20 s after the stop, and not returned
    // at once.
    QVERIFY2(waited >= 15000 && waited < 20000, qPrintable(QString::number(waited)));
    const QByteArray out = process.readAllStandardOutput();
    QVERIFY2(out.startsWith("[64] 94學年第1學期定期評量一考試科目成績資料匯出錯誤!\n"),
             out.constData());
    QCOMPARE(markingContents(*term), before);

    // Once the server answers again, a normal run is expected to export everything, with the plain
    // completion message and status 0.
    const BatchResult again = runProgram(term->args({QStringLiteral("export-school")}),
                                         QByteArray(), QStringLiteral("1234"));
    QCOMPARE(again.out, QByteArray("[0] 94學年第1學期定期評量一考試科目成績資料匯出完成!\n\n"));
    QCOMPARE(again.status, 0);
    // All 40 roster rows now have upload 2.
    QCOMPARE(term->marking->rows(QStringLiteral("select count(*) from periodical1 where upload=2"))
                 .value(0)
                 .value(0),
             QStringLiteral("40"));
    // Each school record's s1grade equals 50 + (number in stdno) % 50. That is the score
    // makeSlowExport gave the row, so the second run sent all 40.
    QCOMPARE(term->school
                 ->rows(QStringLiteral("select count(*) from per_niegen where s1grade=50+"
                                       "cast(substr(stdno,2) as integer)%50"))
                 .value(0)
                 .value(0),
             QStringLiteral("40"));
#endif
}

QTEST_GUILESS_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
