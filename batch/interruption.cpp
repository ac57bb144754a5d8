#include "batch/interruption.h"

#include "batch/batchtexts.h"
#include "batch/terminal.h"
#include "db/commitguard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#endif

namespace exam::batch {

namespace {

QString signalName(int signal)
{
    return signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
}

// Runs in a thread of its own, never in a signal handler.
[[noreturn]] void endRun(int signal)
{
    const bool changed = holdCommits();
    std::fflush(stdout);
#ifndef Q_OS_WIN
    if (changed) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
#endif
    if (!changed) {
        // After a progress bar on a terminal the note starts on a line of its own.
        const QByteArray text = (isTerminal(2) ? QByteArray("\n") : QByteArray()) +
                                texts::Interrupted.arg(signalName(signal)).toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    }
    std::_Exit(128 + signal);
}

#ifdef Q_OS_WIN

BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
        endRun(SIGINT);
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        endRun(SIGTERM);
    default:
        return FALSE;
    }
}

#else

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
        if (got == 1)
            endRun(number);
        if (got == 0 || errno != EINTR)
            return;
    }
}

#endif

} // namespace

void endRunOnInterruption()
{
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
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
#endif
}

} // namespace exam::batch
