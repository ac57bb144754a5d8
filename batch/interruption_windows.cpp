#include "batch/interruption.h"

#include "batch/runend.h"
#include "batch/terminal.h"

#include <qt_windows.h>

#include <csignal>

namespace exam::batch {

namespace {

// Windows calls this in a thread of its own, not in a signal handler.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    int signal = 0;
    switch (event) {
    case CTRL_C_EVENT:
        signal = SIGINT;
        break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        signal = SIGTERM;
        break;
    default:
        return FALSE;
    }
    restoreTerminal();
    endRunUnlessChanged(signal);
    // Something was committed: the default handler ends the program as it would have anyway.
    return FALSE;
}

} // namespace

void endRunOnInterruption()
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

} // namespace exam::batch
