/*
 * Times repeated runs of a piece of work and records their peak memory. Runs keeps one piece's
 * times, running total and peaks, and measure and measureInTurn decide how often to call runOnce
 * before reading the median back through timing().
 */
#include "bench/meter.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QVector>

namespace exam::bench {

namespace {

// Collects the runs of one piece of work.
class Runs
{
public:
    // Holds only a reference, so the Work must outlive this Runs.
    explicit Runs(const Work &work) : m_work(work) {}

    void runOnce()
    {
        if (m_work.prepare)
            m_work.prepare();
        // The reset comes after prepare, so prepare's own peak is dropped. Its result is ignored:
        // where the reset fails, the peak covers the whole process.
        resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        m_work.run();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const double peak = peakMemoryMb();
        if (m_times.isEmpty())
            m_firstPeakMb = peak;
        m_peakMb = std::max(m_peakMb, peak);
        m_times.append(seconds);
        m_total += seconds;
    }

    int count() const { return int(m_times.size()); }
    double firstPeakMb() const { return m_firstPeakMb; }
    double total() const { return m_total; }

    Timing timing() const
    {
        QVector<double> times = m_times;
        std::sort(times.begin(), times.end());
        const qsizetype n = times.size();
        Timing timing;
        timing.runs = int(n);
        timing.peakMb = m_peakMb;
        if (n > 0)
            timing.seconds = n % 2 ? times.at(n / 2) : (times.at(n / 2 - 1) + times.at(n / 2)) / 2;
        return timing;
    }

private:
    const Work &m_work;
    QVector<double> m_times;
    double m_total = 0;
    double m_peakMb = 0;
    double m_firstPeakMb = 0;
};

} // namespace

Timing measure(const Work &work, const Limits &limits)
{
    Runs runs(work);
    // The do-while gives at least one run. With 5 min runs, 15 max runs and a 2 s budget, 0.3 s
    // runs stop after 7 (2.1 s), and 0.01 s runs stop at 15.
    do
        runs.runOnce();
    while (runs.count() < limits.maxRuns &&
           (runs.count() < limits.minRuns || runs.total() < limits.budgetSeconds));
    return runs.timing();
}

PairTiming measureInTurn(const Work &first, const std::function<void()> &between,
                         const Work &second, const Limits &limits)
{
    Runs a(first);
    Runs b(second);
    a.runOnce();
    if (between)
        between();
    do {
        b.runOnce();
        // The budget is doubled because both pieces spend it, and `first` gets a turn after each
        // `second` run until the same limits are met.
        if (b.count() < limits.minRuns || a.total() + b.total() < 2 * limits.budgetSeconds)
            a.runOnce();
    } while (b.count() < limits.maxRuns &&
             (b.count() < limits.minRuns || a.total() + b.total() < 2 * limits.budgetSeconds));
    PairTiming timing{a.timing(), b.timing()};
    // Later runs of `first` share the process with what `between` built.
    timing.first.peakMb = a.firstPeakMb();
    return timing;
}

} // namespace exam::bench
