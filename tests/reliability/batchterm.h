#pragma once
// A small term for runs of the batch program: the login account, students, exam subjects and
// empty assessment records in the school database; the students, the courses and a roster
// with a score in every row, ready for export, in the marking database; and the settings file
// that points the program at both.
#include "settings/settings.h"
#include "tests/reliability/hostile.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace exam::test::batchterm {

using hostile::SchoolNo;

inline const QStringList Subjects{QStringLiteral("300000"), QStringLiteral("300001"),
                                  QStringLiteral("300002"), QStringLiteral("300003")};

inline QString sidOf(int i)
{
    return QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Grade 1, classes 01..05, seats 01..30.
inline QString examnoOf(int i)
{
    return QStringLiteral("1%1%2")
        .arg(1 + (i - 1) / 30, 2, 10, QLatin1Char('0'))
        .arg(1 + (i - 1) % 30, 2, 10, QLatin1Char('0'));
}

// Every roster row's score: different for each student and subject.
inline int scoreOf(int student, int subject)
{
    return 10 + (student * 7 + subject * 13) % 90;
}

inline bool fillTerm(SchoolDb &school, MarkingFolder &marking, int students)
{
    bool ok = school.insert(QStringLiteral("basnet"),
                            {QStringLiteral("saccount"), QStringLiteral("spasswd")},
                            {QStringLiteral("admin"), QStringLiteral("1234")});
    for (const QString &subject : Subjects) {
        ok =
            ok &&
            school.insert(
                QStringLiteral("subdat"),
                {QStringLiteral("subno"), QStringLiteral("scname"), QStringLiteral("schno")},
                {subject, QStringLiteral("科目") + subject, SchoolNo}) &&
            school.insert(QStringLiteral("nieset"),
                          {QStringLiteral("seyear"), QStringLiteral("sesem"),
                           QStringLiteral("year"), QStringLiteral("subno"), QStringLiteral("s1"),
                           QStringLiteral("s2"), QStringLiteral("s3")},
                          {QStringLiteral("094"), QStringLiteral("1"), QStringLiteral("1"), subject,
                           QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")});
    }
    ok = ok && school.db().transaction() && marking.db().transaction();
    for (int i = 1; ok && i <= students; ++i) {
        const QString examno = examnoOf(i);
        const QString name = QStringLiteral("生%1").arg(i);
        ok = school.insert(QStringLiteral("student"),
                           {QStringLiteral("stdno"), QStringLiteral("year"), QStringLiteral("name"),
                            QStringLiteral("year11"), QStringLiteral("schno"),
                            QStringLiteral("del")},
                           {sidOf(i), QStringLiteral("1"), name, examno.mid(1), SchoolNo,
                            QStringLiteral("在籍")}) &&
             marking.exec(QStringLiteral("insert into name values(?,?,?,?,?,'00')"),
                          {examno.left(3), examno.mid(3), name, sidOf(i), examno});
        for (int k = 0; ok && k < Subjects.size(); ++k) {
            const QString &subject = Subjects.at(k);
            ok = school.insert(QStringLiteral("per_niegen"),
                               {QStringLiteral("stdno"), QStringLiteral("subno"),
                                QStringLiteral("seyear"), QStringLiteral("sesem")},
                               {sidOf(i), subject, QStringLiteral("094"), QStringLiteral("1")}) &&
                 marking.exec(QStringLiteral("insert or ignore into course(clsno,subjno,tchno) "
                                             "values(?,?,'T01')"),
                              {examno.left(3), subject}) &&
                 marking.exec(
                     QStringLiteral("insert into periodical1(sid,class,seat,examno,namec,sub,"
                                    "tchno,gro,examsnot,score2,abs,upload) "
                                    "values(?,?,?,?,?,?,'T01','00','0',?,0,1)"),
                     {sidOf(i), examno.left(3), examno.mid(3), examno, name, subject,
                      scoreOf(i, k)});
        }
    }
    ok = ok && school.db().commit() && marking.db().commit();

    const Settings settings = withTestTerm(school.connectionSettings());
    return ok && saveSettingsFile(marking.path() + QStringLiteral("/ASSISTANT.INI"), settings);
}

// Every marking-database write of a run takes a moment, as on a large file, so that a run can
// be caught in the middle. The filler is read by a trigger on each written row.
inline bool slowDownMarking(MarkingFolder &marking, const QStringList &tables)
{
    bool ok =
        marking.db().transaction() && marking.exec(QStringLiteral("create table filler(v text)"));
    for (int i = 0; ok && i < 20000; ++i)
        ok = marking.exec(QStringLiteral("insert into filler values('0123456789abcdef')"));
    for (const QString &table : tables) {
        for (const char *event : {"insert", "update"})
            ok = ok && marking.exec(QStringLiteral("create trigger slow_%1_%2 after %2 on %1 begin "
                                                   "select sum(length(v)) from filler; end")
                                        .arg(table, QLatin1String(event)));
    }
    return ok && marking.db().commit();
}

inline bool dropSlowDown(MarkingFolder &marking, const QStringList &tables)
{
    bool ok = true;
    for (const QString &table : tables) {
        for (const char *event : {"insert", "update"})
            ok = ok &&
                 marking.exec(
                     QStringLiteral("drop trigger slow_%1_%2").arg(table, QLatin1String(event)));
    }
    return ok;
}

// The batch program on `folder`, logged in as the term's account. `environment` adds to the
// test's own.
inline QProcess *startBatch(const QString &folder, const QStringList &command,
                            const QStringList &environment = {})
{
    auto *process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &assignment : environment)
        env.insert(assignment.section(QLatin1Char('='), 0, 0),
                   assignment.section(QLatin1Char('='), 1));
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(EXAM_BATCH_PROGRAM),
                   QStringList{QStringLiteral("--folder"), folder, QStringLiteral("--user"),
                               QStringLiteral("admin"), QStringLiteral("--password-stdin")} +
                       command);
    process->write("1234\n");
    process->closeWriteChannel();
    return process;
}

inline int count(const MarkingFolder &marking, const QString &sql)
{
    return marking.rows(sql).value(0).value(0).toInt();
}

} // namespace exam::test::batchterm
