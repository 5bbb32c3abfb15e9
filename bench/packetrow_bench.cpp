// Rows per second as aprsdecode writes them, on the packets of mixed traffic: the row alone, and
// decoding and row together (the tool's work per line without reading and writing files), and
// the numbers a row spends most of its time on, coordinates. The whole tool is timed by
// aprsdecode_bench.
#include "aprscorpus.h"
#include "decode/coordinates.h"
#include "decode/packetdecoder.h"
#include "packetrow.h"
#include "roundtripnumber.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

const std::vector<std::string> &corpus()
{
    static const auto lines = kepaprs::bench::MakeAprsCorpus({.lines = 100000, .stations = 5000});
    return lines;
}

void BM_WritePacketRows(benchmark::State &state)
{
    kepaprs::PacketDecoder decoder;
    std::vector<kepaprs::DecodedPacket> packets;
    std::vector<bool> decoded;
    for (const auto &line : corpus()) {
        decoded.push_back(decoder.DecodePacketLine(std::string_view(line)));
        packets.push_back(decoder.packet());
    }
    std::vector<char> block(1 << 20);
    std::size_t next = 0;
    std::size_t used = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto &packet = packets[next];
        if (block.size() - used < kepaprs::PacketRowBound(packet)) {
            benchmark::DoNotOptimize(block.data());
            bytes += used;
            used = 0;
        }
        char *const at = block.data() + used;
        used += static_cast<std::size_t>(kepaprs::WritePacketRow(at, 1, decoded[next], packet) - at);
        next = next + 1 == packets.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes + used));
}
BENCHMARK(BM_WritePacketRows);

void BM_DecodeAndWriteRows(benchmark::State &state)
{
    const auto &lines = corpus();
    kepaprs::PacketDecoder decoder;
    std::string rows;
    for (const auto &line : lines) // grow the working texts once
        decoder.DecodePacketLine(std::string_view(line));
    std::size_t next = 0;
    for (auto _ : state) {
        const bool ok = decoder.DecodePacketLine(std::string_view(lines[next]));
        if (rows.size() > (1 << 20))
            rows.clear();
        kepaprs::AppendPacketRow(rows, 1, ok, decoder.packet());
        next = next + 1 == lines.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeAndWriteRows);

// Coordinates as the decoder holds them (degrees, minutes and hundredths of a minute in seconds),
// in decimal degrees as a row writes them.
void BM_WriteCoordinates(benchmark::State &state)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> degrees(-179, 179);
    std::uniform_int_distribution<int> minutes(0, 59);
    std::uniform_int_distribution<int> hundredths(0, 99);
    std::vector<double> values(4096);
    for (double &value : values)
        value =
            kepaprs::CoordinateToDecimal(degrees(random), minutes(random), hundredths(random) * 60.0 / 100);
    char text[kepaprs::kRoundTripNumberBytes];
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kepaprs::WriteRoundTripNumber(text, values[next]));
        benchmark::ClobberMemory();
        next = (next + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteCoordinates);

} // namespace

BENCHMARK_MAIN();
