/*
 * Keeps a per-thread chain of live traces linked through m_previous: each constructor pushes
 * itself, each destructor restores the one before, and add records only into the innermost.
 */
#include "db/readtrace.h"

namespace exam {

namespace {

constinit thread_local ReadTrace *current = nullptr;

} // namespace

ReadTrace::ReadTrace() : m_previous(current)
{
    current = this;
}

ReadTrace::~ReadTrace()
{
    current = m_previous;
}

void ReadTrace::add(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                    bool cursor)
{
    if (current)
        current->m_reads.append({db, sql, params, cursor});
}

} // namespace exam
