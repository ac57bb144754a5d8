#pragma once
// Ctrl+C or a termination request (SIGINT, SIGTERM; on Windows the console's Ctrl+C, Ctrl+Break
// and close events) during a batch run: a commit in progress is let finish, then the run ends
// without committing anything more, which leaves both databases as they were (the marking
// database rolls back what the run had not committed, the school database's server rolls back
// when the connection drops). It prints that nothing was changed and exits with 128 plus the
// signal's number. Once some commit has gone through, the signal ends the program as it would
// without this handling, since "nothing changed" would no longer be true.
namespace exam::batch {

void endRunOnInterruption();

} // namespace exam::batch
