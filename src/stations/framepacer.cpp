#include "stations/framepacer.h"

#include <chrono>
#include <utility>

namespace kepaprs {

FramePacer::FramePacer(std::function<void()> show, int intervalMs, QObject *parent)
    : QObject(parent), m_show(std::move(show)), m_intervalMs(intervalMs)
{
    m_timer.setSingleShot(true);
    // A coarse timer may be moved by a twentieth of its interval to meet other wake-ups, which
    // would part pacers that aim at the same beat.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_show(); });
}

void FramePacer::request()
{
    if (m_timer.isActive())
        return;
    // Every pacer of an interval shows on the same beat of the monotonic clock (within the
    // millisecond after it), so the changes of the table, the texts and the map come together and
    // each window paints and goes to the display about once a frame, not once for each of them.
    using namespace std::chrono;
    const auto interval = duration_cast<nanoseconds>(milliseconds(m_intervalMs));
    const nanoseconds untilBeat = interval - steady_clock::now().time_since_epoch() % interval;
    m_timer.start(ceil<milliseconds>(untilBeat));
}

} // namespace kepaprs
