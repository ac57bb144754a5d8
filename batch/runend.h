#pragma once
// What an interruption does once it is known, the same on every platform.
namespace exam::batch {

// Called outside any signal handler when `signal` asks the run to end: lets a commit in progress
// finish and holds the rest. When nothing was committed, prints that nothing was changed and ends
// the program with 128 plus the signal's number. Otherwise returns, for the caller to end the
// program as the signal would have without this handling.
void endRunUnlessChanged(int signal);

} // namespace exam::batch
