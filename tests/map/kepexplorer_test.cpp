/*
 * Tests the map explorer through its kep* calls and a few direct ones: waypoints and filter
 * corners, tracks, the moving-map cursor, wrapping across the date line, zooming, figure
 * formatting, click callbacks, own position from a GPS, and map tiles. Most tests use the
 * fixture's explorer, settings, temporary folder and fixed clock. They set a view, make calls,
 * then either check scene or view state or render an image and test pixel colours at screen points
 * worked out from the view. The GPS tests write NMEA sentences to a pseudo-terminal and wait for
 * the receiver's position signal before checking what the explorer passed on. The fixed clock's
 * time is set before each sentence so the explorer's reporting interval can be stepped through
 * deterministically.
 */
#include "kepexplorerfixture.h"
#include "pseudoterminal.h"
#include "stations/stationrow.h"
#include "tileserver.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace kepaprs {
namespace {

using testing::KepExplorerFixture;

// Passes -1 and -777 unchanged to kepCreateWP for every station, so tests vary only the name,
// position, colour, corner and description. Returns kepCreateWP's result, which the tests read as
// the waypoint number.
std::int32_t CreateStation(KepApi &api, const char *name, double latitude, double longitude,
                           std::uint32_t colour, std::int32_t corner = -1, const char *description = "")
{
    return api.kepCreateWP(name, -1, latitude, longitude, -777, colour, corner, description);
}

// Combines gtest's Test with the fixture, so each TEST_F gets a fresh explorer and settings.
class KepExplorerTest : public ::testing::Test, public KepExplorerFixture {};

TEST_F(KepExplorerTest, AnswersAVersionThatCountsAsRunning)
{
    std::string version;
    std::int32_t number = 0;
    explorer->kepGetKepVersion(version, number);
    // std::stod reads the leading number of the version string; a version that does not start with
    // digits throws and fails the test.
    EXPECT_GE(std::stod(version), 1.05);
    EXPECT_EQ(number, 200);
    explorer->kepGetApiVersion(version, number);
    EXPECT_FALSE(version.empty());
}

TEST_F(KepExplorerTest, WaypointNumbersAreTheLowestFree)
{
    EXPECT_EQ(CreateStation(*explorer, "A", 1, 1, 0), 1);
    EXPECT_EQ(CreateStation(*explorer, "B", 2, 2, 0), 2);
    EXPECT_EQ(CreateStation(*explorer, "C", 3, 3, 0), 3);
    EXPECT_EQ(explorer->kepDeleteWpByName("B"), 1);
    EXPECT_EQ(explorer->kepDeleteWpByName("B"), 0); // none left: no error
    // A station re-plotted (deleted, then made again) keeps its number.
    EXPECT_EQ(CreateStation(*explorer, "B", 2.5, 2.5, 0), 2);
    // Station 2 is now the re-made "B", so it must hold the new latitude 2.5 and not the deleted
    // one's 2.
    EXPECT_EQ(explorer->scene().waypointCount(), 3u);
    EXPECT_DOUBLE_EQ(explorer->scene().waypoint(2)->position.latitude, 2.5);
    EXPECT_EQ(explorer->kepDeleteWpByName("c"), 1); // found without regard to case, as stations are
    EXPECT_EQ(explorer->scene().waypointCount(), 2u);
    explorer->kepClearWPs();
    EXPECT_EQ(explorer->scene().waypointCount(), 0u);
    EXPECT_EQ(CreateStation(*explorer, "D", 4, 4, 0), 1);
}

TEST_F(KepExplorerTest, AStationIsDrawnInItsColourWithItsName)
{
    // The station sits at the view centre, pixel (200, 150) of 400×300, so the scanned box x
    // 210–260, y 144–156 lies just right of its symbol.
    explorer->view() = MapView(QSize(400, 300), {-33.86, 151.2}, 9);
    CreateStation(*explorer, "VK2ABC-9", -33.86, 151.2, RGB(255, 0, 255), -1, "Sydney");
    const QImage image = render();
    EXPECT_EQ(pixelAt(image, {-33.86, 151.2}), qRgb(255, 0, 255));
    // The name beside it: dark text on a light box to the right of the symbol.
    int dark = 0;
    for (int x = 210; x < 260; ++x)
        for (int y = 144; y < 156; ++y)
            dark += qGray(image.pixel(x, y)) < 90;
    EXPECT_GT(dark, 10);
}

TEST_F(KepExplorerTest, AStationMovesAndTakesItsNewColour)
{
    explorer->view() = MapView(QSize(400, 300), {0, 0}, 6);
    CreateStation(*explorer, "MOVER", 1, 1, RGB(255, 0, 0));
    explorer->kepDeleteWpByName("MOVER");
    CreateStation(*explorer, "MOVER", -1, -1, RGB(0, 128, 0));
    const QImage image = render();
    EXPECT_EQ(pixelAt(image, {-1, -1}), qRgb(0, 128, 0));
    // The old spot must no longer show red, so deleting removed the first drawing rather than
    // leaving it behind the new one.
    EXPECT_NE(pixelAt(image, {1, 1}), qRgb(255, 0, 0));
}

TEST_F(KepExplorerTest, FilterCornersAreMarksNotStations)
{
    explorer->view() = MapView(QSize(400, 300), {35, 10}, 5);
    const std::uint32_t blue = RGB(64, 64, 255);
    // Corner argument 0 makes these two waypoints the top-left and bottom-right marks of a filter
    // box.
    CreateStation(*explorer, "FILTER-1", 40, 5, blue, 0);
    CreateStation(*explorer, "FILTER-2", 30, 15, blue, 0);
    const QImage image = render();
    const QPointF topLeft = explorer->view().toScreen({40, 5});
    const QPointF bottomRight = explorer->view().toScreen({30, 15});
    // Each arm points into the box, where a station's round symbol would not reach.
    EXPECT_EQ(image.pixel((topLeft + QPointF(10, 0)).toPoint()), qRgb(64, 64, 255));
    EXPECT_EQ(image.pixel((topLeft + QPointF(0, 10)).toPoint()), qRgb(64, 64, 255));
    EXPECT_EQ(image.pixel((bottomRight - QPointF(10, 0)).toPoint()), qRgb(64, 64, 255));
    // Four pixels left of the top-left corner is outside the box; a round station symbol would
    // colour it, but an arm pointing inward does not.
    EXPECT_NE(image.pixel((topLeft - QPointF(4, 0)).toPoint()), qRgb(64, 64, 255));
}

TEST_F(KepExplorerTest, ATrackIsDrawnAlongItsPoints)
{
    explorer->view() = MapView(QSize(400, 300), {-34, 151}, 8);
    ASSERT_EQ(explorer->kepSetTrackColor(1, RGB(0, 0, 255)), 1);
    explorer->kepSetTrackDescription(1, "Tracking VK2ABC");
    for (int i = 0; i <= 10; ++i)
        explorer->kepCreateTrackPoint(1, 0, -34.3 + i * 0.06, 150.7 + i * 0.06, -777, 45000 + i);
    explorer->kepShowTrack(1);
    QImage image = render();
    // Half way between two points the line is there.
    const GeoPoint between{-34.3 + 0.09, 150.7 + 0.09};
    EXPECT_TRUE(testing::NearColour(image, explorer->view().toScreen(between), qRgb(0, 0, 255)));
    EXPECT_EQ(explorer->scene().track(1).description, QStringLiteral("Tracking VK2ABC"));

    explorer->kepClearTrack(1);
    image = render();
    EXPECT_FALSE(testing::NearColour(image, explorer->view().toScreen(between), qRgb(0, 0, 255)));
    // Only tracks 1 to 75 exist.
    EXPECT_EQ(explorer->kepCreateTrackPoint(76, 0, 1, 1, -777, 0), 0);
    EXPECT_EQ(explorer->kepCreateTrackPoint(0, 0, 1, 1, -777, 0), 0);
    EXPECT_EQ(explorer->kepCreateTrackPoint(75, 0, 1, 1, -777, 0), 1);
}

TEST_F(KepExplorerTest, TheMovingMapCursorFollowsSentencesAndStaysInView)
{
    explorer->view() = MapView(QSize(400, 300), {0, 0}, 8);
    const std::string rmc = "$GPRMC,123456.000,A,3351.600,S,15112.000,E,12.5,90,140724,,\r\n";
    // Before kepStartMMapi, sentences are refused with 0 and no cursor is made.
    EXPECT_EQ(explorer->kepSendMMstring(rmc), 0) << "not started";
    EXPECT_FALSE(explorer->scene().cursor());

    explorer->kepStartMMapi();
    EXPECT_EQ(explorer->kepSendMMstring(rmc), 1);
    ASSERT_TRUE(explorer->scene().cursor());
    // 3351.600,S gives -(33 + 51.6/60) = -33.86; 15112.000,E gives 151 + 12/60 = 151.2.
    EXPECT_NEAR(explorer->scene().cursor()->position.latitude, -33.86, 1e-9);
    EXPECT_NEAR(explorer->scene().cursor()->position.longitude, 151.2, 1e-9);
    // It was far outside the window, so the map moved to it.
    const QPointF p = explorer->view().toScreen({-33.86, 151.2});
    // (200, 150) is the centre of the 400×300 window, so the view was recentred on the cursor.
    EXPECT_NEAR(p.x(), 200, 1);
    EXPECT_NEAR(p.y(), 150, 1);
    QImage image = render();
    EXPECT_EQ(pixelAt(image, {-33.86, 151.2}), qRgb(230, 30, 30));
    // Pointing east: the arrow reaches further right than left.
    EXPECT_EQ(image.pixel(p.toPoint() + QPoint(9, 0)), qRgb(230, 30, 30));
    EXPECT_NE(image.pixel(p.toPoint() - QPoint(9, 0)), qRgb(230, 30, 30));

    // A GGA moves it without changing where it points; a small move keeps the map still.
    EXPECT_EQ(
        explorer->kepSendMMstring("$GPGGA,000000.000,3351.700,S,15112.100,E,1,04,24.4,00012.00,M,,,,0000"),
        1);
    // 3351.700 gives 33 + 51.7/60 ≈ 33.861667. A GGA has no course field, so the course stays at
    // 90.
    EXPECT_NEAR(explorer->scene().cursor()->position.latitude, -33.86166666, 1e-6);
    EXPECT_EQ(explorer->scene().cursor()->course, 90.0);
    // The old centre point still maps to x = 200, so the view did not move for this small step.
    EXPECT_NEAR(explorer->view().toScreen({-33.86, 151.2}).x(), 200, 1);

    // Empty coordinates move nothing, and nothing appears at 0,0.
    EXPECT_EQ(explorer->kepSendMMstring("$GPGGA,000000.000,,,,,1,04,24.4,00000.00,M,,,,0000"), 0);
    EXPECT_NEAR(explorer->scene().cursor()->position.latitude, -33.86166666, 1e-6);

    // Clearing the waypoints takes the arrow away too; the next sentence brings it back.
    explorer->kepClearWPs();
    EXPECT_FALSE(explorer->scene().cursor());
    EXPECT_NE(render().pixel(p.toPoint() + QPoint(9, 0)), qRgb(230, 30, 30));
    EXPECT_EQ(explorer->kepSendMMstring(rmc), 1);
    EXPECT_TRUE(explorer->scene().cursor());
}

// Where a place shows on the copy of the world nearest the middle of the window.
QPointF OnNearestCopy(const MapView &view, GeoPoint place)
{
    // worldSize is the pixel width of one copy of the world. Whole periods are removed until x
    // lies within half a period of the window's middle. For example, in a 600-wide window with x =
    // 300 + 1.2 periods, round(1.2) = 1 leaves x = 300 + 0.2 periods.
    const QPointF p = view.toScreen(place);
    const double period = view.worldSize();
    return p - QPointF(std::round((p.x() - view.size().width() / 2.0) / period) * period, 0);
}

// Dark pixels (name text) in the box to the right of a station symbol at `p`.
int NamePixels(const QImage &image, QPointF p)
{
    int dark = 0;
    // The scan covers 10 to 60 pixels right of the symbol and 6 above and below. Points outside
    // the image are skipped, so a symbol near an edge does not read outside it.
    for (int x = int(p.x()) + 10; x < int(p.x()) + 60; ++x)
        for (int y = int(p.y()) - 6; y < int(p.y()) + 6; ++y)
            dark += image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 90;
    return dark;
}

TEST_F(KepExplorerTest, StationsAcrossTheDateLineAreDrawnWithTheirNames)
{
    struct Case {
        const char *name;
        GeoPoint centre;
        GeoPoint station;
    };
    // Each station is on the other side of 180° from the view centre, so its plain screen position
    // is a whole world away. OnNearestCopy finds the copy that should actually be drawn.
    const Case cases[] = {
        {"east of the line, seen from the west", {-17, 179.5}, {-17, -179.9}},
        {"west of the line, seen from the east", {-17, -179.5}, {-17, 179.9}},
        {"on the line, seen from the east", {-17, -179.5}, {-17, 180}},
        {"just west of the line, seen from the line", {-17, 180}, {-17, 179.8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        explorer->kepClearWPs();
        explorer->view() = MapView(QSize(600, 300), c.centre, 8);
        CreateStation(*explorer, "ZL1ABC-9", c.station.latitude, c.station.longitude, RGB(255, 0, 255));
        const QImage image = render();
        const QPointF p = OnNearestCopy(explorer->view(), c.station);
        // Guards the colour checks: the copy chosen must fall inside the window.
        ASSERT_TRUE(QRectF(0, 0, 600, 300).contains(p));
        EXPECT_EQ(image.pixel(p.toPoint()), qRgb(255, 0, 255));
        EXPECT_GT(NamePixels(image, p), 10);
    }
}

TEST_F(KepExplorerTest, ZoomedOutTheStationsRepeatWithTheWorld)
{
    // A world 256 pixels wide in a window five times as wide.
    explorer->view() = MapView(QSize(1280, 400), {0, 10}, 0);
    CreateStation(*explorer, "VK2ABC-9", -33.86, 151.2, RGB(255, 0, 255));
    const QImage image = render();
    const QPointF first = explorer->view().toScreen({-33.86, 151.2});
    int copies = 0;
    // Shifts from -6 to 6 worlds cover more than the window's width in every direction;
    // out-of-window copies are skipped.
    for (int shift = -6; shift <= 6; ++shift) {
        const QPointF p = first + QPointF(shift * 256.0, 0);
        if (!QRectF(0, 0, 1280, 400).contains(p))
            continue;
        ++copies;
        EXPECT_TRUE(testing::NearColour(image, p, qRgb(255, 0, 255), 0, 0)) << shift;
    }
    // 1280 / 256 = 5, so any horizontal position has exactly five copies 256 pixels apart inside
    // the window.
    EXPECT_EQ(copies, 5);
}

TEST_F(KepExplorerTest, ATrackAcrossTheDateLineGoesTheShortWay)
{
    ASSERT_EQ(explorer->kepSetTrackColor(1, RGB(0, 0, 255)), 1);
    // The line is crossed between 179.8 and -179.9; the short way is 0.3°, the long way 359.7°.
    for (const double longitude : {179.5, 179.8, -179.9, -179.5})
        explorer->kepCreateTrackPoint(1, 0, -17, longitude, -777, 45000);
    // Along a parallel the hairlines fall between two rows of pixels, each half covered: any pixel
    // well on the way to blue counts.
    constexpr int kHalfCovered = 250;
    // Close up on the line: one short stretch across it.
    explorer->view() = MapView(QSize(600, 300), {-17, 180}, 7);
    QImage image = render();
    // 179.6 and -179.7 lie between neighbouring points on either side, and 180.0 is on the
    // crossing itself.
    for (const double longitude : {179.6, 180.0, -179.7})
        EXPECT_TRUE(testing::NearColour(image, OnNearestCopy(explorer->view(), {-17, longitude}),
                                        qRgb(0, 0, 255), 1, kHalfCovered))
            << longitude;
    // The whole world: nothing runs back across it.
    explorer->view() = MapView(QSize(600, 300), {-17, 0}, 1);
    image = render();
    for (const double longitude : {-150.0, -90.0, 0.0, 90.0, 150.0})
        EXPECT_FALSE(testing::NearColour(image, explorer->view().toScreen({-17, longitude}), qRgb(0, 0, 255),
                                         1, kHalfCovered))
            << longitude;
}

TEST_F(KepExplorerTest, TheFilterBoxIsDrawnOnTheCopyOfTheWorldInView)
{
    // The box lies west of the line; the window looks at it from the east.
    explorer->view() = MapView(QSize(600, 400), {-17, -178}, 5);
    const std::uint32_t blue = RGB(64, 64, 255);
    CreateStation(*explorer, "FILTER-1", -12, 170, blue, 0);
    CreateStation(*explorer, "FILTER-2", -22, 178, blue, 0);
    const QImage image = render();
    const QPointF topLeft = OnNearestCopy(explorer->view(), {-12, 170});
    const QPointF bottomRight = OnNearestCopy(explorer->view(), {-22, 178});
    ASSERT_TRUE(QRectF(0, 0, 600, 400).contains(topLeft));
    ASSERT_TRUE(QRectF(0, 0, 600, 400).contains(bottomRight));
    // The top-left arms run right and down into the box; the bottom-right arms run left and up.
    EXPECT_EQ(image.pixel((topLeft + QPointF(10, 0)).toPoint()), qRgb(64, 64, 255));
    EXPECT_EQ(image.pixel((topLeft + QPointF(0, 10)).toPoint()), qRgb(64, 64, 255));
    EXPECT_EQ(image.pixel((bottomRight - QPointF(10, 0)).toPoint()), qRgb(64, 64, 255));
    EXPECT_EQ(image.pixel((bottomRight - QPointF(0, 10)).toPoint()), qRgb(64, 64, 255));
}

TEST_F(KepExplorerTest, TheCursorAcrossTheDateLineIsDrawnWithoutMovingTheMap)
{
    explorer->view() = MapView(QSize(400, 300), {-17, -179.8}, 8);
    explorer->kepStartMMapi();
    // 17°S 179.9°E, heading east: just west of the line, in the window's left half.
    EXPECT_EQ(explorer->kepSendMMstring("$GPRMC,123456.000,A,1700.000,S,17954.000,E,12.5,90,140724,,\r\n"),
              1);
    // The centre stays at -179.8: the cursor is already on screen on the nearest copy, so no
    // recentring happens.
    EXPECT_NEAR(explorer->view().centre().longitude, -179.8, 1e-9);
    const QImage image = render();
    const QPointF p = OnNearestCopy(explorer->view(), {-17, 179.9});
    ASSERT_TRUE(QRectF(0, 0, 400, 300).contains(p));
    EXPECT_EQ(image.pixel(p.toPoint()), qRgb(230, 30, 30));
    // Heading 90 puts the arrow's tip 9 pixels right of the position.
    EXPECT_EQ(image.pixel(p.toPoint() + QPoint(9, 0)), qRgb(230, 30, 30));
}

TEST_F(KepExplorerTest, ZoomToAllStationsFramesEveryOne)
{
    explorer->view() = MapView(QSize(600, 400), {0, 0}, 2);
    const std::vector<GeoPoint> stations = {{-33.86, 151.2}, {-37.81, 144.96}, {-27.47, 153.03}};
    for (const GeoPoint s : stations)
        CreateStation(*explorer, "S", s.latitude, s.longitude, 0);
    // Starting from zoom 2, framing three close stations must zoom in past 4 and keep all of them
    // in the 600×400 window.
    explorer->zoomToAllStations();
    EXPECT_GT(explorer->view().zoom(), 4);
    for (const GeoPoint s : stations) {
        const QPointF p = explorer->view().toScreen(s);
        EXPECT_TRUE(QRectF(0, 0, 600, 400).contains(p)) << p.x() << "," << p.y();
    }
}

TEST_F(KepExplorerTest, ZoomToAreaCentresTheAreaAndFitsItInView)
{
    struct Case {
        GeoPoint northWest;
        GeoPoint southEast;
        double minZoom;
        double maxZoom;
    };
    const Case cases[] = {
        {{-33.84, 151.18}, {-33.88, 151.24}, 11, MapView::kFitMaxZoom}, // a harbour
        {{-27.47, 144.96}, {-37.81, 153.03}, 4, 7},                     // a coast
        {{-33.86, 151.2}, {-33.86, 151.2}, 2, 2},                       // one point keeps the zoom
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.minZoom);
        explorer->view() = MapView(QSize(600, 400), {40, -100}, 2);
        QSignalSpy changed(explorer.get(), &KepExplorer::changed);
        EXPECT_EQ(explorer->kepZoomToArea(c.northWest.latitude, c.northWest.longitude, c.southEast.latitude,
                                          c.southEast.longitude),
                  1);
        // Each call must emit changed exactly once, however much the view moves.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_GE(explorer->view().zoom(), c.minZoom);
        EXPECT_LE(explorer->view().zoom(), c.maxZoom);
        // The midpoint is the mean of the corner latitudes and longitudes. On the Mercator map
        // this is not the area's screen middle, so only x is held to one pixel.
        const QPointF middle =
            explorer->view().toScreen({(c.northWest.latitude + c.southEast.latitude) / 2,
                                       (c.northWest.longitude + c.southEast.longitude) / 2});
        EXPECT_NEAR(middle.x(), 300, 1);
        EXPECT_NEAR(middle.y(), 200, 20); // Mercator stretches the north
        for (const GeoPoint corner : {c.northWest, c.southEast}) {
            const QPointF p = explorer->view().toScreen(corner);
            EXPECT_TRUE(QRectF(0, 0, 600, 400).contains(p)) << p.x() << "," << p.y();
        }
    }
}

TEST_F(KepExplorerTest, ScaleBarAndPointerShowRoundFigures)
{
    // 0.86° × 60 = 51.600'. Longitude degrees are padded to three digits, as 000°15.000'W for
    // -0.25 shows.
    EXPECT_EQ(MapRenderer::formatPosition({-33.86, 151.2}), QStringLiteral("33°51.600'S 151°12.000'E"));
    EXPECT_EQ(MapRenderer::formatPosition({48.5, -0.25}), QStringLiteral("48°30.000'N 000°15.000'W"));
    // scaleBarLength returns a pair: a round length and its label.
    EXPECT_EQ(MapRenderer::scaleBarLength(100, 120).second, QStringLiteral("10 km"));
    EXPECT_EQ(MapRenderer::scaleBarLength(3, 120).second, QStringLiteral("200 m"));
    EXPECT_DOUBLE_EQ(MapRenderer::scaleBarLength(30000, 120).first, 2000000);
}

TEST_F(KepExplorerTest, ClicksReachTheProgramOnlyOnceAsked)
{
    std::vector<std::string> clicks;
    // Called before any callback is registered; it must neither crash nor be recorded later.
    explorer->waypointClicked("NOBODY"); // nothing registered: nothing happens
    explorer->kepObjectClickON([&](std::string_view kind, std::string_view name) {
        clicks.push_back(std::string(kind) + ":" + std::string(name));
    });
    double latitude = 0;
    double longitude = 0;
    explorer->kepMapDblClickON([&](double lat, double lon) {
        latitude = lat;
        longitude = lon;
    });
    explorer->waypointClicked("VK2ABC");
    explorer->mapDoubleClicked({-33.5, 151});
    // Clicking a waypoint reports kind "wp_click" and the name as given.
    EXPECT_EQ(clicks, std::vector<std::string>{"wp_click:VK2ABC"});
    EXPECT_DOUBLE_EQ(latitude, -33.5);
    EXPECT_DOUBLE_EQ(longitude, 151);
}

TEST_F(KepExplorerTest, OwnPositionWithoutAUsablePortSaysSoAndStaysOff)
{
    int reports = 0;
    const auto handler = [&](double, double) { ++reports; };
    // No gps/port setting yet: the call returns 0 and the status names the missing port.
    EXPECT_EQ(explorer->kepSendMMpositionON(handler, {}), 0);
    EXPECT_TRUE(explorer->statusText().contains(QStringLiteral("No GPS port")))
        << explorer->statusText().toStdString();
    // The path lies inside the test's temporary folder, which holds no such file.
    settings->setValue(QStringLiteral("gps/port"), dir.filePath(QStringLiteral("no-such-port")));
    EXPECT_EQ(explorer->kepSendMMpositionON(handler, {}), 0);
    EXPECT_TRUE(explorer->statusText().contains(QStringLiteral("no-such-port")));
    EXPECT_TRUE(explorer->statusText().contains(QStringLiteral("off")));
    EXPECT_EQ(reports, 0);
}

TEST(KepExplorerTiles, WithATileServerSetTheMapShowsItsTiles)
{
    // Builds its own explorer instead of using the fixture, so the tile URL points at a local test
    // server before the explorer is made.
    testing::TileServer server;
    ASSERT_TRUE(server.listen());
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("map/tileurl"), server.urlTemplate());
    testing::FixedClock clock;
    KepExplorer explorer(settings, clock);
    // Tiles are cached in the temporary folder, so none are left over from other runs.
    explorer.tiles().setCacheFolder(dir.filePath(QStringLiteral("tiles")));
    explorer.view() = MapView(QSize(512, 512), {0, 0}, 1);
    MapRenderer renderer(explorer.scene(), explorer.baseMap(), &explorer.tiles());
    QSignalSpy arrived(&explorer, &KepExplorer::backgroundChanged);
    const auto render = [&] {
        QImage image(explorer.view().size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        renderer.paint(painter, explorer.view());
        return image;
    };

    // First the offline map, while the tiles are on their way; then the tiles.
    EXPECT_NE(render().pixel(140, 400), testing::tileColour(1, 0, 1));
    // Zoom 1 in a 512×512 window shows the whole world. Four backgroundChanged signals are awaited
    // before rendering again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() >= 4; }, 10000));
    renderer.invalidateBackground(); // as the window does on each arrival
    const QImage image = render();
    // Each pixel is checked against the colour the test server gives the tile that covers it.
    EXPECT_EQ(image.pixel(140, 400), testing::tileColour(1, 0, 1));
    EXPECT_EQ(image.pixel(400, 110), testing::tileColour(1, 1, 0));
}

QByteArray WithChecksum(const QByteArray &body)
{
    // XOR of every body byte, written as two upper-case hex digits. For example, body "A" (0x41)
    // becomes "$A*41\r\n".
    unsigned sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

TEST_F(KepExplorerTest, OwnPositionComesFromTheGpsOnItsSerialPortAtMostAsOftenAsTheNetworkWants)
{
    testing::PseudoTerminal gps;
    // The speed is set as well as the port, since the explorer reads both from settings when
    // position reports are switched on.
    settings->setValue(QStringLiteral("gps/port"), gps.name());
    settings->setValue(QStringLiteral("gps/speed"), 9600);
    std::vector<GeoPoint> reports;
    int stops = 0;
    ASSERT_EQ(explorer->kepSendMMpositionON(
                  [&](double lat, double lon) {
                      reports.push_back({lat, lon});
                  },
                  [&] { ++stops; }),
              1);
    EXPECT_TRUE(explorer->statusText().contains(gps.name()));
    QSignalSpy fixes(&explorer->gps(), &GpsReceiver::position);

    // 0.001' of latitude is under 2 m; 0.100' about 185 m.
    const struct {
        int seconds; // since the first fix
        const char *latitude;
        bool reported;
    } steps[] = {
        {0, "3351.600", true},    // the first fix goes out at once
        {1, "3351.601", false},   // a second later, barely moved
        {20, "3351.700", false},  // moved, but within the reporting interval
        {31, "3351.700", true},   // moved, and the interval is over
        {300, "3351.700", false}, // standing still: quiet for ten minutes
        {632, "3351.700", true},  // ten minutes after the last report
        {633, "3351.800", false}, // moved, a second after a report
    };
    // All step times are measured from this start; only the fixed clock advances, never real time.
    const qint64 start = clock.msecs;
    std::size_t expected = 0;
    for (const auto &step : steps) {
        // The clock is set before the sentence is written, so the explorer sees the step's time
        // when the fix arrives.
        clock.msecs = start + step.seconds * 1000;
        const qsizetype before = fixes.size();
        gps.write(WithChecksum(QByteArray("GPRMC,101500.000,A,") + step.latitude +
                               ",S,15112.000,E,0.0,0.0,140724,,"));
        // Each fix is read before the clock moves on; whether it was passed on shows at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fixes.size() > before; }, 10000)) << step.seconds;
        // The bool adds 1 only for steps that should produce a report.
        expected += step.reported;
        ASSERT_EQ(reports.size(), expected) << "at " << step.seconds << " s";
        if (step.reported) {
            // step.latitude + 2 skips the two degree digits: "3351.700" gives "51.700", so the
            // latitude is -(33 + 51.7/60).
            EXPECT_NEAR(reports.back().latitude, -(33 + std::atof(step.latitude + 2) / 60), 1e-9);
        }
    }
    EXPECT_NEAR(reports[0].longitude, 151.2, 1e-9);
    // A working GPS clears the earlier status text.
    EXPECT_TRUE(explorer->statusText().isEmpty());

    explorer->kepSendMMpositionOFF();
    EXPECT_FALSE(explorer->gps().isRunning());
    // The stop callback is only for failures; switching off must not call it.
    EXPECT_EQ(stops, 0); // switched off, not failed
}

TEST_F(KepExplorerTest, AFailingGpsTellsTheCallerThatReportsStopped)
{
    testing::PseudoTerminal gps;
    settings->setValue(QStringLiteral("gps/port"), gps.name());
    int stops = 0;
    ASSERT_EQ(explorer->kepSendMMpositionON([](double, double) {}, [&] { ++stops; }), 1);
    gps.hangUp();
    // Hanging up the terminal makes the receiver fail, which must reach the caller's stop callback
    // exactly once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stops > 0; }, 10000));
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(explorer->gps().isRunning());
    EXPECT_TRUE(explorer->statusText().contains(QStringLiteral("off")))
        << explorer->statusText().toStdString();
}

} // namespace
} // namespace kepaprs
