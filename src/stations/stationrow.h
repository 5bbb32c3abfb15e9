#pragma once

#include "base/positionfix.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kepaprs {

// The columns of the station table, numbered from 1 as the rest of the program counts them.
enum Column : int {
    ColKepExplorerId = 1,
    ColMonitor,
    ColTrack,
    ColName,
    ColSymbolNumber,
    ColLatitude,
    ColLongitude,
    ColAltitude,
    ColSpeed,
    ColHeading,
    ColStatus,
    ColDescription,
    ColLastUpdated,
    ColDateSerial,
    ColDataSource,
    ColLine,
    ColDetail,
    ColColor,
    ColMapPointId,
};
inline constexpr int kColumnCount = 19;

// Captions of columns 1 to 19, index 0 unused.
extern const char *const kColumnCaptions[kColumnCount + 1];

// Colours are 32-bit RGB values with red in the low byte.
constexpr std::uint32_t RGB(unsigned red, unsigned green, unsigned blue)
{
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

// One station: its latest position, motion, description, status and the line last heard from it.
// Texts are bytes as received; numbers are kept as numbers. The MapPoint ID column is never
// written by the program and has no field: a full feed holds a hundred thousand rows.
struct StationRow {
    std::int32_t kepExplorerId = 0; // waypoint number in the map program, 0 when none
    bool monitor = false;
    bool track = false;
    // The APRS symbol's table and code characters as the packet gave them, 0 when none. They sit
    // in the padding before the name, so they cost a full feed nothing.
    char symbolTable = 0;
    char symbolCode = 0;
    std::string name; // the key, compared without regard to case
    std::int16_t symbolNumber = 0;
    bool hasSymbolNumber = false; // emptied each time the station is put on the map
    // The number of the station's waypoint on the map program, kept while the program is
    // disconnected (the map keeps it too) and 0 once it is taken off.
    std::int32_t mapWaypoint = 0;
    double latitude = 0;    // signed decimal degrees, negative south
    double longitude = 0;   // signed decimal degrees, negative west
    double altitude = 0;    // feet
    double speed = 0;       // knots
    double heading = 0;     // degrees
    double lastUpdated = 0; // local date-time number; shown followed by " Local"
    double dateSerial = 0;  // UTC date-time number of the last position
    std::string dataSource;
    std::string status;      // the text of its latest status report, empty before one
    std::int32_t detail = 0; // 1-based details window number, 0 when none
    std::uint32_t color = 0;
    std::uint32_t freshColor = 0; // the colour its last position gave it, before any fading

    // The position, motion, UTC time and symbol, as one value. The local time shown (lastUpdated)
    // is not written: it is the local time of this machine at that instant, which the store knows.
    void setFix(const PositionFix &fix)
    {
        latitude = fix.latitude;
        longitude = fix.longitude;
        altitude = fix.altitude;
        speed = fix.speed;
        heading = fix.course;
        dateSerial = fix.utc();
        symbolTable = fix.symbolTable;
        symbolCode = fix.symbolCode;
    }
    // The row keeps no zone, so its fix tells the time in UTC.
    PositionFix fix() const
    {
        return {latitude, longitude, altitude, speed, heading, dateSerial, 0, symbolTable, symbolCode};
    }

    // The description (several lines separated by CR LF) and the raw line the row was last filled
    // from. Both are rewritten together on every report, so they share one block of memory: with
    // a full feed that is one cache miss less per line.
    std::string_view description() const { return std::string_view(m_texts).substr(0, m_descriptionSize); }
    std::string_view line() const { return std::string_view(m_texts).substr(m_descriptionSize); }
    void setTexts(std::string_view description, std::string_view line);
    // The memory the texts are about to be written to.
    const char *texts() const { return m_texts.data(); }

private:
    std::string m_texts;
    std::size_t m_descriptionSize = 0;
};

} // namespace kepaprs
