#pragma once

#include "decode/decodedpacket.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kepaprs {

// One decoded line as a tab-separated row, the form the aprsdecode tool prints:
// line_no ok position_valid source dest_path type_name symbol_table symbol_code lat lon speed
// course altitude wind_direction wind_speed temperature
// Numbers are in shortest round-trip form; lat and lon are decimal degrees, empty without a
// position. The type name, one of the decoder's printable words, is written as it is; other
// texts escape tab, CR, LF and backslash as \t \r \n \\ and other bytes outside printable ASCII
// as \xHH.
std::string_view PacketRowHeader();

// The most bytes the row of `packet` can take, so a writer can make room once per row.
std::size_t PacketRowBound(const DecodedPacket &packet);

// Writes the row, LF included, at `out`, which has room for PacketRowBound(packet) bytes, and
// returns its end.
char *WritePacketRow(char *out, long long lineNumber, bool ok, const DecodedPacket &packet);
// The same with the line number already as text, at most 24 bytes: a reader counting lines keeps
// it as digits rather than formatting a number for every row.
char *WritePacketRow(char *out, std::string_view lineNumber, bool ok, const DecodedPacket &packet);

void AppendPacketRow(std::string &out, long long lineNumber, bool ok, const DecodedPacket &packet);

} // namespace kepaprs
