/*
 * Reports and resets the process's peak resident memory, reading the kernel's high-water mark from
 * /proc and falling back to getrusage.
 */
#include "bench/meter.h"

#include <QFile>

#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace exam::bench {

bool resetPeakMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    // "5" resets the peak resident size of the process (Linux 4.0 and later).
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

double peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("VmHWM:")) {
                // "VmHWM:   12345 kB" yields "12345" once the six-character label and the unit are
                // cut, so 12345 / 1024 ≈ 12.06 MB.
                const QByteArray kb = line.mid(6).trimmed().split(' ').value(0);
                return kb.toDouble() / 1024.0;
            }
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kB on Linux
}

} // namespace exam::bench
