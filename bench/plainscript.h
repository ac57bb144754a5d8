#pragma once
// The roster rebuild as a school's IT person might write it in thirty lines instead: the same
// sources read with QSqlQuery, the roster emptied and the same rows inserted with one prepared
// QSqlQuery, all in one transaction of Qt's own. The rebuild is meant to be at least twice as
// fast as this.
#include "bench/floors.h"

#include <QString>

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
    // How many times faster the rebuild is, and its floor.
    double speedup() const { return transferSeconds > 0 ? scriptSeconds / transferSeconds : 0; }
    double floorSpeedup() const
    {
        return floorSeconds > 0 ? scriptSecondsByFloor / floorSeconds : 0;
    }
};

// Runs the script once on the reads and rows of the rebuild's floor `plan`; `table` is the
// roster. False (with `error`) when a statement fails.
bool runPlainScript(const FloorPlan &plan, const QString &table, QString *error);

} // namespace exam::bench
