// What one monitor line says about the station that sent it, for its information window.
//
// Line: SOURCE>DEST,DIGI1*,DIGI2,qAR,IGATE:payload -- from a ":}" on, the third-party packet
// after it is the one read. Payloads read here:
//   >[DDHHMMz]status text
//   ! or = position | / or @ DDHHMMz position | ;NAME_____*DDHHMMz position
//   | )NAME!position (a name of 3-9 characters; "_" for "*" or "!" when the object is killed)
//   position: DDMM.hhN T DDDMM.hhW C (19) [extension (7)] comment
//             or compressed: T YYYY XXXX C c s t (13) comment
//   extension: ddd/sss course and speed | PHGphgd | RNGrrrr range in miles | DFSshgd
//   with the weather symbol C "_", ddd/sss is the wind and weather fields come before the
//   comment (weatherfields.cpp)
//   _MMDDhhmm weather fields, then the comment
//   ` or ' Mic-E: 8 characters of position and motion, then the comment, which may start with
//   an altitude "xxx}"; the message is in the destination's first three characters
// In a position's comment "/A=nnnnnn" (altitude in feet) and "PHGphgd" are fields, not text.
#include "stationreport.h"

#include "textfields.h"
#include "weatherfields.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kepaprs {
namespace {

constexpr auto npos = std::string_view::npos;
constexpr std::size_t kMostDigipeaters = 8;
// A callsign with SSID, an alias or a server name is at most 9 characters; longer is none.
constexpr std::size_t kLongestPathItem = 16;
// An internet line is at most 512 bytes: nothing past that is a real packet's.
constexpr std::size_t kLongestPayload = 512;
constexpr std::size_t kTimeStampLength = 7;
constexpr std::size_t kUncompressedLength = 19;
constexpr std::size_t kCompressedLength = 13;
constexpr std::size_t kExtensionLength = 7;
constexpr std::size_t kMicEInformationLength = 9;
constexpr char kWeatherSymbol = '_';
constexpr int kRangeMarker = 90;     // a compressed c of "{": s is the radio range
constexpr int kAltitudeSource = 2;   // compressed t bits 3-4 of a GGA fix: cs is the altitude
constexpr int kMostHeightSteps = 15; // 327,680 feet: no antenna stands higher
constexpr double kMphPerKnot = 1.150779;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), isDigit);
}

bool isBase91(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code >= '!' && code <= '{';
}

int base91(char c)
{
    return static_cast<unsigned char>(c) - '!';
}

// Of a few digits only, so it cannot overflow.
int digitsValue(std::string_view digits)
{
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The header and payload of the packet the line carries, cut where the decoder cuts them.
bool splitLine(std::string_view line, std::string_view &header, std::string_view &payload)
{
    auto colon = line.find(':');
    if (colon != npos) {
        const auto inner = line.find(":}", colon);
        if (inner != npos) {
            line.remove_prefix(inner + 2);
            colon = line.find(':');
        }
    }
    if (line.size() <= 2 || colon == npos)
        return false;
    header = line.substr(0, colon);
    payload = line.substr(colon + 1);
    return header.find('>') != npos;
}

std::string_view nextItem(std::string_view &path)
{
    const auto comma = path.find(',');
    const auto item = path.substr(0, comma);
    path = comma == npos ? std::string_view() : path.substr(comma + 1);
    return item;
}

std::string callsign(std::string_view item)
{
    return item.size() <= kLongestPathItem ? std::string(item) : std::string();
}

// Digipeaters after the q-construct's station are the server's trace, not the path.
void readPath(std::string_view header, StationReport &report)
{
    auto path = header.substr(header.find('>') + 1);
    report.destination = callsign(nextItem(path));
    while (!path.empty()) {
        const auto item = nextItem(path);
        if (item.starts_with("qA")) {
            report.qConstruct = callsign(item);
            report.igate = callsign(nextItem(path));
            return;
        }
        if (!item.empty() && item.size() <= kLongestPathItem && report.digipeaters.size() < kMostDigipeaters)
            report.digipeaters.emplace_back(item);
    }
}

void readStatus(std::string_view text, StationReport &report)
{
    if (text.size() >= kTimeStampLength && allDigits(text.substr(0, 6)) && text[6] == 'z')
        text.remove_prefix(kTimeStampLength);
    report.status = trimmed(text);
}

// `phgd` as power, height, gain and directivity; empty when a character is out of its range.
std::optional<PowerHeightGain> readPhg(std::string_view phgd)
{
    if (phgd.size() < 4)
        return std::nullopt;
    const int p = static_cast<unsigned char>(phgd[0]) - '0';
    const int h = static_cast<unsigned char>(phgd[1]) - '0';
    const int g = static_cast<unsigned char>(phgd[2]) - '0';
    const int d = static_cast<unsigned char>(phgd[3]) - '0';
    if (p < 0 || p > 9 || h < 0 || h > kMostHeightSteps || g < 0 || g > 9 || d < 0 || d > 8)
        return std::nullopt;
    PowerHeightGain phg;
    phg.watts = p * p;
    phg.feet = 10 << h;
    phg.gainDb = g;
    phg.directivity = d * 45;
    return phg;
}

// Takes out the first `mark` followed by `width` characters that `read` accepts as its value.
template <typename Read>
void takeField(std::string &comment, std::string_view mark, std::size_t width, Read read)
{
    for (auto at = comment.find(mark); at != npos; at = comment.find(mark, at + 1)) {
        const auto value = std::string_view(comment).substr(at + mark.size(), width);
        if (value.size() == width && read(value)) {
            comment.erase(at, mark.size() + width);
            return;
        }
    }
}

bool isAltitude(std::string_view feet)
{
    return allDigits(feet) || (feet.front() == '-' && allDigits(feet.substr(1)));
}

std::string positionComment(std::string_view text, StationReport &report)
{
    std::string comment(text);
    takeField(comment, "/A=", 6, isAltitude);
    if (!report.phg) {
        takeField(comment, "PHG", 4, [&report](std::string_view phgd) {
            report.phg = readPhg(phgd);
            return report.phg.has_value();
        });
    }
    return std::string(trimmed(comment));
}

// Whether the 7 characters after an uncompressed position were a data extension (read, or not
// shown: motion is the decoder's, direction-finding strength nobody reads here).
bool readExtension(std::string_view extension, StationReport &report)
{
    if (extension.size() < kExtensionLength)
        return false;
    const auto kind = extension.substr(0, 3);
    const auto value = extension.substr(3, 4);
    if (IsCourseSpeed(extension))
        return true;
    if (kind == "PHG") {
        report.phg = readPhg(value);
        return report.phg.has_value();
    }
    if (kind == "RNG") {
        if (!allDigits(value))
            return false;
        report.radioRangeMiles = digitsValue(value);
        return true;
    }
    return kind == "DFS";
}

void readWeather(std::string_view fields, bool windFields, StationReport &report)
{
    report.comment = positionComment(ReadWeatherFields(fields, windFields, report.weather), report);
}

void readAfterUncompressed(char code, std::string_view rest, StationReport &report)
{
    const auto extension = rest.substr(0, kExtensionLength);
    if (code == kWeatherSymbol) {
        const bool wind = ReadWind(extension, report.weather);
        readWeather(wind ? From(rest, kExtensionLength + 1) : rest, !wind, report);
        return;
    }
    if (readExtension(extension, report))
        rest = From(rest, kExtensionLength + 1);
    report.comment = positionComment(rest, report);
}

// cs holds the wind for a weather station, or the radio range; a compressed altitude or motion
// is the decoder's.
void readAfterCompressed(std::string_view block, std::string_view rest, StationReport &report)
{
    const char code = block[9];
    bool wind = false;
    if (block[10] != ' ' && isBase91(block[10]) && isBase91(block[11]) && isBase91(block[12])) {
        const int c = base91(block[10]);
        const int s = base91(block[11]);
        const bool altitude = ((base91(block[12]) >> 3) & 3) == kAltitudeSource;
        if (!altitude && c < kRangeMarker && code == kWeatherSymbol) {
            // Compressed speeds are knots, the weather's are miles per hour.
            report.weather.windDirection = c * 4;
            report.weather.windSpeed = static_cast<int>(std::lround((std::pow(1.08, s) - 1) * kMphPerKnot));
            wind = true;
        } else if (!altitude && c == kRangeMarker) {
            report.radioRangeMiles = static_cast<int>(std::lround(2 * std::pow(1.08, s)));
        }
    }
    if (code == kWeatherSymbol)
        readWeather(rest, !wind, report);
    else
        report.comment = positionComment(rest, report);
}

bool isUncompressed(std::string_view body)
{
    return body.size() >= kUncompressedLength && body[4] == '.' && (body[7] == 'N' || body[7] == 'S') &&
           body[14] == '.' && (body[17] == 'E' || body[17] == 'W');
}

bool isCompressed(std::string_view body)
{
    if (body.size() < kCompressedLength)
        return false;
    const char table = body[0];
    const bool tableOrOverlay =
        table == '/' || table == '\\' || (table >= 'A' && table <= 'Z') || (table >= 'a' && table <= 'j');
    return tableOrOverlay && std::all_of(body.begin() + 1, body.begin() + 9, isBase91);
}

// Nothing is read when no position stands at the start of `body`.
void readPosition(std::string_view body, StationReport &report)
{
    if (isUncompressed(body))
        readAfterUncompressed(body[kUncompressedLength - 1], From(body, kUncompressedLength + 1), report);
    else if (isCompressed(body))
        readAfterCompressed(body.substr(0, kCompressedLength), From(body, kCompressedLength + 1), report);
}

void readObject(std::string_view payload, StationReport &report)
{
    const auto marker = Columns(payload, 11, 1);
    if (marker == "*" || marker == "_")
        readPosition(From(payload, 19), report);
}

void readItem(std::string_view payload, StationReport &report)
{
    const auto marker = payload.find_first_of("!_", 1);
    if (marker != npos && marker >= 4 && marker <= 10)
        readPosition(From(payload, marker + 2), report);
}

void readPositionlessWeather(std::string_view payload, StationReport &report)
{
    if (payload.size() >= 9 && allDigits(Columns(payload, 2, 8)))
        readWeather(From(payload, 10), true, report);
}

// The message bits of destination characters 1-3, or empty when the destination is no Mic-E one.
std::string_view micEMessage(std::string_view destination)
{
    static constexpr std::string_view kStandard[] = {"Off Duty",  "En Route", "In Service", "Returning",
                                                     "Committed", "Special",  "Priority",   "Emergency"};
    static constexpr std::string_view kCustom[] = {"Custom 0", "Custom 1", "Custom 2", "Custom 3",
                                                   "Custom 4", "Custom 5", "Custom 6"};
    const auto call = destination.substr(0, destination.find('-'));
    if (call.size() != 6)
        return {};
    int bits = 0;
    bool standard = false;
    bool custom = false;
    for (const char c : call.substr(0, 3)) {
        bits <<= 1;
        if (c >= 'P' && c <= 'Z') {
            bits |= 1;
            standard = true;
        } else if (c >= 'A' && c <= 'K') {
            bits |= 1;
            custom = true;
        } else if (!isDigit(c) && c != 'L') {
            return {};
        }
    }
    if (standard && custom)
        return "Unknown";
    // The messages are listed from bits 111 down; custom bits are never all zero.
    return custom ? kCustom[7 - bits] : kStandard[7 - bits];
}

// A leading "xxx}" altitude is taken out; some radios put their mark (">" or "]") before it.
std::string withoutMicEAltitude(std::string_view text)
{
    const std::size_t at = !text.empty() && (text.front() == '>' || text.front() == ']') ? 1 : 0;
    const auto altitude = text.substr(at, 4);
    if (altitude.size() < 4 || altitude[3] != '}' ||
        !std::all_of(altitude.begin(), altitude.begin() + 3, isBase91))
        return std::string(text);
    return std::string(text.substr(0, at)).append(text.substr(at + 4));
}

void readMicE(std::string_view payload, StationReport &report)
{
    if (payload.size() < kMicEInformationLength)
        return;
    const auto message = micEMessage(report.destination);
    if (message.empty())
        return;
    report.micEMessage = message;
    const auto comment = withoutMicEAltitude(From(payload, kMicEInformationLength + 1));
    report.comment = trimmed(comment);
}

void readPayload(std::string_view payload, StationReport &report)
{
    switch (payload.empty() ? '\0' : payload.front()) {
    case '>':
        readStatus(From(payload, 2), report);
        break;
    case '!':
    case '=':
        readPosition(From(payload, 2), report);
        break;
    case '/':
    case '@':
        readPosition(From(payload, 2 + kTimeStampLength), report);
        break;
    case ';':
        readObject(payload, report);
        break;
    case ')':
        readItem(payload, report);
        break;
    case '_':
        readPositionlessWeather(payload, report);
        break;
    case '`':
    case '\'':
        readMicE(payload, report);
        break;
    default:
        break;
    }
}

} // namespace

double PowerHeightGain::rangeMiles() const
{
    const double power = std::max(0.0, watts / 10.0 * std::pow(10.0, gainDb / 10.0) / 2);
    return std::sqrt(std::max(0.0, 2.0 * feet * std::sqrt(power)));
}

StationReport ReadStationReport(std::string_view line)
{
    StationReport report;
    std::string_view header;
    std::string_view payload;
    if (!splitLine(line, header, payload))
        return report;
    readPath(header, report);
    readPayload(payload.substr(0, kLongestPayload), report);
    return report;
}

} // namespace kepaprs
