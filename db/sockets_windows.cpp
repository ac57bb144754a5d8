#include "db/sockets.h"

namespace exam {

// Windows: a driver's sockets cannot be told from the process's other handles; the statement
// time-out set on each statement is all there is.
std::vector<SocketId> openSockets()
{
    return {};
}

void shutDownSocket(const SocketId &) {}

} // namespace exam
