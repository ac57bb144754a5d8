#include "batch/terminal.h"

#include <qt_windows.h>

#include <io.h>

namespace exam::batch {

namespace {

// The console's input mode before the echo went off, for a console event that ends the program
// meanwhile. Console events are handled in a thread of their own, where SetConsoleMode is allowed.
HANDLE savedConsole = INVALID_HANDLE_VALUE;
DWORD savedMode = 0;
// The console's output code page before the program switched it to UTF-8; 0 when not switched.
UINT savedOutputCodePage = 0;

BOOL WINAPI restoreOnEvent(DWORD)
{
    restoreTerminal();
    return FALSE; // the next handler (or the default one, which ends the program) runs too
}

HANDLE consoleOf(int fd)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle
                                                                           : INVALID_HANDLE_VALUE;
}

} // namespace

void restoreTerminal()
{
    if (savedConsole != INVALID_HANDLE_VALUE)
        SetConsoleMode(savedConsole, savedMode);
}

bool isTerminal(int fd)
{
    // A console only: _isatty() also says yes for NUL, where "2>NUL" would swallow the prompt.
    return consoleOf(fd) != INVALID_HANDLE_VALUE;
}

void useUtf8Console()
{
    if (consoleOf(1) == INVALID_HANDLE_VALUE && consoleOf(2) == INVALID_HANDLE_VALUE)
        return;
    const UINT current = GetConsoleOutputCP();
    if (current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        savedOutputCodePage = current;
}

void restoreConsoleCodePages()
{
    if (savedOutputCodePage != 0)
        SetConsoleOutputCP(savedOutputCodePage);
    savedOutputCodePage = 0;
}

QString decodeTypedLine(int fd, const QByteArray &line)
{
    if (consoleOf(fd) == INVALID_HANDLE_VALUE || line.isEmpty())
        return QString::fromUtf8(line);
    const UINT codePage = GetConsoleCP();
    const int size =
        MultiByteToWideChar(codePage, 0, line.constData(), int(line.size()), nullptr, 0);
    if (size <= 0)
        return QString::fromUtf8(line);
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(codePage, 0, line.constData(), int(line.size()),
                        reinterpret_cast<wchar_t *>(text.data()), size);
    return text;
}

void setEcho(int fd, bool on)
{
    const HANDLE console = consoleOf(fd);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
        return;
    if (on) {
        SetConsoleMode(console, mode | ENABLE_ECHO_INPUT);
        if (savedConsole != INVALID_HANDLE_VALUE)
            SetConsoleCtrlHandler(restoreOnEvent, FALSE);
        savedConsole = INVALID_HANDLE_VALUE;
        return;
    }
    // Ctrl+C at the prompt must not leave the console without echo. Handlers run last added
    // first, so this one comes before the run's interruption handler.
    savedConsole = console;
    savedMode = mode;
    SetConsoleCtrlHandler(restoreOnEvent, TRUE);
    SetConsoleMode(console, mode & ~DWORD(ENABLE_ECHO_INPUT));
}

} // namespace exam::batch
