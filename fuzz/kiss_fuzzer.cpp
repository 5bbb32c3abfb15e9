// Any bytes as what a serial port delivers in KISS mode, in reads of varying sizes: the deframer
// must neither crash, read outside a buffer, nor hold more than its bound, a FEND and one read.
// Every line it makes carries the path of its frame in the monitor form the gate rules read: at
// most 8 digipeaters, at most one "*", only at the end of one, and callsigns of letters and digits.
#include "decode/packetdecoder.h"
#include "wire/kiss.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckHeader(std::string_view line)
{
    if (line.empty())
        return;
    const std::size_t gt = line.find('>');
    Check(gt != std::string_view::npos);
    const std::size_t colon = line.find(':', gt);
    Check(colon != std::string_view::npos);
    const std::string_view path = line.substr(gt + 1, colon - gt - 1);
    Check(std::count(path.begin(), path.end(), ',') <= 8);
    const auto stars = std::count(path.begin(), path.end(), '*');
    Check(stars <= 1);
    if (stars == 1) {
        const std::size_t star = path.find('*');
        Check(star + 1 == path.size() || path[star + 1] == ',');
    }
    for (const char c : line.substr(0, colon))
        Check((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '>' || c == ',' ||
              c == '*');
}

} // namespace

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
        while (kiss.KissFrameStatus() == kepaprs::FrameStatus::Complete) {
            const std::string_view line(kiss.KissNextFrame());
            CheckHeader(line);
            decoder.DecodePacketLine(line);
        }
        Check(kiss.bufferedBytes() <= kepaprs::Kiss::kBufferLimit + 1 + chunk);
    }
    return 0;
}
