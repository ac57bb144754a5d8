#pragma once
// The reads a piece of work makes, as they were asked: each query with its values and the
// connection it ran on. Reading through openSnapshot() or SqliteCursor::open() adds to the trace
// that is alive at the time, if any; with none alive a read costs one pointer test more.
// The benchmark runs a transfer under a trace and replays its reads in the transfer's floor, so
// that the floor reads exactly what the transfer reads.
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVector>

namespace exam {

struct TracedRead
{
    QSqlDatabase db;
    QString sql;
    QVariantList params;
    bool cursor = false; // read row by row through SqliteCursor, not into a snapshot
};

class ReadTrace
{
public:
    // Traces the reads of this thread until destroyed; a trace started meanwhile takes them
    // until it ends.
    ReadTrace();
    ~ReadTrace();
    ReadTrace(const ReadTrace &) = delete;
    ReadTrace &operator=(const ReadTrace &) = delete;

    const QVector<TracedRead> &reads() const { return m_reads; }

    // Called by the read functions.
    static void add(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                    bool cursor = false);

private:
    QVector<TracedRead> m_reads;
    ReadTrace *m_previous;
};

} // namespace exam
