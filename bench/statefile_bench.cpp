// A state of 100,000 stations written to its file, and read back into a program that has just
// started (empty table, map program connected, log closed): the minute's automatic save and the
// "stateload" start. Goal: under a second each way.
#include "app/appcore.h"
#include "aprscorpus.h"
#include "base/clock.h"
#include "memorykepapi.h"
#include "scriptedprompts.h"

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr std::size_t kStations = 100000;

struct Program {
    explicit Program(const QString &folder)
        : settings(folder + QStringLiteral("/settings.ini"), QSettings::IniFormat), api(1000, 0, false),
          core(settings, prompts, clock)
    {
        core.Start(QString(), QStringLiteral("kepaprs"));
        core.mapOutput().setKepApi(&api);
        core.mapOutput().setKepConnected(true);
    }

    QSettings settings;
    kepaprs::testing::ScriptedPrompts prompts; // cancels every question
    kepaprs::SystemClock clock;
    kepaprs::MemoryKepApi api;
    kepaprs::AppCore core;
};

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString stateFile()
{
    return folder().filePath(QStringLiteral("kepstate.txt"));
}

// Every sender of the corpus heard, so the table holds about kStations rows.
Program &fullProgram()
{
    static const auto program = [] {
        auto made = std::make_unique<Program>(folder().path());
        std::string line;
        for (const auto &text : kepaprs::bench::MakeAprsCorpus({.lines = 500000, .stations = kStations})) {
            line.assign(text);
            made->core.processLine(line, "TCP Client");
        }
        return made;
    }();
    return *program;
}

void BM_SaveState(benchmark::State &state)
{
    Program &program = fullProgram();
    for (auto _ : state)
        benchmark::DoNotOptimize(program.core.stateFile().SaveState(stateFile()));
    state.counters["stations"] = program.core.table().count();
    state.counters["file_MB"] = static_cast<double>(QFileInfo(stateFile()).size()) / 1e6;
    state.counters["messages"] = static_cast<double>(program.prompts.messages.size());
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMillisecond);

void BM_LoadState(benchmark::State &state)
{
    fullProgram().core.stateFile().SaveState(stateFile());
    QTemporaryDir home;
    double stations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>(home.path());
        state.ResumeTiming();
        program->core.stateFile().LoadState(stateFile());
        state.PauseTiming();
        stations = program->core.table().count();
        program.reset();
        state.ResumeTiming();
    }
    state.counters["stations"] = stations;
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
