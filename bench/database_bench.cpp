// Recording and playback speed of the position database on a SQLite file:
// - positions per second recorded while lines go through processLine and storePosition (the
//   program's core as it runs, database connected, its one-second commits included);
// - on a file of a million records spread over 30 days from 10,000 stations: the callsign and
//   time pairs of one 15-minute window (what the playback slider lists), every station's latest
//   time, and "Latest Positions" whole: those times' records replayed through the core.
#include "app/appcore.h"
#include "aprscorpus.h"
#include "base/clock.h"
#include "recording/logfile.h"
#include "recording/positiondatabase.h"
#include "scriptedprompts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace {

constexpr double kFirstDay = 45487; // 14 July 2024
constexpr int kDays = 30;
constexpr int kRecords = 1000000;
constexpr int kStations = 10000;

void BM_RecordThroughProcessline(benchmark::State &state)
{
    static const auto lines = kepaprs::bench::MakeAprsCorpus({.lines = 200000, .stations = 20000});
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("server/databasefilename"),
                      dir.filePath(QStringLiteral("positions.sqlite")));
    kepaprs::testing::ScriptedPrompts prompts; // cancels every question
    kepaprs::SystemClock clock;
    kepaprs::AppCore core(settings, prompts, clock);
    core.Start(QStringLiteral("DATABASE"), QStringLiteral("kepaprs"));
    if (!core.database().isConnected()) {
        state.SkipWithError("the database did not open");
        return;
    }
    std::string line;
    std::size_t next = 0;
    std::int64_t processed = 0;
    for (auto _ : state) {
        line.assign(lines[next]);
        next = next + 1 == lines.size() ? 0 : next + 1;
        core.processLine(line, "TCP Client");
        benchmark::DoNotOptimize(line.data());
        // Let the commit timer run as the event loop would between reads.
        if (++processed % 4096 == 0)
            QCoreApplication::processEvents();
    }
    core.database().commit();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordThroughProcessline)->Unit(benchmark::kMicrosecond);

// A file of a million records made once for the playback queries.
struct Filled {
    QTemporaryDir dir;
    kepaprs::testing::ScriptedPrompts prompts; // cancels every question
    kepaprs::LogFile log{prompts, '.'};
    kepaprs::PositionDatabase database{prompts, log};

    Filled()
    {
        database.setFileName(dir.filePath(QStringLiteral("million.sqlite")));
        database.mnuDatabaseConnect()->trigger();
        std::mt19937 random(7);
        std::uniform_int_distribution<int> station(0, kStations - 1);
        std::uniform_real_distribution<double> when(0, kDays);
        for (int i = 0; i < kRecords; ++i) {
            const std::string call = "N" + std::to_string(station(random)) + "-9";
            database.record({call,
                             {35.5, -97.25, 1000, 12, 270, kFirstDay + when(random)},
                             "TCP Client",
                             "N0CALL-9>APRS:!3530.00N/09715.00W-"});
            if (i % 50000 == 0)
                database.commit();
        }
        database.commit();
    }
};

Filled &filled()
{
    static Filled instance;
    return instance;
}

void BM_ListOneWindow(benchmark::State &state)
{
    auto &db = filled().database;
    double start = kFirstDay + 10;
    std::size_t listed = 0;
    for (auto _ : state) {
        const auto pairs = db.callsignTimesBetween(start, start + 1.0 / 96);
        listed = pairs.size();
        start += 1.0 / 96;
    }
    state.counters["records"] = kRecords;
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_ListOneWindow)->Unit(benchmark::kMillisecond);

void BM_LatestPositions(benchmark::State &state)
{
    auto &db = filled().database;
    std::size_t stations = 0;
    for (auto _ : state)
        stations = db.latestTimes().size();
    state.counters["records"] = kRecords;
    state.counters["stations"] = static_cast<double>(stations);
}
BENCHMARK(BM_LatestPositions)->Unit(benchmark::kMillisecond);

// "Latest Positions" as the user sees it: every station's newest record replayed through the core.
void BM_ShowLatestPositions(benchmark::State &state)
{
    Filled &file = filled();
    QSettings settings(file.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("server/databasefilename"), file.database.fileName());
    kepaprs::testing::ScriptedPrompts prompts; // cancels every question
    kepaprs::SystemClock clock;
    kepaprs::AppCore core(settings, prompts, clock);
    core.Start(QStringLiteral("DATABASE"), QStringLiteral("kepaprs"));
    for (auto _ : state)
        core.playback().ShowLatestPositions();
    state.counters["records"] = kRecords;
    state.counters["stations"] = core.table().count();
}
BENCHMARK(BM_ShowLatestPositions)->Unit(benchmark::kMillisecond);

} // namespace
