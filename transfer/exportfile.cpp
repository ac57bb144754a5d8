// Pivots the ready scores of the current assessment into the work table `merge`, one row per
// student and one column per subject, and writes that table to the term's CSV file.
#include "db/session.h"
#include "db/snapshot.h"
#include "db/sqlitedirect.h"
#include "db/statement.h"
#include "settings/numeric.h"
#include "transfer/csvwriter.h"
#include "transfer/examdata.h"
#include "transfer/refusedrows.h"
#include "transfer/studentnumbers.h"
#include "transfer/texts.h"
#include "transfer/transferrun.h"
#include "transfer/transfers.h"

#include <array>
#include <optional>
#include <QDir>
#include <QSaveFile>
#include <QVector>
#include <vector>

namespace exam {

namespace {

constexpr int MaxSubjects = 20;
constexpr qint64 Absent = -9;

QString scoreColumn(int column) // 1-based
{
    return QStringLiteral("score") + QChar(char16_t(u'a' + column - 1)) + QLatin1Char('1');
}

QString allScoreColumns()
{
    QStringList names;
    for (int column = 1; column <= MaxSubjects; ++column)
        names.append(scoreColumn(column));
    return names.join(QLatin1Char(','));
}

// One ready score of the roster, as the pivot needs it.
struct ReadyRow
{
    QString examno;
    int student = 0; // which of the distinct student numbers (StudentNumbers)
    QString sub;
    bool present = false; // only an absent mark that reads "0" counts as present; Null is absent
    QVariant score;
};

} // namespace
} // namespace exam

// The rows are read into a list that grows as it goes: moved as plain bytes when it does.
Q_DECLARE_TYPEINFO(exam::ReadyRow, Q_RELOCATABLE_TYPE);

namespace exam {
namespace {

ReadyRow readyRow(QString examno, int student, QString sub, bool present, QVariant score)
{
    return {std::move(examno), student, std::move(sub), present, std::move(score)};
}

// The ready rows of the roster in the export's order; nothing when they cannot be read. On SQLite
// they are read straight into the rows, without a snapshot of every value first.
std::optional<QVector<ReadyRow>> readReadyRows(QSqlDatabase exam, const Assessment &assessment)
{
    const QString sql = QStringLiteral("select sid,score2,abs,sub from ") + assessment.rosterTable +
                        QStringLiteral(" where upload>0 order by sub,class,seat");
    QVector<ReadyRow> rows;
    StudentNumbers students;
    if (auto cursor = SqliteCursor::open(exam, sql)) {
        QString sub; // the rows come subject by subject: one text for each run of them
        while (cursor->next()) {
            sub = cursor->text(3, sub);
            // The absent mark is an integer column: its text is "0" only for 0, told without
            // making the text of every row.
            bool present;
            if (cursor->isInteger(2)) {
                present = cursor->number(2) == 0;
            } else {
                const QByteArrayView abs = cursor->asciiText(2);
                present = abs.isNull() ? cursor->text(2) == QLatin1String("0")
                                       : abs == QByteArrayView("0");
            }
            // A guessed student's text is shared rather than made anew.
            QString examno = cursor->text(0, students.guess());
            const int student = students.numberOf(examno);
            rows.append(readyRow(std::move(examno), student, sub, present, cursor->value(1)));
        }
        if (cursor->failed())
            return std::nullopt;
        return rows;
    }
    const auto source = openSnapshot(exam, sql);
    if (!source)
        return std::nullopt;
    const int sidColumn = source->columnIndex(QStringLiteral("sid"));
    const int scoreColumn = source->columnIndex(QStringLiteral("score2"));
    const int absColumn = source->columnIndex(QStringLiteral("abs"));
    const int subColumn = source->columnIndex(QStringLiteral("sub"));
    rows.reserve(source->size());
    for (int row = 0; row < source->size(); ++row) {
        QString examno = textOf(source->value(row, sidColumn));
        const int student = students.numberOf(examno);
        rows.append(readyRow(std::move(examno), student, textOf(source->value(row, subColumn)),
                             textOf(source->value(row, absColumn)) == QLatin1String("0"),
                             source->value(row, scoreColumn)));
    }
    return rows;
}

// The subjects in source order (a new code opens the next column) and each row's column.
struct Columns
{
    QStringList subjects;
    QVector<int> ofRow; // 1-based
};

Columns subjectColumns(const QVector<ReadyRow> &source)
{
    Columns columns;
    columns.ofRow.reserve(source.size());
    std::optional<QString> previous; // no start value can equal a real code
    for (const ReadyRow &row : source) {
        const QString &sub = row.sub;
        if (!previous || sub != *previous) {
            columns.subjects.append(sub);
            previous = sub;
        }
        columns.ofRow.append(int(columns.subjects.size()));
    }
    return columns;
}

class Pivot
{
public:
    explicit Pivot(QSqlDatabase exam)
        : m_exam(exam),
          m_insert(exam, QStringLiteral("insert into merge(examno,") + allScoreColumns() +
                             QStringLiteral(") values(?") +
                             QStringLiteral(",?").repeated(MaxSubjects) + QLatin1Char(')'))
    {
    }

    // One student's score in one column (Null for a score that is no score). False when refused.
    // `student` numbers the exam numbers (StudentNumbers).
    bool put(const QString &examno, int student, int column, const QVariant &score)
    {
        if (size_t(student) >= m_inserted.size())
            m_inserted.resize(size_t(student) + 1, false);
        // The values go into lists kept for the whole pivot, changed in place.
        if (m_inserted[size_t(student)]) {
            Statement &statement = update(column);
            m_updateValues[0] = score;
            m_updateValues[1] = examno;
            const bool ok = statement.exec(m_updateValues);
            m_lastError = statement.lastError();
            return ok;
        }
        m_insertValues[0] = examno;
        m_insertValues[column] = score;
        const bool ok = m_insert.exec(m_insertValues);
        m_insertValues[column] = Absent;
        m_lastError = m_insert.lastError();
        if (!ok)
            return false;
        m_inserted[size_t(student)] = true;
        return true;
    }
    // Why the last put was refused.
    QString lastError() const { return m_lastError; }

private:
    Statement &update(int column)
    {
        auto &slot = m_updates[column - 1];
        if (!slot)
            slot.emplace(m_exam, QStringLiteral("update merge set ") + scoreColumn(column) +
                                     QStringLiteral("=? where examno=?"));
        return *slot;
    }

    QSqlDatabase m_exam;
    Statement m_insert;
    QVariantList m_insertValues = QVariantList(MaxSubjects + 1, Absent); // examno, the columns
    QVariantList m_updateValues = QVariantList(2);                       // score, examno
    std::array<std::optional<Statement>, MaxSubjects> m_updates;         // prepared on first use
    std::vector<bool> m_inserted; // by student: whose row is in merge
    QString m_lastError;
};

struct PivotResult
{
    RefusedRows refused; // exam number and subject, with the reason
    int unreadable = 0;  // present, but the score is no score: its field stays empty
    int replaced = 0;    // a later row of the same student number took the field
};

// The pivot, row by row.
PivotResult pivotScores(QSqlDatabase exam, const QVector<ReadyRow> &source, const Columns &columns,
                        TransferRun &run)
{
    Pivot pivot(exam);
    SamePlaces places;
    PivotResult result;
    run.startPass(source.size());
    for (int row = 0; row < source.size(); ++row) {
        run.ui().pumpEvents();
        const ReadyRow &ready = source.at(row);
        QVariant score = Absent;
        if (ready.present) {
            const std::optional<qint64> read = exportedScore(ready.score);
            if (read) {
                score = *read;
            } else {
                ++result.unreadable;
                score = QVariant(QMetaType::fromType<qint64>());
            }
        }
        const QString &examno = ready.examno;
        const int column = columns.ofRow.at(row);
        if (!pivot.put(examno, ready.student, column, score)) {
            result.refused.add(examno + QLatin1Char(' ') + columns.subjects.at(column - 1),
                               pivot.lastError());
        } else if (places.seenBefore(ready.student, column)) {
            // A new code opens the next column: the columns are the runs of one subject.
            ++result.replaced;
        }
        run.step();
    }
    return result;
}

// The file's field of a score. The same few whole numbers come again and again: the text of each
// below 1000 is made once per file.
class ScoreFields
{
public:
    QString operator()(const QVariant &value)
    {
        if (value.isNull())
            return QString();
        const double number = leadingNumber(value);
        if (number < 0)
            return QString();
        const qint64 whole = roundHalfEven(number);
        if (whole >= Cached)
            return QString::number(whole);
        if (m_texts.isEmpty())
            m_texts.resize(Cached);
        QString &text = m_texts[whole];
        if (text.isNull())
            text = QString::number(whole);
        return text;
    }

private:
    static constexpr qint64 Cached = 1000;
    QVector<QString> m_texts;
};

struct FileOutcome
{
    QString text;
    int flags = MbInformation;
};

// Writes `merge` to `path` through a temporary file that replaces the previous one only when
// complete. Nothing on success; otherwise the message to show.
std::optional<FileOutcome> writeScoreFile(Session &session, const QStringList &subjects,
                                          const QString &path, Transaction &transaction,
                                          TransferRun &run)
{
    const QString prefix = session.termPrefix();
    const FileOutcome failed{prefix + texts::FileError, MbInformation};
    // The file's own failures name it and the system's reason: a file held open by another
    // program fails again until it is closed.
    const auto notWritten = [&](const QString &reason) {
        return FileOutcome{prefix + texts::FileError + QStringLiteral("\r\n") +
                               texts::FileNotWritten.arg(QDir::toNativeSeparators(path), reason),
                           MbInformation};
    };
    const auto merge = openSnapshot(session.markingConnection(),
                                    QStringLiteral("select examno,") + allScoreColumns() +
                                        QStringLiteral(" from merge order by examno"));
    if (!merge)
        return failed;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return notWritten(file.errorString());
    CsvWriter writer(file);
    bool ok = writer.writeRecord(
        QStringList{QStringLiteral("學年"), QStringLiteral("學期"), QStringLiteral("學號")} +
        subjects);
    run.startPass(merge->size());
    // One list for every record, its student and scores replaced in place.
    QStringList fields{session.schoolYear, session.semester};
    fields.resize(3 + subjects.size());
    ScoreFields scoreField;
    for (int row = 0; ok && row < merge->size(); ++row) {
        fields[2] = textOf(merge->value(row, 0));
        for (int column = 1; column <= subjects.size(); ++column)
            fields[2 + column] = scoreField(merge->value(row, column));
        ok = writer.writeRecord(fields);
        run.step();
    }
    if (!ok) {
        const QString reason = file.errorString();
        file.cancelWriting();
        if (writer.error() == CsvWriter::Error::Separator)
            return FileOutcome{prefix + texts::FileSeparator.arg(writer.unencodableValue()),
                               MbCritical};
        if (writer.error() == CsvWriter::Error::Unencodable)
            return FileOutcome{prefix + texts::FileUnencodable.arg(writer.unencodableValue(),
                                                                   writer.unencodableChar()),
                               MbCritical};
        return notWritten(reason);
    }
    // commit() does not notice when the last buffered bytes cannot be written (a full disk) and
    // would put a short file in place of the previous one: they are flushed and checked first.
    // The work table is committed before the file replaces the previous one, so that a file in
    // place always comes from a finished run.
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return notWritten(reason);
    }
    if (!transaction.commit()) {
        file.cancelWriting();
        return failed;
    }
    if (!file.commit())
        return notWritten(file.errorString());
    return std::nullopt;
}

// The semester becomes part of the file name; a hand-edited setting must not lead the file out
// of the program folder or name something that is not a plain file.
bool isPlainNamePart(const QString &text)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|.");
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || forbidden.contains(c))
            return false;
    }
    return true;
}

} // namespace

void exportScoresToFile(Session &session, TransferUi &ui)
{
    const auto assessment = requireAssessment(session, ui);
    if (!assessment)
        return;
    if (!isPlainNamePart(session.semester)) {
        ui.message(session.termPrefix() + texts::FileBadSemester.arg(session.semester), MbCritical);
        return;
    }
    TransferRun run(ui);
    const QString prefix = session.termPrefix();
    const QSqlDatabase exam = session.markingConnection();
    const auto source = readReadyRows(exam, *assessment);
    if (!source) {
        run.message(prefix + texts::FileError, MbCritical);
        return;
    }
    const Columns columns = subjectColumns(*source);
    if (columns.subjects.size() > MaxSubjects) {
        run.message(prefix + texts::FileTooManySubjects.arg(columns.subjects.size()), MbCritical);
        return;
    }
    // The work table is this run's alone while it pivots and writes the file: another run
    // waits for the lock or is refused, and a failure leaves the table as it was.
    Transaction transaction(exam);
    // Left over rows would mix into this run's columns.
    if (!transaction.isActive() || !execute(exam, QStringLiteral("delete from merge"))) {
        transaction.rollback(); // the box must not keep the database locked
        run.message(prefix + texts::FileError, MbCritical);
        return;
    }
    ui.pumpEvents();
    run.showProgress();
    if (source->isEmpty()) {
        if (transaction.commit())
            run.message(prefix + texts::FileNothing, MbInformation);
        else
            run.message(prefix + texts::FileError, MbCritical);
        return;
    }

    const PivotResult pivoted = pivotScores(exam, *source, columns, run);
    if (!pivoted.refused.isEmpty()) {
        // An incomplete pivot must not replace a good file, nor keep the database locked.
        transaction.rollback();
        run.message(
            prefix + texts::FileError + QStringLiteral("\r\n") +
                pivoted.refused.report(ui, session.appPath, prefix + transferOf(texts::FileDone)),
            MbCritical);
        return;
    }

    const QString path = session.appPath + QLatin1Char('/') + threeDigitYear(session.schoolYear) +
                         session.semester + assessment->number + QStringLiteral(".csv");
    if (const auto failure = writeScoreFile(session, columns.subjects, path, transaction, run)) {
        transaction.rollback();
        run.message(failure->text, failure->flags);
        return;
    }
    QString notes;
    if (pivoted.unreadable > 0)
        notes += QStringLiteral("\r\n") + texts::FileUnreadable.arg(pivoted.unreadable);
    if (pivoted.replaced > 0)
        notes += QStringLiteral("\r\n") + texts::FileSharedStudentNumber.arg(pivoted.replaced);
    run.message(prefix + texts::FileDone + QStringLiteral("\r\n") + texts::FileWord +
                    QDir::toNativeSeparators(path) + notes,
                notes.isEmpty() ? MbOk : MbCritical);
}

} // namespace exam
