// Lines per second through the decoder on mixed traffic (with compressed positions decoded and
// without), and bytes per second through the KISS deframer. Heap allocations inside the timed
// loops are counted and reported per line.
#include "allocationcounter.h"
#include "aprscorpus.h"
#include "decode/packetdecoder.h"
#include "wire/kiss.h"

#include <benchmark/benchmark.h>

namespace {

const std::vector<std::string> &corpus()
{
    static const auto lines = kepaprs::bench::MakeAprsCorpus({.lines = 200000, .stations = 5000});
    return lines;
}

void decodeCorpus(benchmark::State &state, bool compressed)
{
    const auto &lines = corpus();
    kepaprs::PacketDecoder decoder;
    decoder.setCompressedPositions(compressed);
    for (const auto &line : lines) // grow the working texts once
        decoder.DecodePacketLine(std::string_view(line));
    std::size_t next = 0;
    std::size_t bytes = 0;
    std::size_t positions = 0;
    const long before = kepaprs::testing::AllocationCount();
    for (auto _ : state) {
        const auto &line = lines[next];
        next = next + 1 == lines.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(decoder.DecodePacketLine(std::string_view(line)));
        positions += decoder.packet().PositionValid ? 1 : 0;
        bytes += line.size();
    }
    const long allocations = kepaprs::testing::AllocationCount() - before;
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["allocs_per_line"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["position_share"] =
        static_cast<double>(positions) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

void BM_DecodeMixedCorpus(benchmark::State &state)
{
    decodeCorpus(state, false);
}
BENCHMARK(BM_DecodeMixedCorpus);

// The same traffic with Options -> Decode Compressed Positions (Base-91) on.
void BM_DecodeMixedCorpusWithCompressed(benchmark::State &state)
{
    decodeCorpus(state, true);
}
BENCHMARK(BM_DecodeMixedCorpusWithCompressed);

void BM_KissDeframer(benchmark::State &state)
{
    static const auto stream = kepaprs::bench::MakeKissStream(corpus());
    const auto chunk = static_cast<std::size_t>(state.range(0));
    kepaprs::Kiss kiss;
    std::size_t frames = 0;
    long allocations = 0;
    for (auto _ : state) {
        const long before = kepaprs::testing::AllocationCount();
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            kiss.KissAppend(std::string_view(stream).substr(at, chunk));
            while (kiss.KissFrameStatus() == kepaprs::FrameStatus::Complete) {
                benchmark::DoNotOptimize(kiss.KissNextFrame().size());
                ++frames;
            }
        }
        allocations += kepaprs::testing::AllocationCount() - before;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(stream.size()) * state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<std::size_t>(1, frames));
}
// Serial reads of a few bytes, and the large blocks of a file or a fast link.
BENCHMARK(BM_KissDeframer)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
