/*
 * Reads milliseconds since 1970 from the coarse realtime clock where the platform has one, else
 * from QDateTime.
 */
#include "base/clock.h"

#include <ctime>

namespace kepaprs {

qint64 SystemClock::currentMSecsSinceEpoch() const
{
#ifdef CLOCK_REALTIME_COARSE
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0)
        return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace kepaprs
