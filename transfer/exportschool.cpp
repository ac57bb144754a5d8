// Writes the ready scores of the current assessment into the school database's assessment records
// and marks the rows it sent as exported.
#include "db/changestamp.h"
#include "db/commitguard.h"
#include "db/odbcbatch.h"
#include "db/session.h"
#include "db/snapshot.h"
#include "db/statement.h"
#include "db/timelimit.h"
#include "settings/numeric.h"
#include "transfer/examdata.h"
#include "transfer/loosekey.h"
#include "transfer/studentnumbers.h"
#include "transfer/texts.h"
#include "transfer/transferrun.h"
#include "transfer/transfers.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <QSet>
#include <QSqlQuery>
#include <QVector>

namespace exam {

namespace {

// A record's loose key (transfer/loosekey.h) as its hash; none for a key only the database can
// compare. Two records the database takes as equal have equal hashes; two records that only
// share a hash make the database be asked, and its answer stands. Kept as a number, the keys of
// a run's tens of thousands of records cost no allocation each.
using LooseKey = std::optional<size_t>;

class LooseKeys
{
public:
    LooseKey of(QStringView subject, QStringView student)
    {
        if (!writeLooseKey(subject, student, m_text))
            return std::nullopt;
        return qHash(m_text, 0);
    }

private:
    QString m_text; // the last key written, its storage reused
};

struct SendResult
{
    QVector<int> done; // rows written, or absent and so not to be written
    int failed = 0;
    int missing = 0;         // no assessment record to write into
    int unreadable = 0;      // the score is no score: not sent, the row stays ready
    int absentWithScore = 0; // absent, but the record holds a score an earlier run sent
    int replaced = 0;        // written, then replaced by a later row of the same record
};

// Whether the assessment record of an absent student still holds a score. The record itself is
// left as it is; the user is told. When no record of the term held a score of the assessment
// before the run, as at its first export, only a record this run wrote can hold one: the
// records of the other absent rows need not be asked about, one query each. (A score another
// program writes meanwhile is no score of an earlier export.)
class AbsentRecordCheck
{
public:
    // `term` is the school year and semester as the records hold them. Asked before any write.
    AbsentRecordCheck(QSqlDatabase school, const Assessment &assessment, const QVariantList &term)
        : m_query(school), m_watched(watchedConnection(school))
    {
        const auto held = openSnapshot(school,
                                       QStringLiteral("select count(*) from per_niegen where ") +
                                           assessment.scoreColumn +
                                           QStringLiteral(" is not null and seyear=? and sesem=?"),
                                       term);
        bool counted = false;
        const qint64 count = held && held->size() == 1 ? held->value(0, 0).toLongLong(&counted) : 0;
        m_noneBefore = counted && count == 0;
        m_query.setForwardOnly(true);
        // Under the school's time limit like every other call of the run.
        CallWatch watch(m_watched);
        m_prepared = !watch.lost() &&
                     m_query.prepare(QStringLiteral("select count(*) from per_niegen where ") +
                                     assessment.scoreColumn +
                                     QStringLiteral(" is not null and seyear=? and sesem=? and "
                                                    "subno=? and stdno=?")) &&
                     !watch.lost();
        if (m_prepared && m_watched && !m_watched->canCut())
            setQueryTimeout(m_query, m_watched.get());
    }
    ~AbsentRecordCheck() { m_query.finish(); }

    // The run has written a score into the record whose loose key is `loose`.
    void written(LooseKey loose)
    {
        if (!m_noneBefore)
            return;
        if (!loose)
            m_askAlways = true;
        else
            m_written.insert(*loose);
    }

    // A score for the record whose loose key is `loose` is queued, its outcome not known yet.
    void queued(LooseKey loose)
    {
        if (!loose)
            m_queuedUnlike = true;
        else
            m_queued.insert(*loose);
    }
    // Every queued score has its outcome.
    void settled()
    {
        m_queued.clear();
        m_queuedUnlike = false;
    }
    // Whether the answer for the record whose loose key is `loose` may depend on a queued score:
    // the queue must then be run first, as the rows before this one were. Whenever the database
    // is asked anyway, it is; at the first export only when a queued key may name the same
    // record.
    bool dependsOnQueued(LooseKey loose) const
    {
        if (m_queued.isEmpty() && !m_queuedUnlike)
            return false;
        if (!m_noneBefore || m_askAlways || m_queuedUnlike)
            return true;
        return !loose || m_queued.contains(*loose) || m_written.contains(*loose);
    }

    // `key` is the record's term, subject and student; `loose` its loose key. Nothing when the
    // school could not be asked: the run cannot tell the user what the record keeps.
    std::optional<bool> holdsScore(const QVariantList &key, LooseKey loose)
    {
        if (m_noneBefore && !m_askAlways) {
            if (loose && !m_written.contains(*loose))
                return false;
        }
        if (!m_prepared)
            return std::nullopt;
        CallWatch watch(m_watched);
        if (watch.lost())
            return std::nullopt;
        for (int i = 0; i < key.size(); ++i)
            m_query.bindValue(i, key.at(i));
        const bool answered = m_query.exec() && m_query.next() && !watch.lost();
        const std::optional<bool> holds =
            answered ? std::optional<bool>(m_query.value(0).toInt() > 0) : std::nullopt;
        m_query.finish();
        return holds;
    }

private:
    QSqlQuery m_query;
    std::shared_ptr<WatchedConnection> m_watched; // the school's time limit
    bool m_prepared = false;
    bool m_noneBefore = false;
    bool m_askAlways = false; // the run wrote a key that only the database can compare
    QSet<size_t> m_written;
    QSet<size_t> m_queued;       // loose keys of the queued scores
    bool m_queuedUnlike = false; // a queued key that only the database can compare
};

// Writes scores into the assessment records. Where the school's driver gives each row's count for
// a parameter array, the rows go in blocks, one round trip a block instead of one a row, and a
// row's outcome is known once its block has run (settle()); elsewhere each row runs at once.
class ScoreWriter
{
public:
    enum class Outcome { Written, NoRecord, Failed };
    // `loose` is the loose key the row was written with.
    using Settled = std::function<void(int row, LooseKey loose, Outcome outcome)>;

    // `term` is the school year and semester as the records hold them.
    ScoreWriter(QSqlDatabase school, const Assessment &assessment, const QVariantList &term,
                Settled settled)
        : m_school(school),
          m_sql(QStringLiteral("update per_niegen set ") + assessment.scoreColumn +
                QStringLiteral("=? where seyear=? and sesem=? and subno=? and stdno=?")),
          m_batch(OdbcBatch::open(school, m_sql,
                                  {OdbcBatch::Kind::Integer, OdbcBatch::Kind::Text,
                                   OdbcBatch::Kind::Text, OdbcBatch::Kind::Text,
                                   OdbcBatch::Kind::Text})),
          m_values{QVariant(), term.at(0), term.at(1), QVariant(), QVariant()},
          m_settled(std::move(settled))
    {
    }

    void write(int row, qint64 score, const QString &subject, const QString &student,
               LooseKey loose)
    {
        // One list for the whole run, its values replaced in place: no lists built for a row.
        m_values[0] = score;
        m_values[3] = subject;
        m_values[4] = student;
        if (m_batch && m_batch->add(m_values)) {
            m_queued.append({row, loose});
            if (m_batch->isFull())
                settle();
            return;
        }
        settle(); // the rows keep their order
        if (!m_single)
            m_single.emplace(m_school, m_sql);
        if (!m_single->exec(m_values))
            m_settled(row, loose, Outcome::Failed);
        else
            m_settled(row, loose,
                      m_single->rowsAffected() == 0 ? Outcome::NoRecord : Outcome::Written);
    }

    bool hasQueued() const { return !m_queued.isEmpty(); }

    // Runs the queued rows and reports each one's outcome.
    void settle()
    {
        if (m_queued.isEmpty())
            return;
        QVector<int> counts;
        const bool ok = m_batch->run(&counts);
        for (qsizetype i = 0; i < m_queued.size(); ++i) {
            const Queued &queued = m_queued.at(i);
            m_settled(queued.row, queued.loose,
                      !ok                ? Outcome::Failed
                      : counts.at(i) > 0 ? Outcome::Written
                                         : Outcome::NoRecord);
        }
        m_queued.clear();
    }

private:
    struct Queued
    {
        int row;
        LooseKey loose;
    };

    QSqlDatabase m_school;
    QString m_sql;
    std::unique_ptr<OdbcBatch> m_batch;
    std::optional<Statement> m_single; // row by row, made when first needed
    QVector<Queued> m_queued;
    QVariantList m_values; // score, year, semester, subject, student
    Settled m_settled;
};

SendResult sendScores(Session &session, QSqlDatabase school, const Assessment &assessment,
                      const Snapshot &rows, TransferRun &run)
{
    const QString year = threeDigitYear(session.schoolYear);
    const int sidColumn = rows.columnIndex(QStringLiteral("sid"));
    const int scoreColumn = rows.columnIndex(QStringLiteral("score2"));
    const int absColumn = rows.columnIndex(QStringLiteral("abs"));
    const int subColumn = rows.columnIndex(QStringLiteral("sub"));

    const QVariantList term{year, session.semester};
    AbsentRecordCheck absentCheck(school, assessment, term);

    SendResult result;
    // The written rows, which come in order, by student number and subject.
    StudentNumbers students;
    SamePlaces places;
    QString writtenSubject;
    int subjectRun = 0;
    const auto writtenInPlace = [&](int row) {
        const QString subject = textOf(rows.at(row, subColumn));
        if (subjectRun == 0 || subject != writtenSubject) {
            writtenSubject = subject;
            ++subjectRun;
        }
        if (places.seenBefore(students.numberOf(textOf(rows.at(row, sidColumn))), subjectRun))
            ++result.replaced;
    };
    ScoreWriter writer(school, assessment, term,
                       [&](int row, LooseKey loose, ScoreWriter::Outcome outcome) {
                           switch (outcome) {
                           case ScoreWriter::Outcome::Failed:
                               ++result.failed;
                               break;
                           case ScoreWriter::Outcome::NoRecord:
                               ++result.missing;
                               break;
                           case ScoreWriter::Outcome::Written:
                               absentCheck.written(loose);
                               writtenInPlace(row);
                               result.done.append(row);
                               break;
                           }
                       });
    LooseKeys looseKeys;
    run.startPass(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        const QString subject = textOf(rows.at(row, subColumn));
        const QString student = textOf(rows.at(row, sidColumn));
        if (leadingNumber(rows.at(row, absColumn)) == 0) {
            const std::optional<qint64> score = exportedScore(rows.at(row, scoreColumn));
            if (!score) {
                ++result.unreadable;
            } else {
                const LooseKey loose = looseKeys.of(subject, student);
                writer.write(row, *score, subject, student, loose);
                // Only a row still waiting in its block is queued: one that ran at once, or
                // filled the block, has its outcome, and so have the rows before it. Without
                // blocks no row ever waits, and nothing is kept for one.
                if (writer.hasQueued())
                    absentCheck.queued(loose);
                else
                    absentCheck.settled();
            }
        } else {
            const LooseKey loose = looseKeys.of(subject, student);
            if (absentCheck.dependsOnQueued(loose)) {
                writer.settle();
                absentCheck.settled();
            }
            const std::optional<bool> holds =
                absentCheck.holdsScore({year, session.semester, subject, student}, loose);
            if (!holds) {
                ++result.failed;
            } else {
                if (*holds)
                    ++result.absentWithScore;
                result.done.append(row);
            }
        }
        run.step();
    }
    writer.settle();
    // Absent rows are done at once, written ones when their block has run: out of order only
    // where blocks ran.
    if (!std::is_sorted(result.done.cbegin(), result.done.cend()))
        std::sort(result.done.begin(), result.done.end());
    return result;
}

// When every row read was handled and no other program has committed since the read, the rows
// still ready are exactly the rows this run read, and one statement marks them all. The stamp is
// compared under the run's write lock, so nobody can commit in between.
bool markAllReady(QSqlDatabase exam, const Assessment &assessment, qint64 stampAtRead, bool *exact)
{
    *exact = changeStamp(exam) == stampAtRead;
    return !*exact || execute(exam, QStringLiteral("update ") + assessment.rosterTable +
                                        QStringLiteral(" set upload=2 where upload=1"));
}

// One row as it was read, to be marked only while it still holds that: a row whose score or
// absence another program changed during the run stays ready, and its new value goes next time.
// The row is found by its SQLite row id where the read has one, otherwise by student and subject.
// Null is matched with "is null", so there is a statement for each pattern of Nulls.
class RowMarker
{
public:
    RowMarker(QSqlDatabase exam, const Assessment &assessment, const Snapshot &rows)
        : m_exam(exam), m_table(assessment.rosterTable), m_rows(rows),
          m_rowid(rows.columnIndex(QStringLiteral("rowid"))),
          m_sid(rows.columnIndex(QStringLiteral("sid"))),
          m_sub(rows.columnIndex(QStringLiteral("sub"))),
          m_score(rows.columnIndex(QStringLiteral("score2"))),
          m_abs(rows.columnIndex(QStringLiteral("abs")))
    {
    }

    bool mark(int row)
    {
        QVariantList values;
        int nulls = 0;
        // Each value of the row in its place; a Null one only has "is null" there instead.
        const auto add = [&](const QVariant &value, int null) {
            if (value.isNull())
                nulls |= null;
            else
                values.append(value);
        };
        if (m_rowid >= 0) {
            values << m_rows.value(row, m_rowid);
        } else {
            // An absent row is exported without a student number or subject too: a Null one must
            // find its row as well.
            const QVariant sid = m_rows.value(row, m_sid);
            const QVariant sub = m_rows.value(row, m_sub);
            add(sid.isNull() ? sid : QVariant(textOf(sid)), SidNull);
            add(sub.isNull() ? sub : QVariant(textOf(sub)), SubNull);
        }
        add(m_rows.value(row, m_score), ScoreNull);
        add(m_rows.value(row, m_abs), AbsentNull);
        return statement(nulls).exec(values);
    }

private:
    enum Null { SidNull = 1, SubNull = 2, ScoreNull = 4, AbsentNull = 8 };

    Statement &statement(int nulls)
    {
        auto &slot = m_statements[size_t(nulls)];
        if (!slot) {
            const auto match = [nulls](const QString &column, int null) {
                return column +
                       ((nulls & null) ? QStringLiteral(" is null") : QStringLiteral("=?"));
            };
            slot.emplace(m_exam, QStringLiteral("update ") + m_table +
                                     QStringLiteral(" set upload=2 where ") +
                                     (m_rowid >= 0 ? QStringLiteral("rowid=?")
                                                   : match(QStringLiteral("sid"), SidNull) +
                                                         QStringLiteral(" and ") +
                                                         match(QStringLiteral("sub"), SubNull)) +
                                     QStringLiteral(" and upload=1 and ") +
                                     match(QStringLiteral("score2"), ScoreNull) +
                                     QStringLiteral(" and ") +
                                     match(QStringLiteral("abs"), AbsentNull));
        }
        return *slot;
    }

    QSqlDatabase m_exam;
    QString m_table;
    const Snapshot &m_rows;
    int m_rowid, m_sid, m_sub, m_score, m_abs;
    std::array<std::optional<Statement>, 16> m_statements; // by the pattern of Nulls
};

// Marks exactly the rows this run handled, inside the run's transaction of the marking database.
// A row another program made ready or changed while the run was going stays ready for the next
// run.
bool markExported(QSqlDatabase exam, const Assessment &assessment, const Snapshot &rows,
                  const SendResult &sent, std::optional<qint64> stampAtRead)
{
    if (stampAtRead && sent.done.size() == rows.size()) {
        bool exact = false;
        const bool ok = markAllReady(exam, assessment, *stampAtRead, &exact);
        if (exact)
            return ok;
    }
    RowMarker marker(exam, assessment, rows);
    for (const int row : sent.done) {
        if (!marker.mark(row))
            return false;
    }
    return true;
}

// The lines that follow the completion text, and the icon they call for.
QString sentNotes(const SendResult &sent, int *flags)
{
    QString notes;
    *flags = MbOk;
    if (sent.missing > 0) {
        notes += QStringLiteral("\r\n") + texts::ExportNoRecord.arg(sent.missing);
        *flags = MbCritical;
    }
    if (sent.unreadable > 0) {
        notes += QStringLiteral("\r\n") + texts::ExportUnreadable.arg(sent.unreadable);
        *flags = MbCritical;
    }
    if (sent.absentWithScore > 0) {
        notes += QStringLiteral("\r\n") + texts::ExportAbsentKeepsScore.arg(sent.absentWithScore);
        if (*flags == MbOk)
            *flags = MbExclamation;
    }
    if (sent.replaced > 0) {
        notes += QStringLiteral("\r\n") + texts::ExportSharedStudentNumber.arg(sent.replaced);
        *flags = MbCritical;
    }
    return notes;
}

} // namespace

void exportScoresToSchool(Session &session, TransferUi &ui)
{
    const auto assessment = requireAssessment(session, ui);
    if (!assessment)
        return;
    TransferRun run(ui);
    const QString prefix = session.termPrefix();
    // The ready rows are read, and the school written, without locking the marking database: the
    // marking program may go on writing. Taken before the read, so that a commit during the
    // read counts as a change too.
    const std::optional<qint64> stampAtRead = changeStamp(session.markingConnection());
    // On SQLite each row is marked by its row id: exactly the row that was read, and without a
    // search through a file that has no index.
    const bool byRowid = session.markingConnection().driverName() == QLatin1String("QSQLITE");
    const auto rows = openSnapshot(session.markingConnection(),
                                   QStringLiteral("select sid,score2,abs,sub") +
                                       (byRowid ? QStringLiteral(",rowid") : QString()) +
                                       QStringLiteral(" from ") + assessment->rosterTable +
                                       QStringLiteral(" where upload=1 order by sub,class,seat"));
    if (!rows) {
        run.message(prefix + texts::ExportError, MbCritical);
        return;
    }
    ui.pumpEvents();
    run.showProgress();
    if (rows->size() < 1) {
        run.message(prefix + texts::ExportNothing, MbInformation);
        return;
    }

    // The school's records change together or not at all, and the rows are marked as exported
    // in the same breath: the marks are committed only after the school has committed.
    const QString notWritten =
        prefix + texts::ExportError + QStringLiteral("\r\n") + texts::ExportNothingWritten;
    // The one connection of the run: one that is cut off at the time limit fails every call.
    const QSqlDatabase school = session.schoolConnection();
    Transaction schoolTransaction(school);
    if (!schoolTransaction.isActive()) {
        run.message(notWritten + unreachableSchoolReason(session), MbInformation);
        return;
    }
    const SendResult sent = sendScores(session, school, *assessment, *rows, run);
    if (sent.failed > 0) {
        schoolTransaction.rollback();
        run.message(notWritten, MbInformation);
        return;
    }
    Transaction markingTransaction(session.markingConnection());
    if (!markingTransaction.isActive() ||
        !markExported(session.markingConnection(), *assessment, *rows, sent, stampAtRead)) {
        markingTransaction.rollback();
        schoolTransaction.rollback();
        run.message(notWritten, MbInformation);
        return;
    }
    // An interruption waits until both commits are through.
    CommitGuard bothCommits;
    if (!schoolTransaction.commit()) {
        markingTransaction.rollback();
        run.message(notWritten, MbInformation);
        return;
    }
    if (!markingTransaction.commit()) {
        // The school has the scores; the rows stay ready and are sent again, unchanged.
        run.message(prefix + texts::ExportError + QStringLiteral("\r\n") + texts::ExportNotMarked,
                    MbInformation);
        return;
    }
    int flags = MbOk;
    const QString notes = sentNotes(sent, &flags);
    run.message(prefix + texts::ExportDone + notes, flags);
}

} // namespace exam
