/*
 * Encodes and decodes NMEA-style lines, "$body*HH" and CR LF, and the PMGNWPL waypoint sentence
 * built on them. frame and parseLine handle the envelope and its XOR checksum, splitFields cuts a
 * body at commas, and encodeWaypoint and decodeWaypoint map a Waypoint to and from a body with
 * coordinates in degrees and decimal minutes.
 */
#include "trakboxsim/magellanprotocol.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace trakboxsim::magellan {

// XOR of every byte of the body, the part between "$" and "*". Example: body "A" gives 0x41,
// framed as "$A*41" and CR LF.
std::uint8_t checksum(std::string_view body)
{
    std::uint8_t sum = 0;
    for (char c : body)
        sum ^= static_cast<std::uint8_t>(c);
    return sum;
}

std::string frame(std::string_view body)
{
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", checksum(body));
    return "$" + std::string(body) + "*" + digits + "\r\n";
}

// Strips trailing CR and LF, needs a leading "$" and takes the body up to the last "*". The
// checksum is checked only when two characters follow the star: two hex digits of either case
// matching the body. With no star the whole rest is the body and hasChecksum is not set.
std::optional<Sentence> parseLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.empty() || line.front() != '$')
        return std::nullopt;
    line.remove_prefix(1);
    Sentence s;
    auto star = line.rfind('*');
    s.body = std::string(line.substr(0, star));
    if (star != std::string_view::npos && line.size() >= star + 3) {
        s.hasChecksum = true;
        unsigned value = 0;
        auto digits = line.substr(star + 1, 2);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + 2, value, 16);
        s.checksumOk = ec == std::errc{} && end == digits.data() + 2 && value == checksum(s.body);
    }
    return s;
}

// Empty fields are kept and at least one field always comes back: "A,,B" gives three and an empty
// body one empty field, so callers may read fields[0] unchecked.
std::vector<std::string> splitFields(std::string_view body)
{
    std::vector<std::string> fields;
    for (;;) {
        auto comma = body.find(',');
        fields.emplace_back(body.substr(0, comma));
        if (comma == std::string_view::npos)
            return fields;
        body.remove_prefix(comma + 1);
    }
}

namespace {

std::string coordinate(double degrees, int degreeDigits, char positive, char negative)
{
    // Minutes in thousandths, rounded once so that 59.9995 carries into the degrees.
    long long thousandths = std::llround(std::fabs(degrees) * 60000.0);
    char text[32];
    // Degrees padded to degreeDigits, then minutes as mm.mmm. Example: 12.5 with 2 digits is
    // 750000 thousandths, printed "1230.000,N".
    std::snprintf(text, sizeof text, "%0*lld%02lld.%03lld,%c", degreeDigits, thousandths / 60000,
                  thousandths % 60000 / 1000, thousandths % 1000, degrees < 0 ? negative : positive);
    return text;
}

// The two digits before the dot are whole minutes and the rest before them degrees, so "1230.000"
// is 12 + 30/60 = 12.5. At least three digits must precede the dot, and the hemisphere must be
// exactly N, S, E or W, S and W negating.
std::optional<double> parseCoordinate(const std::string &value, const std::string &hemisphere)
{
    auto dot = value.find('.');
    auto whole = dot == std::string::npos ? value.size() : dot;
    if (whole < 3)
        return std::nullopt;
    char *end = nullptr;
    double degrees = std::strtod(value.substr(0, whole - 2).c_str(), &end);
    double minutes = std::strtod(value.c_str() + whole - 2, &end);
    double v = degrees + minutes / 60.0;
    if (hemisphere == "S" || hemisphere == "W")
        v = -v;
    else if (hemisphere != "N" && hemisphere != "E")
        return std::nullopt;
    return v;
}

} // namespace

std::string encodeWaypoint(const Waypoint &w, bool withAltitude)
{
    std::string body =
        "PMGNWPL," + coordinate(w.latitude, 2, 'N', 'S') + "," + coordinate(w.longitude, 3, 'E', 'W');
    // Altitude, when asked for, is whole metres with 0 standing in for none; every body ends in
    // the field "a".
    if (withAltitude)
        body += "," + std::to_string(std::lround(w.altitude.value_or(0.0))) + ",M";
    return body + "," + w.name + "," + w.comment + ",a";
}

std::optional<Waypoint> decodeWaypoint(std::string_view body)
{
    auto f = splitFields(body);
    if (f.size() < 7 || f[0] != "PMGNWPL")
        return std::nullopt;
    auto lat = parseCoordinate(f[1], f[2]);
    auto lon = parseCoordinate(f[3], f[4]);
    if (!lat || !lon)
        return std::nullopt;
    Waypoint w;
    w.latitude = *lat;
    w.longitude = *lon;
    // Field 6 being M or F marks the altitude form; F is feet, turned into metres by 12 × 0.0254,
    // so 1000 F gives 304.8 m.
    bool withAltitude = f[6] == "M" || f[6] == "F";
    if (withAltitude) {
        if (f.size() < 8)
            return std::nullopt;
        double a = std::strtod(f[5].c_str(), nullptr);
        w.altitude = f[6] == "F" ? a * 12 * 0.0254 : a;
        w.name = f[7];
        // The comment is optional in this form.
        w.comment = f.size() > 8 ? f[8] : std::string();
    } else {
        w.name = f[5];
        w.comment = f[6];
    }
    return w;
}

} // namespace trakboxsim::magellan
