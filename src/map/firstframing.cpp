/*
 * Emits due at most once per arming: immediately when the station count reaches kStations, or when
 * the single-shot delay, started by the first placement while armed, runs out.
 */
#include "map/firstframing.h"

namespace kepaprs {

FirstFraming::FirstFraming(std::chrono::milliseconds delay, QObject *parent) : QObject(parent)
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(delay);
    connect(&m_wait, &QTimer::timeout, this, &FirstFraming::fire);
}

void FirstFraming::stationPlaced(std::size_t stations)
{
    if (!m_armed)
        return;
    if (stations >= kStations)
        fire();
    else if (!m_wait.isActive())
        m_wait.start();
}

void FirstFraming::fire()
{
    if (!m_armed)
        return;
    // Disarming here makes a later timeout or station count do nothing.
    m_armed = false;
    m_wait.stop();
    emit due();
}

} // namespace kepaprs
