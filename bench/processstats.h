#pragma once

#include <QtGlobal>

namespace kepaprs::bench {

// Seconds of CPU the process has used, user and system, as /proc counts them.
double CpuSeconds(qint64 pid);

// The process's resident memory in megabytes, as /proc counts it.
double ResidentMegabytes(qint64 pid);

} // namespace kepaprs::bench
