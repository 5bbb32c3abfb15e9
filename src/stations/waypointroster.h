#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kepaprs {

// The waypoints the program has put on the map program, by number, in the order they were last
// updated. The map program hands out the lowest free number; the station store stops updating
// a station whose number is above `kLimit`. Keeping at most `kLimit` waypoints, and making room
// by taking the one updated longest ago off the map, means no station is ever frozen on the map
// however many are heard: the one taken off returns when it is heard again.
class WaypointRoster {
public:
    static constexpr std::int32_t kLimit = 1000;

    WaypointRoster();

    // The waypoint `number` now shows the station `name`, and is the latest updated.
    void touch(std::int32_t number, std::string_view name);
    // The waypoint `number` counts as the latest updated.
    void moveToLatest(std::int32_t number);
    // The waypoint `number` is gone from the map.
    void release(std::int32_t number);
    void clear();

    std::int32_t count() const { return m_count; }
    bool full() const { return m_count >= kLimit; }
    // The waypoint updated longest ago, 0 when there is none.
    std::int32_t oldest() const { return m_next[0]; }
    const std::string &name(std::int32_t number) const { return m_names[static_cast<std::size_t>(number)]; }
    bool holds(std::int32_t number) const
    {
        return inRange(number) && m_linked[static_cast<std::size_t>(number)];
    }

private:
    static bool inRange(std::int32_t number) { return number >= 1 && number <= kLimit; }
    void unlink(std::int32_t number);

    // A ring through slot 0: m_next[0] is the oldest waypoint, m_previous[0] the latest.
    std::vector<std::int32_t> m_next;
    std::vector<std::int32_t> m_previous;
    std::vector<bool> m_linked;
    std::vector<std::string> m_names;
    std::int32_t m_count = 0;
};

} // namespace kepaprs
