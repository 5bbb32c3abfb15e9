// Lines per second through processLine end to end (decoder, station table, map output into an
// in-memory map program or the real one without its window, log closed) on mixed traffic from
// 100,000 distinct stations, and the heap memory the program holds per station once every
// station is in the table.
#include "allocationcounter.h"
#include "app/appcore.h"
#include "aprscorpus.h"
#include "base/clock.h"
#include "map/kepexplorer.h"
#include "memorykepapi.h"
#include "scriptedprompts.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr std::size_t kStations = 100000;
// Waypoint numbers stay within the range the station store keeps refreshing, so every line that
// moves a station takes the whole road to the map.
constexpr std::int32_t kWaypointNumbers = 1000;

const std::vector<std::string> &corpus()
{
    static const auto lines = kepaprs::bench::MakeAprsCorpus({.lines = 500000, .stations = kStations});
    return lines;
}

// The corpus back to back in one buffer, as lines arrive in a link's receive buffer.
struct Stream {
    std::string text;
    std::vector<std::string_view> lines;
};

const Stream &stream()
{
    static const Stream packed = [] {
        Stream result;
        std::size_t size = 0;
        for (const auto &line : corpus())
            size += line.size();
        result.text.reserve(size);
        for (const auto &line : corpus())
            result.text += line;
        std::size_t at = 0;
        for (const auto &line : corpus()) {
            result.lines.push_back(std::string_view(result.text).substr(at, line.size()));
            at += line.size();
        }
        return result;
    }();
    return packed;
}

// The program's core as it runs, with a settings store of its own.
struct Program {
    Program(bool mapConnected, bool keepWaypoints)
        : settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat),
          api(kWaypointNumbers, 0, keepWaypoints), core(settings, prompts, clock)
    {
        core.Start(QString(), QStringLiteral("kepaprs"));
        core.mapOutput().setKepApi(&api);
        core.mapOutput().setKepConnected(mapConnected);
    }

    QTemporaryDir dir;
    QSettings settings;
    kepaprs::testing::ScriptedPrompts prompts; // cancels every question
    kepaprs::SystemClock clock;
    kepaprs::MemoryKepApi api;
    kepaprs::AppCore core;
};

// Bytes in use in the heap, the blocks the allocator maps on their own (large arrays) included.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Every station into the table first, working texts grown; then the timed lines, over and over.
void RunLines(benchmark::State &state, Program &program)
{
    const auto &lines = stream().lines;
    std::string line;
    for (const auto &text : lines) {
        line.assign(text);
        program.core.processLine(line, "TCP Client");
    }
    std::size_t next = 0;
    const long before = kepaprs::testing::AllocationCount();
    for (auto _ : state) {
        line.assign(lines[next]);
        next = next + 1 == lines.size() ? 0 : next + 1;
        program.core.processLine(line, "TCP Client");
        benchmark::DoNotOptimize(line.data());
    }
    const long allocations = kepaprs::testing::AllocationCount() - before;
    state.SetItemsProcessed(state.iterations());
    state.counters["stations"] = program.core.table().count();
    state.counters["allocs_per_line"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

void BM_ProcesslineEndToEnd(benchmark::State &state)
{
    Program program(true, state.range(0) != 0);
    RunLines(state, program);
}
// Argument 0: the map program only numbers the waypoints, so the figure is the program's own;
// argument 1: it also keeps every waypoint in a hash table of its own.
BENCHMARK(BM_ProcesslineEndToEnd)->ArgName("mapKeepsWaypoints")->Arg(0)->Arg(1);

// The same through the map program itself (no window): at most a thousand waypoints, the one
// updated longest ago taken off for each new one.
void BM_ProcesslineThroughTheMapProgram(benchmark::State &state)
{
    Program program(false, false);
    kepaprs::KepExplorer map(program.settings, program.clock);
    program.core.mapOutput().setKepApi(&map);
    program.core.mapOutput().setKepConnected(true);
    RunLines(state, program);
    state.counters["waypoints"] = static_cast<double>(map.scene().waypointCount());
}
BENCHMARK(BM_ProcesslineThroughTheMapProgram);

// Heap held per station: the program alone (map program not connected), and with the in-memory
// map program holding a waypoint per station as well.
void BM_MemoryPerStation(benchmark::State &state)
{
    const auto &lines = corpus();
    const bool mapConnected = state.range(0) != 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto program = std::make_unique<Program>(mapConnected, true);
        std::string line;
        for (const auto &text : lines) {
            line.assign(text);
            program->core.processLine(line, "TCP Client");
        }
        const std::size_t after = HeapInUse();
        const auto stations = static_cast<double>(program->core.table().count());
        state.counters["stations"] = stations;
        state.counters["bytes_per_station"] = static_cast<double>(after - before) / stations;
        program.reset();
    }
}
BENCHMARK(BM_MemoryPerStation)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
