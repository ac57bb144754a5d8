#include "batch/runend.h"

#include "batch/batchtexts.h"
#include "batch/terminal.h"
#include "db/commitguard.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace exam::batch {

namespace {

QString signalName(int signal)
{
    return signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
}

} // namespace

void endRunUnlessChanged(int signal)
{
    const bool changed = holdCommits();
    std::fflush(stdout);
    if (changed) {
        restoreConsoleCodePages(); // the program ends right after
        return;
    }
    // After a progress bar on a terminal the note starts on a line of its own.
    const QByteArray text = (isTerminal(2) ? QByteArray("\n") : QByteArray()) +
                            texts::Interrupted.arg(signalName(signal)).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
    restoreConsoleCodePages();
    std::_Exit(128 + signal);
}

} // namespace exam::batch
