#pragma once
// Wall time and peak resident memory of measured pieces of work.
#include <functional>
#include <QString>

namespace exam::bench {

// Starts a new peak: memory freed earlier goes back to the system and the kernel forgets the
// highest resident size seen so far. False where the kernel does not allow it; the peak then
// covers the whole process.
bool resetPeakMemory();
// Highest resident size since the last reset (or since the start), in MB.
double peakMemoryMb();

struct Timing
{
    double seconds = 0; // the median of the runs
    int runs = 0;
    double peakMb = 0; // the highest of the runs
};

// One piece of work: `prepare` runs untimed before every timed `run`.
struct Work
{
    std::function<void()> run;
    std::function<void()> prepare;
};

struct Limits
{
    double budgetSeconds = 2.0; // short work is repeated until this much time is used
    int minRuns = 5;
    int maxRuns = 15;
};

// Runs `work` at least limits.minRuns times and then until the budget is used.
Timing measure(const Work &work, const Limits &limits);

struct PairTiming
{
    Timing first;
    Timing second;
};

// Two pieces of work measured in turn, so that both meet the same state of a shared machine:
// `first` runs once, then `between` (untimed, once), then `second` and `first` alternately.
// The peak memory of `first` is that of its first run, before `between` built anything.
PairTiming measureInTurn(const Work &first, const std::function<void()> &between,
                         const Work &second, const Limits &limits);

} // namespace exam::bench
