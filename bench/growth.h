#pragma once
// How the roster import grows with the rows: the same import on a smaller and a larger school,
// and the memory the larger one needs.
#include "bench/benchschool.h"
#include "bench/meter.h"

namespace exam::bench {

struct GrowthPoint
{
    int targetRows = 0; // asked of the generator
    qint64 rows = 0;    // roster rows written
    Timing timing;
    Timing floor; // the same rows as single inserts
    double secondsPerRow() const { return rows > 0 ? timing.seconds / double(rows) : 0; }
    double floorSecondsPerRow() const { return rows > 0 ? floor.seconds / double(rows) : 0; }
};

struct Growth
{
    GrowthPoint smaller;
    GrowthPoint larger;
    // Time per row at the larger size against the smaller.
    double ratio() const
    {
        return smaller.secondsPerRow() > 0 ? larger.secondsPerRow() / smaller.secondsPerRow() : 0;
    }
    // The same for the floor: how much of the growth the database itself brings.
    double floorRatio() const
    {
        return smaller.floorSecondsPerRow() > 0
                   ? larger.floorSecondsPerRow() / smaller.floorSecondsPerRow()
                   : 0;
    }
};

// The roster rebuild on SQLite schools of about `smallerRows` and `largerRows` roster rows.
bool measureGrowth(const DataSources &sources, int smallerRows, int largerRows, quint32 seed,
                   const Limits &limits, Growth &growth, QString *error);

} // namespace exam::bench
