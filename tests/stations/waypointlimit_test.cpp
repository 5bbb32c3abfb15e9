// The map holds at most 1000 waypoints: the one updated longest ago makes room for a new one, and
// no station is ever left at an old position on the map however many are heard.
#include "stationsfixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace kepaprs::testing {
namespace {

std::string Name(int station)
{
    return "S" + std::to_string(station);
}

// Every station on the map stands where its row says, under the number its row shows; every
// station off the map shows no number.
void ExpectMapFollowsTable(Stations &s)
{
    EXPECT_LE(s.kep.waypoints().size(), 1000u);
    for (std::int32_t number = 1; number <= s.table.count(); ++number) {
        const StationRow &row = s.table.row(number);
        const auto found = s.kep.waypoints().find(row.name);
        if (row.kepExplorerId == 0) {
            EXPECT_EQ(found, s.kep.waypoints().end()) << row.name;
            continue;
        }
        ASSERT_NE(found, s.kep.waypoints().end()) << row.name;
        EXPECT_EQ(found->second.number, row.kepExplorerId) << row.name;
        EXPECT_GE(row.kepExplorerId, 1);
        EXPECT_LE(row.kepExplorerId, 1000);
        EXPECT_EQ(found->second.latitude, row.latitude) << row.name;
        EXPECT_EQ(found->second.longitude, row.longitude) << row.name;
    }
}

TEST(WaypointLimit, TheStationUpdatedLongestAgoMakesRoomAndReturnsWhenHeard)
{
    Stations s;
    s.storeAt("FILTER-1", 10, 10);
    for (int station = 0; station <= 1000; ++station)
        s.storeAt(Name(station), 1 + station * 0.01, 2);

    // FILTER-1 was the oldest, but the filter corners stay: S999 and S1000 took the places of S0
    // and S1 instead.
    EXPECT_EQ(s.kep.waypoints().size(), 1000u);
    EXPECT_EQ(s.kep.waypoints().count("FILTER-1"), 1u);
    for (const char *gone : {"S0", "S1"}) {
        EXPECT_EQ(s.row(gone).kepExplorerId, 0);
        EXPECT_EQ(s.kep.waypoints().count(gone), 0u);
    }
    EXPECT_EQ(s.row("S999").kepExplorerId, 2);
    EXPECT_EQ(s.row("S1000").kepExplorerId, 3);

    // A station past the first thousand keeps moving on the map.
    EXPECT_GT(s.storeAt("S1000", 5, 6), 0);
    EXPECT_EQ(s.kep.waypoints().at("S1000").latitude, 5);

    // S0 is back, in the place of S2, now the oldest.
    EXPECT_GT(s.storeAt("S0", 7, 8), 0);
    EXPECT_EQ(s.kep.waypoints().at("S0").latitude, 7);
    EXPECT_EQ(s.row("S2").kepExplorerId, 0);
    ExpectMapFollowsTable(s);
}

TEST(WaypointLimit, AFullFeedIsRecordedLoggedAndShownAtItsLatestPositions)
{
    Stations s;
    s.mnuDatabaseConnect.setChecked(true);
    s.openLog();
    constexpr int kStations = 100000;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> anyStation(0, kStations - 1);
    int reports = 0;
    for (int line = 0; line < kStations + 20000; ++line) {
        const int station = line < kStations ? line : anyStation(random);
        // Every report is a position of its own: line L stands at 10° + L/6000 and L%6000 hundredths
        // of a minute north.
        char text[64];
        std::snprintf(text, sizeof text, "%s>APRS:!%02d%02d.%02dN/15100.00E>", Name(station).c_str(),
                      10 + line / 6000, line % 6000 / 100, line % 100);
        s.process(text);
        ++reports;
    }
    EXPECT_EQ(s.table.count(), kStations);
    EXPECT_EQ(s.recorder.recorded.size(), static_cast<std::size_t>(reports));
    EXPECT_EQ(s.logText().count('\n'), reports);
    ExpectMapFollowsTable(s);
}

TEST(WaypointLimit, ClearAndSyncStartTheCountAfresh)
{
    Stations s;
    for (int station = 0; station < 1000; ++station)
        s.storeAt(Name(station), 1, 1 + station * 0.001);
    s.output.ClearMap();
    EXPECT_EQ(s.output.roster().count(), 0);
    EXPECT_TRUE(s.kep.waypoints().empty());
    // Every station fits again without taking another off.
    for (std::int32_t number = 1; number <= s.table.count(); ++number) {
        s.table.row(number).kepExplorerId = 0;
        s.output.Upload(number, true);
    }
    EXPECT_EQ(s.kep.waypoints().size(), 1000u);
    ExpectMapFollowsTable(s);
}

} // namespace
} // namespace kepaprs::testing
