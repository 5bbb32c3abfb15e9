// Any bytes as one monitor line: the decoder must neither crash nor read outside a buffer.
#include "decode/packetdecoder.h"
#include "packetrow.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // One decoder for the whole run, as in the program: state left by one line meets the next.
    static kepaprs::PacketDecoder decoder;
    static std::string row;
    std::string line(reinterpret_cast<const char *>(data), size);
    const bool ok = decoder.DecodePacketLine(line);
    row.clear();
    kepaprs::AppendPacketRow(row, 1, ok, decoder.packet());
    decoder.DecodePacketLine(std::string_view(line));
    decoder.ParseCoordinate(line);
    return 0;
}
