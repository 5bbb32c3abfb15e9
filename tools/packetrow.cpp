#include "packetrow.h"

#include "decode/coordinates.h"
#include "roundtripnumber.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace kepaprs {
namespace {

// What follows the backslash for each byte that is escaped; 0 for a byte written as it is.
constexpr std::array<char, 256> kEscapes = [] {
    std::array<char, 256> escapes{};
    for (std::size_t byte = 0; byte < escapes.size(); ++byte) {
        if (byte < 0x20 || byte >= 0x7F)
            escapes[byte] = 'x';
    }
    escapes['\t'] = 't';
    escapes['\r'] = 'r';
    escapes['\n'] = 'n';
    escapes['\\'] = '\\';
    return escapes;
}();
constexpr std::size_t kEscapedBytesPerByte = 4; // \xHH

char *writeEscape(char *out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    *out++ = '\\';
    *out++ = kEscapes[byte];
    if (kEscapes[byte] == 'x') {
        *out++ = kHex[byte >> 4];
        *out++ = kHex[byte & 0x0F];
    }
    return out;
}

// Whether any of the eight bytes in `word` is escaped: below 0x20, 0x7F and up, or a backslash.
// Each test is the classic one for a byte below a bound (a zero byte being below 1): exact for the
// word as a whole, which is all that is asked.
constexpr bool needsEscape(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = kOnes * 0x80;
    const auto anyBelow = [](std::uint64_t w, std::uint64_t bound) {
        return (w - kOnes * bound) & ~w & kHighs;
    };
    return ((word & kHighs) | anyBelow(word, 0x20) | anyBelow(word ^ (kOnes * 0x7F), 1) |
            anyBelow(word ^ (kOnes * '\\'), 1)) != 0;
}

char *writeEscapedBytes(char *out, const char *from, const char *to)
{
    for (; from != to; ++from) {
        const auto byte = static_cast<unsigned char>(*from);
        if (kEscapes[byte] == 0)
            *out++ = *from;
        else
            out = writeEscape(out, byte);
    }
    return out;
}

// Wire texts are nearly always printable ASCII: they go eight bytes at a time, and only a word
// holding a byte to escape goes byte by byte. A tail of a clean text takes the last eight bytes
// again, rewriting what the word before it wrote the same way.
char *writeEscapedLong(char *out, std::string_view text)
{
    const char *at = text.data();
    const char *const end = at + text.size();
    bool clean = true;
    for (; end - at >= 8; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        if (needsEscape(word)) {
            out = writeEscapedBytes(out, at, at + 8);
            clean = false;
        } else {
            std::memcpy(out, at, 8);
            out += 8;
        }
    }
    if (clean && at != end && text.size() >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, end - 8, sizeof word);
        if (!needsEscape(word)) {
            const auto tail = end - at;
            std::memcpy(out + tail - 8, end - 8, 8);
            return out + tail;
        }
    }
    return writeEscapedBytes(out, at, end);
}

// Most texts of a row are shorter than a word (a symbol, a table, a weather field, empty ones):
// they are written here, byte by byte, without a call.
inline char *writeEscaped(char *out, std::string_view text)
{
    if (text.size() >= 8)
        return writeEscapedLong(out, text);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (kEscapes[byte] == 0)
            *out++ = c;
        else
            out = writeEscape(out, byte);
    }
    return out;
}

} // namespace

std::string_view PacketRowHeader()
{
    return "line_no\tok\tposition_valid\tsource\tdest_path\ttype_name\tsymbol_table\tsymbol_code\tlat\tlon\t"
           "speed\tcourse\taltitude\twind_direction\twind_speed\ttemperature";
}

std::size_t PacketRowBound(const DecodedPacket &p)
{
    // A line number, ok and position_valid, 15 tabs and the LF, and five numbers.
    const std::size_t texts = p.Source.size() + p.DestPath.size() + p.TypeName.size() + p.SymbolTable.size() +
                              p.SymbolCode.size() + p.WindDirection.size() + p.WindSpeed.size() +
                              p.Temperature.size();
    return 24 + 3 + 16 + 5 * kRoundTripNumberBytes + kEscapedBytesPerByte * texts;
}

char *WritePacketRow(char *out, long long lineNumber, bool ok, const DecodedPacket &p)
{
    char digits[24];
    const char *const end = std::to_chars(digits, digits + sizeof digits, lineNumber).ptr;
    return WritePacketRow(out, std::string_view(digits, static_cast<std::size_t>(end - digits)), ok, p);
}

char *WritePacketRow(char *out, std::string_view lineNumber, bool ok, const DecodedPacket &p)
{
    std::memcpy(out, lineNumber.data(), lineNumber.size());
    out += lineNumber.size();
    std::memcpy(out, ok ? "\t1\t" : "\t0\t", 3);
    out += 3;
    *out++ = p.PositionValid ? '1' : '0';
    *out++ = '\t';
    out = writeEscaped(out, p.Source);
    *out++ = '\t';
    out = writeEscaped(out, p.DestPath);
    // The decoder's type names are printable words of its own: nothing in them is escaped.
    *out++ = '\t';
    out = std::copy(p.TypeName.begin(), p.TypeName.end(), out); // none at all for a line with no type
    *out++ = '\t';
    out = writeEscaped(out, p.SymbolTable);
    *out++ = '\t';
    out = writeEscaped(out, p.SymbolCode);
    *out++ = '\t';
    if (p.PositionValid)
        out = WriteRoundTripNumber(out, CoordinateToDecimal(p.LatDegrees, p.LatMinutes, p.LatSeconds));
    *out++ = '\t';
    if (p.PositionValid)
        out = WriteRoundTripNumber(out, CoordinateToDecimal(p.LonDegrees, p.LonMinutes, p.LonSeconds));
    for (const double value : {p.Speed, p.Course, p.Altitude}) {
        *out++ = '\t';
        out = WriteRoundTripNumber(out, value);
    }
    for (const std::string_view text : {p.WindDirection, p.WindSpeed, p.Temperature}) {
        *out++ = '\t';
        out = writeEscaped(out, text);
    }
    *out++ = '\n';
    return out;
}

void AppendPacketRow(std::string &out, long long lineNumber, bool ok, const DecodedPacket &packet)
{
    const std::size_t start = out.size();
    out.resize(start + PacketRowBound(packet));
    char *const begin = out.data() + start;
    out.resize(start + static_cast<std::size_t>(WritePacketRow(begin, lineNumber, ok, packet) - begin));
}

} // namespace kepaprs
