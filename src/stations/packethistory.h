#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kepaprs {

// The lines heard lately, so a station's information window can show the last packets it sent.
// One bounded list for all stations rather than one per station: a full feed holds a hundred
// thousand stations, and only the few whose window is opened are ever asked about.
class PacketHistory {
public:
    struct Packet {
        double heard = 0; // local date-time number
        std::string line;
    };

    static constexpr std::size_t kMostLines = 50000;
    static constexpr std::size_t kLongestLine = 512; // what an internet server sends at most

    // A line heard from `station` (its name as the decoder read it).
    void add(std::string_view station, std::string_view line, double heard);
    // The station's packets still kept, newest first, at most `count`.
    std::vector<Packet> of(std::string_view station, std::size_t count) const;
    void clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::string station;
        Packet packet;
    };
    std::deque<Entry> m_entries;
};

} // namespace kepaprs
