#pragma once
// The sockets a database driver opened, found as the ones that appeared while it connected, and
// cut when a call on them has to end: a read or write blocked on a shut-down socket returns at
// once, which no time-out inside a driver can promise when the server has stopped answering.
// POSIX systems only; elsewhere no socket is found and nothing is cut.
#include <vector>

namespace exam {

struct SocketId
{
    int descriptor = -1;
    // The descriptor's file, so that a number reused for something else is never cut.
    unsigned long long device = 0;
    unsigned long long inode = 0;
};

// Every socket the process has open now.
std::vector<SocketId> openSockets();

// Shuts `socket` down in both directions while its descriptor still holds that socket.
// Safe to call from any thread.
void shutDownSocket(const SocketId &socket);

} // namespace exam
