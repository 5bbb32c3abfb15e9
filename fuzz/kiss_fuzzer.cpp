// Any bytes as what a serial port delivers in KISS mode, in reads of varying sizes: the deframer
// must neither crash, read outside a buffer, nor hold more than its bound, a FEND and one read.
#include "decode/kiss.h"
#include "decode/packetdecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static kepaprs::PacketDecoder decoder;
    kepaprs::Kiss kiss;
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    // The first byte picks the read size, so frames fall across reads in every way.
    const std::size_t chunk = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes.front()) % 64;
    while (!bytes.empty()) {
        const auto read = bytes.substr(0, chunk);
        bytes.remove_prefix(read.size());
        kiss.KissAppend(read);
        while (kiss.KissFrameComplete())
            decoder.DecodePacketLine(std::string_view(kiss.KissNextFrame()));
        if (kiss.bufferedBytes() > kepaprs::Kiss::kBufferLimit + 1 + chunk)
            std::abort();
    }
    return 0;
}
