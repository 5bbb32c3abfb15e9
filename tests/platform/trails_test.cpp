// Trails: where a moving station has been lately, drawn on the map in its colour and fading with
// age; kept only while the station is on the map.
#include "kepexplorerfixture.h"
#include "stationsfixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kepaprs {
namespace {

using testing::KepExplorerFixture;
using testing::NearColour;

constexpr qint64 kMinute = 60000;

std::int32_t Plot(KepApi &api, const char *name, GeoPoint at, std::uint32_t colour, std::int32_t corner = -1)
{
    // As the program plots every report: the old waypoint goes, the new one is made.
    api.kepDeleteWpByName(name);
    return api.kepCreateWP(name, -1, at.latitude, at.longitude, -777, -1.0, -1, -1, -1, -1, colour, corner,
                           "", -1, -1, -1);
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

} // namespace
} // namespace kepaprs
