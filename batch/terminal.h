#pragma once
// The few terminal facts the console needs.
namespace exam::batch {

// The file descriptor is a terminal.
bool isTerminal(int fd);
// Turns the echo of typed characters on a terminal on or off; nothing for other files.
void setEcho(int fd, bool on);
// Brings back the terminal as it was before the echo went off; nothing when it is on. Safe in a
// signal handler.
void restoreTerminal();

} // namespace exam::batch
