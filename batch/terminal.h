#pragma once
// The few terminal facts the console needs.
#include <QByteArray>
#include <QString>

namespace exam::batch {

// The file descriptor is a terminal.
bool isTerminal(int fd);
// Turns the echo of typed characters on a terminal on or off; nothing for other files.
void setEcho(int fd, bool on);
// Brings back the terminal as it was before the echo went off; nothing when it is on. Safe in a
// signal handler.
void restoreTerminal();

// The program writes UTF-8. A Windows console shows its own code page (950 on a Traditional
// Chinese system), so while the program runs its output is switched to UTF-8, and
// restoreConsoleCodePages() switches it back. Nothing for redirected streams, nor on systems
// whose terminals take UTF-8 already.
void useUtf8Console();
// Safe in a signal handler, and called again without harm.
void restoreConsoleCodePages();
// The text of a line typed at the terminal on `fd`: in the console's input code page on Windows
// (its input is left as it is, where UTF-8 would lose characters), UTF-8 elsewhere.
QString decodeTypedLine(int fd, const QByteArray &line);

} // namespace exam::batch
