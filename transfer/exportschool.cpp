// Writes the ready scores of the current assessment into the school database's assessment records
// and marks the rows it sent as exported.
#include "db/changestamp.h"
#include "db/recordset.h"
#include "db/session.h"
#include "db/statement.h"
#include "settings/numeric.h"
#include "transfer/examdata.h"
#include "transfer/texts.h"
#include "transfer/transferrun.h"
#include "transfer/transfers.h"

#include <QSet>
#include <QVector>
#include <utility>

namespace exam {

namespace {

using RowKey = std::pair<QString, QString>; // sid, sub

struct SendResult
{
    QVector<int> done; // rows written, or absent and so not to be written
    int failed = 0;
    int missing = 0; // no assessment record to write into
};

SendResult sendScores(Session &session, const Assessment &assessment, const Recordset &rows,
                      TransferRun &run)
{
    Statement update(session.SchoolConnection(),
                     QStringLiteral("update per_niegen set ") + assessment.scoreColumn +
                         QStringLiteral("=? where seyear=? and sesem=? and subno=? and stdno=?"));
    const QString year = threeDigitYear(session.SchoolYear);
    const int sidColumn = rows.columnIndex(QStringLiteral("sid"));
    const int scoreColumn = rows.columnIndex(QStringLiteral("score2"));
    const int absColumn = rows.columnIndex(QStringLiteral("abs"));
    const int subColumn = rows.columnIndex(QStringLiteral("sub"));

    SendResult result;
    run.startPass(rows.RecordCount());
    for (int row = 0; row < rows.RecordCount(); ++row) {
        bool done = true;
        if (leadingNumber(rows.value(row, absColumn)) == 0) {
            const qint64 score = roundHalfEven(leadingNumber(rows.value(row, scoreColumn)));
            if (!update.exec({score, year, session.Semester, textOf(rows.value(row, subColumn)),
                              textOf(rows.value(row, sidColumn))})) {
                ++result.failed;
                done = false;
            } else if (update.rowsAffected() == 0) {
                ++result.missing;
                done = false;
            }
        }
        if (done)
            result.done.append(row);
        run.step();
    }
    return result;
}

enum class Marked { Done, NotExact, Failed };

// The cheap way, one statement for all: when every row read was handled and no other program has
// committed since the read, the rows still ready are exactly the rows this run read. The stamp is
// read after the update, whose write lock keeps other writers out until the commit.
Marked markAllReady(QSqlDatabase exam, const Assessment &assessment, qint64 stampAtRead)
{
    Transaction transaction(exam);
    if (!transaction.isActive())
        return Marked::Failed;
    if (!execute(exam, QStringLiteral("update ") + assessment.rosterTable +
                           QStringLiteral(" set upload=2 where upload=1")))
        return Marked::Failed;
    if (changeStamp(exam) != stampAtRead)
        return Marked::NotExact; // rolled back by the transaction
    return transaction.commit() ? Marked::Done : Marked::Failed;
}

// Marks exactly the rows this run handled, all or none. A row another program made ready while
// the run was going stays ready for the next run.
bool markExported(QSqlDatabase exam, const Assessment &assessment, const Recordset &rows,
                  const SendResult &sent, std::optional<qint64> stampAtRead)
{
    if (stampAtRead && sent.missing == 0) {
        const Marked marked = markAllReady(exam, assessment, *stampAtRead);
        if (marked != Marked::NotExact)
            return marked == Marked::Done;
    }
    Transaction transaction(exam);
    if (!transaction.isActive())
        return false;
    Statement mark(exam, QStringLiteral("update ") + assessment.rosterTable +
                             QStringLiteral(" set upload=2 where sid=? and sub=? and upload=1"));
    const int sidColumn = rows.columnIndex(QStringLiteral("sid"));
    const int subColumn = rows.columnIndex(QStringLiteral("sub"));
    QSet<RowKey> marked;
    for (const int row : sent.done) {
        const RowKey key{textOf(rows.value(row, sidColumn)), textOf(rows.value(row, subColumn))};
        if (marked.contains(key))
            continue;
        marked.insert(key);
        if (!mark.exec({key.first, key.second}))
            return false;
    }
    return transaction.commit();
}

} // namespace

void ExportScoresToSchool(Session &session, TransferUi &ui)
{
    const auto assessment = requireAssessment(session, ui);
    if (!assessment)
        return;
    TransferRun run(ui);
    const QString prefix = session.termPrefix();
    // Taken before the read, so that a commit during the read counts as a change too.
    const std::optional<qint64> stampAtRead = changeStamp(session.ExamConnection());
    const auto rows =
        OpenRecordset(session.ExamConnection(),
                      QStringLiteral("select sid,score2,abs,sub from ") + assessment->rosterTable +
                          QStringLiteral(" where upload=1 order by sub,class,seat"));
    if (!rows) {
        run.message(prefix + texts::ExportError, MbCritical);
        return;
    }
    ui.pumpEvents();
    run.showProgress();
    if (rows->RecordCount() < 1) {
        run.message(prefix + texts::ExportNothing, MbInformation);
        return;
    }

    const SendResult sent = sendScores(session, *assessment, *rows, run);
    if (sent.failed > 0 ||
        !markExported(session.ExamConnection(), *assessment, *rows, sent, stampAtRead)) {
        run.message(prefix + texts::ExportError, MbInformation);
        return;
    }
    if (sent.missing > 0) {
        run.message(prefix + texts::ExportDone + QStringLiteral("\r\n") +
                        texts::ExportNoRecord.arg(sent.missing),
                    MbCritical);
        return;
    }
    run.message(prefix + texts::ExportDone, MbOk);
}

} // namespace exam
