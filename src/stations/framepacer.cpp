#include "stations/framepacer.h"

#include <chrono>
#include <utility>

namespace kepaprs {

FramePacer::FramePacer(std::function<void()> show, int intervalMs, QObject *parent)
    : QObject(parent), m_show(std::move(show)), m_intervalMs(intervalMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_show(); });
}

void FramePacer::request()
{
    if (m_timer.isActive())
        return;
    // Every pacer of an interval shows on the same beat of the monotonic clock, so the changes of
    // the table, the texts and the map meet in one pass of the event loop and each window paints
    // and goes to the display once a frame, not once for each of them. Qt rounds a coarse timer's
    // wake-up to whole milliseconds, which puts timers started a fraction apart on one beat.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    m_timer.start(static_cast<int>(m_intervalMs - now % m_intervalMs));
}

} // namespace kepaprs
