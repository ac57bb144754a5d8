#pragma once
// The floor of a transfer, its bulk floor: the same single-row statements with the same values,
// each prepared once, through the same connection and the fastest interface the program itself
// uses there (SQLite's own on the marking database), all in one transaction, with nothing around
// them. A transfer cannot be quicker than its floor; how close it comes tells what its own logic
// costs.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace exam::bench {

struct FloorRow
{
    int shape = 0; // index into FloorPlan::shapes
    QVariantList values;
};

struct FloorPlan
{
    QSqlDatabase db;
    QStringList shapes;     // statement texts with ? marks, each prepared once per run
    QVector<FloorRow> rows; // executed in order
    // Run untimed before each run, so that every run writes for real: SQLite leaves a page
    // untouched when an update writes the values it already holds.
    QString resetSql;
    QVariantList resetParams;
    QString error; // the first failure of the last run
};

// Runs every statement of `plan` once, in one transaction; false (with plan.error) when one fails.
bool runFloor(FloorPlan &plan);
// Runs plan.resetSql.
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
