// Trails: where a moving station has been lately, drawn on the map in its colour and fading with
// age; kept only while the station is on the map.
#include "base/datenumber.h"
#include "kepexplorerfixture.h"
#include "recording/positiondatabase.h"
#include "stations/databaseplayback.h"
#include "stationsfixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace kepaprs {
namespace {

using testing::KepExplorerFixture;
using testing::NearColour;

constexpr qint64 kMinute = 60000;

std::int32_t Plot(KepApi &api, const char *name, GeoPoint at, std::uint32_t colour, std::int32_t corner = -1)
{
    // As the program plots every report: the old waypoint goes, the new one is made.
    api.kepDeleteWpByName(name);
    return api.kepCreateWP(name, -1, at.latitude, at.longitude, -777, colour, corner, "");
}

GeoPoint Between(GeoPoint a, GeoPoint b)
{
    return {(a.latitude + b.latitude) / 2, (a.longitude + b.longitude) / 2};
}

class TrailsTest : public ::testing::Test, public KepExplorerFixture {
protected:
    TrailsTest()
    {
        renderer.setClock(&clock);
        explorer->view() = MapView(QSize(400, 300), {-33.9, 151.2}, 10);
    }
    bool lineAt(const QImage &image, GeoPoint point, QRgb colour, int tolerance = 60)
    {
        return NearColour(image, explorer->view().toScreen(point), colour, 2, tolerance);
    }
};

TEST_F(TrailsTest, AMovingStationLeavesAFadingLineBehindItThatForgetsOldPositions)
{
    const GeoPoint a{-33.95, 151.10}, b{-33.90, 151.20}, c{-33.85, 151.30};
    Plot(*explorer, "VK2ABC-9", a, RGB(0, 0, 255));
    clock.msecs += 5 * kMinute;
    Plot(*explorer, "VK2ABC-9", b, RGB(0, 0, 255));
    clock.msecs += 5 * kMinute;
    // Heard again where it is: no new point, it was there until now.
    Plot(*explorer, "VK2ABC-9", b, RGB(0, 0, 255));
    Plot(*explorer, "VK2ABC-9", c, RGB(0, 0, 255));
    const MapScene::Waypoint *station = explorer->scene().waypoint(1);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->trail.size(), 3u);

    QImage image = render();
    if (qEnvironmentVariableIsSet("KEPAPRS_TRAIL_PICTURE"))
        image.save(qEnvironmentVariable("KEPAPRS_TRAIL_PICTURE"));
    // The newer stretch is the stronger one.
    const QPoint older = explorer->view().toScreen(Between(a, b)).toPoint();
    const QPoint newer = explorer->view().toScreen(Between(b, c)).toPoint();
    const QPoint aside = explorer->view().toScreen({-33.95, 151.30}).toPoint();
    const auto blueness = [&image](QPoint p) {
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb pixel = image.pixel(p + QPoint(dx, dy));
                best = std::max(best, qBlue(pixel) - (qRed(pixel) + qGreen(pixel)) / 2);
            }
        return best;
    };
    EXPECT_GT(blueness(older), blueness(aside) + 60);
    EXPECT_TRUE(lineAt(image, Between(b, c), qRgb(0, 0, 255)));
    clock.msecs += 12 * kMinute; // a is 22 minutes old, b 17 (it stood there until 10), c 12
    image = render();
    EXPECT_GT(blueness(newer), blueness(older));

    // Half an hour on, a has fallen out of the window; the stretch that leads into it stays.
    clock.msecs += 10 * kMinute;
    Plot(*explorer, "VK2ABC-9", a, RGB(0, 0, 255));
    station = explorer->scene().waypoint(1);
    ASSERT_EQ(station->trail.size(), 3u); // b, c and a again
    EXPECT_EQ(station->trail.front().time, clock.msecs - 22 * kMinute);
}

TEST_F(TrailsTest, ATrailHoldsAtMostItsLimitAndCornersHaveNone)
{
    for (int i = 0; i < 600; ++i) {
        clock.msecs += 1000;
        Plot(*explorer, "FAST", {-33.9 + i * 1e-4, 151.2}, RGB(255, 0, 0));
    }
    EXPECT_EQ(explorer->scene().waypoint(1)->trail.size(), MapScene::kTrailPointLimit);
    EXPECT_DOUBLE_EQ(explorer->scene().waypoint(1)->trail.back().world.y(),
                     MapView::toWorld({-33.9 + 599 * 1e-4, 151.2}).y());
    Plot(*explorer, "FILTER-1", {-33, 150}, RGB(64, 64, 255), 0);
    Plot(*explorer, "FILTER-1", {-33.5, 150}, RGB(64, 64, 255), 0);
    EXPECT_TRUE(explorer->scene().waypoint(2)->trail.empty());
}

TEST_F(TrailsTest, NoTrailsWhenTheSettingSaysZero)
{
    settings->setValue(QStringLiteral("map/trailminutes"), QStringLiteral("0"));
    KepExplorer without(*settings, clock);
    MapRenderer painter(without.scene(), without.baseMap(), nullptr);
    painter.setClock(&clock);
    without.view() = explorer->view();
    EXPECT_EQ(without.scene().trailMinutes(), 0);
    const GeoPoint a{-33.95, 151.10}, b{-33.85, 151.30};
    Plot(without, "VK2ABC-9", a, RGB(0, 0, 255));
    clock.msecs += kMinute;
    Plot(without, "VK2ABC-9", b, RGB(0, 0, 255));
    EXPECT_TRUE(without.scene().waypoint(1)->trail.empty());
    QImage image(without.view().size(), QImage::Format_ARGB32_Premultiplied);
    QPainter on(&image);
    painter.paint(on, without.view());
    EXPECT_FALSE(lineAt(image, Between(a, b), qRgb(0, 0, 255), 200));
}

TEST_F(TrailsTest, TheTrackedStationsTrailGoesWithItsArrow)
{
    const GeoPoint a{-33.95, 151.10}, b{-33.85, 151.30};
    explorer->kepStartMMapi();
    Plot(*explorer, "OTHER", {-33.95, 151.30}, RGB(0, 160, 0));
    Plot(*explorer, "VK2ABC-9", a, RGB(0, 0, 255));
    explorer->kepSendMMstring("$GPRMC,123456.000,A,3357.000,S,15106.000,E,12.5,45,140724,,\r\n");
    clock.msecs += kMinute;
    Plot(*explorer, "VK2ABC-9", b, RGB(0, 0, 255));
    // The other station's report comes between the tracked one's waypoint and its sentence.
    explorer->kepSendMMstring("$GPRMC,123556.000,A,3351.000,S,15118.000,E,12.5,45,140724,,\r\n");
    ASSERT_NE(explorer->scene().cursorStation(), nullptr);
    EXPECT_EQ(explorer->scene().cursorStation()->name, "VK2ABC-9");
    EXPECT_TRUE(lineAt(render(), Between(a, b), qRgb(230, 30, 30)));

    // Tracking moves to the other station: the arrow's colour goes with it.
    clock.msecs += kMinute;
    Plot(*explorer, "OTHER", {-33.90, 151.35}, RGB(0, 160, 0));
    explorer->kepSendMMstring("$GPRMC,123656.000,A,3354.000,S,15121.000,E,12.5,45,140724,,\r\n");
    EXPECT_EQ(explorer->scene().cursorStation()->name, "OTHER");
    const QImage image = render();
    EXPECT_TRUE(lineAt(image, Between(a, b), qRgb(0, 0, 255)));
    EXPECT_TRUE(lineAt(image, Between({-33.95, 151.30}, {-33.90, 151.35}), qRgb(230, 30, 30)));
    explorer->kepClearWPs();
    EXPECT_EQ(explorer->scene().cursorStation(), nullptr);
}

// A replay's trail is timed as the positions were heard then, not by the clock: it shows what a
// live trail would have shown at the moment replayed last, and the live trail is left alone.
TEST_F(TrailsTest, AReplaysTrailIsWhatALiveOneWouldHaveBeenAtTheMomentReplayed)
{
    const double nine = ToDateNumber(QDateTime(QDate(2024, 7, 13), QTime(9, 0), Qt::UTC));
    const GeoPoint places[] = {{-33.95, 151.10}, {-33.90, 151.20}, {-33.85, 151.30}};
    struct Step {
        int place;
        int minutes;                            // after nine
        std::vector<std::pair<int, int>> trail; // place and minutes of each point, oldest first
    };
    const Step steps[] = {
        {0, 0, {{0, 0}}},
        {1, 10, {{0, 0}, {1, 10}}},
        {2, 20, {{0, 0}, {1, 10}, {2, 20}}},
        // Back in time: what came after that moment is not yet on the way.
        {1, 10, {{0, 0}, {1, 10}}},
        {2, 20, {{0, 0}, {1, 10}, {2, 20}}},
        // A trail reaches back its 30 minutes from the moment replayed.
        {2, 45, {{2, 45}}},
        {0, 50, {{2, 45}, {0, 50}}},
        {0, 55, {{2, 45}, {0, 55}}}, // heard again where it was: it stood there until then
        {1, 30, {{1, 30}}},
    };
    Plot(*explorer, "VK2ABC-9", {-33.80, 151.0}, RGB(0, 0, 255));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step &step = steps[i];
        SCOPED_TRACE(i);
        clock.msecs += kMinute; // the clock goes on whatever the replay does
        explorer->kepDeleteWpByName("VK2ABC-9");
        const GeoPoint at = places[step.place];
        const std::int32_t number = explorer->kepCreateReplayWP(
            "VK2ABC-9", at.latitude, at.longitude, -777, RGB(0, 0, 255), "", nine + step.minutes / 1440.0);
        const MapScene::Waypoint *station = explorer->scene().waypoint(number);
        ASSERT_NE(station, nullptr);
        ASSERT_EQ(station->replayTrail.size(), step.trail.size());
        for (std::size_t p = 0; p < step.trail.size(); ++p) {
            const auto [place, minutes] = step.trail[p];
            EXPECT_EQ(station->replayTrail[p].world, MapView::toWorld(places[place])) << p;
            EXPECT_EQ(station->replayTrail[p].time,
                      FromDateNumber(nine).toMSecsSinceEpoch() + minutes * kMinute)
                << p;
        }
        // The live report before the replay is all the live trail holds.
        ASSERT_EQ(station->trail.size(), 1U);
        EXPECT_EQ(station->trail.front().world, MapView::toWorld({-33.80, 151.0}));
    }
}

// Through the program's own map output: a station that has to make room on a full map takes its
// trail with it, and comes back without the old one.
TEST(TrailsOfTheProgram, AStationEvictedFromTheMapTakesItsTrailWithIt)
{
    testing::Stations s;
    KepExplorerFixture map;
    s.core.setKepApi(map.explorer.get());
    const auto find = [&map](const char *name) -> const MapScene::Waypoint * {
        for (const MapScene::Waypoint &w : map.explorer->scene().waypointSlots())
            if (w.number != 0 && w.name == name)
                return &w;
        return nullptr;
    };
    s.storeAt("S0", 1, 2);
    map.clock.msecs += kMinute;
    s.storeAt("S0", 1.01, 2);
    ASSERT_NE(find("S0"), nullptr);
    EXPECT_EQ(find("S0")->trail.size(), 2u);
    for (int station = 1; station <= 1000; ++station)
        s.storeAt("S" + std::to_string(station), 1 + station * 0.01, 3);
    EXPECT_EQ(find("S0"), nullptr);
    EXPECT_EQ(map.explorer->scene().waypointCount(), 1000u);

    map.clock.msecs += kMinute;
    s.storeAt("S0", 1.02, 2);
    ASSERT_NE(find("S0"), nullptr);
    EXPECT_EQ(find("S0")->trail.size(), 1u);
    // No other station picked up the old trail either.
    for (const MapScene::Waypoint &w : map.explorer->scene().waypointSlots())
        EXPECT_LE(w.trail.size(), 1u) << w.name;
}

// Playback beside live traffic, through the program: the live reports keep their trail, the
// replayed records make one of their own in the order they were heard, and no line joins the two.
TEST(TrailsOfTheProgram, AReplayBesideLiveTrafficKeepsEachTrailToItsOwnPoints)
{
    testing::Stations s;
    KepExplorerFixture map;
    s.core.setKepApi(map.explorer.get());
    map.explorer->view() = MapView(QSize(400, 300), {-33.85, 151.15}, 10);
    PositionDatabase database(s.prompts, s.log);
    database.setFileName(s.dir.filePath(QStringLiteral("positions.sqlite")));
    database.mnuDatabaseConnect()->trigger();
    ASSERT_TRUE(database.isConnected());
    DatabasePlayback playback(
        database, s.localTime, [&map] { return static_cast<KepApi *>(map.explorer.get()); }, s.processor);

    // Recorded yesterday along one road, five minutes apart; heard live today along another.
    const double yesterday = ToDateNumber(QDateTime(QDate(2024, 7, 13), QTime(9, 0), Qt::UTC));
    const auto recorded = [yesterday](int i) { return yesterday + i * 5 / 1440.0; };
    const GeoPoint replayed[] = {{-33.80, 151.10}, {-33.80, 151.15}, {-33.80, 151.20}};
    const GeoPoint live[] = {{-33.90, 151.10}, {-33.90, 151.15}, {-33.90, 151.20}};
    const char *const liveLines[] = {"VK2CAR-9>APRS:!3354.00S/15106.00E>090/030",
                                     "VK2CAR-9>APRS:!3354.00S/15109.00E>090/030",
                                     "VK2CAR-9>APRS:!3354.00S/15112.00E>090/030"};
    for (int i = 0; i < 3; ++i)
        database.record({"VK2CAR-9",
                         {replayed[i].latitude, replayed[i].longitude, 0, 30, 90, recorded(i), 0, '/', '>'},
                         "TNC",
                         "VK2CAR-9>APRS"});
    const auto hear = [&](int i) {
        map.clock.msecs += kMinute;
        s.process(liveLines[i]);
    };
    hear(0);
    EXPECT_EQ(playback.ReplayPosition("VK2CAR-9", recorded(0)), 1);
    hear(1);
    playback.ReplayPosition("VK2CAR-9", recorded(1));
    playback.ReplayPosition("VK2CAR-9", recorded(2));
    hear(2);

    const auto car = [&map]() -> const MapScene::Waypoint * {
        for (const MapScene::Waypoint &w : map.explorer->scene().waypointSlots())
            if (w.number != 0 && w.name == "VK2CAR-9")
                return &w;
        return nullptr;
    };
    // Each point as "latitude longitude", and for the replay "@ minutes after the first record".
    const auto places = [&](const std::vector<MapScene::TrailPoint> &trail, bool timed) {
        std::vector<std::string> out;
        for (const MapScene::TrailPoint &p : trail) {
            const GeoPoint at = MapView::fromWorld(p.world);
            out.push_back(QStringLiteral("%1 %2")
                              .arg(at.latitude, 0, 'f', 2)
                              .arg(at.longitude, 0, 'f', 2)
                              .toStdString());
            if (timed)
                out.back() +=
                    " @" +
                    std::to_string((p.time - FromDateNumber(recorded(0)).toMSecsSinceEpoch()) / kMinute);
        }
        return out;
    };
    ASSERT_NE(car(), nullptr);
    EXPECT_EQ(places(car()->trail, false),
              (std::vector<std::string>{"-33.90 151.10", "-33.90 151.15", "-33.90 151.20"}));
    EXPECT_EQ(places(car()->replayTrail, true),
              (std::vector<std::string>{"-33.80 151.10 @0", "-33.80 151.15 @5", "-33.80 151.20 @10"}));

    const QImage image = map.render();
    if (qEnvironmentVariableIsSet("KEPAPRS_REPLAY_TRAIL_PICTURE"))
        image.save(qEnvironmentVariable("KEPAPRS_REPLAY_TRAIL_PICTURE"));
    const QRgb colour = car()->colour;
    const auto lineAt = [&](GeoPoint point, int tolerance) {
        return NearColour(image, map.explorer->view().toScreen(point), colour, 2, tolerance);
    };
    EXPECT_TRUE(lineAt(Between(live[1], live[2]), 60));
    EXPECT_TRUE(lineAt(Between(replayed[1], replayed[2]), 60));
    // Where the one trail used to zig-zag into the other.
    EXPECT_FALSE(lineAt(Between(replayed[0], live[1]), 100));
    EXPECT_FALSE(lineAt(Between(replayed[2], live[2]), 100));

    // Stepping back in the replay: its trail ends at that moment, and the live one stays as it was.
    playback.ReplayPosition("VK2CAR-9", recorded(1));
    ASSERT_NE(car(), nullptr);
    EXPECT_EQ(places(car()->replayTrail, true),
              (std::vector<std::string>{"-33.80 151.10 @0", "-33.80 151.15 @5"}));
    EXPECT_EQ(places(car()->trail, false),
              (std::vector<std::string>{"-33.90 151.10", "-33.90 151.15", "-33.90 151.20"}));
}

} // namespace
} // namespace kepaprs
