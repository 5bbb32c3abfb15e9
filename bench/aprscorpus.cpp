/*
 * Generates synthetic APRS monitor lines that depend only on their options, and repackages them as
 * files or as KISS byte streams. A Generator seeded from CorpusOptions first builds a fixed roster
 * of stations with home positions. Each line() call then draws a sender and a packet kind from the
 * same random engine, so equal options give equal corpora. MakeAprsCorpus collects those lines,
 * WriteAprsCorpus writes them to a file in seeded blocks, and MakeKissStream turns lines into
 * AX.25 UI frames inside KISS framing.
 */
#include "aprscorpus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

namespace kepaprs::bench {
namespace {

// A sender: its callsign and the home position that each of its reports jitters around.
struct Station {
    std::string call;
    double lat;
    double lon;
};

class Generator {
public:
    explicit Generator(const CorpusOptions &options) : m_random(options.seed), m_growOver(options.growOver)
    {
        static constexpr const char *kPrefixes[] = {"K",  "W", "N", "KB", "KC", "VE",
                                                    "DL", "G", "F", "JA", "VK"};
        // Callsigns come from the index alone, so they stay the same for every seed. i=12 gives
        // prefix "W" (12 mod 11), digit 2, then the base-26 letters of 1, low digit first:
        // "W2BAA". It has no SSID because 12 is a multiple of 3, while i=1 gives "W1AAA-2".
        for (std::size_t i = 0; i < options.stations; ++i) {
            std::string call = kPrefixes[i % std::size(kPrefixes)];
            call += static_cast<char>('0' + i % 10);
            for (std::size_t n = i / 10, k = 0; k < 3; ++k, n /= 26)
                call += static_cast<char>('A' + n % 26);
            if (i % 3 != 0)
                call += "-" + std::to_string(1 + i % 15);
            m_stations.push_back({call, uniform(-60, 70), uniform(-170, 170)});
        }
    }

    std::string line()
    {
        std::size_t senders = m_stations.size();
        if (m_growOver > 0 && m_made < m_growOver)
            senders = std::max<std::size_t>(1, senders * m_made / m_growOver);
        ++m_made;
        const auto &s = m_stations[pick(senders)];
        // The kind thresholds give the mix. Plain positions are 20%, course and altitude 10%,
        // timestamped 8% and 6%, weather 8%, objects 5%, Mic-E 13%, NMEA 3%, compressed 7%, status
        // 6%, messages 6%, telemetry 5% and malformed 3%.
        const int kind = static_cast<int>(pick(100));
        if (kind < 20)
            return s.call + ">APRS," + path() + ":!" + position(s, '/', '>') + comment();
        if (kind < 30)
            return s.call + ">APDR15," + path() + ":=" + position(s, '/', '>') + motion() +
                   "/A=" + padded(pick(20000), 6) + comment();
        if (kind < 38)
            return s.call + ">APRS," + path() + ":@" + timestamp() + position(s, '/', '-') + motion();
        if (kind < 44)
            return s.call + ">APRS," + path() + ":/" + timestamp() + position(s, '\\', 'k');
        if (kind < 52)
            return s.call + ">APRS," + path() + ":@" + timestamp() + position(s, '/', '_') + weather();
        if (kind < 57)
            return s.call + ">APRS," + path() + ":;" + objectName() + (pick(10) == 0 ? '_' : '*') +
                   timestamp() + position(s, '/', 'E') + "Event object";
        if (kind < 70)
            return micE(s);
        if (kind < 73)
            return s.call + ">GPSLK," + path() + ":" + nmea(s);
        if (kind < 80)
            return s.call + ">APRS," + path() + ":!/5L!!<*e7>7P[" + comment();
        if (kind < 86)
            return s.call + ">APRS," + path() + ":>" + comment();
        if (kind < 92)
            return s.call + ">APRS," + path() + "::" + padRight(m_stations[pick(m_stations.size())].call, 9) +
                   ":Message text " + std::to_string(pick(1000)) + "{" + std::to_string(pick(99));
        if (kind < 97)
            return s.call + ">APRS," + path() + ":T#" + padded(pick(999), 3) +
                   ",199,000,255,073,123,01101001";
        return malformed(s);
    }

private:
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(m_random); }

    // Zero-pads to at least `width` digits and never truncates: padded(7, 3) is "007", while
    // padded(1234, 3) is "1234".
    static std::string padded(std::size_t value, int width)
    {
        char text[24];
        std::snprintf(text, sizeof text, "%0*zu", width, value);
        return text;
    }
    static std::string padRight(std::string text, std::size_t width)
    {
        // Pads with spaces or truncates, so the result is exactly `width` characters long. A
        // message addressee and an object name both need nine.
        text.resize(width, ' ');
        return text;
    }

    static std::string coordinate(double value, bool latitude)
    {
        const double magnitude = value < 0 ? -value : value;
        const int degrees = static_cast<int>(magnitude);
        char text[24];
        // Minutes are scaled by 0.999 so that a fraction near a whole degree can't round to
        // "60.00". For example, 49.0583 becomes 3.4945 minutes and prints as "4903.49N".
        std::snprintf(text, sizeof text, latitude ? "%02d%05.2f%c" : "%03d%05.2f%c", degrees,
                      (magnitude - degrees) * 60 * 0.999,
                      latitude ? (value < 0 ? 'S' : 'N') : (value < 0 ? 'W' : 'E'));
        return text;
    }
    std::string position(const Station &s, char table, char code)
    {
        // The jitter of up to 0.01 degrees makes repeated reports from one station differ
        // slightly, as real ones do.
        return coordinate(s.lat + uniform(-0.01, 0.01), true) + table +
               coordinate(s.lon + uniform(-0.01, 0.01), false) + code;
    }
    std::string motion() { return padded(pick(360), 3) + "/" + padded(pick(120), 3); }
    std::string timestamp()
    {
        return padded(pick(31) + 1, 2) + padded(pick(24), 2) + padded(pick(60), 2) + "z";
    }
    std::string weather()
    {
        // Pressure is offset by 9800 and printed in five digits, giving "09800" to "10299".
        return padded(pick(360), 3) + "/" + padded(pick(40), 3) + "g" + padded(pick(60), 3) + "t" +
               padded(pick(100), 3) + "r000p000P000h" + padded(pick(100), 2) + "b" +
               padded(9800 + pick(500), 5);
    }
    std::string objectName() { return padRight("OBJ" + std::to_string(pick(500)), 9); }
    std::string comment()
    {
        static constexpr const char *kComments[] = {
            "", " PHG2360", "Mobile on the road", " 146.520MHz", "Digi and IGate", " Home QTH"};
        return kComments[pick(std::size(kComments))];
    }
    std::string path()
    {
        static constexpr const char *kPaths[] = {"WIDE1-1,WIDE2-1", "TCPIP*,qAC,T2TEST",
                                                 "WIDE1-1*,WIDE2-1,qAR,N0CALL-10", "WIDE2-2", "RELAY,WIDE"};
        return kPaths[pick(std::size(kPaths))];
    }

    std::string micE(const Station &s)
    {
        const double lat = s.lat < 0 ? -s.lat : s.lat;
        const double lon = s.lon < 0 ? -s.lon : s.lon;
        // At latitude 35.5, the minute hundredths are 0.5*6000*0.999, which is 2997, so the digits
        // are "352997".
        const int latMinHundredths = static_cast<int>((lat - static_cast<int>(lat)) * 6000 * 0.999);
        char digits[8];
        std::snprintf(digits, sizeof digits, "%02d%04d", static_cast<int>(lat), latMinHundredths);
        std::string dest;
        const int lonDegrees = static_cast<int>(lon);
        for (int i = 0; i < 6; ++i) {
            // Each flagged digit becomes 'P' plus that digit. For 35.5N and 97.25W, the north flag
            // turns digit 3 into 'Y', and the west flag turns digit 5 into 'W'. Digit 4 stays '9'
            // because 97 needs no offset, so the destination is "352Y9W".
            const bool flag = (i == 3 && s.lat >= 0) || (i == 4 && (lonDegrees < 10 || lonDegrees >= 100)) ||
                              (i == 5 && s.lon < 0);
            dest += flag ? static_cast<char>('P' + digits[i] - '0') : digits[i];
        }
        const int lonMinHundredths = static_cast<int>((lon - lonDegrees) * 6000 * 0.999);
        // The degrees character with the offset of 100 folded in, as radios encode it.
        const int d = lonDegrees < 10    ? lonDegrees + 90
                      : lonDegrees < 100 ? lonDegrees
                      : lonDegrees < 110 ? lonDegrees - 20
                                         : lonDegrees - 100;
        const int m = lonMinHundredths / 100;
        const int speed = static_cast<int>(pick(120));
        const int course = static_cast<int>(pick(360));
        std::string info = "`";
        // Every byte is offset by 28. For longitude 97.25, the degrees byte is 97+28 ('}'), and
        // the minutes byte is 14+28 ('*'). The hundredths byte is 98+28 ('~'). A minute value
        // below 10 is sent as that value plus 60.
        info += static_cast<char>(d + 28);
        info += static_cast<char>((m < 10 ? m + 60 : m) + 28);
        info += static_cast<char>(lonMinHundredths % 100 + 28);
        info += static_cast<char>(speed / 10 + 28);
        info += static_cast<char>((speed % 10) * 10 + course / 100 + 28);
        info += static_cast<char>(course % 100 + 28);
        info += ">/";
        if (pick(3) == 0) {
            // The altitude value is written as three base-91 digits plus 33, then '}'. For 10000
            // the digits are 1, 18 and 81, which give "\"3r".
            const int altitude = static_cast<int>(pick(3000)) + 10000;
            info += static_cast<char>(altitude / 8281 + 33);
            info += static_cast<char>(altitude % 8281 / 91 + 33);
            info += static_cast<char>(altitude % 91 + 33);
            info += '}';
        }
        info += "Mobile";
        return s.call + ">" + dest + "," + path() + ":" + info;
    }

    std::string nmea(const Station &s)
    {
        std::string lat = coordinate(s.lat, true);
        std::string lon = coordinate(s.lon, false);
        // The hemisphere letter is split off to form its own NMEA field, so "3530.00N" becomes
        // "3530.00" and "N".
        const char ns = lat.back();
        const char ew = lon.back();
        lat.pop_back();
        lon.pop_back();
        if (pick(2) == 0)
            return "$GPRMC,123519,A," + lat + "," + ns + "," + lon + "," + ew +
                   ",000.5,054.7,191194,020.3,E*68";
        return "$GPGGA,123519," + lat + "," + ns + "," + lon + "," + ew + ",1,08,0.9,545.4,M,46.9,M,,*47";
    }

    std::string malformed(const Station &s)
    {
        // The four malformed kinds are: no '>' header, a comma inside the longitude, a truncated
        // Mic-E body, and an empty information field.
        switch (pick(4)) {
        case 0:
            return s.call + " APRS no header";
        case 1:
            return s.call + ">APRS:!4903.50N/07201,75W-";
        case 2:
            return s.call + ">APRS:`dY";
        default:
            return s.call + ">APRS:";
        }
    }

    std::mt19937_64 m_random;
    std::vector<Station> m_stations;
    std::size_t m_growOver = 0;
    std::size_t m_made = 0;
};

// Writes one seven-byte AX.25 address. It takes up to six callsign characters, padded with spaces
// and each shifted left one bit, then a byte holding the SSID and the end-of-address bit. atoi
// stops at the first non-digit, so "WIDE1-1*" gets SSID 1.
void appendAddress(std::string &frame, std::string_view call, bool last)
{
    const auto dash = call.find('-');
    const auto name = call.substr(0, dash);
    const int ssid =
        dash == std::string_view::npos ? 0 : std::atoi(std::string(call.substr(dash + 1)).c_str());
    for (std::size_t i = 0; i < 6; ++i)
        frame += static_cast<char>((i < name.size() ? name[i] : ' ') << 1);
    // For "N0CALL-10" that is not last, this byte is 0x60 | (10 << 1), which is 0x74.
    frame += static_cast<char>(0x60 | ((ssid & 0x0F) << 1) | (last ? 1 : 0));
}

} // namespace

std::vector<std::string> MakeAprsCorpus(const CorpusOptions &options)
{
    Generator generator(options);
    std::vector<std::string> lines;
    lines.reserve(options.lines);
    for (std::size_t i = 0; i < options.lines; ++i)
        lines.push_back(generator.line());
    return lines;
}

std::string MakeKissStream(const std::vector<std::string> &lines)
{
    std::string stream;
    for (const auto &line : lines) {
        const auto arrow = line.find('>');
        const auto colon = line.find(':');
        // Lines with no header, or whose first ':' comes before '>', are dropped. One example is
        // "K0AAA APRS no header".
        if (arrow == std::string::npos || colon == std::string::npos || arrow > colon)
            continue;
        std::vector<std::string_view> calls;
        std::string_view header = std::string_view(line).substr(arrow + 1, colon - arrow - 1);
        // The header splits at commas into the destination, then the digipeaters. AX.25 puts the
        // destination first, then the source.
        for (std::size_t comma; (comma = header.find(',')) != std::string_view::npos;
             header.remove_prefix(comma + 1))
            calls.push_back(header.substr(0, comma));
        calls.push_back(header);
        std::string frame;
        appendAddress(frame, calls[0], false);
        // The source carries the end bit only when there are no digipeaters.
        appendAddress(frame, std::string_view(line).substr(0, arrow), calls.size() == 1);
        // At most eight digipeaters are written, and the eighth is marked last even when more were
        // listed.
        for (std::size_t i = 1; i < calls.size() && i <= 8; ++i)
            appendAddress(frame, calls[i], i + 1 == calls.size() || i == 8);
        // The control byte 0x03 marks a UI frame, and the PID 0xF0 means no layer-3 protocol.
        frame += "\x03\xF0";
        frame += std::string_view(line).substr(colon + 1);
        stream += '\xC0';
        // A command byte of 0 marks a data frame for port 0.
        stream += '\0';
        for (const char c : frame) {
            // Escaping keeps a FEND or FESC inside the frame from ending it early.
            if (c == '\xC0')
                stream += "\xDB\xDC";
            else if (c == '\xDB')
                stream += "\xDB\xDD";
            else
                stream += c;
        }
        stream += '\xC0';
    }
    return stream;
}

bool WriteAprsCorpus(std::FILE *file, std::size_t lines, std::uint64_t seed)
{
    constexpr std::size_t kBlock = 100000;
    CorpusOptions options;
    options.seed = seed;
    // Memory stays bounded by one block. 250000 lines are written as blocks of 100000, 100000 and
    // 50000 using seeds s, s+1 and s+2. Each block rebuilds the roster, so it keeps the same
    // callsigns but with new positions.
    for (std::size_t done = 0; done < lines; done += kBlock) {
        options.lines = std::min(kBlock, lines - done);
        options.seed += done == 0 ? 0 : 1;
        std::string text;
        for (const auto &line : MakeAprsCorpus(options))
            text.append(line).append("\n");
        if (std::fwrite(text.data(), 1, text.size(), file) != text.size())
            return false;
    }
    return std::fflush(file) == 0;
}

} // namespace kepaprs::bench
