#include "bench/growth.h"

#include "bench/floors.h"
#include "bench/silentui.h"
#include "db/session.h"
#include "transfer/transfers.h"

#include <QTextStream>

namespace exam::bench {

namespace {

bool measurePoint(const DataSources &sources, int targetRows, quint32 seed, const Limits &limits,
                  GrowthPoint &point, QString *error)
{
    QTextStream log(stderr);
    const devdata::DemoTerm term;
    point.targetRows = targetRows;
    std::unique_ptr<BenchSchool> school = BenchSchool::create(SchoolKind::Sqlite, sources, error);
    if (!school || !school->generate(devdata::schoolForRosterRows(targetRows), term, seed, error))
        return false;
    BenchMarkingFolder marking;
    if (!marking.create(error))
        return false;
    std::unique_ptr<Session> session = openBenchSession(*school, marking, term, error);
    if (!session)
        return false;
    // What the roster reads: the students and the class-subjects.
    SilentUi ui(IdYes);
    importStudents(*session, ui);
    importCourses(*session, ui);

    FloorPlan plan;
    const PairTiming timing = measureInTurn(
        Work{[&] { importRosterFromSettings(*session, ui); }, {}},
        [&] { plan = rosterInsertFloor(session->markingConnection(), session->examNumber); },
        Work{[&] { runFloor(plan); }, [&] { resetFloor(plan); }}, limits);
    point.timing = timing.first;
    point.floor = timing.second;
    point.rows = plan.rows.size();
    const QString floorError = plan.error;
    // The peak of a rebuild over a full roster (its rows are read first), with nothing of the
    // floor's in memory.
    plan = FloorPlan();
    point.timing.peakMb =
        measure(Work{[&] { importRosterFromSettings(*session, ui); }, {}}, Limits{0, 1, 1}).peakMb;
    log << "  roster rebuild of " << point.rows
        << " rows: " << QString::number(point.timing.seconds, 'f', 4) << " s ("
        << QString::number(point.secondsPerRow() * 1e6, 'f', 2) << " µs a row), floor "
        << QString::number(point.floor.seconds, 'f', 4) << " s ("
        << QString::number(point.floorSecondsPerRow() * 1e6, 'f', 2) << " µs a row), "
        << point.timing.runs << "/" << point.floor.runs << " runs, peak "
        << QString::number(point.timing.peakMb, 'f', 1) << " MB" << Qt::endl;
    if (!floorError.isEmpty())
        log << "  warning: floor: " << floorError << Qt::endl;
    if (point.rows == 0) {
        if (error)
            *error = QStringLiteral("the roster import wrote no rows; last message: ") +
                     ui.messages().value(ui.messages().size() - 1);
        return false;
    }
    return true;
}

} // namespace

bool measureGrowth(const DataSources &sources, int smallerRows, int largerRows, quint32 seed,
                   const Limits &limits, Growth &growth, QString *error)
{
    QTextStream(stderr) << "== growth of the roster import (school database: sqlite)" << Qt::endl;
    // The goal is a ratio of two medians, so each gets more runs than a transfer's figure: the
    // smaller school's run is short enough for a shared machine's noise to move it by a tenth.
    Limits growthLimits = limits;
    if (growthLimits.budgetSeconds > 0)
        growthLimits.budgetSeconds = qMax(growthLimits.budgetSeconds, 6.0);
    return measurePoint(sources, smallerRows, seed, growthLimits, growth.smaller, error) &&
           measurePoint(sources, largerRows, seed, growthLimits, growth.larger, error);
}

} // namespace exam::bench
