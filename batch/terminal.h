#pragma once
// The few terminal facts the console needs.
namespace exam::batch {

// The file descriptor is a terminal.
bool isTerminal(int fd);
// Turns the echo of typed characters on a terminal on or off; nothing for other files.
void setEcho(int fd, bool on);

} // namespace exam::batch
