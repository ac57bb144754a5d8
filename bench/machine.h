#pragma once
// The machine a run happened on, for the figures to be read against.
#include <QString>

namespace exam::bench {

// "2 cores, Intel(R) Xeon(R) Processor, 23.5 GB memory"
QString machineDescription();

} // namespace exam::bench
