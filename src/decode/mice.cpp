// Mic-E: the latitude travels in the destination callsign, the longitude, speed and course as
// character codes offset by 28 in the information field.
//
// Destination, one latitude digit per character: "0"-"9"; "A"-"J" and "P"-"Y" for 0-9; "K", "L"
//   and "Z" for a blank. Positions 4, 5 and 6 also carry north/south, a longitude offset of 100
//   degrees and east/west ("0"-"9" and "L": south, 0, east; "P"-"Z": north, 100, west).
// Information field: 1 type | 2 longitude degrees | 3 minutes | 4 hundredths | 5 SP | 6 DC
//   | 7 SE | 8 symbol code | 9 symbol table | 10- status text, which may hold a base-91 altitude
//   "xxx}" in metres above -10000.
#include "packetdecoder.h"

#include "textfields.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace kepaprs {
namespace {

constexpr double kFeetPerMetre = 3.28083991666667;

enum class Hemispheres { none, southEast, northWest };

// Character code minus 28 of one column; a missing column is a fault.
bool codeAt(std::string_view payload, std::size_t column, int &value, Fault &fault)
{
    const auto text = Columns(payload, column, 1);
    if (text.empty()) {
        fault = kInvalidArgument;
        return false;
    }
    value = static_cast<unsigned char>(text.front()) - 28;
    return true;
}

// The altitude has always been 16-bit arithmetic here: a step that leaves that range ends the line.
bool fits16(int value, Fault &fault)
{
    if (value >= std::numeric_limits<std::int16_t>::min() &&
        value <= std::numeric_limits<std::int16_t>::max())
        return true;
    fault = kOverflow;
    return false;
}

} // namespace

// What positions 4 to 6 of the destination say besides the latitude digits.
struct PacketDecoder::MicEFlags {
    char northSouth = 0;
    char eastWest = 0;
    int offset = 0;
};

bool PacketDecoder::DecodeMicE(std::string_view payload)
{
    auto &p = m_packet;
    p.PositionValid = false;
    splitMicEDestination();
    MicEFlags flags;
    if (!readMicELatitude(flags))
        return false;
    const double latDegrees = ParseCoordinate(m_latText);
    if (m_fault)
        return false;
    double lonDegrees = 0;
    if (!readMicELongitude(payload, flags, lonDegrees) || !readMicEMotion(payload) ||
        !readMicEAltitude(payload))
        return false;
    p.PositionValid = latDegrees != 0 && lonDegrees != 0;
    return p.PositionValid;
}

// The destination goes to m_work; DestPath keeps only the digipeater path.
void PacketDecoder::splitMicEDestination()
{
    auto &path = m_packet.DestPath;
    const auto comma = path.find(',');
    if (comma == std::string::npos) {
        m_work.assign(path);
        path.assign("APRS");
    } else {
        m_work.assign(path, 0, comma);
        path.erase(0, comma + 1);
    }
}

// Builds the latitude text DDMM.hh plus hemisphere in m_latText from the destination, and the
// hemisphere and offset flags of positions 4 to 6. Characters past 6 only add digits.
bool PacketDecoder::readMicELatitude(MicEFlags &flags)
{
    auto &digits = m_latText;
    digits.clear();
    for (std::size_t i = 0; i < m_work.size(); ++i) {
        const char c = m_work[i];
        const std::size_t position = i + 1;
        Hemispheres kind = Hemispheres::none;
        if (c >= '0' && c <= '9') {
            digits += c;
            kind = Hemispheres::southEast;
        } else if (c >= 'A' && c <= 'J') {
            digits += static_cast<char>(c - 17);
        } else if (c == 'K') {
            digits += ' ';
            if (position >= 4 && position <= 6) {
                m_fault = kInvalidArgument; // no hemisphere or offset is defined for "K"
                return false;
            }
        } else if (c == 'L') {
            digits += ' ';
            kind = Hemispheres::southEast;
        } else if (c >= 'M' && c <= 'Y') {
            digits += static_cast<char>(c - 32);
            kind = Hemispheres::northWest;
        } else if (c == 'Z') {
            digits += ' ';
            kind = Hemispheres::northWest;
        }
        if (kind == Hemispheres::none)
            continue;
        const bool south = kind == Hemispheres::southEast;
        if (position == 4)
            flags.northSouth = south ? 'S' : 'N';
        else if (position == 5)
            flags.offset = south ? 0 : 100;
        else if (position == 6)
            flags.eastWest = south ? 'E' : 'W';
    }
    digits.insert(std::min<std::size_t>(4, digits.size()), 1, '.');
    if (flags.northSouth != 0)
        digits += flags.northSouth;
    return true;
}

bool PacketDecoder::readMicELongitude(std::string_view payload, const MicEFlags &flags, double &degrees)
{
    int d = 0;
    int m = 0;
    int h = 0;
    if (!codeAt(payload, 2, d, m_fault) || !codeAt(payload, 3, m, m_fault) || !codeAt(payload, 4, h, m_fault))
        return false;
    d += flags.offset;
    if (d >= 180 && d <= 189)
        d -= 80;
    else if (d >= 190 && d <= 199)
        d -= 190;
    if (m >= 60)
        m -= 60;
    // Three numbers of at most six characters ("-32768"), a sign, a zero, the point and the hemisphere.
    // The numbers are given the first 24 bytes, so the four characters between them always fit.
    char text[28];
    char *at = text;
    const auto number = [&at, &text](int value) { at = std::to_chars(at, text + 24, value).ptr; };
    number(d);
    if (m < 0)
        *at++ = '-';
    if (m > -10 && m < 10)
        *at++ = '0';
    number(m < 0 ? -m : m);
    *at++ = '.';
    number(h);
    if (flags.eastWest != 0)
        *at++ = flags.eastWest;
    degrees = ParseCoordinate(std::string_view(text, static_cast<std::size_t>(at - text)));
    return !m_fault;
}

bool PacketDecoder::readMicEMotion(std::string_view payload)
{
    int sp = 0;
    int dc = 0;
    int se = 0;
    if (!codeAt(payload, 5, sp, m_fault) || !codeAt(payload, 6, dc, m_fault) ||
        !codeAt(payload, 7, se, m_fault))
        return false;
    int speed = sp * 10 + dc / 10;
    int course = (dc % 10) * 100 + se;
    if (speed >= 800)
        speed -= 800;
    if (course >= 400)
        course -= 400;
    m_packet.Speed = speed;
    m_packet.Course = course;
    return true;
}

bool PacketDecoder::readMicEAltitude(std::string_view payload)
{
    const auto rest = From(payload, 10);
    const auto brace = rest.find('}');
    // The three characters before "}" are the altitude; a "}" among the first three is not one.
    if (brace == std::string_view::npos || brace < 3)
        return true;
    const auto code = [&](std::size_t i) { return static_cast<unsigned char>(rest[brace - 3 + i]) - 33; };
    const int high = code(0) * 8281;
    const int middle = code(1) * 91;
    if (!fits16(high, m_fault) || !fits16(middle, m_fault) || !fits16(high + middle, m_fault) ||
        !fits16(high + middle + code(2), m_fault) || !fits16(high + middle + code(2) - 10000, m_fault))
        return false;
    m_packet.Altitude = (high + middle + code(2) - 10000) * kFeetPerMetre;
    return true;
}

} // namespace kepaprs
