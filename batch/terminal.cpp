#include "batch/terminal.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <csignal>
#include <termios.h>
#include <unistd.h>
#endif

namespace exam::batch {

#ifndef Q_OS_WIN
namespace {

// The terminal as it was before the echo went off, for a signal that ends the program meanwhile.
termios savedTerminal{};
int savedFd = -1;
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restoreAndEnd(int signal)
{
    if (savedFd >= 0)
        tcsetattr(savedFd, TCSANOW, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace
#endif

bool isTerminal(int fd)
{
#ifdef Q_OS_WIN
    return _isatty(fd) != 0;
#else
    return isatty(fd) == 1;
#endif
}

void setEcho(int fd, bool on)
{
#ifdef Q_OS_WIN
    Q_UNUSED(fd);
    Q_UNUSED(on);
#else
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return;
    if (on) {
        settings.c_lflag |= ECHO;
        tcsetattr(fd, TCSANOW, &settings);
        savedFd = -1;
        for (int signal : EndingSignals)
            std::signal(signal, SIG_DFL);
        return;
    }
    // Ctrl+C at the prompt must not leave the terminal without echo.
    savedTerminal = settings;
    savedFd = fd;
    for (int signal : EndingSignals)
        std::signal(signal, restoreAndEnd);
    settings.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(fd, TCSANOW, &settings);
#endif
}

} // namespace exam::batch
