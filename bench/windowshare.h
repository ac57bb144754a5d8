#pragma once
// What the main window adds to a run: the same transfer with the window's own display
// (label and bar repainted twenty times a second, events processed) and with the console's.
#include "bench/meter.h"

#include <QString>

namespace exam {
class Session;
}

namespace exam::bench {

struct WindowShare
{
    double consoleSeconds = 0; // median of the console runs
    double windowSeconds = 0;  // median of the window runs
    int runs = 0;              // of the window
    QString transfer;
    double ratio() const { return consoleSeconds > 0 ? windowSeconds / consoleSeconds : 0; }
};

// Runs the roster rebuild on `session` alternately with the console's display and in the main
// window (shown on the current platform).
WindowShare measureWindowShare(Session &session, const Limits &limits);

} // namespace exam::bench
