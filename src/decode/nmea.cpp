// Raw GPS sentences in a payload ("$" type). Three sentences carry a position:
//   $GPRMC,time,status,lat,N/S,lon,E/W,speed knots,course degrees,...   (status must be "A")
//   $GPGGA,time,lat,N/S,lon,E/W,...
//   $GPGLL,lat,N/S,lon,E/W,time,status,...                              (status must be "A")
// The checksum is not verified. The sentence is read from the front: a field runs to the next ","
// (a missing "," ends the line), a hemisphere letter is one character and its ",".
#include "packetdecoder.h"

#include "textfields.h"

namespace kepaprs {
namespace {

struct Cursor {
    std::string_view rest;
    Fault &fault;

    bool field(std::string_view &value)
    {
        const auto comma = rest.find(',');
        if (comma == std::string_view::npos) {
            fault = kInvalidArgument;
            return false;
        }
        value = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
        return true;
    }
    std::string_view letter()
    {
        const auto value = Columns(rest, 1, 1);
        rest = From(rest, 3);
        return value;
    }
    bool skipField()
    {
        std::string_view ignored;
        return field(ignored);
    }
    // A status that is not "A" rejects the sentence without a fault.
    bool statusActive()
    {
        if (!rest.starts_with('A'))
            return false;
        rest = From(rest, 3);
        return true;
    }
};

} // namespace

bool PacketDecoder::DecodeNmea(std::string_view payload)
{
    auto &p = m_packet;
    p.PositionValid = false;
    const auto name = Columns(payload, 1, 6);
    Cursor cursor{From(payload, 8), m_fault};
    std::string_view lat, northSouth, lon, eastWest;
    const auto readPosition = [&] {
        if (!cursor.field(lat))
            return false;
        northSouth = cursor.letter();
        if (!cursor.field(lon))
            return false;
        eastWest = cursor.letter();
        return true;
    };
    if (name == "$GPRMC") {
        std::string_view speed, course;
        if (!cursor.skipField() || !cursor.statusActive() || !readPosition() || !cursor.field(speed))
            return false;
        const double knots = number(speed);
        if (m_fault)
            return false;
        p.Speed = knots;
        if (!cursor.field(course))
            return false;
        const double degrees = number(course);
        if (m_fault)
            return false;
        p.Course = degrees;
    } else if (name == "$GPGGA") {
        if (!cursor.skipField() || !readPosition())
            return false;
        // A receiver without a fix sends empty coordinate fields: that is no position at 0,0.
        if (lat.empty() || lon.empty())
            return false;
    } else if (name == "$GPGLL") {
        if (!readPosition() || !cursor.skipField() || !cursor.statusActive())
            return false;
    } else {
        return false;
    }
    m_latText.assign(lat).append(northSouth);
    m_lonText.assign(lon).append(eastWest);
    ParseCoordinate(m_latText);
    if (m_fault)
        return false;
    ParseCoordinate(m_lonText);
    if (m_fault)
        return false;
    p.PositionValid = true;
    return true;
}

} // namespace kepaprs
