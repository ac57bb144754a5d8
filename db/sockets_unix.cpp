/*
 * Finds the process's sockets by running fstat on each open descriptor and keeping those that are
 * sockets, recorded with their device and inode. shutDownSocket later repeats that check on the
 * stored descriptor and shuts it down only when the same device and inode still answer, so it
 * relies on an identity taken earlier by openSockets.
 */
#include "db/sockets.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace exam {

namespace {

bool socketAt(int descriptor, SocketId &socket)
{
    struct stat status = {};
    if (fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    socket.descriptor = descriptor;
    socket.device = static_cast<unsigned long long>(status.st_dev);
    socket.inode = static_cast<unsigned long long>(status.st_ino);
    return true;
}

} // namespace

std::vector<SocketId> openSockets()
{
    std::vector<SocketId> sockets;
    SocketId socket;
    // Linux lists the open descriptors; elsewhere every possible number is tried.
    if (DIR *folder = opendir("/proc/self/fd")) {
        while (const dirent *entry = readdir(folder)) {
            char *end = nullptr;
            const long descriptor = std::strtol(entry->d_name, &end, 10);
            // Entries such as "." and ".." parse no digits and are skipped; the listing's own
            // descriptor is a directory, so fstat rejects it.
            if (end != entry->d_name && *end == '\0' && socketAt(int(descriptor), socket))
                sockets.push_back(socket);
        }
        closedir(folder);
        return sockets;
    }
    rlimit limit = {};
    int highest = 1024;
    // An unlimited soft limit keeps 1024. A finite one is used up to 65536: a limit of 4096 tries
    // descriptors 0 to 4095.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        highest = int(limit.rlim_cur < 65536 ? limit.rlim_cur : 65536);
    for (int descriptor = 0; descriptor < highest; ++descriptor) {
        if (socketAt(descriptor, socket))
            sockets.push_back(socket);
    }
    return sockets;
}

void shutDownSocket(const SocketId &socket)
{
    SocketId now;
    if (socketAt(socket.descriptor, now) && now.device == socket.device &&
        now.inode == socket.inode)
        shutdown(socket.descriptor, SHUT_RDWR);
}

} // namespace exam
