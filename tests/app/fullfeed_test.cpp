// A full internet feed through the program and its real map program: a hundred thousand stations,
// at most a thousand on the map, and none of them ever left behind at an old position.
#include "appfixture.h"
#include "map/kepexplorer.h"
#include "stations/stationrow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;

AppCore &StartWithTheMapProgram(AppFixture &fixture, KepExplorer &map)
{
    fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
    AppCore &core = *fixture.core;
    core.setKepApi(&map);
    core.Start(QString(), QStringLiteral("kepaprs"));
    return core;
}

TEST(FullFeed, TheMapShowsEveryStationItHoldsAtItsLatestPosition)
{
    AppFixture fixture;
    KepExplorer map(*fixture.settings, fixture.clock);
    AppCore &core = StartWithTheMapProgram(fixture, map);
    ASSERT_TRUE(core.mapInteraction().KepConnected());

    constexpr int kStations = 100000;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> anyStation(0, kStations - 1);
    for (int line = 0; line < kStations + 20000; ++line) {
        const int station = line < kStations ? line : anyStation(random);
        // Line L stands at 10° + L/6000 and L%6000 hundredths of a minute north: always new.
        char text[64];
        std::snprintf(text, sizeof text, "S%d>APRS:!%02d%02d.%02dN/15100.00E>", station, 10 + line / 6000,
                      line % 6000 / 100, line % 100);
        std::string packet = text;
        core.processLine(packet, "TCP Client");
    }

    const StationTable &table = core.table();
    ASSERT_EQ(table.count(), kStations);
    EXPECT_EQ(map.scene().waypointCount(), 1000u);
    std::unordered_map<std::string, const MapScene::Waypoint *> shown;
    for (const MapScene::Waypoint &waypoint : map.scene().waypointSlots()) {
        if (waypoint.number == 0)
            continue;
        EXPECT_TRUE(shown.emplace(waypoint.name, &waypoint).second) << "twice on the map: " << waypoint.name;
    }
    int onMap = 0;
    for (std::int32_t number = 1; number <= table.count(); ++number) {
        const StationRow &row = table.row(number);
        const auto found = shown.find(row.name);
        if (row.kepExplorerId == 0) {
            EXPECT_EQ(found, shown.end()) << row.name;
            continue;
        }
        ++onMap;
        ASSERT_NE(found, shown.end()) << row.name;
        EXPECT_EQ(found->second->number, row.kepExplorerId);
        EXPECT_NEAR(found->second->position.latitude, row.latitude, 1e-9) << row.name;
        EXPECT_NEAR(found->second->position.longitude, row.longitude, 1e-9) << row.name;
    }
    EXPECT_EQ(onMap, 1000);
}

// The table finds a station without regard to case and by its whole name; the map must find its
// waypoint by the same rule, or every report leaves one more behind.
TEST(FullFeed, OneStationIsOneWaypointWhateverItsNameLooksLike)
{
    const std::string longName(300, 'X');
    const struct {
        const char *what;
        std::vector<std::string> names;
    } cases[] = {
        {"letter case", {"n0call", "N0CALL", "N0call"}},
        {"Latin-1 letters", {"\xe9t\xe9", "\xc9T\xc9"}},
        {"a name longer than the map keeps", {longName, longName, longName, longName, longName}},
    };
    for (const auto &c : cases) {
        AppFixture fixture;
        KepExplorer map(*fixture.settings, fixture.clock);
        AppCore &core = StartWithTheMapProgram(fixture, map);
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            std::string packet = c.names[i] + ">APRS:!4" + std::to_string(i) + "00.00N/00100.00E>";
            core.processLine(packet, "TCP Client");
        }
        EXPECT_EQ(core.table().count(), 1) << c.what;
        EXPECT_EQ(map.scene().waypointCount(), 1u) << c.what;
        const MapScene::Waypoint *shown = map.scene().waypoint(core.table().row(1).kepExplorerId);
        ASSERT_NE(shown, nullptr) << c.what;
        EXPECT_NEAR(shown->position.latitude, 40 + c.names.size() - 1, 1e-9) << c.what;
    }
}

} // namespace
} // namespace kepaprs
