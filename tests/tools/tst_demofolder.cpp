// A demo folder is a working program folder: the program's own data access reaches both
// databases through it, and the whole term runs on it without a single complaint.
#include "db/session.h"
#include "settings/settings.h"
#include "tests/support/testsupport.h"
#include "tests/support/wine.h"
#include "tools/devdata/demofiles.h"
#include "transfer/transfers.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace exam;
using namespace exam::devdata;

namespace {

QString scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

// Opens the folder as the program does at start-up.
std::unique_ptr<Session> openFolder(const QString &folder)
{
    auto session = std::make_unique<Session>();
    session->appPath = folder;
    const SettingsLoadResult loaded = loadSettingsFile(session->settingsFile(), *session);
    // A folder whose settings file fails to load, or that counts as a first run, yields null, so a
    // demo folder must carry a complete settings file.
    if (!loaded.ok || loaded.firstRun)
        return nullptr;
    // Under Wine the school's driver is the host's and opens the host's path (elsewhere the same).
    session->databaseName = test::driverPath(session->databaseName);
    // The same start-up order as the support code's openSession, but here exam.mdb is always
    // opened through Qt's SQLite driver.
    session->fillExamNames();
    session->buildSchoolConnectionString();
    session->loadSchoolNumber();
    if (!session->schoolConnected) {
        qWarning().noquote() << session->lastSchoolError();
        return nullptr;
    }
    QString error;
    if (!session->openMarkingConnection(&error)) {
        qWarning().noquote() << error;
        return nullptr;
    }
    return session;
}

// Runs one transfer and expects its single, untroubled final message.
void runClean(Session &session, void (*transfer)(Session &, TransferUi &), const QString &expected,
              int answer = IdOk)
{
    // Each transfer gets a fresh RecordingUi, so earlier transfers' messages never count. The
    // checks are that the last message ends with expected, that no message's flags equal
    // MbCritical, and that the window is enabled again afterwards.
    test::RecordingUi ui;
    ui.defaultAnswer = answer;
    transfer(session, ui);
    QVERIFY2(!ui.messages.isEmpty(), qPrintable(expected));
    QVERIFY2(ui.lastText().endsWith(expected), qPrintable(ui.texts().join(QLatin1Char('\n'))));
    for (const auto &message : std::as_const(ui.messages))
        QVERIFY2(message.flags != MbCritical, qPrintable(message.text));
    QVERIFY(ui.windowEnabled);
}

} // namespace

class TestDemoFolder : public QObject
{
    Q_OBJECT
private slots:
    void folderContent();
    void refusesToOverwrite();
    void wholeTerm();
};

void TestDemoFolder::folderContent()
{
    // Checks all three parts of a folder: the settings file points at the absolute school path
    // through the chosen data source with the test term; the ODBC ini section names that data
    // source and the SQLite3 driver; exam.mdb is an SQLite file in delete journal mode with an
    // empty roster.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("demo"));
    DemoFolderOptions options;
    options.dataSource = QStringLiteral("my_demo");
    QString error;
    SchoolSummary summary;
    QVERIFY2(createDemoFolder(folder, options, &error, &summary), qPrintable(error));
    QCOMPARE(summary.enrolledStudents, sizeSummary(smallSchool()).enrolledStudents);

    Settings settings;
    const SettingsLoadResult loaded = loadSettingsFile(demoSettingsFile(folder), settings);
    QVERIFY(loaded.ok && !loaded.firstRun);
    QCOMPARE(settings.dataSourceName, QStringLiteral("my_demo"));
    QCOMPARE(settings.databaseName, demoSchoolFile(folder));
    QVERIFY(QFileInfo(settings.databaseName).isAbsolute());
    QCOMPARE(settings.databaseUser, QStringLiteral("demo"));
    QCOMPARE(settings.databasePassword, QString());
    QCOMPARE(settings.schoolYear, QStringLiteral("94"));
    QCOMPARE(settings.semester, QStringLiteral("1"));
    QCOMPARE(settings.examNumber, QStringLiteral("1"));
    QCOMPARE(settings.examName, QStringLiteral("定期評量一"));
    QCOMPARE(settings.dedicatedOperator, qint16(0));
    QCOMPARE(settings.adminPassword, QStringLiteral("5209"));

    QFile ini(demoOdbcIniFile(folder));
    QVERIFY(ini.open(QIODevice::ReadOnly | QIODevice::Text)); // lines end in CR LF on Windows
    const QString odbc = QString::fromUtf8(ini.readAll());
    // Text mode reads CR LF as '\n', so these checks with '\n' hold on every platform.
    QVERIFY(odbc.startsWith(QStringLiteral("[my_demo]\n")));
    QVERIFY(odbc.contains(QStringLiteral("Driver=SQLite3\n")));
    QVERIFY(
        odbc.contains(QStringLiteral("Database=") + demoSchoolFile(folder) + QLatin1Char('\n')));

    QCOMPARE(detectMarkingFormat(demoMarkingFile(folder)), MarkingFormat::Sqlite);
    {
        // The one connection name "c" serves both files by closing it and setting a new file name;
        // it is removed after the block, once the handle db no longer exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("c"));
        db.setDatabaseName(demoMarkingFile(folder));
        QVERIFY(db.open());
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from periodical1")),
                 QStringLiteral("0"));
        db.close();
        db.setDatabaseName(demoSchoolFile(folder));
        QVERIFY(db.open());
        QCOMPARE(scalar(db, QStringLiteral("select schno from basbas")), options.term.schoolNo);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("c"));
}

void TestDemoFolder::refusesToOverwrite()
{
    QTemporaryDir dir;
    DemoFolderOptions options;
    QString error;
    QVERIFY2(createDemoFolder(dir.path(), options, &error), qPrintable(error));
    // Snapshots the school file's bytes, so the refused second create can be shown to have left
    // them unchanged.
    const QByteArray before = [&] {
        QFile f(demoSchoolFile(dir.path()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!createDemoFolder(dir.path(), options, &error));
    QVERIFY(error.contains(QStringLiteral("exists")));
    {
        // Closed again before the replacement: Windows removes no open file.
        QFile same(demoSchoolFile(dir.path()));
        QVERIFY(same.open(QIODevice::ReadOnly));
        QCOMPARE(same.readAll(), before);
    }

    options.replace = true;
    options.size.studentsPerClass = 3;
    SchoolSummary summary;
    QVERIFY2(createDemoFolder(dir.path(), options, &error, &summary), qPrintable(error));
    // The expected 3 * 2 * 3 enrolled students rests on studentsPerClass being 3, which shows that
    // the replacement really rebuilt the school.
    QCOMPARE(summary.enrolledStudents, 3 * 2 * 3);

    // A ']' in the data source name makes create fail even with replace set.
    options.dataSource = QStringLiteral("a]b");
    QVERIFY(!createDemoFolder(dir.path(), options, &error));
}

void TestDemoFolder::wholeTerm()
{
    // Runs a whole term on a demo folder that uses the test's SQLite ODBC data source: the six
    // imports, the roster import, marking the roster, and the export to the school. Row counts are
    // checked against the creation summary at each step.
    if (qEnvironmentVariableIsEmpty("EXAM_TEST_SQLITE_DSN"))
        QSKIP("no ODBC data sources: run under scripts/with-test-env.sh");
    QTemporaryDir dir;
    DemoFolderOptions options;
    options.dataSource = qEnvironmentVariable("EXAM_TEST_SQLITE_DSN");
    QString error;
    SchoolSummary summary;
    QVERIFY2(createDemoFolder(dir.path(), options, &error, &summary), qPrintable(error));

    auto session = openFolder(dir.path());
    QVERIFY(session);
    QCOMPARE(session->schoolNumber, options.term.schoolNo);
    // One handle to the session's exam.mdb connection is kept for counting rows between transfers.
    const QSqlDatabase exam = session->markingConnection();

    runClean(*session, importClasses, QStringLiteral("班級資料匯入完成!"));
    runClean(*session, importStudents, QStringLiteral("學生資料匯入完成!"));
    runClean(*session, importSubjects, QStringLiteral("科目資料匯入完成!"));
    runClean(*session, importTeachers, QStringLiteral("教師資料匯入完成!"));
    runClean(*session, importCourses, QStringLiteral("考試科目資料匯入完成!"));
    runClean(*session, importDepartments, QStringLiteral("科別資料匯入完成!"));
    QCOMPARE(scalar(exam, QStringLiteral("select count(*) from class")).toInt(), summary.classes);
    QCOMPARE(scalar(exam, QStringLiteral("select count(*) from name")).toInt(),
             summary.enrolledStudents);
    QCOMPARE(scalar(exam, QStringLiteral("select count(*) from subject")).toInt(),
             summary.subjects);
    QCOMPARE(scalar(exam, QStringLiteral("select count(*) from course")).toInt(),
             summary.classSubjects);
    // Character references arrive as full-width asterisks, two of them side by side once.
    QVERIFY(
        scalar(exam, QStringLiteral("select count(*) from name where name like '%＊%'")).toInt() >=
        4);
    QCOMPARE(scalar(exam, QStringLiteral("select count(*) from name where name like '%＊＊%'")),
             QStringLiteral("1"));
    QVERIFY(scalar(exam, QStringLiteral("select count(*) from course where tchno='ZZZZ'")).toInt() >
            0);

    // IdYes becomes RecordingUi's defaultAnswer, so any yes/no question this import asks is
    // answered yes.
    runClean(*session, importRosterFromSettings, QStringLiteral("考試科目資料匯入完成!"), IdYes);
    QCOMPARE(scalar(exam, QStringLiteral("select count(*) from periodical1")).toInt(),
             summary.rosterRows[0]);

    int marked = 0;
    // The marked count must equal the roster rows, so every imported row got a score.
    QVERIFY2(markFolderScores(dir.path(), QStringLiteral("1"), 3, &error, &marked),
             qPrintable(error));
    QCOMPARE(marked, summary.rosterRows[0]);

    runClean(*session, exportScoresToSchool, QStringLiteral("考試科目成績資料匯出完成!"));
    QCOMPARE(
        scalar(exam, QStringLiteral("select count(*) from periodical1 where upload=2")).toInt(),
        summary.rosterRows[0]);
    // Requiring at least one present row keeps the comparison with the school's graded per_niegen
    // rows for year '094' and semester '1' from passing as 0 against 0.
    const int present =
        scalar(exam, QStringLiteral("select count(*) from periodical1 where abs=0")).toInt();
    QVERIFY(present > 0);
    QCOMPARE(scalar(session->schoolConnection(),
                    QStringLiteral("select count(*) from per_niegen where seyear='094' and "
                                   "sesem='1' and s1grade is not null"))
                 .toInt(),
             present);
}

QTEST_GUILESS_MAIN(TestDemoFolder)
#include "tst_demofolder.moc"
