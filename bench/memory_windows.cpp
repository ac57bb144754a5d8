#include "bench/meter.h"

#include <qt_windows.h>

#include <psapi.h>

namespace exam::bench {

bool resetPeakMemory()
{
    // Windows keeps the peak working set for the life of the process.
    return false;
}

double peakMemoryMb()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return double(counters.PeakWorkingSetSize) / 1024.0 / 1024.0;
}

} // namespace exam::bench
