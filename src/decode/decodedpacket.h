#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kepaprs {

// What the decoder made of the last line. Positions are held as degrees, minutes and seconds per
// axis with the hemisphere in the sign of the degrees (use CoordinateToDecimal); numbers that were
// not in the packet stay 0, texts stay empty.
struct DecodedPacket {
    std::int32_t PacketsReceived = 0; // lines of more than 2 characters offered since start
    std::int32_t PacketsDecoded = 0;  // lines reported as decoded since start
    bool PositionValid = false;
    // The position was written compressed while compressed positions are off: a line the user may
    // be missing.
    bool CompressedSkipped = false;
    std::string Source;   // source callsign, or an object's name
    std::string DestPath; // destination and digipeater path as received
    // The type's name, one of the decoder's literal names: it lives as long as the program, and
    // is not copied for every line.
    std::string_view TypeName;
    std::string SymbolCode = "0";
    std::string SymbolTable;
    double LonDegrees = 0;
    double LonMinutes = 0;
    double LonSeconds = 0;
    double LatDegrees = 0;
    double LatMinutes = 0;
    double LatSeconds = 0;
    double Speed = 0;    // knots
    double Course = 0;   // degrees
    double Altitude = 0; // feet
    // Miles; only a compressed position sends it.
    double RadioRange = 0;
    std::string WindSpeed;
    std::string WindDirection;
    std::string Temperature;
};

} // namespace kepaprs
