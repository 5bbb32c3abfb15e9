#include "packetrow.h"

#include "decode/coordinates.h"

#include <charconv>

namespace kepaprs {
namespace {

void appendEscaped(std::string &out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (byte >= 0x20 && byte < 0x7F) {
                out += c;
            } else {
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 0x0F];
            }
        }
    }
}

template <typename Number> void appendNumber(std::string &out, Number value)
{
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace

std::string_view PacketRowHeader()
{
    return "line_no\tok\tposition_valid\tsource\tdest_path\ttype_name\tsymbol_table\tsymbol_code\tlat\tlon\t"
           "speed\tcourse\taltitude\twind_direction\twind_speed\ttemperature";
}

void AppendPacketRow(std::string &out, long long lineNumber, bool ok, const DecodedPacket &p)
{
    const auto tab = [&out] { out += '\t'; };
    appendNumber(out, lineNumber);
    out += ok ? "\t1\t" : "\t0\t";
    out += p.PositionValid ? '1' : '0';
    for (const auto *text : {&p.Source, &p.DestPath, &p.TypeName, &p.SymbolTable, &p.SymbolCode}) {
        tab();
        appendEscaped(out, *text);
    }
    tab();
    if (p.PositionValid)
        appendNumber(out, CoordinateToDecimal(p.LatDegrees, p.LatMinutes, p.LatSeconds));
    tab();
    if (p.PositionValid)
        appendNumber(out, CoordinateToDecimal(p.LonDegrees, p.LonMinutes, p.LonSeconds));
    for (const double value : {p.Speed, p.Course, p.Altitude}) {
        tab();
        appendNumber(out, value);
    }
    for (const auto *text : {&p.WindDirection, &p.WindSpeed, &p.Temperature}) {
        tab();
        appendEscaped(out, *text);
    }
    out += '\n';
}

} // namespace kepaprs
