#include "bench/plainscript.h"

#include "db/session.h"
#include "settings/numeric.h"
#include "transfer/examdata.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace exam::bench {

namespace {

// Both end the script's transaction, if it began one.
bool failed(QSqlDatabase db, const QSqlQuery &query, QString *error)
{
    if (error)
        *error = query.lastQuery() + QStringLiteral(": ") + query.lastError().text();
    db.rollback();
    return false;
}

bool failed(QSqlDatabase db, QString *error)
{
    if (error)
        *error = db.lastError().text();
    db.rollback();
    return false;
}

} // namespace

// Written the way a school's own script would be: nothing kept between subjects but the
// teachers, every value through QVariant, the students asked for again for every subject.
bool runPlainScript(Session &session, QString *error)
{
    const auto assessment = currentAssessment(session);
    if (!assessment) {
        if (error)
            *error = QStringLiteral("no assessment");
        return false;
    }
    QSqlDatabase exam = session.markingConnection();

    QSqlQuery subjects(session.schoolConnection());
    subjects.setForwardOnly(true);
    subjects.prepare(QStringLiteral("SELECT nieset.year,nieset.subno FROM nieset LEFT OUTER JOIN "
                                    "subdat ON (nieset.subno=subdat.subno) WHERE subdat.scname IS "
                                    "NOT NULL AND nieset.seyear=? AND nieset.") +
                     assessment->flagColumn +
                     QStringLiteral("='1' ORDER BY nieset.year,nieset.subno"));
    subjects.addBindValue(threeDigitYear(session.schoolYear));
    if (!subjects.exec())
        return failed(exam, subjects, error);

    QHash<QString, QString> teachers; // class + subject -> teacher, the first row counts
    QSqlQuery courses(exam);
    courses.setForwardOnly(true);
    if (!courses.exec(QStringLiteral("select clsno,subjno,tchno from course")))
        return failed(exam, courses, error);
    while (courses.next()) {
        const QString key = courses.value(0).toString() + courses.value(1).toString();
        if (!teachers.contains(key))
            teachers.insert(key, courses.value(2).toString().trimmed());
    }

    if (!exam.transaction())
        return failed(exam, error);
    QSqlQuery remove(exam);
    if (!remove.exec(QStringLiteral("delete from ") + assessment->rosterTable))
        return failed(exam, remove, error);
    QSqlQuery students(exam);
    students.setForwardOnly(true);
    QSqlQuery insert(exam);
    if (!students.prepare(QStringLiteral(
            "select sid,examno,name from name where examno like ? order by examno")))
        return failed(exam, students, error);
    if (!insert.prepare(QStringLiteral("insert into ") + assessment->rosterTable +
                        QStringLiteral("(sid,class,seat,examno,namec,sub,tchno,gro,examsnot,"
                                       "score,score1,score2,spec) "
                                       "values (?,?,?,?,?,?,?,'00','0',0,0,0,0)")))
        return failed(exam, insert, error);
    while (subjects.next()) {
        const QString grade = subjects.value(0).toString();
        const QString subno = subjects.value(1).toString().trimmed();
        if (subno.size() != 6)
            continue;
        students.addBindValue(grade + QLatin1Char('%'));
        if (!students.exec())
            return failed(exam, students, error);
        while (students.next()) {
            const QString examno = students.value(1).toString().trimmed();
            QString teacher = teachers.value(examno.left(3) + subno);
            if (teacher.isEmpty() || session.dedicatedOperator > 0)
                teacher = QStringLiteral("ZZZZ");
            insert.addBindValue(students.value(0).toString().trimmed());
            insert.addBindValue(examno.left(3));
            insert.addBindValue(examno.mid(3, 2));
            insert.addBindValue(examno);
            insert.addBindValue(students.value(2).toString());
            insert.addBindValue(subno);
            insert.addBindValue(teacher);
            if (!insert.exec())
                return failed(exam, insert, error);
        }
    }
    insert.finish();
    students.finish();
    if (!exam.commit())
        return failed(exam, error);
    return true;
}

bool runInsertScript(const FloorPlan &plan, const QString &table, QString *error)
{
    for (const TracedRead &read : plan.reads) {
        QSqlQuery query(read.db);
        query.setForwardOnly(true);
        if (!query.prepare(read.sql))
            return failed(plan.db, query, error);
        for (const QVariant &value : read.params)
            query.addBindValue(value);
        if (!query.exec())
            return failed(plan.db, query, error);
        const int columns = query.record().count();
        while (query.next()) {
            for (int i = 0; i < columns; ++i)
                query.value(i);
        }
    }
    QSqlDatabase exam = plan.db;
    if (!exam.transaction())
        return failed(exam, error);
    QSqlQuery remove(exam);
    if (!remove.exec(QStringLiteral("delete from ") + table))
        return failed(exam, remove, error);
    QSqlQuery insert(exam);
    if (!insert.prepare(plan.shapes.value(0)))
        return failed(exam, insert, error);
    for (const FloorRow &row : plan.rows) {
        for (int i = 0; i < row.values.size(); ++i)
            insert.bindValue(i, row.values.at(i));
        if (!insert.exec())
            return failed(exam, insert, error);
    }
    insert.finish();
    if (!exam.commit())
        return failed(exam, error);
    return true;
}

QByteArray tableDigest(QSqlDatabase db, const QString &table)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select * from ") + table + QStringLiteral(" order by rowid")))
        return {};
    const int columns = query.record().count();
    while (query.next()) {
        for (int i = 0; i < columns; ++i) {
            const QVariant value = query.value(i);
            hash.addData(value.isNull() ? QByteArrayView("\x01null", 5)
                                        : QByteArrayView(value.toString().toUtf8()));
            hash.addData(QByteArrayView("\x00", 1));
        }
    }
    return hash.result();
}

} // namespace exam::bench
