// The exam roster of the current assessment: one row per student and exam subject of the
// student's grade, rebuilt from scratch or updated so that existing scores survive.
#include "db/session.h"
#include "db/snapshot.h"
#include "db/statement.h"
#include "settings/blanks.h"
#include "settings/numeric.h"
#include "transfer/examdata.h"
#include "transfer/refusedrows.h"
#include "transfer/texts.h"
#include "transfer/transferrun.h"
#include "transfer/transfers.h"

#include <optional>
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
// sid, then examno and sub: one roster row. Two rows of `name` are one student only when both
// their student number and exam number agree, so an empty or shared student number never merges
// two students.
using RowKey = std::pair<QString, PairKey>;

class RosterBuilder
{
public:
    RosterBuilder(Session &session, const Assessment &assessment, TransferRun &run)
        : m_session(session), m_exam(session.markingConnection()), m_run(run),
          m_byRowid(m_exam.driverName() == QLatin1String("QSQLITE")),
          m_insert(m_exam, QStringLiteral("insert into ") + assessment.rosterTable +
                               QStringLiteral("(sid,class,seat,examno,namec,sub,tchno,gro,"
                                              "examsnot,score,score1,score2,spec) "
                                              "values (?,?,?,?,?,?,?,?,'0',0,0,0,0)")),
          // The old exam number belongs in the selection too: a student number shared by two
          // students must not rewrite the other one's row. On SQLite the row id read with the
          // snapshot selects the very rows, so that a file without indexes is not searched
          // through once per row.
          m_update(m_exam, QStringLiteral("update ") + assessment.rosterTable +
                               QStringLiteral(" set examsnot='0',class=?,seat=?,examno=?,"
                                              "namec=?,tchno=?,gro=? where ") +
                               (m_byRowid ? QStringLiteral("rowid=?")
                                          : QStringLiteral("sid=? and examno=? and sub=? and "
                                                           "examsnot='1'")))
    {
    }

    // Reads the teachers and, for an update, the rows that already exist and who holds which
    // exam number, once for the whole run. A rebuild empties the roster: it needs neither.
    bool loadSnapshots(const Assessment &assessment, bool existingRows)
    {
        const auto courses =
            openSnapshot(m_exam, QStringLiteral("select clsno,subjno,tchno from course"));
        if (!courses)
            return false;
        std::optional<Snapshot> keys = Snapshot();
        std::optional<Snapshot> holders = Snapshot();
        if (existingRows) {
            keys = openSnapshot(m_exam, QStringLiteral("select sid,examno,sub") +
                                            (m_byRowid ? QStringLiteral(",rowid") : QString()) +
                                            QStringLiteral(" from ") + assessment.rosterTable);
            holders = openSnapshot(m_exam, QStringLiteral("select sid,examno from name"));
        }
        if (!keys || !holders)
            return false;
        for (int row = 0; row < keys->size(); ++row) {
            const QVariant sid = keys->value(row, 0);
            const QVariant examno = keys->value(row, 1);
            const QVariant sub = keys->value(row, 2);
            if (sid.isNull() || examno.isNull() || sub.isNull())
                continue; // no statement could select it again
            const RowKey key{sid.toString(), {examno.toString(), sub.toString()}};
            m_existing.insert(key);
            if (m_byRowid)
                m_rowids[key].append(keys->value(row, 3).toLongLong());
            if (!sid.toString().isEmpty())
                m_examnosOf[{sid.toString(), sub.toString()}].append(examno.toString());
        }
        for (int row = 0; row < courses->size(); ++row) {
            const QVariant cls = courses->value(row, 0);
            const QVariant subject = courses->value(row, 1);
            if (cls.isNull() || subject.isNull())
                continue;
            // The first row of a class and subject is the one that counts.
            const PairKey key{cls.toString(), subject.toString()};
            if (!m_teachers.contains(key))
                m_teachers.insert(key, textOf(courses->value(row, 2)));
        }
        for (int row = 0; row < holders->size(); ++row)
            m_held.insert({trimmedRightBlanks(textOf(holders->value(row, 0))),
                           trimmedRightBlanks(textOf(holders->value(row, 1)))});
        return true;
    }

    // Writes the rows of one subject for the students of one grade. False when the students
    // could not be read.
    bool writeSubject(const QString &grade, const QString &subno)
    {
        const QVector<Student> *students = studentsOf(grade);
        if (!students)
            return false;
        m_metStudents = m_metStudents || !students->isEmpty();
        for (qsizetype i = 0; i < students->size(); ++i) {
            writeStudent(students->at(i), subno);
            if (i + 1 < students->size())
                m_run.ui().pumpEvents();
        }
        return true;
    }

    int refused() const { return m_refused.count(); }
    const RefusedRows &refusedRows() const { return m_refused; }
    // Some grade of the run had students in `name`.
    bool metStudents() const { return m_metStudents; }

    // The rows still marked stale that carry a score, an absent mark or an export state: what the
    // final removal would take with it. Nothing when they cannot be counted.
    std::optional<int> staleRowsWithMarks(const Assessment &assessment) const
    {
        const auto count = openSnapshot(
            m_exam, QStringLiteral("select count(*) from ") + assessment.rosterTable +
                        QStringLiteral(" where examsnot='1' and (score<>0 or score1<>0 or "
                                       "score2<>0 or spec<>0 or abs<>0 or upload<>0)"));
        if (!count || count->size() != 1)
            return std::nullopt;
        return count->value(0, 0).toInt();
    }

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
        const auto rs = openSnapshot(
            m_exam,
            QStringLiteral("select sid,examno,name from name where examno like ? order by examno"),
            {pattern + QLatin1Char('%')});
        if (!rs)
            return nullptr;
        QVector<Student> students;
        students.reserve(rs->size());
        for (int row = 0; row < rs->size(); ++row) {
            if (!textOf(rs->value(row, 1)).startsWith(grade))
                continue;
            students.append({trimmedRightBlanks(textOf(rs->value(row, 0))),
                             trimmedRightBlanks(textOf(rs->value(row, 1))),
                             textOf(rs->value(row, 2))});
        }
        return &m_students.insert(grade, std::move(students)).value();
    }

    QString teacherOf(const QString &cls, const QString &subno) const
    {
        const auto found = m_teachers.constFind({cls, subno});
        if (found == m_teachers.constEnd() || m_session.dedicatedOperator > 0)
            return texts::NoTeacherNo;
        const QString teacher = trimmedRightBlanks(found.value());
        return teacher.isEmpty() ? texts::NoTeacherNo : teacher;
    }

    // The exam number of the existing row that this student's row of the subject continues, and
    // takes it out of reach of other students. First the row under the student's own number and
    // exam number; otherwise a row under the student's number whose exam number nobody with that
    // number holds any more: the student changed class or seat, and the row's marks follow.
    std::optional<QString> takeExistingRow(const Student &student, const QString &subno)
    {
        const RowKey own{student.sid, {student.examno, subno}};
        if (m_existing.contains(own) && !m_taken.contains(own)) {
            m_taken.insert(own);
            return student.examno;
        }
        if (student.sid.isEmpty())
            return std::nullopt; // known by the exam number alone
        for (const QString &examno : m_examnosOf.value({student.sid, subno})) {
            const RowKey row{student.sid, {examno, subno}};
            if (!m_taken.contains(row) && !m_held.contains({student.sid, examno})) {
                m_taken.insert(row);
                return examno;
            }
        }
        return std::nullopt;
    }

    void writeStudent(const Student &student, const QString &subno)
    {
        // A grade and subject listed twice in the settings meets the same students again; each
        // student and subject gets one row.
        const RowKey produced{student.sid, {student.examno, subno}};
        if (m_produced.contains(produced))
            return;
        m_produced.insert(produced);

        const QString cls = student.examno.left(3);
        const QString seat = student.examno.mid(3, 2);
        const QString teacher = teacherOf(cls, subno);
        bool ok;
        const Statement *last = &m_insert;
        if (const auto oldExamno = takeExistingRow(student, subno)) {
            last = &m_update;
            int affected = 0;
            ok = update({cls, seat, student.examno, student.name, teacher, Group},
                        {student.sid, {*oldExamno, subno}}, &affected);
            // The row is gone after all: the student still needs one.
            if (ok && affected == 0) {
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

    // Refreshes the existing rows under `key` with `values`; `affected` counts them.
    bool update(QVariantList values, const RowKey &key, int *affected)
    {
        *affected = 0;
        if (!m_byRowid) {
            values << key.first << key.second.first << key.second.second;
            const bool ok = m_update.exec(values);
            *affected = m_update.rowsAffected();
            return ok;
        }
        // Every row under the key, as the keyed statement would take them.
        values.append(QVariant());
        for (const qint64 rowid : m_rowids.value(key)) {
            values.last() = rowid;
            if (!m_update.exec(values))
                return false;
            *affected += m_update.rowsAffected();
        }
        return true;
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
    const bool m_byRowid; // rows are selected by SQLite's row id
    Statement m_insert;
    Statement m_update;
    QSet<RowKey> m_existing;                 // the rows that were there
    QHash<RowKey, QVector<qint64>> m_rowids; // their row ids, on SQLite
    QHash<PairKey, QStringList> m_examnosOf; // sid and sub -> examno of those rows
    QSet<RowKey> m_taken;                    // existing rows continued by this run
    QSet<PairKey> m_held;                    // sid and examno of every row of `name`
    QHash<PairKey, QString> m_teachers;      // clsno and subjno -> tchno
    QHash<QString, QVector<Student>> m_students;
    QSet<RowKey> m_produced; // rows written in this run
    RefusedRows m_refused;
    bool m_metStudents = false;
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

void importRosterFromSettings(Session &session, TransferUi &ui)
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
    const QSqlDatabase exam = session.markingConnection();
    const auto source = openSnapshot(session.schoolConnection(), sourceSql(*assessment),
                                     {threeDigitYear(session.schoolYear)});
    if (!source) {
        run.message(prefix + texts::RosterFailed, MbCritical);
        return;
    }
    ui.pumpEvents();
    run.showProgress();
    if (source->size() < 1) {
        run.message(prefix + texts::RosterEmpty, MbInformation);
        return;
    }

    // The whole run is one transaction: a failure, a refused lock or a killed program leaves the
    // roster exactly as it was. The marking database is read inside it, so that the rows the run
    // decides on are the rows it writes.
    Transaction transaction(exam);
    RosterBuilder builder(session, *assessment, run);
    if (!transaction.isActive() || !builder.loadSnapshots(*assessment, !rebuild)) {
        transaction.rollback(); // the box must not keep the database locked
        run.message(prefix + texts::RosterFailed, MbCritical);
        return;
    }
    const QString modeSql = rebuild ? QStringLiteral("delete from ") + assessment->rosterTable
                                    : QStringLiteral("update ") + assessment->rosterTable +
                                          QStringLiteral(" set examsnot='1'");
    if (!execute(exam, modeSql)) {
        transaction.rollback(); // the box must not keep the database locked
        run.message(prefix + texts::RosterFailed, MbCritical);
        return;
    }
    const int yearColumn = source->columnIndex(QStringLiteral("year"));
    const int subnoColumn = source->columnIndex(QStringLiteral("subno"));
    run.startPass(source->size());
    bool complete = true;
    for (int row = 0; row < source->size(); ++row) {
        const QString subno = trimmedRightBlanks(textOf(source->value(row, subnoColumn)));
        if (subno.size() == 6 &&
            !builder.writeSubject(textOf(source->value(row, yearColumn)), subno)) {
            complete = false;
            break;
        }
        run.step();
    }

    // An update that met no student at all (an empty student table) would take the whole roster
    // with it: it changes nothing, its stale marks included.
    if (!rebuild && complete && !builder.metStudents()) {
        transaction.rollback();
        run.message(prefix + texts::RosterNoStudents, MbExclamation);
        return;
    }
    // Stale rows go only when every row of the run was written: otherwise a refused row would
    // take the scores of its earlier version with it.
    const bool removeStale = !rebuild && complete && builder.refused() == 0;
    const std::optional<int> removedWithMarks =
        removeStale ? builder.staleRowsWithMarks(*assessment) : std::optional<int>(0);
    if (!complete || !removedWithMarks ||
        (removeStale && !execute(exam, QStringLiteral("delete from ") + assessment->rosterTable +
                                           QStringLiteral(" where examsnot='1'"))) ||
        !transaction.commit()) {
        transaction.rollback(); // the box must not keep the database locked
        run.message(prefix + texts::RosterFailed, MbCritical);
        return;
    }
    if (builder.refused() > 0) {
        run.message(prefix + texts::RosterDone + QStringLiteral("\r\n") +
                        builder.refusedRows().report(ui, session.appPath,
                                                     prefix + transferOf(texts::RosterDone)),
                    MbCritical);
        return;
    }
    if (*removedWithMarks > 0) {
        run.message(prefix + texts::RosterDone + QStringLiteral("\r\n") +
                        texts::RowsWithMarksRemoved.arg(*removedWithMarks),
                    MbExclamation);
        return;
    }
    run.message(prefix + texts::RosterDone, MbOk);
}

} // namespace exam
