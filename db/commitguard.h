#pragma once
// Commits that an interruption must not tear apart. While a CommitGuard lives, a front-end that
// ends the program on a signal (the batch front-end on Ctrl+C or a termination request) waits
// for it to end. One guard can span several commits that belong together, such as a school
// database commit and the marking database commit after it; guards nest.
namespace exam {

class CommitGuard
{
public:
    CommitGuard();
    ~CommitGuard();
    CommitGuard(const CommitGuard &) = delete;
    CommitGuard &operator=(const CommitGuard &) = delete;

    // The commit went through: from now on the program has changed data.
    void committed();
};

// For the front-end's interruption: waits until no guard is alive and keeps new ones from
// starting for the rest of the process. True when some commit has gone through before.
bool holdCommits();

} // namespace exam
