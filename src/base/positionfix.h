#pragma once

namespace kepaprs {

// The UTC date number of a local one read in a zone `zoneMinutes` (UTC minus that zone, in
// minutes) away from UTC.
constexpr double UtcDateNumber(double local, double zoneMinutes)
{
    return local + zoneMinutes / 1440.0;
}

// Where a station was when it was heard, how it moved and what symbol it showed: one value from
// the decoded packet (or the map click, or the radio) to the station table and the database.
struct PositionFix {
    double latitude = 0;  // signed decimal degrees, negative south
    double longitude = 0; // signed decimal degrees, negative west
    double altitude = 0;  // feet
    double speed = 0;     // knots
    double course = 0;    // degrees
    // When: a local date-time number (days since 30 December 1899) of the zone `zoneMinutes`
    // away, in minutes, UTC minus that zone; 0 minutes when the number is UTC itself.
    double stamp = 0;
    int zoneMinutes = 0;
    // The APRS symbol's table and code characters as the packet gave them, 0 when none.
    char symbolTable = 0;
    char symbolCode = 0;

    // The time as a UTC date number.
    constexpr double utc() const { return UtcDateNumber(stamp, zoneMinutes); }

    bool operator==(const PositionFix &) const = default;
};

} // namespace kepaprs
