#pragma once

#include <optional>
#include <string_view>

namespace kepaprs {

// A position read from one NMEA 0183 sentence.
struct NmeaFix {
    double latitude = 0;                  // signed decimal degrees
    double longitude = 0;                 // signed decimal degrees
    std::optional<double> course;         // degrees true (RMC)
    std::optional<double> speedKnots;     // (RMC)
    std::optional<double> altitudeMetres; // (GGA)
    bool valid = false;                   // RMC status "A", or GGA fix quality above 0
};

// Reads an RMC or GGA sentence of any talker ("$GPRMC", "$GNGGA", ...). A checksum ("*hh") is
// checked when present, and may be missing; a trailing CR LF is ignored. Any other sentence, a
// wrong checksum, or missing or malformed coordinates give no fix.
std::optional<NmeaFix> ParseNmeaFix(std::string_view sentence);

} // namespace kepaprs
