// The batch program killed (SIGKILL) in the middle of each kind of transfer: the marking
// database, and the school database the score export writes, are exactly as they were before
// the run, and the same run started again completes.
#include "tests/reliability/batchterm.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

using namespace exam;
using namespace exam::test;
using namespace exam::test::hostile;
using namespace exam::test::batchterm;

namespace {

const int Students = 150;

// Waits until `inRun` says the run is writing, lets it write a little longer, and kills it.
// False when the program ended first.
bool killMidRun(QProcess &process, const std::function<bool()> &inRun)
{
    QElapsedTimer waited;
    waited.start();
    while (process.state() != QProcess::NotRunning && waited.elapsed() < 120000) {
        if (inRun()) {
            QThread::msleep(100);
            if (process.state() == QProcess::NotRunning)
                return false;
            process.kill();
            process.waitForFinished(30000);
            return process.exitStatus() == QProcess::CrashExit;
        }
        process.waitForFinished(2);
    }
    return false;
}

// A write transaction of SQLite's rollback journal is under way while its journal exists.
std::function<bool()> journalExists(const MarkingFolder &marking)
{
    const QString journal = marking.markingFile() + QStringLiteral("-journal");
    return [journal] { return QFileInfo::exists(journal); };
}

// A PostgreSQL session of the school database holds written, uncommitted rows.
std::function<bool()> schoolWriting(SchoolDb &school)
{
    return [&school] {
        return !school
                    .rows(QStringLiteral("select pid from pg_stat_activity where datname = "
                                         "current_database() and backend_xid is not null and "
                                         "pid <> pg_backend_pid()"))
                    .isEmpty();
    };
}

} // namespace

class TestKilledRun : public QObject
{
    Q_OBJECT

private slots:
    void killedRun_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("slowTables");
        QTest::addColumn<bool>("scoresKept"); // by the run started again
        QTest::newRow("student import") << QStringList{QStringLiteral("import-students")}
                                        << QStringList{QStringLiteral("name")} << true;
        QTest::newRow("roster update")
            << QStringList{QStringLiteral("import-roster"), QStringLiteral("--update")}
            << QStringList{QStringLiteral("periodical1")} << true;
        QTest::newRow("roster rebuild")
            << QStringList{QStringLiteral("import-roster"), QStringLiteral("--rebuild")}
            << QStringList{QStringLiteral("periodical1")} << false;
        QTest::newRow("score file") << QStringList{QStringLiteral("export-csv")}
                                    << QStringList{QStringLiteral("merge")} << true;
    }
    // Killed while it writes the marking database.
    void killedRun()
    {
        QFETCH(QStringList, command);
        QFETCH(QStringList, slowTables);
        QFETCH(bool, scoresKept);
        QString whyNot;
        auto school = SchoolDb::create(SchoolKind::Sqlite, &whyNot);
        QVERIFY2(school, qPrintable(whyNot));
        school->insert(QStringLiteral("basbas"), {QStringLiteral("schno")}, {SchoolNo});
        MarkingFolder marking;
        QVERIFY(marking.isValid());
        fillMarkingSentinels(marking);
        // The sentinel's roster row carries a score that was exported: the update started again
        // removes it without a question (a score never exported would keep that run asking).
        QVERIFY(marking.exec(QStringLiteral("update periodical1 set upload=2 where sid='Z001'")));
        QVERIFY(fillTerm(*school, marking, Students));
        // The students of the next term differ, so that a finished run would change `name`.
        QVERIFY(school->exec(QStringLiteral("update student set name = name || '改'")));
        QVERIFY(slowDownMarking(marking, slowTables));
        const TableContents before = snapshot(marking.db(), markingTables());

        std::unique_ptr<QProcess> run(startBatch(marking.path(), command));
        QVERIFY(run->waitForStarted());
        QVERIFY2(killMidRun(*run, journalExists(marking)), "the run ended before it was killed");

        QVERIFY(sameExcept(before, snapshot(marking.db(), markingTables()), {}));

        QVERIFY(dropSlowDown(marking, slowTables));
        std::unique_ptr<QProcess> again(startBatch(marking.path(), command));
        QVERIFY(again->waitForFinished(120000));
        QCOMPARE(again->exitStatus(), QProcess::NormalExit);
        QCOMPARE(again->exitCode(), 0);
        QCOMPARE(count(marking, QStringLiteral("select count(*) from periodical1 where "
                                               "sid like 'S%' and score2>0")),
                 scoresKept ? Students * int(Subjects.size()) : 0);
    }

    // Killed while it writes the school's assessment records: the server takes them back, and
    // nothing is marked exported. The next run sends every score.
    void killedScoreExport()
    {
        QString whyNot;
        auto school = SchoolDb::create(SchoolKind::Postgres, &whyNot);
        if (!school)
            EXAM_SET_UP_FAILED(SchoolKind::Postgres, whyNot);
        school->insert(QStringLiteral("basbas"), {QStringLiteral("schno")}, {SchoolNo});
        MarkingFolder marking;
        QVERIFY(marking.isValid());
        QVERIFY(fillTerm(*school, marking, Students));
        QVERIFY(school->exec(QStringLiteral(
            "create function slow_write() returns trigger as $$ begin perform pg_sleep(0.004); "
            "return new; end $$ language plpgsql")));
        QVERIFY(school->exec(QStringLiteral("create trigger slow before update on per_niegen "
                                            "for each row execute function slow_write()")));
        const TableContents markingBefore = snapshot(marking.db(), markingTables());
        const QString grades = QStringLiteral("select stdno,subno,s1grade from per_niegen");
        const QStringList schoolBefore = sortedRows(school->rows(grades));

        std::unique_ptr<QProcess> run(
            startBatch(marking.path(), {QStringLiteral("export-school")}));
        QVERIFY(run->waitForStarted());
        QVERIFY2(killMidRun(*run, schoolWriting(*school)), "the run ended before it was killed");

        QCOMPARE(sortedRows(school->rows(grades)), schoolBefore);
        QVERIFY(sameExcept(markingBefore, snapshot(marking.db(), markingTables()), {}));

        QVERIFY(school->exec(QStringLiteral("drop trigger slow on per_niegen")));
        std::unique_ptr<QProcess> again(
            startBatch(marking.path(), {QStringLiteral("export-school")}));
        QVERIFY(again->waitForFinished(120000));
        QCOMPARE(again->exitCode(), 0);
        const int rows = Students * int(Subjects.size());
        QCOMPARE(count(marking, QStringLiteral("select count(*) from periodical1 where upload=2")),
                 rows);
        QCOMPARE(school
                     ->rows(QStringLiteral("select count(*) from per_niegen where s1grade is "
                                           "not null"))
                     .value(0)
                     .value(0)
                     .toInt(),
                 rows);
    }
};

QTEST_GUILESS_MAIN(TestKilledRun)
#include "tst_killedrun.moc"
