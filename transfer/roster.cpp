// The exam roster of the current assessment: one row per student and exam subject of the
// student's grade, rebuilt from scratch or updated so that existing scores survive.
#include "db/recordset.h"
#include "db/session.h"
#include "db/statement.h"
#include "settings/blanks.h"
#include "settings/numeric.h"
#include "transfer/examdata.h"
#include "transfer/refusedrows.h"
#include "transfer/texts.h"
#include "transfer/transferrun.h"
#include "transfer/transfers.h"

#include <QHash>
#include <QSet>
#include <QVector>
#include <utility>

namespace exam {

namespace {

const QString Group = QStringLiteral("00");

struct Student
{
    QString sid;
    QString examno;
    QString name;
};

using PairKey = std::pair<QString, QString>;

class RosterBuilder
{
public:
    RosterBuilder(Session &session, const Assessment &assessment, TransferRun &run)
        : m_session(session), m_exam(session.ExamConnection()), m_run(run),
          m_insert(m_exam, QStringLiteral("insert into ") + assessment.rosterTable +
                               QStringLiteral("(sid,class,seat,examno,namec,sub,tchno,gro,"
                                              "examsnot,score,score1,score2,spec) "
                                              "values (?,?,?,?,?,?,?,?,'0',0,0,0,0)")),
          m_update(m_exam, QStringLiteral("update ") + assessment.rosterTable +
                               QStringLiteral(" set examsnot='0',class=?,seat=?,examno=?,"
                                              "namec=?,tchno=?,gro=? where sid=? and sub=?"))
    {
    }

    // Reads the rows that already exist and the teachers, once for the whole run.
    bool loadSnapshots(const Assessment &assessment)
    {
        const auto keys = OpenRecordset(m_exam, QStringLiteral("select examno,sub from ") +
                                                    assessment.rosterTable);
        const auto courses =
            OpenRecordset(m_exam, QStringLiteral("select clsno,subjno,tchno from course"));
        if (!keys || !courses)
            return false;
        for (int row = 0; row < keys->RecordCount(); ++row) {
            const QVariant examno = keys->value(row, 0);
            const QVariant sub = keys->value(row, 1);
            if (!examno.isNull() && !sub.isNull())
                m_keys.insert({examno.toString(), sub.toString()});
        }
        for (int row = 0; row < courses->RecordCount(); ++row) {
            const QVariant cls = courses->value(row, 0);
            const QVariant subject = courses->value(row, 1);
            if (cls.isNull() || subject.isNull())
                continue;
            // The first row of a class and subject is the one that counts.
            const PairKey key{cls.toString(), subject.toString()};
            if (!m_teachers.contains(key))
                m_teachers.insert(key, textOf(courses->value(row, 2)));
        }
        return true;
    }

    // After a committed rebuild the table is empty.
    void forgetExistingRows() { m_keys.clear(); }

    // Writes the rows of one subject for the students of one grade. False when the students
    // could not be read.
    bool writeSubject(const QString &grade, const QString &subno)
    {
        const QVector<Student> *students = studentsOf(grade);
        if (!students)
            return false;
        for (qsizetype i = 0; i < students->size(); ++i) {
            writeStudent(students->at(i), subno);
            if (i + 1 < students->size())
                m_run.ui().pumpEvents();
        }
        return true;
    }

    int refused() const { return m_refused.count(); }
    const RefusedRows &refusedRows() const { return m_refused; }

private:
    // The students whose exam number begins with `grade`; read once per grade, since the
    // student table does not change during the run.
    const QVector<Student> *studentsOf(const QString &grade)
    {
        auto found = m_students.constFind(grade);
        if (found != m_students.constEnd())
            return &found.value();
        // LIKE only narrows the search: a "%", "_" or "[" in the grade is a character to match,
        // not a pattern, and LIKE ignores case; the exact prefix test below decides.
        QString pattern = grade;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            if (pattern.at(i) == u'%' || pattern.at(i) == u'_' || pattern.at(i) == u'[') {
                pattern.truncate(i);
                break;
            }
        }
        const auto rs = OpenRecordset(
            m_exam,
            QStringLiteral("select sid,examno,name from name where examno like ? order by examno"),
            {pattern + QLatin1Char('%')});
        if (!rs)
            return nullptr;
        QVector<Student> students;
        students.reserve(rs->RecordCount());
        for (int row = 0; row < rs->RecordCount(); ++row) {
            if (!textOf(rs->value(row, 1)).startsWith(grade))
                continue;
            students.append({trimmedRightBlanks(textOf(rs->value(row, 0))),
                             trimmedRightBlanks(textOf(rs->value(row, 1))), textOf(rs->value(row, 2))});
        }
        return &m_students.insert(grade, std::move(students)).value();
    }

    QString teacherOf(const QString &cls, const QString &subno) const
    {
        const auto found = m_teachers.constFind({cls, subno});
        if (found == m_teachers.constEnd() || m_session.DedicatedOperator > 0)
            return texts::NoTeacherNo;
        const QString teacher = trimmedRightBlanks(found.value());
        return teacher.isEmpty() ? texts::NoTeacherNo : teacher;
    }

    void writeStudent(const Student &student, const QString &subno)
    {
        // A grade and subject listed twice in the settings meets the same students again; each
        // student and subject gets one row.
        const PairKey produced{student.sid, subno};
        if (m_produced.contains(produced))
            return;
        m_produced.insert(produced);

        const QString cls = student.examno.left(3);
        const QString seat = student.examno.mid(3, 2);
        const QString teacher = teacherOf(cls, subno);
        bool ok;
        const Statement *last = &m_insert;
        if (m_keys.contains({student.examno, subno})) {
            last = &m_update;
            ok = m_update.exec(
                {cls, seat, student.examno, student.name, teacher, Group, student.sid, subno});
            // The exam number now belongs to another student than the row's: this student still
            // needs a row of his own.
            if (ok && m_update.rowsAffected() == 0) {
                last = &m_insert;
                ok = insert(student, cls, seat, subno, teacher);
            }
        } else {
            ok = insert(student, cls, seat, subno, teacher);
        }
        if (!ok)
            m_refused.add(student.examno + QLatin1Char(' ') + student.name + QLatin1Char(' ') +
                              subno,
                          last->lastError());
    }

    bool insert(const Student &student, const QString &cls, const QString &seat,
                const QString &subno, const QString &teacher)
    {
        return m_insert.exec(
            {student.sid, cls, seat, student.examno, student.name, subno, teacher, Group});
    }

    Session &m_session;
    QSqlDatabase m_exam;
    TransferRun &m_run;
    Statement m_insert;
    Statement m_update;
    QSet<PairKey> m_keys;               // examno and sub of the rows that were there
    QHash<PairKey, QString> m_teachers; // clsno and subjno -> tchno
    QHash<QString, QVector<Student>> m_students;
    QSet<PairKey> m_produced; // sid and sub written in this run
    RefusedRows m_refused;
};

QString sourceSql(const Assessment &assessment)
{
    return QStringLiteral("SELECT nieset.seyear,nieset.sesem,nieset.year,nieset.subno,nieset.s1,"
                          "nieset.s2,nieset.s3,subdat.scname FROM nieset LEFT OUTER JOIN subdat "
                          "ON (nieset.subno=subdat.subno) WHERE subdat.scname IS NOT NULL AND "
                          "nieset.seyear=? AND nieset.") +
           assessment.flagColumn + QStringLiteral("='1' ORDER BY nieset.year,nieset.subno");
}

} // namespace

void ImportRosterFromSettings(Session &session, TransferUi &ui)
{
    const auto assessment = requireAssessment(session, ui);
    if (!assessment)
        return;
    const int answer = ui.message(texts::RosterQuestion, MbYesNoCancel);
    if (answer != IdYes && answer != IdNo)
        return;
    const bool rebuild = answer == IdYes;

    TransferRun run(ui);
    const QString prefix = session.termPrefix();
    const QSqlDatabase exam = session.ExamConnection();
    const auto source = OpenRecordset(session.SchoolConnection(), sourceSql(*assessment),
                                      {threeDigitYear(session.SchoolYear)});
    if (!source) {
        run.message(prefix + texts::RosterFailed, MbCritical);
        return;
    }
    ui.pumpEvents();
    run.showProgress();
    if (source->RecordCount() < 1) {
        run.message(prefix + texts::RosterEmpty, MbInformation);
        return;
    }

    // Everything that can fail before the roster changes is read first, so that a failure
    // leaves the roster as it was.
    RosterBuilder builder(session, *assessment, run);
    if (!builder.loadSnapshots(*assessment)) {
        run.message(prefix + texts::RosterFailed, MbCritical);
        return;
    }
    const QString modeSql = rebuild ? QStringLiteral("delete from ") + assessment->rosterTable
                                    : QStringLiteral("update ") + assessment->rosterTable +
                                          QStringLiteral(" set examsnot='1'");
    if (!executeInTransaction(exam, modeSql)) {
        run.message(prefix + texts::RosterFailed, MbCritical);
        return;
    }
    if (rebuild)
        builder.forgetExistingRows();

    const int yearColumn = source->columnIndex(QStringLiteral("year"));
    const int subnoColumn = source->columnIndex(QStringLiteral("subno"));
    run.startPass(source->RecordCount());
    bool complete = true;
    for (int row = 0; row < source->RecordCount(); ++row) {
        const QString subno = trimmedRightBlanks(textOf(source->value(row, subnoColumn)));
        if (subno.size() == 6 &&
            !builder.writeSubject(textOf(source->value(row, yearColumn)), subno)) {
            complete = false;
            break;
        }
        run.step();
    }

    // Stale rows go only when every row of the run was written: otherwise a refused row would
    // take the scores of its earlier version with it.
    const bool removeStale = !rebuild && complete && builder.refused() == 0;
    if (!complete ||
        (removeStale &&
         !executeInTransaction(exam, QStringLiteral("delete from ") + assessment->rosterTable +
                                         QStringLiteral(" where examsnot='1'")))) {
        run.message(prefix + texts::RosterFailed, MbCritical);
        return;
    }
    if (builder.refused() > 0) {
        run.message(prefix + texts::RosterDone + QStringLiteral("\r\n") +
                        builder.refusedRows().report(ui, session.AppPath,
                                                     prefix + transferOf(texts::RosterDone)),
                    MbCritical);
        return;
    }
    run.message(prefix + texts::RosterDone, MbOk);
}

} // namespace exam
