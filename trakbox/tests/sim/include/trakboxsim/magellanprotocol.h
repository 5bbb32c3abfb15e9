#pragma once

#include "trakboxsim/waypoint.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sentences of the Magellan serial protocol: "$body*XX\r\n" with an XOR checksum.
namespace trakboxsim::magellan {

std::uint8_t checksum(std::string_view body);
// "$body*XX\r\n", XX the checksum in upper-case hexadecimal.
std::string frame(std::string_view body);

struct Sentence {
    std::string body; // between "$" and "*"
    bool hasChecksum = false;
    bool checksumOk = false; // the two digits after "*" match (either case)
};

// One received line, with or without its CR LF; empty when it does not start with "$".
std::optional<Sentence> parseLine(std::string_view line);
std::vector<std::string> splitFields(std::string_view body);

// A PMGNWPL body: latitude and longitude as degrees and minutes with three decimals, then either
// altitude, unit "M", name, comment and icon "a", or (without altitude) name, comment and icon.
std::string encodeWaypoint(const Waypoint &waypoint, bool withAltitude);
// Reads both forms (told apart by field 6 being "M" or "F"); feet become metres.
std::optional<Waypoint> decodeWaypoint(std::string_view body);

} // namespace trakboxsim::magellan
