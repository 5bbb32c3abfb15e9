#include "stations/framepacer.h"

#include <utility>

namespace kepaprs {

FramePacer::FramePacer(std::function<void()> show, int intervalMs, QObject *parent)
    : QObject(parent), m_show(std::move(show))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_show(); });
}

void FramePacer::request()
{
    if (!m_timer.isActive())
        m_timer.start();
}

} // namespace kepaprs
