#include "batch/terminal.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace exam::batch {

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
    if (on)
        settings.c_lflag |= ECHO;
    else
        settings.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(fd, TCSANOW, &settings);
#endif
}

} // namespace exam::batch
