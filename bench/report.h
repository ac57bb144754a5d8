#pragma once
// What the benchmark prints: a table for people and one RESULT line per measurement for scripts.
#include "bench/meter.h"

#include <QString>
#include <QTextStream>
#include <QVector>

namespace exam::bench {

struct TransferResult
{
    QString transfer; // the procedure, with the roster's mode: ImportRosterFromSettings-rebuild
    QString school;   // sqlite / postgres
    qint64 rows = 0;  // single-row statements the transfer sent
    Timing run;
    Timing floor;
    double writeFloorSeconds = 0; // the floor's writes, without its reads, median

    double rowsPerSecond() const { return run.seconds > 0 ? double(rows) / run.seconds : 0; }
    double floorRatio() const { return floor.seconds > 0 ? run.seconds / floor.seconds : 0; }
    double writeFloorRatio() const
    {
        return writeFloorSeconds > 0 ? run.seconds / writeFloorSeconds : 0;
    }
};

void printTable(QTextStream &out, const QVector<TransferResult> &results);
// RESULT <transfer> <school-db> rows=<n> seconds=<s> rows_per_s=<r> floor_ratio=<x>
//        writes_ratio=<y>
QString resultLine(const TransferResult &result);

// A measurement read back from a RESULT line.
struct ParsedResult
{
    QString transfer;
    QString school;
    qint64 rows = 0;
    double rowsPerSecond = 0;
};
QVector<ParsedResult> parseResultLines(const QString &text);

} // namespace exam::bench
