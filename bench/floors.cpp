/*
 * Replays the reads and writes of a transfer directly through prepared statements and parameter
 * arrays, and times the writes. Each builder reads back what the tables hold now and turns it into
 * a FloorPlan. A plan holds statement shapes, rows tagged with the shape that writes them, and
 * statements to run first, after the commit, and to undo the work. runFloor replays the traced
 * reads untimed, then prepares the shapes and writes every row in one transaction. It appends the
 * elapsed seconds to writeSeconds. resetFloor puts the data back so the plan can run again, and
 * medianWriteSeconds summarises the runs.
 */
#include "bench/floors.h"

#include "db/odbcbatch.h"
#include "db/snapshot.h"
#include "db/sqlitedirect.h"
#include "db/statement.h"
#include "settings/numeric.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <QElapsedTimer>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <vector>

namespace exam::bench {

namespace {

// A failed query is logged and gives no rows, so a plan built on it has nothing to write. Values
// keep the select's column order, which the builders read by index.
QVector<QVariantList> readRows(QSqlDatabase db, const QString &sql)
{
    QVector<QVariantList> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        qWarning().noquote() << "floor source:" << sql << query.lastError().text();
        return rows;
    }
    const int width = query.record().count();
    while (query.next()) {
        QVariantList row;
        row.reserve(width);
        for (int i = 0; i < width; ++i)
            row.append(query.value(i));
        rows.append(row);
    }
    return rows;
}

// marks(3) is "?,?,?" and marks(0) is empty.
QString marks(qsizetype count)
{
    QStringList list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(QStringLiteral("?"));
    return list.join(QLatin1Char(','));
}

// examNo "1" names periodical1.
QString rosterTable(const QString &examNo)
{
    return QStringLiteral("periodical") + examNo;
}

// The ready rows of the roster in the exports' order.
QVector<QVariantList> readyRows(QSqlDatabase exam, const QString &examNo)
{
    // Only rows with upload above 0. sid, score2, abs and sub arrive at indexes 0 to 3, which both
    // export builders read by number.
    return readRows(exam, QStringLiteral("select sid,score2,abs,sub from ") + rosterTable(examNo) +
                              QStringLiteral(" where upload>0 order by sub,class,seat"));
}

} // namespace

qsizetype replayRead(const TracedRead &read)
{
    // Gives the number of rows read, or -1 when the read fails. A cursor read uses the SQLite
    // cursor when one opens; otherwise it falls back to a snapshot, as other reads do.
    if (read.cursor) {
        if (auto cursor = SqliteCursor::open(read.db, read.sql)) {
            const int columns = cursor->columnCount();
            qsizetype rows = 0;
            // Each value in the cheapest form the cursor gives, as the transfers read them
            // where they can: a number as it is stored, plain ASCII text as SQLite's own bytes.
            while (cursor->next()) {
                for (int i = 0; i < columns; ++i) {
                    if (cursor->isNull(i))
                        continue;
                    // Values are fetched only to pay their cost, and the results are dropped. Text
                    // that asciiText does not give (a null result) is read as a full value
                    // instead.
                    if (cursor->isInteger(i))
                        cursor->number(i);
                    else if (cursor->asciiText(i).isNull())
                        cursor->value(i);
                }
                ++rows;
            }
            // A cursor that stopped on an error rather than at the end gives -1, whatever it had
            // read.
            return cursor->failed() ? -1 : rows;
        }
    }
    const auto snapshot = openSnapshot(read.db, read.sql, read.params);
    return snapshot ? snapshot->size() : -1;
}

double medianWriteSeconds(const FloorPlan &plan)
{
    QVector<double> sorted = plan.writeSeconds;
    if (sorted.isEmpty())
        return 0;
    std::sort(sorted.begin(), sorted.end());
    // The upper median. Four runs sorted 0.8, 0.9, 1.1, 1.4 give index 4/2 = 2, that is 1.1. One
    // run gives itself, and none gives 0.
    return sorted.at(sorted.size() / 2);
}

namespace {

// The kinds of a shape's values for a parameter array, each column's from its first value that
// is not Null; nothing for a value of another kind.
std::optional<QVector<OdbcBatch::Kind>> batchKinds(const QVector<FloorRow> &rows, qsizetype shape)
{
    // A column Null in every row of the shape counts as text, and rows of differing widths widen
    // the list to the widest. A shape with no rows gives an empty list, which runFloor treats as
    // no batch.
    QVector<std::optional<OdbcBatch::Kind>> found;
    for (const FloorRow &row : rows) {
        if (row.shape != shape)
            continue;
        found.resize(qMax(found.size(), row.values.size()));
        for (qsizetype i = 0; i < row.values.size(); ++i) {
            const QVariant &value = row.values.at(i);
            // A set entry means an earlier row settled the column's kind; later values are not
            // checked against it.
            if (found.at(i) || !value.isValid())
                continue;
            const int type = value.metaType().id();
            if (type == QMetaType::LongLong || type == QMetaType::Int)
                found[i] = OdbcBatch::Kind::Integer;
            else if (type == QMetaType::QString)
                found[i] = OdbcBatch::Kind::Text;
            else
                return std::nullopt;
        }
    }
    QVector<OdbcBatch::Kind> kinds;
    for (const auto &kind : std::as_const(found))
        kinds.append(kind.value_or(OdbcBatch::Kind::Text));
    return kinds;
}

// For a transfer that binds the values it keeps encoded (the roster): encodes the rows whose
// values are all texts or whole numbers, on SQLite, to be bound so.
FloorPlan encodedLikeTheTransfer(FloorPlan plan)
{
    // Other drivers get the plan back unchanged. The UTF-8 conversion is done here, before
    // runFloor starts its clock.
    if (plan.db.driverName() != QLatin1String("QSQLITE"))
        return plan;
    const auto encodable = [](const QVariant &value) {
        const int type = value.metaType().id();
        return type == QMetaType::QString || type == QMetaType::LongLong || type == QMetaType::Int;
    };
    for (FloorRow &row : plan.rows) {
        // A row holding any other value, an invalid QVariant included, stays unencoded and is
        // bound as QVariants.
        if (!std::all_of(row.values.cbegin(), row.values.cend(), encodable))
            continue;
        row.encoded = true;
        // One entry per value, so runFloor can index by column: a text's bytes, or an empty array
        // for a number.
        row.utf8.reserve(size_t(row.values.size()));
        for (const QVariant &value : std::as_const(row.values))
            row.utf8.push_back(value.metaType().id() == QMetaType::QString
                                   ? static_cast<const QString *>(value.constData())->toUtf8()
                                   : QByteArray());
    }
    return plan;
}

} // namespace

bool runFloor(FloorPlan &plan)
{
    // Each run starts without an error. The first error is kept, and most failures let the run go
    // on.
    plan.error.clear();
    for (const TracedRead &read : std::as_const(plan.reads)) {
        // Reads run before the clock starts, so only preparing and writing are timed. A failed
        // read does not stop the writes.
        if (replayRead(read) < 0 && plan.error.isEmpty())
            plan.error = QStringLiteral("cannot read again: ") + read.sql;
    }
    QElapsedTimer writes;
    writes.start();
    std::vector<std::unique_ptr<Statement>> statements;
    statements.reserve(plan.shapes.size());
    for (const QString &sql : plan.shapes) {
        // One prepared statement per shape, indexed like plan.shapes, so row.shape picks it. A
        // shape that does not prepare ends the run with no time recorded.
        statements.push_back(std::make_unique<Statement>(plan.db, sql));
        if (!statements.back()->isPrepared()) {
            plan.error = statements.back()->lastError();
            return false;
        }
    }
    // Every write of the run, the start statements included, is in this one transaction. It is
    // committed even after a row failed.
    Transaction transaction(plan.db);
    if (!transaction.isActive()) {
        plan.error = transaction.lastError();
        return false;
    }
    // In the builders here this deletes the table's rows, so each run writes them again from empty
    // inside the same transaction.
    for (const QString &sql : std::as_const(plan.startSql)) {
        Statement statement(plan.db, sql);
        if (!statement.exec() && plan.error.isEmpty())
            plan.error = statement.lastError();
    }
    // Rows of a shape that the driver takes as a parameter array go in blocks, as the transfers
    // send them; in order, a block run before a row of another shape.
    std::vector<std::unique_ptr<OdbcBatch>> batches(size_t(plan.shapes.size()));
    for (qsizetype shape = 0; shape < plan.shapes.size(); ++shape) {
        // Shapes without kinds, or with no rows, keep a null entry, and their rows go one by one.
        const auto kinds = batchKinds(plan.rows, shape);
        if (kinds && !kinds->isEmpty())
            batches[size_t(shape)] = OdbcBatch::open(plan.db, plan.shapes.at(shape), *kinds);
    }
    OdbcBatch *queued = nullptr;
    std::vector<EncodedValue> encoded;
    // Sends the block gathered so far, if any, and forgets it. The per-row counts are not looked
    // at.
    auto runQueued = [&] {
        QVector<int> counts;
        if (queued && !queued->run(&counts) && plan.error.isEmpty())
            plan.error = queued->lastError();
        queued = nullptr;
    };
    for (const FloorRow &row : plan.rows) {
        OdbcBatch *batch = batches[size_t(row.shape)].get();
        // A row of another shape sends the pending block first. For example, rows of shapes 0, 0,
        // 1, 0, with both batched, go as blocks of two, one and one.
        if (queued && queued != batch)
            runQueued();
        // A row that add refuses falls through to its single statement, after the block before it.
        if (batch && batch->add(row.values)) {
            queued = batch;
            if (batch->isFull())
                runQueued();
            continue;
        }
        runQueued(); // the rows keep their order
        Statement &statement = *statements[size_t(row.shape)];
        bool ok;
        // Texts bind the bytes made by encodedLikeTheTransfer and the rest bind as numbers.
        // `encoded` is reused from row to row.
        if (row.encoded) {
            encoded.clear();
            for (qsizetype i = 0; i < row.values.size(); ++i) {
                const QVariant &value = row.values.at(i);
                if (value.metaType().id() == QMetaType::QString)
                    encoded.emplace_back(row.utf8[size_t(i)]);
                else
                    encoded.emplace_back(value.toLongLong());
            }
            ok = statement.execEncoded(encoded);
        } else {
            ok = statement.exec(row.values);
        }
        if (!ok && plan.error.isEmpty())
            plan.error = statement.lastError();
    }
    // Sends the last block before the commit; without this, trailing batched rows would never be
    // written.
    runQueued();
    if (!transaction.commit() && plan.error.isEmpty())
        plan.error = transaction.lastError();
    // Each statement runs in its own transaction on its own database, after the main commit
    // whether or not that commit succeeded. The time for these statements is included.
    for (const FloorStatement &after : std::as_const(plan.afterCommit)) {
        Transaction own(after.db);
        Statement statement(after.db, after.sql);
        if ((!own.isActive() || !statement.exec(after.params) || !own.commit()) &&
            plan.error.isEmpty())
            plan.error = after.sql + QStringLiteral(": ") + statement.lastError() + own.lastError();
    }
    // The time covers preparing, the writes, the commit and the after-commit statements, in
    // seconds.
    plan.writeSeconds.append(writes.nsecsElapsed() / 1e9);
    return plan.error.isEmpty();
}

void resetFloor(FloorPlan &plan)
{
    // A failing reset is only logged and the others still run, so the next run may start from
    // different data.
    for (const FloorStatement &reset : std::as_const(plan.resets)) {
        Statement statement(reset.db, reset.sql);
        if (!statement.exec(reset.params))
            qWarning().noquote() << "floor reset:" << reset.sql << statement.lastError();
    }
}

// examNo "2" gives "s2grade=NULL", clearing that assessment's score for the whole term.
QString clearScoresSql(const QString &examNo)
{
    return QStringLiteral("update per_niegen set s") + examNo +
           QStringLiteral("grade=NULL where seyear=? and sesem=?");
}

QVariantList clearScoresParams(const QString &storedYear, const QString &semester)
{
    return {storedYear, semester};
}

FloorPlan importFloor(QSqlDatabase exam, const QString &table, const QStringList &columns)
{
    // The column names go into the SQL as given. The table's rows are deleted and inserted again
    // in rowid order, all through one shape.
    const QString list = columns.join(QLatin1Char(','));
    FloorPlan plan;
    plan.db = exam;
    plan.shapes = {
        QStringLiteral("insert into %1(%2) values(%3)").arg(table, list, marks(columns.size()))};
    for (QVariantList &values :
         readRows(exam, QStringLiteral("select %1 from %2 order by rowid").arg(list, table)))
        plan.rows.append({0, std::move(values), {}});
    plan.startSql = {QStringLiteral("delete from ") + table};
    return plan;
}

FloorPlan rosterInsertFloor(QSqlDatabase exam, const QString &examNo)
{
    const QString table = rosterTable(examNo);
    FloorPlan plan;
    plan.db = exam;
    // Eight bound columns plus five constants make up the thirteen columns: examsnot is '0' and
    // the score columns and spec are 0.
    plan.shapes = {QStringLiteral("insert into ") + table +
                   QStringLiteral("(sid,class,seat,examno,namec,sub,tchno,gro,examsnot,score,"
                                  "score1,score2,spec) values(") +
                   marks(8) + QStringLiteral(",'0',0,0,0,0)")};
    const QVector<QVariantList> rows =
        readRows(exam, QStringLiteral("select sid,class,seat,examno,namec,sub,tchno,gro from ") +
                           table + QStringLiteral(" order by rowid"));
    for (const QVariantList &values : rows)
        plan.rows.append({0, values, {}});
    plan.startSql = {QStringLiteral("delete from ") + table};
    return encodedLikeTheTransfer(std::move(plan));
}

FloorPlan rosterUpdateFloor(QSqlDatabase exam, const QString &examNo)
{
    const QString table = rosterTable(examNo);
    FloorPlan plan;
    plan.db = exam;
    // The update's own statement: each row selected by its row id on SQLite, by its key elsewhere.
    const bool byRowid = exam.driverName() == QLatin1String("QSQLITE");
    plan.shapes = {QStringLiteral("update ") + table +
                   QStringLiteral(" set examsnot=?,class=?,seat=?,examno=?,namec=?,tchno=?,gro=? "
                                  "where ") +
                   (byRowid ? QStringLiteral("rowid=?")
                            : QStringLiteral("sid=? and examno=? and sub=? and examsnot='1'"))};
    // Values follow the SET list, then the WHERE: '0' for examsnot, class through gro, then rowid
    // (index 9) on SQLite or sid, examno and sub (indexes 6 to 8) elsewhere. examno is selected
    // twice, once to set and once to match.
    const QVector<QVariantList> rows = readRows(
        exam,
        QStringLiteral("select class,seat,examno,namec,tchno,gro,sid,examno,sub,rowid from ") +
            table + QStringLiteral(" order by rowid"));
    for (const QVariantList &row : rows) {
        QVariantList values{QStringLiteral("0")};
        values.append(row.mid(0, 6));
        if (byRowid)
            values.append(row.at(9));
        else
            values.append(row.mid(6, 3));
        plan.rows.append({0, std::move(values), {}});
    }
    // The transfer's updates change the stale mark of every row.
    plan.resets = {
        {exam, QStringLiteral("update ") + table + QStringLiteral(" set examsnot='1'"), {}}};
    // The reset puts examsnot back to '1' on every row, so the key form's examsnot='1' condition
    // matches again on the next run.
    return encodedLikeTheTransfer(std::move(plan));
}

FloorPlan exportSchoolFloor(QSqlDatabase exam, QSqlDatabase school, const QString &examNo,
                            const QString &storedYear, const QString &semester)
{
    FloorPlan plan;
    plan.db = school;
    plan.shapes = {QStringLiteral("update per_niegen set s") + examNo +
                   QStringLiteral("grade=? where seyear=? and sesem=? and subno=? and stdno=?")};
    // The score sent is score2's leading number put through roundHalfEven. The term, subject and
    // student select the school row.
    for (const QVariantList &row : readyRows(exam, examNo)) {
        // A nonzero leading number in abs marks the student absent.
        if (leadingNumber(row.at(2)) != 0)
            continue; // absent: nothing is sent
        plan.rows.append({0,
                          {roundHalfEven(leadingNumber(row.at(1))), storedYear, semester,
                           row.at(3).toString(), row.at(0).toString()},
                          {}});
    }
    // The rows sent are marked as exported once the school has committed.
    const QString roster = rosterTable(examNo);
    // Upload 1 is ready and 2 is exported. Both are above 0, so readyRows finds the same rows on
    // every run.
    plan.afterCommit = {
        {exam,
         QStringLiteral("update ") + roster + QStringLiteral(" set upload=2 where upload=1"),
         {}}};
    // Clears the term's scores on the school and moves 2 back to 1, so the next run starts as this
    // one did.
    plan.resets = {
        {school, clearScoresSql(examNo), clearScoresParams(storedYear, semester)},
        {exam,
         QStringLiteral("update ") + roster + QStringLiteral(" set upload=1 where upload=2"),
         {}}};
    return plan;
}

FloorPlan exportFileFloor(QSqlDatabase exam, const QString &examNo)
{
    constexpr int Columns = 20;
    FloorPlan plan;
    plan.db = exam;
    QStringList scoreColumns;
    // Twenty columns, scorea1 to scoret1: k = 1 gives 'a' and k = 20 gives 't'. Shape k is then
    // the update of column k, and shape 0 is the insert.
    for (int k = 1; k <= Columns; ++k)
        scoreColumns.append(QStringLiteral("score") + QChar(u'a' + k - 1) + QLatin1Char('1'));
    plan.shapes.append(QStringLiteral("insert into merge(examno,") +
                       scoreColumns.join(QLatin1Char(',')) + QStringLiteral(") values(") +
                       marks(Columns + 1) + QLatin1Char(')'));
    for (const QString &column : scoreColumns)
        plan.shapes.append(QStringLiteral("update merge set ") + column +
                           QStringLiteral("=? where examno=?"));

    // The pivot: a new subject opens the next column; a student's first subject inserts the
    // row, the later ones update it.
    QSet<QString> seen;
    QString previousSubject;
    int column = 0;
    for (const QVariantList &row : readyRows(exam, examNo)) {
        const QString subject = row.at(3).toString();
        // Rows come sorted by subject, so each change of subject moves one column on. A 21st
        // subject and any later ones share column 20.
        if (column == 0 || subject != previousSubject) {
            previousSubject = subject;
            column = qMin(column + 1, Columns);
        }
        const QString sid = row.at(0).toString();
        // Present only when abs is exactly the text "0". Anything else, Null included, writes -9,
        // as does every column a student has no subject in.
        const bool present = !row.at(2).isNull() && row.at(2).toString() == QLatin1String("0");
        const qint64 score = present ? roundHalfEven(leadingNumber(row.at(1))) : -9;
        // A later subject of the same student updates only its own column, through the shape with
        // that column's number.
        if (seen.contains(sid)) {
            plan.rows.append({column, {score, sid}, {}});
        } else {
            seen.insert(sid);
            QVariantList values{sid};
            for (int k = 1; k <= Columns; ++k)
                values.append(k == column ? score : qint64(-9));
            plan.rows.append({0, std::move(values), {}});
        }
    }
    // The merge table is emptied in the same transaction, so each run inserts the students afresh
    // and no reset is needed.
    plan.startSql = {QStringLiteral("delete from merge")};
    return plan;
}

} // namespace exam::bench
