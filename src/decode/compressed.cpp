// Compressed APRS positions: 13 characters where an uncompressed position's latitude begins, in a
// position ("!" "=", and "/" "@" after the timestamp), an object (column 19) or an item.
//
//   1 symbol table: "/" or "\", an overlay "A"-"Z", or "a"-"j" for the overlay digits "0"-"9"
//   | 2-5 latitude YYYY | 6-9 longitude XXXX | 10 symbol code | 11-12 cs | 13 compression type T
//
// YYYY, XXXX, c, s and T are base-91 digits: the character code minus 33, "!" (0) to "{" (90);
// YYYY and XXXX are four of them, most significant first. Latitude = 90 - YYYY / 380926 and
// longitude = -180 + XXXX / 190463, in degrees. cs (ignored when c is a blank) is, in this order:
//   - the altitude 1.002^(c * 91 + s) feet when bits 3-4 of T (the fix's NMEA source) are 10,
//   - course c * 4 degrees and speed 1.08^s - 1 knots when c is 0 to 89,
//   - the radio range 2 * 1.08^s miles when c is 90 ("{").
// With the weather symbol "_", the course and speed are the wind's direction and speed, and the
// rest of the payload holds the weather groups (temperature "t" and three characters).
#include "packetdecoder.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kepaprs {
namespace {

constexpr std::size_t kBlockLength = 13;
constexpr int kBase91Digits = 91;
constexpr double kLatitudeUnits = 380926; // per degree
constexpr double kLongitudeUnits = 190463;
constexpr int kRangeMarker = 90;
constexpr int kNmeaSourceGga = 2;

bool base91Digit(char c, int &value)
{
    const auto code = static_cast<unsigned char>(c);
    if (code < '!' || code > '{')
        return false;
    value = code - '!';
    return true;
}

bool base91Number(std::string_view digits, long &value)
{
    value = 0;
    for (const char c : digits) {
        int digit = 0;
        if (!base91Digit(c, digit))
            return false;
        value = value * kBase91Digits + digit;
    }
    return true;
}

// The steps of speed and range are 8% apart, so a tenth is all the precision they carry.
double tenths(double value)
{
    return std::round(value * 10) / 10;
}

void splitDegrees(double value, double &degrees, double &minutes, double &seconds)
{
    const double magnitude = std::fabs(value);
    const double whole = std::floor(magnitude);
    const double allMinutes = (magnitude - whole) * 60;
    minutes = std::floor(allMinutes);
    seconds = (allMinutes - minutes) * 60;
    // Negative zero keeps a southern or western position within the first degree on its side.
    degrees = value < 0 ? -whole : whole;
}

void assignThreeDigits(std::string &text, long value)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = end - digits;
    text.assign(length < 3 ? static_cast<std::size_t>(3 - length) : 0, '0');
    text.append(digits, end);
}

} // namespace

// A compressed position as read, before anything is written to the record.
struct PacketDecoder::CompressedFix {
    double latitude = 0;
    double longitude = 0;
    char table = 0;
    char code = 0;
    bool motion = false; // course and speed were sent
    int course = 0;
    double speed = 0;
    double altitude = 0;
    double range = 0;
};

bool PacketDecoder::startsCompressed(std::string_view position)
{
    if (position.empty())
        return false;
    const char c = position.front();
    const bool compressed = c == '/' || c == '\\' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'j');
    if (!m_compressedPositions) {
        m_packet.CompressedSkipped = compressed;
        return false;
    }
    return compressed;
}

bool PacketDecoder::readCompressed(std::string_view block, std::optional<std::string_view> name)
{
    if (block.size() < kBlockLength)
        return false;
    CompressedFix fix;
    long y = 0;
    long x = 0;
    if (!base91Number(block.substr(1, 4), y) || !base91Number(block.substr(5, 4), x))
        return false;
    fix.latitude = 90 - static_cast<double>(y) / kLatitudeUnits;
    fix.longitude = -180 + static_cast<double>(x) / kLongitudeUnits;
    // Four digits reach a little past either pole and the date line. A zero, as from a tracker
    // without a fix, is refused as it is in an uncompressed position.
    if (fix.latitude < -90 || fix.longitude > 180 || fix.latitude == 0 || fix.longitude == 0)
        return false;
    fix.table = block[0] >= 'a' && block[0] <= 'j' ? static_cast<char>(block[0] - 'a' + '0') : block[0];
    fix.code = block[9];
    if (block[10] != ' ') {
        int c = 0;
        int s = 0;
        int t = 0;
        if (!base91Digit(block[10], c) || !base91Digit(block[11], s) || !base91Digit(block[12], t))
            return false;
        if (((t >> 3) & 3) == kNmeaSourceGga) {
            fix.altitude = std::round(std::pow(1.002, c * kBase91Digits + s));
        } else if (c < kRangeMarker) {
            fix.motion = true;
            // Course 0 is due north; 0 in the record means no course at all.
            fix.course = c == 0 ? 360 : c * 4;
            fix.speed = tenths(std::pow(1.08, s) - 1);
        } else {
            fix.range = tenths(2 * std::pow(1.08, s));
        }
    }
    if (name)
        m_packet.Source.assign(*name);
    storeCompressed(fix, block.substr(kBlockLength));
    return true;
}

void PacketDecoder::storeCompressed(const CompressedFix &fix, std::string_view tail)
{
    auto &p = m_packet;
    splitDegrees(fix.latitude, p.LatDegrees, p.LatMinutes, p.LatSeconds);
    splitDegrees(fix.longitude, p.LonDegrees, p.LonMinutes, p.LonSeconds);
    p.SymbolTable.assign(1, fix.table);
    p.SymbolCode.assign(1, fix.code);
    p.Altitude = fix.altitude;
    p.RadioRange = fix.range;
    if (fix.code != '_') {
        p.Course = fix.course;
        p.Speed = fix.speed;
    } else {
        // The wind is the weather station's, not a motion of its own.
        if (fix.motion) {
            assignThreeDigits(p.WindDirection, fix.course == 360 ? 0 : fix.course);
            assignThreeDigits(p.WindSpeed, std::lround(fix.speed));
        }
        readTemperature(tail);
    }
    p.PositionValid = true;
}

} // namespace kepaprs
