/*
 * Keeps recent raw lines in one bounded list shared by all stations, each tagged with its station;
 * of returns one station's newest lines.
 */
#include "stations/packethistory.h"

#include "stations/namefold.h"

namespace kepaprs {

void PacketHistory::add(std::string_view station, std::string_view line, double heard)
{
    if (station.empty())
        return;
    // The oldest line overall goes, whatever station it belongs to; each line is cut to
    // kLongestLine bytes.
    if (m_entries.size() >= kMostLines)
        m_entries.pop_front();
    m_entries.push_back({std::string(station), {heard, std::string(line.substr(0, kLongestLine))}});
}

std::vector<PacketHistory::Packet> PacketHistory::of(std::string_view station, std::size_t count) const
{
    std::vector<Packet> packets;
    // Newest first, names compared without regard to case, stopping once count lines are found.
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend() && packets.size() < count; ++entry) {
        if (EqualFolded(entry->station, station))
            packets.push_back(entry->packet);
    }
    return packets;
}

} // namespace kepaprs
