// The batch program killed (SIGKILL) in the middle of a roster update, then the update run again:
// the roster is complete and correct, no student and subject has two rows, and every score that
// was entered before survives.
#include "settings/settings.h"
#include "tests/reliability/hostile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

using namespace exam;
using namespace exam::test;
using namespace exam::test::hostile;

namespace {

const int Students = 150;
const QStringList Subjects{QStringLiteral("300000"), QStringLiteral("300001"),
                           QStringLiteral("300002"), QStringLiteral("300003")};

QString sidOf(int i)
{
    return QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'));
}

QString examnoOf(int i)
{
    // Grade 1, classes 01..05, seats 01..30.
    return QStringLiteral("1%1%2")
        .arg(1 + (i - 1) / 30, 2, 10, QLatin1Char('0'))
        .arg(1 + (i - 1) % 30, 2, 10, QLatin1Char('0'));
}

QProcess *startBatch(const QString &folder, const QStringList &command)
{
    auto *process = new QProcess;
    process->start(QStringLiteral(EXAM_BATCH_PROGRAM),
                   QStringList{QStringLiteral("--folder"), folder, QStringLiteral("--user"),
                               QStringLiteral("admin"), QStringLiteral("--password-stdin")} +
                       command);
    process->write("1234\n");
    process->closeWriteChannel();
    return process;
}

int count(const MarkingFolder &marking, const QString &sql)
{
    return marking.rows(sql).value(0).value(0).toInt();
}

} // namespace

class TestKilledRun : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { releaseSharedSchools(); }

    void killedRosterUpdate_data() { addSchoolKindRows(); }
    void killedRosterUpdate()
    {
        QFETCH(QString, school);
        QString whyNot;
        SchoolDb *db = sharedSchool(schoolKindFromName(school), &whyNot);
        if (!db)
            QSKIP(qPrintable(whyNot));
        MarkingFolder marking;
        QVERIFY(marking.isValid());

        db->insert(QStringLiteral("basnet"),
                   {QStringLiteral("saccount"), QStringLiteral("spasswd")},
                   {QStringLiteral("admin"), QStringLiteral("1234")});
        for (const QString &subject : Subjects) {
            db->insert(QStringLiteral("subdat"),
                       {QStringLiteral("subno"), QStringLiteral("scname"), QStringLiteral("schno")},
                       {subject, QStringLiteral("科目") + subject, SchoolNo});
            db->insert(QStringLiteral("nieset"),
                       {QStringLiteral("seyear"), QStringLiteral("sesem"), QStringLiteral("year"),
                        QStringLiteral("subno"), QStringLiteral("s1"), QStringLiteral("s2"),
                        QStringLiteral("s3")},
                       {QStringLiteral("094"), QStringLiteral("1"), QStringLiteral("1"), subject,
                        QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")});
        }
        QVERIFY(marking.db().transaction());
        for (int i = 1; i <= Students; ++i) {
            const QString examno = examnoOf(i);
            marking.exec(
                QStringLiteral("insert into name values(?,?,?,?,?,'00')"),
                {examno.left(3), examno.mid(3), QStringLiteral("生%1").arg(i), sidOf(i), examno});
            for (const QString &subject : Subjects)
                marking.exec(QStringLiteral("insert into course(clsno,subjno,tchno) "
                                            "values(?,?,'T01')"),
                             {examno.left(3), subject});
        }
        // Every update takes a moment, as on a large marking database, so that the kill lands
        // in the middle of the run.
        marking.exec(QStringLiteral("create table filler(v text)"));
        for (int i = 0; i < 20000; ++i)
            marking.exec(QStringLiteral("insert into filler values('0123456789abcdef')"));
        marking.exec(QStringLiteral("create trigger slow_update after update on periodical1 "
                                    "begin select sum(length(v)) from filler; end"));
        QVERIFY(marking.db().commit());

        Settings settings = db->connectionSettings();
        settings.SchoolYear = QStringLiteral("94");
        settings.Semester = QStringLiteral("1");
        settings.ExamNo = QStringLiteral("1");
        settings.ExamName = QStringLiteral("定期評量一");
        settings.AdminPassword = QStringLiteral("5209");
        QVERIFY(saveSettingsFile(marking.path() + QStringLiteral("/ASSISTANT.INI"), settings));

        // The roster as the marking system left it: built, then scored.
        {
            std::unique_ptr<QProcess> build(startBatch(
                marking.path(), {QStringLiteral("import-roster"), QStringLiteral("--rebuild")}));
            QVERIFY(build->waitForFinished(120000));
            QCOMPARE(build->exitCode(), 0);
        }
        const int total = Students * int(Subjects.size());
        QCOMPARE(count(marking, QStringLiteral("select count(*) from periodical1")), total);
        marking.exec(QStringLiteral("update periodical1 set score2=cast(substr(sid,2) as integer)"
                                    "+cast(sub as integer)-300000, abs=0, upload=1"));
        // Meanwhile one student left, one arrived and one changed class.
        marking.exec(QStringLiteral("delete from name where sid=?"), {sidOf(7)});
        marking.exec(QStringLiteral("insert into name values('105','31','新生',?,'10531','00')"),
                     {sidOf(Students + 1)});
        marking.exec(QStringLiteral("update name set class='105',seat='32',examno='10532' "
                                    "where sid=?"),
                     {sidOf(9)});

        // The update, killed once some rows are done and others are not.
        std::unique_ptr<QProcess> update(startBatch(
            marking.path(), {QStringLiteral("import-roster"), QStringLiteral("--update")}));
        QVERIFY(update->waitForStarted());
        const QString done = QStringLiteral("select count(*) from periodical1 where examsnot='0'");
        const QString stale = QStringLiteral("select count(*) from periodical1 where examsnot='1'");
        bool killed = false;
        QElapsedTimer waited;
        waited.start();
        while (update->state() != QProcess::NotRunning && waited.elapsed() < 120000) {
            const int d = count(marking, done);
            if (d >= 20 && count(marking, stale) > 0) {
                update->kill();
                killed = true;
                break;
            }
            update->waitForFinished(2);
        }
        update->waitForFinished(30000);
        if (!killed)
            QSKIP("the update finished before it could be killed");
        QCOMPARE(update->exitStatus(), QProcess::CrashExit);
        // Killed half-way: nothing is gone yet, the rows not reached are still marked stale.
        QCOMPARE(count(marking, QStringLiteral("select count(*) from periodical1")), total);
        QVERIFY(count(marking, stale) > 0);

        std::unique_ptr<QProcess> again(startBatch(
            marking.path(), {QStringLiteral("import-roster"), QStringLiteral("--update")}));
        QVERIFY(again->waitForFinished(120000));
        QCOMPARE(again->exitStatus(), QProcess::NormalExit);
        QCOMPARE(again->exitCode(), 0);

        // The roster of the students now in `name`, once per student and subject.
        QStringList expected;
        for (const QStringList &student :
             marking.rows(QStringLiteral("select sid,examno,name from name order by sid"))) {
            for (const QString &subject : Subjects) {
                const int n = student.at(0).mid(1).toInt();
                // Scores follow the student, also to a new exam number; a new student starts
                // at 0.
                const bool kept = n <= Students;
                const int score = kept ? n + subject.toInt() - 300000 : 0;
                expected.append(QStringList{student.at(0), student.at(1).left(3),
                                            student.at(1).mid(3), student.at(2), subject,
                                            QString::number(score), QStringLiteral("0")}
                                    .join(QLatin1Char('|')));
            }
        }
        expected.sort();
        QCOMPARE(sortedRows(marking.rows(QStringLiteral(
                     "select sid,class,seat,namec,sub,cast(score2 as integer),examsnot "
                     "from periodical1"))),
                 expected);
        QCOMPARE(count(marking, QStringLiteral("select count(*) from (select sid,sub from "
                                               "periodical1 group by sid,sub having count(*)>1)")),
                 0);
        // Rows that kept their scores also kept their export state.
        QCOMPARE(count(marking, QStringLiteral("select count(*) from periodical1 where score2>0 "
                                               "and upload<>1")),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestKilledRun)
#include "tst_killedrun.moc"
