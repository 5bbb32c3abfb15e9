#include "stations/waypointroster.h"

namespace kepaprs {

namespace {

constexpr std::size_t kSlots = WaypointRoster::kLimit + 1;

std::size_t At(std::int32_t number)
{
    return static_cast<std::size_t>(number);
}

} // namespace

WaypointRoster::WaypointRoster()
    : m_next(kSlots, 0), m_previous(kSlots, 0), m_linked(kSlots, false), m_names(kSlots)
{
}

void WaypointRoster::touch(std::int32_t number, std::string_view name)
{
    // Numbers above the limit are the station store's to refuse; they take no place here.
    if (!inRange(number))
        return;
    moveToLatest(number);
    m_names[At(number)].assign(name);
}

void WaypointRoster::moveToLatest(std::int32_t number)
{
    if (!inRange(number))
        return;
    unlink(number);
    const std::int32_t latest = m_previous[0];
    m_next[At(latest)] = number;
    m_previous[At(number)] = latest;
    m_next[At(number)] = 0;
    m_previous[0] = number;
    m_linked[At(number)] = true;
    ++m_count;
}

void WaypointRoster::release(std::int32_t number)
{
    if (inRange(number))
        unlink(number);
}

void WaypointRoster::unlink(std::int32_t number)
{
    if (!m_linked[At(number)])
        return;
    const std::int32_t before = m_previous[At(number)];
    const std::int32_t after = m_next[At(number)];
    m_next[At(before)] = after;
    m_previous[At(after)] = before;
    m_linked[At(number)] = false;
    --m_count;
}

void WaypointRoster::clear()
{
    m_next.assign(kSlots, 0);
    m_previous.assign(kSlots, 0);
    m_linked.assign(kSlots, false);
    m_count = 0;
}

} // namespace kepaprs
