/*
 * Drives a shown KepExplorerWindow with simulated clicks, drags, wheel turns and key presses, then
 * checks what the explorer reports through its callbacks, its view and its settings file. Each
 * test gets a fresh fixture: a temporary settings file, a fixed clock, an explorer over both and a
 * window over the explorer, with the view centred on Sydney at zoom 9 once the window is exposed.
 * Stations are added with kepCreateWP, and geographic places become widget pixels through the
 * view's toScreen, so events land where a station is drawn. Some tests read painted pixels back
 * from a grab of the map widget.
 */
#include "fixedclock.h"
#include "map/basemap.h"
#include "map/kepexplorer.h"
#include "map/kepexplorerwindow.h"
#include "map/mapwidget.h"
#include "stations/stationrow.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kepaprs {
namespace {

class KepExplorerWindowTest : public ::testing::Test {
protected:
    KepExplorerWindowTest()
    {
        // Test mode is switched on first so that anything resolved through QStandardPaths goes to
        // Qt's test locations rather than the user's own.
        QStandardPaths::setTestModeEnabled(true);
        window.resize(640, 480);
        window.show();
        // Waiting for exposure lets the window lay out and size the view before the centre and
        // zoom are set and before any event or grab.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        map = window.map();
        explorer.view().setCentre({-33.86, 151.2});
        explorer.view().setZoom(9);
    }

    // toPoint rounds to the nearest whole pixel, so a place can land up to half a pixel from its
    // exact screen position.
    QPoint screenOf(GeoPoint point) const { return explorer.view().toScreen(point).toPoint(); }

    void addStation(const char *name, GeoPoint at, const char *description)
    {
        // The 120 comes back in the description pop-up as "120 ft", which the click test checks.
        explorer.kepCreateWP(name, -1, at.latitude, at.longitude, 120, RGB(255, 0, 0), -1, description);
    }

    // Members are built in declaration order and destroyed in reverse: the directory outlives the
    // settings file in it, the settings and clock outlive the explorer, and the explorer outlives
    // the window that uses it.
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    testing::FixedClock clock;
    KepExplorer explorer{settings, clock};
    KepExplorerWindow window{explorer};
    // Set in the constructor from the window; null until then.
    MapWidget *map = nullptr;
};

TEST_F(KepExplorerWindowTest, IsTheKepExplorerWindowAndSizesTheView)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("KepExplorer"));
    // The window sizes the explorer's view to the map widget, so toScreen pixels match widget
    // pixels.
    EXPECT_EQ(explorer.view().size(), map->size());
}

TEST_F(KepExplorerWindowTest, AClickOnAStationTellsTheProgramAndShowsItsDescription)
{
    std::vector<std::string> clicks;
    explorer.kepObjectClickON([&](std::string_view kind, std::string_view name) {
        clicks.push_back(std::string(kind) + " " + std::string(name));
    });
    addStation("VK2ABC-9", {-33.86, 151.2}, "Mobile in Sydney");
    // Beside the station nothing happens.
    QTest::mouseClick(map, Qt::LeftButton, {}, screenOf({-33.86, 151.2}) + QPoint(40, 40));
    // 40 pixels across and down is outside the station's hit area, so no callback runs.
    EXPECT_TRUE(clicks.empty());

    // An offset of (3, -2) is still within the hit area, so the station is found.
    QTest::mouseClick(map, Qt::LeftButton, {}, screenOf({-33.86, 151.2}) + QPoint(3, -2));
    EXPECT_EQ(clicks, std::vector<std::string>{"wp_click VK2ABC-9"});
    auto *popup = qobject_cast<QLabel *>(map->descriptionPopup());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->text().contains(QStringLiteral("Mobile in Sydney")));
    EXPECT_TRUE(popup->text().contains(QStringLiteral("120 ft")));
    popup->close(); // as a click elsewhere would
}

TEST_F(KepExplorerWindowTest, TheDescriptionGrabsNothingAndGoesWithTheNextPressKeyOrMenu)
{
    // The program answers a click with a pop-up menu of its own; the description must not fight
    // it for the grab, and must not outlive it.
    QPushButton elsewhere(QStringLiteral("elsewhere"));
    elsewhere.show();
    QMenu menu;
    menu.addAction(QStringLiteral("Cancel"));
    const QPoint station = screenOf({-33.86, 151.2});
    // Each entry closes the description in a different way; the loop below opens it fresh before
    // trying each one.
    const std::vector<std::pair<const char *, std::function<void()>>> ways = {
        {"a press beside the station", [&] { QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"a key", [&] { QTest::keyClick(map, Qt::Key_Escape); }},
        {"a press on another window", [&] { QTest::mouseClick(&elsewhere, Qt::LeftButton); }},
        {"the station's menu closing",
         [&] {
             // While the menu holds the grab, the description must still exist; only hiding the
             // menu should take it away.
             menu.popup(map->mapToGlobal(station));
             EXPECT_EQ(QApplication::activePopupWidget(), &menu);
             EXPECT_NE(map->descriptionPopup(), nullptr);
             menu.hide();
         }},
    };
    addStation("VK2ABC-9", {-33.86, 151.2}, "Mobile in Sydney");
    for (const auto &[name, leave] : ways) {
        SCOPED_TRACE(name);
        QTest::mouseClick(map, Qt::LeftButton, {}, station);
        QWidget *popup = map->descriptionPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->isVisible());
        // The description is not a Qt::Popup window, so it takes no grab and no popup becomes
        // active.
        EXPECT_NE(popup->windowType(), Qt::Popup);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        leave();
        // After each way of leaving, the map no longer reports a description.
        EXPECT_EQ(map->descriptionPopup(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST_F(KepExplorerWindowTest, ADoubleClickGivesThePlace)
{
    GeoPoint clicked{};
    explorer.kepMapDblClickON([&](double lat, double lon) { clicked = {lat, lon}; });
    const GeoPoint place{-34.0, 151.0};
    QTest::mouseDClick(map, Qt::LeftButton, {}, screenOf(place));
    // At zoom 9 the world is 2^17 = 131072 pixels wide, so a pixel is about 0.0027 degrees of
    // longitude; rounding to a pixel stays well inside 0.01.
    EXPECT_NEAR(clicked.latitude, place.latitude, 0.01);
    EXPECT_NEAR(clicked.longitude, place.longitude, 0.01);
}

TEST_F(KepExplorerWindowTest, DragPansWheelZoomsAroundThePointerKeysDoBoth)
{
    const GeoPoint place{-33.9, 151.1};
    const QPoint start = screenOf(place);
    QTest::mousePress(map, Qt::LeftButton, {}, start);
    QTest::mouseMove(map, start + QPoint(30, 0));
    QTest::mouseMove(map, start + QPoint(60, 20));
    QTest::mouseRelease(map, Qt::LeftButton, {}, start + QPoint(60, 20));
    // The drag moved by (60, 20) in total, so the place under the press must be exactly that far
    // from where it started.
    EXPECT_EQ(screenOf(place), start + QPoint(60, 20)); // the place stayed under the pointer

    const QPoint pointer = screenOf(place);
    // An angle delta of 240 is two standard notches of 120; here it takes the zoom from 9 to 10.
    QWheelEvent wheel(QPointF(pointer), QPointF(map->mapToGlobal(pointer)), QPoint(), QPoint(0, 240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(map, &wheel);
    EXPECT_DOUBLE_EQ(explorer.view().zoom(), 10);
    // Zooming keeps the place under the pointer, to within two pixels of rounding.
    EXPECT_LE((screenOf(place) - pointer).manhattanLength(), 2);

    const QPoint before = screenOf(place);
    QTest::keyClick(map, Qt::Key_Left);
    // The left key pans the view west, so the map's content and the place move right by kPanStep
    // pixels.
    EXPECT_LE((screenOf(place) - before - QPoint(MapWidget::kPanStep, 0)).manhattanLength(), 1);
    QTest::keyClick(map, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(explorer.view().zoom(), 9);
}

TEST_F(KepExplorerWindowTest, PanningOnAndOnEastKeepsShowingTheMap)
{
    explorer.view().setZoom(3);
    explorer.view().setCentre({-25, 134});
    // 512 steps of 120 pixels: thirty times round a world 2048 pixels wide, back to Australia.
    for (int step = 0; step < 512; ++step)
        QTest::keyClick(map, Qt::Key_Right);
    EXPECT_NEAR(explorer.view().centre().longitude, 134, 1e-6);
    // The world centre stays wrapped into 0..1 rather than growing with each turn round the world.
    EXPECT_GE(explorer.view().worldCentre().x(), 0);
    EXPECT_LE(explorer.view().worldCentre().x(), 1);
    const QImage shot = map->grab().toImage();
    // Centred on Australia again, the middle pixel must be land, so the map is still drawn after
    // thirty wraps.
    EXPECT_EQ(shot.pixel(map->width() / 2, map->height() / 2), BaseMap::kLandColour);
    // Where the pointer read-out looks, east of the date line at the window's right edge too.
    QTest::keyClick(map, Qt::Key_Right);
    // Two more steps move the centre about 42 degrees east to near 176; the right edge then lies
    // past 180 degrees, so its longitude must come back wrapped below zero.
    QTest::keyClick(map, Qt::Key_Right);
    const QPointF west(0, map->height() / 2);
    const QPointF east(map->width() - 1, map->height() / 2);
    for (const QPointF pointer : {west, east}) {
        const GeoPoint place = explorer.view().toGeo(pointer);
        EXPECT_GE(place.longitude, -180);
        EXPECT_LT(place.longitude, 180);
    }
    EXPECT_LT(explorer.view().toGeo(east).longitude, 0);
}

TEST_F(KepExplorerWindowTest, AStationAcrossTheDateLineCanBeClicked)
{
    std::vector<std::string> clicks;
    explorer.kepObjectClickON([&](std::string_view kind, std::string_view name) {
        clicks.push_back(std::string(kind) + " " + std::string(name));
    });
    explorer.view().setZoom(8);
    explorer.view().setCentre({-17, 179.5});
    addStation("ZL1ABC-9", {-17, -179.9}, "Across the line");
    // 0.6 degrees east of the middle at 2^16 pixels a world.
    const QPoint at = QPoint(map->width() / 2, map->height() / 2) + QPoint(qRound(0.6 / 360 * 65536), 0);
    // The station at -179.9 is 0.6 degrees east of the centre at 179.5, about 109 pixels; the
    // click must find it on the far side of the date line.
    QTest::mouseClick(map, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, std::vector<std::string>{"wp_click ZL1ABC-9"});
    // The description is closed so that it does not outlive the test.
    if (QWidget *popup = map->descriptionPopup())
        popup->close();
}

TEST_F(KepExplorerWindowTest, ZoomToAllStationsFramesThem)
{
    addStation("PERTH", {-31.95, 115.86}, "");
    addStation("HOBART", {-42.88, 147.33}, "");
    // Found by object name; both stations must then fall inside the map widget.
    window.findChild<QPushButton *>(QStringLiteral("zoomAll"))->click();
    for (const GeoPoint p : {GeoPoint{-31.95, 115.86}, GeoPoint{-42.88, 147.33}})
        EXPECT_TRUE(map->rect().contains(screenOf(p)));
}

TEST_F(KepExplorerWindowTest, WhereTheUserLeavesTheMapIsRemembered)
{
    const QPoint start(map->width() / 2, map->height() / 2);
    QTest::mousePress(map, Qt::LeftButton, {}, start);
    QTest::mouseMove(map, start + QPoint(30, 0));
    QTest::mouseMove(map, start + QPoint(90, 40));
    QTest::mouseRelease(map, Qt::LeftButton, {}, start + QPoint(90, 40));
    QTest::keyClick(map, Qt::Key_Plus);
    const GeoPoint left = explorer.view().centre();
    // The view is not saved at once, so the test polls for up to ten seconds for the zoom key to
    // appear.
    QTRY_VERIFY_WITH_TIMEOUT(settings.contains(QStringLiteral("map/viewzoom")), 10000);
    // The view started at zoom 9 and one plus key took it to 10.
    EXPECT_DOUBLE_EQ(settings.value(QStringLiteral("map/viewzoom")).toDouble(), 10);
    EXPECT_NEAR(settings.value(QStringLiteral("map/viewlatitude")).toDouble(), left.latitude, 1e-6);
    EXPECT_NEAR(settings.value(QStringLiteral("map/viewlongitude")).toDouble(), left.longitude, 1e-6);
}

TEST_F(KepExplorerWindowTest, AGpsThatCannotBeReadIsSaidInTheWindow)
{
    // The port names a file that does not exist in the temporary directory, so opening the GPS
    // fails.
    settings.setValue(QStringLiteral("gps/port"), dir.filePath(QStringLiteral("missing")));
    explorer.kepSendMMpositionON([](double, double) {}, {});
    // The failure shows in the window's status line, naming the port.
    EXPECT_TRUE(window.status()->isVisible());
    EXPECT_TRUE(window.status()->text().contains(QStringLiteral("missing")));
    explorer.kepSendMMpositionOFF();
    // Turning position sending off hides the status line again.
    EXPECT_FALSE(window.status()->isVisible());
}

TEST_F(KepExplorerWindowTest, TheSymbolsButtonSwitchesBetweenSymbolsAndDotsAtOnce)
{
    const GeoPoint at{-33.86, 151.2};
    addStation("VK2ABC-9", at, "Mobile in Sydney");
    // waypointSlots().back() is the waypoint just created for VK2ABC-9.
    explorer.kepSetWPSymbol(explorer.scene().waypointSlots().back().number, '/', '>');
    auto *button = window.findChild<QToolButton *>(QStringLiteral("symbols"));
    ASSERT_NE(button, nullptr);
    // The button is bound to the explorer's mapSymbols action, so its checked state and the
    // action's are one.
    EXPECT_EQ(button->defaultAction(), explorer.mapSymbols());
    EXPECT_TRUE(button->isCheckable());
    EXPECT_TRUE(button->isChecked());
    const auto stationPixel = [&] { return map->grab().toImage().pixel(screenOf(at)); };
    // With symbols on, the symbol is drawn over the station, so its middle is not plain red.
    EXPECT_NE(stationPixel(), qRgb(255, 0, 0)); // the car's ink over the station

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(explorer.mapSymbols()->isChecked());
    EXPECT_FALSE(settings.value(QStringLiteral("map/symbols")).toBool());
    // The switch takes effect at the next grab and is saved to settings at once.
    EXPECT_EQ(stationPixel(), qRgb(255, 0, 0)); // a dot of the station's colour
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_NE(stationPixel(), qRgb(255, 0, 0));
}

TEST_F(KepExplorerWindowTest, TheWindowShowsStationsTracksAndTheCursor)
{
    window.resize(900, 620);
    // Processing events lets the new window size reach the map and its view before stations are
    // framed.
    QApplication::processEvents();
    struct Station {
        const char *name;
        GeoPoint at;
        std::uint32_t colour;
    };
    const Station stations[] = {
        {"VK2RHR", {-33.70, 150.95}, RGB(255, 255, 0)},   {"VK2ABC-9", {-33.86, 151.21}, RGB(0, 255, 0)},
        {"VK2XYZ-7", {-33.95, 151.05}, RGB(0, 255, 0)},   {"VK2WX", {-33.80, 151.29}, RGB(255, 128, 255)},
        {"VK2OLD", {-34.05, 150.80}, RGB(200, 230, 200)}, {"VK2DIG", {-33.60, 151.30}, RGB(255, 255, 0)},
    };
    for (const Station &station : stations)
        explorer.kepCreateWP(station.name, -1, station.at.latitude, station.at.longitude, -777,
                             station.colour, -1, "");
    // Most stations carry their APRS symbols; two stay dots, as a station typed in does.
    const std::pair<const char *, const char *> symbols[] = {
        {"VK2ABC-9", "/>"}, {"VK2XYZ-7", "/k"}, {"VK2OLD", "/-"}, {"VK2DIG", "/#"},
        {"VK2WXS", "/_"},   {"VK2SEA", "/Y"},   {"VK2LSB", "S#"}, {"VK2FLY", "/'"},
    };
    explorer.kepCreateWP("VK2WXS", -1, -33.75, 151.12, -777, RGB(255, 128, 128), -1, "");
    explorer.kepCreateWP("VK2SEA", -1, -33.88, 151.33, -777, RGB(128, 255, 128), -1, "");
    explorer.kepCreateWP("VK2LSB", -1, -34.00, 151.20, -777, RGB(255, 255, 0), -1, "");
    explorer.kepCreateWP("VK2FLY", -1, -33.65, 151.15, -777, RGB(128, 255, 128), -1, "");
    // Symbols are matched by name over every waypoint; VK2RHR and VK2WX have no entry, so they
    // stay dots.
    for (const MapScene::Waypoint &waypoint : explorer.scene().waypointSlots())
        for (const auto &[name, symbol] : symbols)
            if (waypoint.name == name)
                explorer.kepSetWPSymbol(waypoint.number, symbol[0], symbol[1]);
    explorer.kepCreateWP("FILTER-1", -1, -33.50, 150.60, -777, RGB(64, 64, 255), 0, "");
    explorer.kepCreateWP("FILTER-2", -1, -34.15, 151.45, -777, RGB(64, 64, 255), 0, "");
    explorer.kepSetTrackColor(1, RGB(0, 90, 255));
    explorer.kepSetTrackDescription(1, "Tracking VK2ABC-9");
    // 41 track points along a gentle wave from the south-west towards the north-east; the last
    // argument grows by 1/1440 with each point.
    for (int i = 0; i <= 40; ++i)
        explorer.kepCreateTrackPoint(1, 0, -34.02 + i * 0.004, 150.90 + i * 0.0078 + 0.01 * std::sin(i / 4.0),
                                     -777, 45000 + i / 1440.0);
    explorer.kepStartMMapi();
    // An NMEA RMC sentence sent through the map API places the cursor among the stations in
    // Sydney.
    explorer.kepSendMMstring("$GPRMC,101500.000,A,3351.600,S,15112.600,E,32,45,140724,,");
    explorer.zoomToAllStations();
    QApplication::processEvents();

    const QImage shot = map->grab().toImage();
    // VK2RHR and VK2WX have no symbol, so their middle pixel is exactly their own colour.
    EXPECT_EQ(shot.pixel(screenOf({-33.70, 150.95})), qRgb(255, 255, 0));
    EXPECT_EQ(shot.pixel(screenOf({-33.80, 151.29})), qRgb(255, 128, 255));
    // Set KEPAPRS_MAP_SCREENSHOT to a file name to keep the picture for the README.
    if (const char *file = std::getenv("KEPAPRS_MAP_SCREENSHOT"))
        window.grab().save(QString::fromLocal8Bit(file));
}

} // namespace
} // namespace kepaprs
