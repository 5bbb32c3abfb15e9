// Any bytes as one monitor line: the decoder must neither crash nor read outside a buffer, with
// compressed positions decoded or not; a compressed position it accepts lies on the globe.
#include "decode/coordinates.h"
#include "decode/packetdecoder.h"
#include "packetrow.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // One decoder for the whole run, as in the program: state left by one line meets the next.
    static kepaprs::PacketDecoder decoder;
    static std::string row;
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::string line(input);
    const bool ok = decoder.DecodePacketLine(line);
    row.clear();
    kepaprs::AppendPacketRow(row, 1, ok, decoder.packet());
    decoder.DecodePacketLine(std::string_view(line));
    decoder.ParseCoordinate(line);

    static kepaprs::PacketDecoder compressed = [] {
        kepaprs::PacketDecoder d;
        d.setCompressedPositions(true);
        return d;
    }();
    const bool compressedOk = compressed.DecodePacketLine(input);
    const auto &p = compressed.packet();
    // What only the switch accepts is a compressed position or an item; an uncompressed item may
    // say anything, as an uncompressed position may, but a compressed position cannot.
    if (compressedOk && !ok && p.TypeName != "Item") {
        const double lat = kepaprs::CoordinateToDecimal(p.LatDegrees, p.LatMinutes, p.LatSeconds);
        const double lon = kepaprs::CoordinateToDecimal(p.LonDegrees, p.LonMinutes, p.LonSeconds);
        if (!p.PositionValid || !(std::fabs(lat) <= 90 && std::fabs(lon) <= 180 && lat != 0 && lon != 0))
            std::abort();
    }
    row.clear();
    kepaprs::AppendPacketRow(row, 1, compressedOk, p);
    return 0;
}
