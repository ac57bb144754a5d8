#include "batch/interruption.h"

#include "batch/runend.h"
#include "batch/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace exam::batch {

namespace {

int wakePipe[2] = {-1, -1};

extern "C" void onSignal(int signal)
{
    // Only what a signal handler may do: the echo comes back at once, the rest happens in the
    // thread that waits on the pipe.
    restoreTerminal();
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &number, 1);
}

void waitForSignal()
{
    unsigned char number = 0;
    for (;;) {
        const ssize_t got = read(wakePipe[0], &number, 1);
        if (got == 1) {
            endRunUnlessChanged(number);
            std::signal(number, SIG_DFL);
            std::raise(number);
            std::_Exit(128 + number);
        }
        if (got == 0 || errno != EINTR)
            return;
    }
}

} // namespace

void endRunOnInterruption()
{
    if (pipe(wakePipe) != 0)
        return;
    for (int end : wakePipe)
        fcntl(end, F_SETFD, FD_CLOEXEC);
    std::thread(waitForSignal).detach();
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a driver's read must not fail because a signal came by.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace exam::batch
