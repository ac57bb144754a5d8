#include "db/commitguard.h"

#include <atomic>
#include <mutex>

namespace exam {

namespace {

std::recursive_mutex &commitLock()
{
    // Never destroyed: the interruption may hold it while the process ends.
    static auto *lock = new std::recursive_mutex;
    return *lock;
}

std::atomic<bool> anyCommitted{false};

} // namespace

CommitGuard::CommitGuard()
{
    commitLock().lock();
}

CommitGuard::~CommitGuard()
{
    commitLock().unlock();
}

void CommitGuard::committed()
{
    anyCommitted = true;
}

bool holdCommits()
{
    commitLock().lock();
    return anyCommitted;
}

} // namespace exam
