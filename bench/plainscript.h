#pragma once
// The roster rebuild as a school's IT person might write it in thirty lines instead, to measure
// the rebuild against: the same sources read with QSqlQuery, the roster emptied and the same rows
// built and inserted with one prepared QSqlQuery, all in one transaction of Qt's own. The
// rebuild is meant to be at least twice as fast as this.
#include "bench/floors.h"

#include <QByteArray>
#include <QString>

namespace exam {
class Session;
}

namespace exam::bench {

struct ScriptComparison
{
    double transferSeconds = 0; // the rebuild, median
    double scriptSeconds = 0;   // the script, median
    int runs = 0;               // of each
    // The rebuild's floor measured in turn with the script once more: what any writer of the
    // same single-row statements could reach at best.
    double floorSeconds = 0;
    double scriptSecondsByFloor = 0;
    // The rebuild measured in turn with the script's inserts alone (its rows handed to it, as
    // no real script has them): how much of the script is SQLite's own work.
    double transferSecondsByInserts = 0;
    double insertsSeconds = 0;
    bool sameRows = false; // the script left the roster exactly as the rebuild does
    // How many times faster the rebuild is, and its floor.
    double speedup() const { return transferSeconds > 0 ? scriptSeconds / transferSeconds : 0; }
    double floorSpeedup() const
    {
        return floorSeconds > 0 ? scriptSecondsByFloor / floorSeconds : 0;
    }
    double insertsSpeedup() const
    {
        return transferSecondsByInserts > 0 ? insertsSeconds / transferSecondsByInserts : 0;
    }
};

// Runs the script once on the session's current assessment. False (with `error`) when a
// statement fails.
bool runPlainScript(Session &session, QString *error);

// The script's inserts alone: the reads of the rebuild's floor `plan` run and thrown away, then
// the roster `table` emptied and the plan's rows inserted. False (with `error`) when a
// statement fails.
bool runInsertScript(const FloorPlan &plan, const QString &table, QString *error);

// A digest of every value of `table` in row order; empty when it cannot be read.
QByteArray tableDigest(QSqlDatabase db, const QString &table);

} // namespace exam::bench
