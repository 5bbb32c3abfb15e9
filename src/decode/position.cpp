// Uncompressed APRS positions, objects and the weather tail, read by fixed character columns.
//
// Position payload ("!" "=" and, after the 7-character timestamp is cut out, "/" "@"):
//   1 type | 2-9 DDMM.hhN | 10 symbol table | 11-19 DDDMM.hhW | 20 symbol code
//   | 21-27 CCC/SSS course and speed (when column 24 is "/") | 28-36 /A=nnnnnn altitude in feet
// Object payload: 1 ";" | 2-10 name | 11 "*" live or "_" killed | 12-18 timestamp
//   | 19-26 latitude | 27 symbol table | 28-36 longitude | 37 symbol code
// Item payload (only while compressed positions are decoded): 1 ")" | name of 3-9 characters
//   | "!" live or "_" killed | latitude (8) | symbol table | longitude (9) | symbol code
// While compressed positions are decoded, a position, object or item whose latitude column holds
// a symbol table character instead of a digit is compressed (compressed.cpp).
// Weather tail, from the symbol code "_" on: _DDD/SSS ... tTTT (direction, speed, temperature).
#include "packetdecoder.h"

#include "textfields.h"

#include <algorithm>

namespace kepaprs {
namespace {

std::string_view withoutBlanks(std::string_view name)
{
    name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
    name.remove_suffix(name.size() - (name.find_last_not_of(' ') + 1));
    return name;
}

} // namespace

bool PacketDecoder::DecodePosition(std::string_view payload)
{
    m_packet.PositionValid = false;
    return positionFault(readPosition(payload));
}

bool PacketDecoder::DecodeObject(std::string_view payload)
{
    m_packet.PositionValid = false;
    return positionFault(readObject(payload));
}

bool PacketDecoder::DecodeItem(std::string_view payload)
{
    m_packet.PositionValid = false;
    return positionFault(readItem(payload));
}

// Faults end a position here rather than in the caller, with their own diagnostic.
bool PacketDecoder::positionFault(bool result)
{
    if (!m_fault)
        return result;
    traceFault("position error ", {});
    m_fault = {};
    m_packet.PositionValid = false;
    return false;
}

bool PacketDecoder::readPosition(std::string_view payload)
{
    if (payload.front() == '/' || payload.front() == '@') {
        // The 7-character time stamp goes: the columns from 2 on are those after it. Column 1
        // is not read again, so the view starts where the columns line up, with no copy.
        payload = payload.size() > 8 ? payload.substr(7) : payload.substr(0, 1);
    }
    if (startsCompressed(From(payload, 2)))
        return readCompressed(From(payload, 2));
    const auto lat = Columns(payload, 2, 8);
    const auto table = Columns(payload, 10, 1);
    const auto lon = Columns(payload, 11, 9);
    const auto code = Columns(payload, 20, 1);
    auto &p = m_packet;
    if (code != "_") {
        if (Columns(payload, 24, 1) == "/") {
            const double course = number(Columns(payload, 21, 3));
            if (m_fault)
                return false;
            p.Course = course;
            const double speed = number(Columns(payload, 25, 3));
            if (m_fault)
                return false;
            p.Speed = speed;
        }
        if (Columns(payload, 28, 3) == "/A=") {
            const double altitude = number(Columns(payload, 31, 6));
            if (m_fault)
                return false;
            p.Altitude = altitude;
        }
    } else {
        DecodeWeather(From(payload, 20));
    }
    if (!bothPositive(lat, lon))
        return false;
    return storePosition(lat, table, lon, code);
}

bool PacketDecoder::readObject(std::string_view payload)
{
    const auto marker = Columns(payload, 11, 1);
    if (marker != "*" && marker != "_")
        return false;
    const auto name = withoutBlanks(Columns(payload, 2, 9));
    if (startsCompressed(From(payload, 19)))
        return readCompressed(From(payload, 19), name);
    const auto lat = Columns(payload, 19, 8);
    const auto lon = Columns(payload, 28, 9);
    if (!bothPositive(lat, lon))
        return false;
    SetText(m_packet.Source, name);
    return storePosition(lat, Columns(payload, 27, 1), lon, Columns(payload, 37, 1));
}

// Read as an object's position once the name and its marker are cut off.
bool PacketDecoder::readItem(std::string_view payload)
{
    constexpr std::size_t kShortestName = 3;
    constexpr std::size_t kLongestName = 9;
    // The marker is the first "!" or "_": a name may hold neither.
    const auto marker = payload.find_first_of("!_", 1);
    if (marker == std::string_view::npos || marker < 1 + kShortestName || marker > 1 + kLongestName)
        return false;
    const auto name = withoutBlanks(payload.substr(1, marker - 1));
    const auto position = payload.substr(marker + 1);
    if (startsCompressed(position))
        return readCompressed(position, name);
    const auto lat = Columns(position, 1, 8);
    const auto lon = Columns(position, 10, 9);
    if (!bothPositive(lat, lon))
        return false;
    SetText(m_packet.Source, name);
    return storePosition(lat, Columns(position, 9, 1), lon, Columns(position, 19, 1));
}

// A zero or negative coordinate rejects the packet. Both are read before either is compared, as
// a fault in either ends the line.
bool PacketDecoder::bothPositive(std::string_view lat, std::string_view lon)
{
    const auto aboveZero = [this](std::string_view field) {
        const auto quick = QuickAboveZero(field);
        return quick ? *quick : number(field) > 0;
    };
    const bool north = aboveZero(lat);
    const bool east = aboveZero(lon);
    return !m_fault && north && east;
}

// A coordinate the parser cannot take faults after the fields before it were written.
bool PacketDecoder::storePosition(std::string_view lat, std::string_view table, std::string_view lon,
                                  std::string_view code)
{
    auto &p = m_packet;
    const double latDegrees = ParseCoordinate(lat);
    if (m_fault)
        return false;
    p.LatDegrees = latDegrees;
    SetText(p.SymbolTable, table);
    const double lonDegrees = ParseCoordinate(lon);
    if (m_fault)
        return false;
    p.LonDegrees = lonDegrees;
    SetText(p.SymbolCode, code);
    p.PositionValid = true;
    return true;
}

void PacketDecoder::DecodeWeather(std::string_view tail)
{
    if (Columns(tail, 5, 1) != "/")
        return;
    auto &p = m_packet;
    SetText(p.WindDirection, Columns(tail, 2, 3));
    SetText(p.WindSpeed, Columns(tail, 6, 3));
    readTemperature(tail);
}

void PacketDecoder::readTemperature(std::string_view tail)
{
    const auto t = tail.find('t');
    if (t != std::string_view::npos)
        SetText(m_packet.Temperature, tail.substr(t + 1, 3));
}

} // namespace kepaprs
