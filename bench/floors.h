#pragma once
// The floor of a transfer, its bulk floor: the same statements with the same values, through the
// same connection and the fastest interface the program itself uses there (SQLite's own on the
// marking database), with nothing around them: the transfer's reads, replayed as it made them,
// then its whole-table statement and its single-row statements, each prepared once, all in one
// transaction. A transfer cannot be quicker than its floor; how close it comes tells what its own
// logic costs. Everything after the reads (preparing, the transaction, the marks after it) is
// also timed on its own: the floor's writes.
#include "db/readtrace.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <vector>

namespace exam::bench {

struct FloorRow
{
    int shape = 0; // index into FloorPlan::shapes
    QVariantList values;
    // On SQLite, for a transfer that binds the values it keeps encoded (Statement::execEncoded),
    // a row of texts and whole numbers is bound so: here each text as UTF-8, in the place of its
    // value (a number's place is empty).
    std::vector<QByteArray> utf8;
    bool encoded = false;
};

// A statement with its values, on a connection of its own choosing.
struct FloorStatement
{
    QSqlDatabase db;
    QString sql;
    QVariantList params;
};

struct FloorPlan
{
    QSqlDatabase db;
    QStringList shapes; // statement texts with ? marks, each prepared once per run
    // Run first in the transaction, as the transfer does: the whole-table delete of an import.
    QStringList startSql;
    QVector<FloorRow> rows; // executed in order
    // After the commit, each in a transaction of its own, as the transfer does: the marks the
    // school export sets in the marking database once the school has committed.
    QVector<FloorStatement> afterCommit;
    // Run untimed before each run, so that every run writes for real: SQLite leaves a page
    // untouched when an update writes the values it already holds.
    QVector<FloorStatement> resets;
    // The transfer's reads, as a ReadTrace saw them, run before the writes.
    QVector<TracedRead> reads;
    QString error;                // the first failure of the last run
    QVector<double> writeSeconds; // each run's time after its reads
};

// Runs the reads of `plan`, then every statement once in one transaction; false (with
// plan.error) when one fails.
bool runFloor(FloorPlan &plan);
// Runs one traced read through the function that made it, every value of every row fetched; the
// number of rows, or -1 when it fails.
qsizetype replayRead(const TracedRead &read);
// The median of plan.writeSeconds.
double medianWriteSeconds(const FloorPlan &plan);
// Runs plan.resets.
void resetFloor(FloorPlan &plan);

// Empties the score column of the term's assessment records, as before the first export of an
// assessment.
QString clearScoresSql(const QString &examNo);
QVariantList clearScoresParams(const QString &storedYear, const QString &semester);

// The plans. Each reads the rows that the transfer wrote (or sent) from the databases as they
// are after the transfer, so that the floor writes the same values.
FloorPlan importFloor(QSqlDatabase exam, const QString &table, const QStringList &columns);
// `examNo` selects the roster table.
FloorPlan rosterInsertFloor(QSqlDatabase exam, const QString &examNo);
FloorPlan rosterUpdateFloor(QSqlDatabase exam, const QString &examNo);
FloorPlan exportSchoolFloor(QSqlDatabase exam, QSqlDatabase school, const QString &examNo,
                            const QString &storedYear, const QString &semester);
FloorPlan exportFileFloor(QSqlDatabase exam, const QString &examNo);

} // namespace exam::bench
