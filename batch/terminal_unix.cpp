#include "batch/terminal.h"

#include <csignal>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace exam::batch {

namespace {

// The terminal as it was before the echo went off, for a signal that ends the program meanwhile.
termios savedTerminal{};
volatile sig_atomic_t savedFd = -1;
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The ending signals that had no handler of their own when the echo went off.
bool handledHere[std::size(EndingSignals)] = {};

extern "C" void restoreAndEnd(int signal)
{
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void restoreTerminal()
{
    if (savedFd >= 0)
        tcsetattr(savedFd, TCSANOW, &savedTerminal);
}

bool isTerminal(int fd)
{
    return isatty(fd) == 1;
}

void useUtf8Console() {}

void restoreConsoleCodePages() {}

QString decodeTypedLine(int, const QByteArray &line)
{
    return QString::fromUtf8(line);
}

void setEcho(int fd, bool on)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return;
    if (on) {
        settings.c_lflag |= ECHO;
        tcsetattr(fd, TCSANOW, &settings);
        savedFd = -1;
        for (size_t i = 0; i < std::size(EndingSignals); ++i) {
            if (handledHere[i])
                std::signal(EndingSignals[i], SIG_DFL);
            handledHere[i] = false;
        }
        return;
    }
    // Ctrl+C at the prompt must not leave the terminal without echo. A signal that already has
    // a handler (the run's interruption) restores the echo through restoreTerminal().
    savedTerminal = settings;
    savedFd = fd;
    for (size_t i = 0; i < std::size(EndingSignals); ++i) {
        struct sigaction current = {};
        sigaction(EndingSignals[i], nullptr, &current);
        handledHere[i] = current.sa_handler == SIG_DFL;
        if (handledHere[i])
            std::signal(EndingSignals[i], restoreAndEnd);
    }
    settings.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(fd, TCSANOW, &settings);
}

} // namespace exam::batch
