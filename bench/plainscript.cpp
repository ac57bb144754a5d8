/*
 * Rebuilds the roster table the plain way, to compare with the real rebuild. runPlainScript reads
 * subjects and course teachers, then empties the roster and inserts one row per student and
 * subject in one transaction. runInsertScript replays a floor plan's reads and rows instead.
 * ScriptProcess starts this same program as a child and talks to it line by line: one JSON setup
 * line answered "ready", then each "run" answered "ok" or "failed <reason>". tableDigest hashes a
 * table's contents so the results of the two rebuilds can be compared.
 */
#include "bench/plainscript.h"

#include "db/session.h"
#include "settings/numeric.h"
#include "transfer/examdata.h"

#include <iostream>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <string>

namespace exam::bench {

namespace {

// Both end the script's transaction, if it began one.
bool failed(QSqlDatabase db, const QSqlQuery &query, QString *error)
{
    // The message holds the failing statement as well as the driver's error, so the caller can see
    // which statement broke.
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

// The school year goes through threeDigitYear, and any positive dedicatedOperator count becomes
// true.
std::optional<ScriptSource> scriptSourceOf(Session &session)
{
    const auto assessment = currentAssessment(session);
    if (!assessment)
        return std::nullopt;
    return ScriptSource{session.schoolConnection(),
                        session.markingConnection(),
                        assessment->rosterTable,
                        assessment->flagColumn,
                        threeDigitYear(session.schoolYear),
                        session.dedicatedOperator > 0};
}

// Written the way a school's own script would be: nothing kept between subjects but the
// teachers, every value through QVariant, the students asked for again for every subject.
bool runPlainScript(const ScriptSource &source, QString *error)
{
    // The marking connection holds course, name and the roster. The school connection is used only
    // for the subject list.
    QSqlDatabase exam = source.exam;

    QSqlQuery subjects(source.school);
    subjects.setForwardOnly(true);
    // The flag column is joined into the SQL text because a column name cannot be bound. Only
    // subjects with a non-null scname in subdat, the requested year and the flag '1' are kept.
    subjects.prepare(QStringLiteral("SELECT nieset.year,nieset.subno FROM nieset LEFT OUTER JOIN "
                                    "subdat ON (nieset.subno=subdat.subno) WHERE subdat.scname IS "
                                    "NOT NULL AND nieset.seyear=? AND nieset.") +
                     source.flagColumn + QStringLiteral("='1' ORDER BY nieset.year,nieset.subno"));
    subjects.addBindValue(source.schoolYear);
    if (!subjects.exec())
        return failed(exam, subjects, error);

    QHash<QString, QString> teachers; // class + subject -> teacher, the first row counts
    QSqlQuery courses(exam);
    courses.setForwardOnly(true);
    if (!courses.exec(QStringLiteral("select clsno,subjno,tchno from course")))
        return failed(exam, courses, error);
    while (courses.next()) {
        // The key has no separator between its parts: class "703" and subject "123456" give
        // "703123456", the same form built from each student below.
        const QString key = courses.value(0).toString() + courses.value(1).toString();
        if (!teachers.contains(key))
            teachers.insert(key, courses.value(2).toString().trimmed());
    }

    // The transaction begins only after the reads, so the delete and every insert commit or roll
    // back together.
    if (!exam.transaction())
        return failed(exam, error);
    QSqlQuery remove(exam);
    if (!remove.exec(QStringLiteral("delete from ") + source.rosterTable))
        return failed(exam, remove, error);
    QSqlQuery students(exam);
    students.setForwardOnly(true);
    QSqlQuery insert(exam);
    if (!students.prepare(
            QStringLiteral("select sid,examno,name from name where examno like ? order by examno")))
        return failed(exam, students, error);
    if (!insert.prepare(QStringLiteral("insert into ") + source.rosterTable +
                        QStringLiteral("(sid,class,seat,examno,namec,sub,tchno,gro,examsnot,"
                                       "score,score1,score2,spec) "
                                       "values (?,?,?,?,?,?,?,'00','0',0,0,0,0)")))
        return failed(exam, insert, error);
    while (subjects.next()) {
        const QString grade = subjects.value(0).toString();
        const QString subno = subjects.value(1).toString().trimmed();
        // Subject numbers that are not six characters long after trimming get no rows.
        if (subno.size() != 6)
            continue;
        // LIKE with a trailing % matches every exam number that starts with the grade, so grade
        // "7" takes in "7031205".
        students.addBindValue(grade + QLatin1Char('%'));
        if (!students.exec())
            return failed(exam, students, error);
        while (students.next()) {
            const QString examno = students.value(1).toString().trimmed();
            // An exam number "7031205" gives class "703" and seat "12", and the teacher is looked
            // up under "703" plus the subject number.
            QString teacher = teachers.value(examno.left(3) + subno);
            // Every row gets the fixed value here when no teacher is known or when the session has
            // a dedicated operator.
            if (teacher.isEmpty() || source.dedicatedOperator)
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
    // Both statements finish before the commit, so no query still has an open result on the
    // connection.
    insert.finish();
    students.finish();
    if (!exam.commit())
        return failed(exam, error);
    return true;
}

bool runInsertScript(const FloorPlan &plan, const QString &table, QString *error)
{
    // Every read runs on its own connection with its own bound values. Every column of every row
    // is fetched and thrown away, so the reading time is counted but nothing is kept.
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
    // Only the plan's first statement shape is used, and each row binds its values to it by
    // position.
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

const char ScriptProcessOption[] = "--plain-script-process";

namespace {

// A connection as the child opens it again: driver, database, user, password and options.
QJsonObject describe(const QSqlDatabase &db)
{
    // The password is included because the child has to open its own connection with the same
    // credentials.
    return {{QStringLiteral("driver"), db.driverName()},
            {QStringLiteral("database"), db.databaseName()},
            {QStringLiteral("user"), db.userName()},
            {QStringLiteral("password"), db.password()},
            {QStringLiteral("options"), db.connectOptions()}};
}

QSqlDatabase openDescribed(const QJsonObject &description, const QString &name, QString *error)
{
    // Connections are added under explicit names, so the child's default connection is untouched.
    // On failure the handle is still returned and only `error` shows the problem.
    QSqlDatabase db =
        QSqlDatabase::addDatabase(description.value(QStringLiteral("driver")).toString(), name);
    db.setDatabaseName(description.value(QStringLiteral("database")).toString());
    db.setUserName(description.value(QStringLiteral("user")).toString());
    db.setPassword(description.value(QStringLiteral("password")).toString());
    db.setConnectOptions(description.value(QStringLiteral("options")).toString());
    if (!db.open())
        *error = name + QStringLiteral(": ") + db.lastError().text();
    return db;
}

// One line from the other side; empty at its end or after `ms` without one.
QByteArray readLine(QProcess &process, int ms)
{
    // The timeout applies to each wait for more data rather than to the line as a whole. A child
    // that keeps sending partial lines can hold this loop longer than `ms`.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(ms))
            return {};
    }
    return process.readLine().trimmed();
}

} // namespace

ScriptProcess::ScriptProcess() = default;

ScriptProcess::~ScriptProcess()
{
    // Closing the child's input gives it end of input, which ends its loop. If it is not gone
    // within 10 s it is killed.
    if (m_process) {
        m_process->closeWriteChannel(); // the child ends at the end of its input
        if (!m_process->waitForFinished(10000))
            m_process->kill();
    }
}

bool ScriptProcess::start(Session &session, QString *error)
{
    const auto source = scriptSourceOf(session);
    if (!source) {
        *error = QStringLiteral("no assessment");
        return false;
    }
    const QJsonObject setup{{QStringLiteral("school"), describe(source->school)},
                            {QStringLiteral("exam"), describe(source->exam)},
                            {QStringLiteral("rosterTable"), source->rosterTable},
                            {QStringLiteral("flagColumn"), source->flagColumn},
                            {QStringLiteral("schoolYear"), source->schoolYear},
                            {QStringLiteral("dedicatedOperator"), source->dedicatedOperator}};
    // The child is this same executable, recognised by its option. Its errors go straight to our
    // stderr, so stdout carries nothing but answers.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(ScriptProcessOption)});
    if (!m_process->waitForStarted()) {
        *error = m_process->errorString();
        m_process.reset();
        return false;
    }
    // The password goes through the pipe, never on a command line.
    m_process->write(QJsonDocument(setup).toJson(QJsonDocument::Compact) + '\n');
    // The child has 60 s to parse its setup and open both connections.
    const QByteArray answer = readLine(*m_process, 60000);
    if (answer != "ready") {
        *error = QStringLiteral("the script's process: ") + QString::fromUtf8(answer);
        stop();
        return false;
    }
    return true;
}

void ScriptProcess::stop()
{
    // A child that missed its turn may still hold the marking database: it goes.
    m_process->kill();
    m_process->waitForFinished();
    m_process.reset();
}

bool ScriptProcess::run(QString *error)
{
    if (!m_process) {
        *error = QStringLiteral("the script's process is not running");
        return false;
    }
    // A single run may take up to 600 s before it counts as failed.
    m_process->write("run\n");
    const QByteArray answer = readLine(*m_process, 600000);
    if (answer == "ok")
        return true;
    *error = QStringLiteral("the script's process: ") + QString::fromUtf8(answer);
    stop(); // out of step with its answers from now on
    return false;
}

int runScriptProcess(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Plain C streams: a line is there as soon as the other side sends it.
    const auto readInput = [] {
        std::string line;
        return std::getline(std::cin, line) ? QByteArray::fromStdString(line) : QByteArray();
    };
    const auto answer = [](const QString &line) {
        // simplified turns multi-line driver errors into one line, so the parent reads exactly one
        // answer. endl flushes it at once.
        std::cout << line.simplified().toStdString() << std::endl;
    };
    // Malformed JSON yields an empty object, so the roster table is empty and the setup fails
    // below.
    const QJsonObject setup = QJsonDocument::fromJson(readInput()).object();
    QString error;
    ScriptSource source;
    source.school = openDescribed(setup.value(QStringLiteral("school")).toObject(),
                                  QStringLiteral("script-school"), &error);
    source.exam = openDescribed(setup.value(QStringLiteral("exam")).toObject(),
                                QStringLiteral("script-exam"), &error);
    source.rosterTable = setup.value(QStringLiteral("rosterTable")).toString();
    source.flagColumn = setup.value(QStringLiteral("flagColumn")).toString();
    source.schoolYear = setup.value(QStringLiteral("schoolYear")).toString();
    source.dedicatedOperator = setup.value(QStringLiteral("dedicatedOperator")).toBool();
    if (!error.isEmpty() || source.rosterTable.isEmpty()) {
        answer(QStringLiteral("failed ") + error);
        return 1;
    }
    answer(QStringLiteral("ready"));
    // The loop ends on end of input or on an empty line. Lines other than "run" are ignored.
    for (QByteArray line = readInput(); !line.isEmpty(); line = readInput()) {
        if (line.trimmed() == "run")
            answer(runPlainScript(source, &error) ? QStringLiteral("ok")
                                                  : QStringLiteral("failed ") + error);
    }
    return 0;
}

QByteArray tableDigest(QSqlDatabase db, const QString &table)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Ordering by rowid gives the same order on both sides when the rows were inserted in the same
    // order.
    if (!query.exec(QStringLiteral("select * from ") + table + QStringLiteral(" order by rowid")))
        return {};
    const int columns = query.record().count();
    while (query.next()) {
        for (int i = 0; i < columns; ++i) {
            const QVariant value = query.value(i);
            // Nulls get their own marker so they are told apart from empty text. The zero byte
            // after each value keeps "ab","c" apart from "a","bc".
            hash.addData(value.isNull() ? QByteArrayView("\x01null", 5)
                                        : QByteArrayView(value.toString().toUtf8()));
            hash.addData(QByteArrayView("\x00", 1));
        }
    }
    return hash.result();
}

} // namespace exam::bench
