#include "packetdecoder.h"

#include "coordinates.h"
#include "textfields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kepaprs {
namespace {

struct PacketType {
    char identifier;
    std::string_view name;
};

// In the order the rows are added; the payload's first character is looked up here.
constexpr PacketType kPacketTypes[] = {
    {'!', "Position without Timestamp"},
    {'=', "Position with Timestamp"},
    {'@', "Stuff"},
    {'/', "Stuff"},
    {'>', "Status Report"},
    {':', "Message Report"},
    {';', "Object"},
    {'\'', "Current D700/D7 Mic-E"},
    {'`', "MIC-E"},
    {'$', "NMEA"},
};

// Not in the table: items are accepted only while compressed positions are decoded.
constexpr char kItemIdentifier = ')';
constexpr std::string_view kItemTypeName = "Item";

unsigned char foldCase(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// Degrees, minutes and hundredths of a coordinate whose "." is at `dot` (4 or 5), when all seven
// or eight of their characters are digits (so that "." is the first).
bool readUsualCoordinate(std::string_view text, std::size_t dot, double &degrees, double &minutes,
                         double &hundredths)
{
    if ((dot != 4 && dot != 5) || text.size() < dot + 3)
        return false;
    const auto digit = [&text](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(text[at]) - '0');
    };
    const unsigned first = digit(0);
    const unsigned second = digit(1);
    const unsigned third = dot == 5 ? digit(2) : 0;
    const unsigned m1 = digit(dot - 2);
    const unsigned m2 = digit(dot - 1);
    const unsigned h1 = digit(dot + 1);
    const unsigned h2 = digit(dot + 2);
    // Tested together: each test alone is a branch the processor would have to guess.
    if ((first > 9) | (second > 9) | (third > 9) | (m1 > 9) | (m2 > 9) | (h1 > 9) | (h2 > 9))
        return false;
    degrees = dot == 5 ? first * 100 + second * 10 + third : first * 10 + second;
    minutes = m1 * 10 + m2;
    hundredths = h1 * 10 + h2;
    return true;
}

// At least the magnitude of the coordinate, found with products rather than divisions; 0 exactly
// when the degrees, minutes and seconds all are.
double magnitudeBound(double degrees, double minutes, double seconds)
{
    return std::fabs(degrees) + std::fabs(minutes) * (1.0 / 60) + std::fabs(seconds) * (1.0 / 3600);
}

bool onTheGlobe(const DecodedPacket &p)
{
    // Nearly every position is far from the poles and the date line, and from 0/0: told without
    // dividing. The margin covers the rounding of the products.
    const double latitudeBound = magnitudeBound(p.LatDegrees, p.LatMinutes, p.LatSeconds);
    const double longitudeBound = magnitudeBound(p.LonDegrees, p.LonMinutes, p.LonSeconds);
    if (latitudeBound < 89.9 && longitudeBound < 179.9 && latitudeBound + longitudeBound > 0)
        return true;
    const double latitude = CoordinateToDecimal(p.LatDegrees, p.LatMinutes, p.LatSeconds);
    const double longitude = CoordinateToDecimal(p.LonDegrees, p.LonMinutes, p.LonSeconds);
    return std::fabs(latitude) <= 90 && std::fabs(longitude) <= 180 && !(latitude == 0 && longitude == 0);
}

// The counters are shown to the user; a run long enough to fill them must not wrap negative.
void countUp(std::int32_t &counter)
{
    if (counter < std::numeric_limits<std::int32_t>::max())
        ++counter;
}

} // namespace

PacketDecoder::PacketDecoder()
{
    InitPacketDecoder();
}

bool PacketDecoder::InitPacketDecoder()
{
    m_typeTable.fill({});
    for (const auto &type : kPacketTypes)
        m_typeTable[foldCase(type.identifier)] = type.name;
    ClearDecodedPacket();
    return true;
}

void PacketDecoder::ClearDecodedPacket()
{
    auto &p = m_packet;
    p.PositionValid = false;
    p.CompressedSkipped = false;
    p.DestPath.clear();
    p.Source.clear();
    p.TypeName = {};
    p.SymbolTable.clear();
    p.WindSpeed.clear();
    p.WindDirection.clear();
    p.Temperature.clear();
    SetText(p.SymbolCode, "0");
    p.LonDegrees = p.LonMinutes = p.LonSeconds = 0;
    p.LatDegrees = p.LatMinutes = p.LatSeconds = 0;
    p.Speed = p.Course = p.Altitude = p.RadioRange = 0;
}

const char *PacketDecoder::PacketTypeName(char identifier) const
{
    return typeName(identifier).data();
}

std::string_view PacketDecoder::typeName(char identifier) const
{
    if (identifier == kItemIdentifier && m_compressedPositions)
        return kItemTypeName;
    return m_typeTable[foldCase(identifier)];
}

bool PacketDecoder::DecodePacketLine(std::string &line)
{
    std::size_t innerStart = 0;
    const bool decoded = decodeLine(line, innerStart);
    if (innerStart > 0)
        line.erase(0, innerStart);
    return decoded;
}

bool PacketDecoder::DecodePacketLine(std::string_view line)
{
    std::size_t innerStart = 0;
    return decodeLine(line, innerStart);
}

bool PacketDecoder::decodeLine(std::string_view line, std::size_t &innerStart)
{
    ClearDecodedPacket();
    innerStart = 0;
    // The first ":" ends the header, unless a ":}" (third-party traffic) comes anywhere in the
    // line: then the outer header and the "}" go and the inner packet is decoded. No ":}" can come
    // before the first ":", so both are found in one pass over the line.
    auto colon = line.find(':');
    if (line.size() > 2 && colon != std::string_view::npos) {
        const auto encapsulated =
            colon + 1 < line.size() && line[colon + 1] == '}' ? colon : line.find(":}", colon + 1);
        if (encapsulated != std::string_view::npos) {
            innerStart = encapsulated + 2;
            line.remove_prefix(innerStart);
            colon = line.find(':');
        }
    }
    if (line.size() <= 2)
        return false;
    countUp(m_packet.PacketsReceived);
    m_packet.PositionValid = false;
    if (colon == std::string_view::npos)
        return false;
    const auto header = line.substr(0, colon);
    const auto arrow = header.find('>');
    if (arrow == std::string_view::npos)
        return false;
    SetText(m_packet.Source, header.substr(0, arrow));
    SetText(m_packet.DestPath, header.substr(arrow + 1));
    if (!DecodePayload(line.substr(colon + 1)))
        return false;
    // Beyond the poles or the date line, or exactly at 0/0 (what a tracker without a fix sends),
    // is no place a station can be: such a line is a bad position like any other.
    if (m_packet.PositionValid && !onTheGlobe(m_packet)) {
        m_packet.PositionValid = false;
        return false;
    }
    countUp(m_packet.PacketsDecoded);
    return true;
}

bool PacketDecoder::DecodePayload(std::string_view payload)
{
    m_fault = {};
    const bool decoded = dispatch(payload);
    if (m_fault) {
        traceFault("parsemsg ", payload);
        m_fault = {};
        m_packet.PositionValid = false;
        return false;
    }
    return decoded;
}

bool PacketDecoder::dispatch(std::string_view payload)
{
    const char identifier = payload.empty() ? '\0' : payload.front();
    const std::string_view name = payload.empty() ? std::string_view() : typeName(identifier);
    if (name.data() == nullptr) {
        m_fault = kInvalidArgument; // no such key in the type table
        return false;
    }
    m_packet.TypeName = name;
    switch (identifier) {
    case '!':
    case '=':
    case '/':
    case '@':
        return DecodePosition(payload);
    case '>':
    case ':':
        return true;
    case ';':
        return DecodeObject(payload);
    case kItemIdentifier:
        return DecodeItem(payload);
    case '$':
        return DecodeNmea(payload);
    case '\'':
    case '`':
        return DecodeMicE(payload);
    default:
        return false;
    }
}

double PacketDecoder::number(std::string_view text)
{
    const auto value = NumericValue(text);
    if (!value) {
        m_fault = kOverflow;
        return 0;
    }
    return *value;
}

double PacketDecoder::ParseCoordinate(std::string_view text)
{
    m_fault = {};
    // The "." of the usual coordinate is the fifth or sixth character: there it is taken without
    // a search when the digits before it show that it is the first.
    double degrees = 0;
    double minutes = 0;
    double hundredths = 0;
    const std::size_t usualDot = text.size() > 5 && text[4] == '.'   ? 4
                                 : text.size() > 6 && text[5] == '.' ? 5
                                                                     : 0;
    if (usualDot != 0 && readUsualCoordinate(text, usualDot, degrees, minutes, hundredths))
        return storeCoordinate(text, degrees, minutes, hundredths);
    const auto dot = static_cast<std::size_t>(std::find(text.begin(), text.end(), '.') - text.begin());
    // The degrees end two characters before the "."; with fewer, that range cannot be taken.
    if (dot == text.size() || dot < 2) {
        m_fault = kInvalidArgument;
        return 0;
    }
    // The general reading gives the same whole numbers for the usual forms.
    degrees = number(text.substr(0, dot - 2));
    minutes = number(text.substr(dot - 2, 2));
    hundredths = number(Columns(text, dot + 2, 2));
    if (m_fault)
        return 0;
    return storeCoordinate(text, degrees, minutes, hundredths);
}

double PacketDecoder::storeCoordinate(std::string_view text, double degrees, double minutes,
                                      double hundredths)
{
    const char hemisphere = text.back();
    const bool longitude = hemisphere == 'W' || hemisphere == 'E';
    if (!longitude && hemisphere != 'S' && hemisphere != 'N')
        return 0;
    auto &p = m_packet;
    auto &storedDegrees = longitude ? p.LonDegrees : p.LatDegrees;
    storedDegrees = hemisphere == 'W' || hemisphere == 'S' ? -degrees : degrees;
    (longitude ? p.LonMinutes : p.LatMinutes) = minutes;
    (longitude ? p.LonSeconds : p.LatSeconds) = hundredths * 60 / 100;
    return storedDegrees;
}

void PacketDecoder::DebugTrace(std::string_view text)
{
    if (m_traceSink)
        m_traceSink(text);
}

void PacketDecoder::traceFault(std::string_view prefix, std::string_view payload)
{
    if (!m_traceSink)
        return;
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, m_fault.number).ptr;
    m_trace.assign(prefix);
    m_trace.append(number, end).append(" ").append(m_fault.description);
    if (!payload.empty())
        m_trace.append(" ").append(payload);
    DebugTrace(m_trace);
}

} // namespace kepaprs
