#pragma once
// One pass of the benchmark over one kind of school database: the school is generated, every
// transfer runs on it in the order a school runs them in a term, and then the floors.
#include "bench/benchschool.h"
#include "bench/plainscript.h"
#include "bench/report.h"
#include "bench/windowshare.h"

#include <optional>
#include <QVector>

namespace exam::bench {

struct PassOptions
{
    devdata::SchoolSize size;
    quint32 seed = 20240601;
    bool measureWindow = false; // also the window's share, on the roster rebuild
    Limits limits;
    // The transfers to measure (all when empty); the others run once, unmeasured, for the
    // state that the later ones need.
    QStringList only;
    // Every index of the marking database dropped before the run, as in a file the marking
    // program made without any; the results' school is named "<kind>-unindexed".
    bool unindexed = false;
};

struct PassOutcome
{
    QVector<TransferResult> results;
    std::optional<WindowShare> windowShare;
    std::optional<ScriptComparison> plainScript; // the roster rebuild against the plain script
};

bool runSchoolPass(SchoolKind kind, const DataSources &sources, const PassOptions &options,
                   PassOutcome &outcome, QString *error);

} // namespace exam::bench
