// The program with its real map: what a person sees on the map after lines arrive, and what the
// map's clicks lead to.
#include "app/frmdatabase.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "map/kepexplorer.h"
#include "map/kepexplorerwindow.h"
#include "map/mapwidget.h"
#include "stations/stationrow.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace kepaprs {
namespace {

using testing::AppFixture;

// Each test builds the whole program around a real map explorer and its window, so the checks read
// the scene and the pixels the map ends up with after lines or clicks pass through the application
// core.
class MapProgramTest : public ::testing::Test {
protected:
    // Order matters: the core must exist and be given the map as its map interface before the main
    // window is built on it and before Start connects. The connection signal is hooked up first,
    // so the map window appears when Start connects.
    MapProgramTest()
    {
        fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
        core().setKepApi(&map);
        window = std::make_unique<frmMain>(core(), fixture.prompts);
        QObject::connect(&core().mapInteraction(), &MapInteraction::kepConnectedChanged, &mapWindow,
                         [this](bool connected) {
                             if (connected)
                                 mapWindow.show();
                         });
        // Making the map window the main window's companion is what lets closing the main window
        // close the map too.
        window->setCompanion(&mapWindow);
        core().Start(QString(), QStringLiteral("kepaprs"));
        window->show();
        // A fixed window size and zoom level keep the screen points from at() and toGeo consistent
        // with the pictures grabbed later.
        mapWindow.resize(700, 500);
        map.view().setZoom(9);
    }

    AppCore &core() { return *fixture.core; }

    // A line typed into the monitor box and uploaded as if the TNC had heard it.
    void upload(const char *line)
    {
        window->Text2->setPlainText(QString::fromLatin1(line));
        core().action(QStringLiteral("mnuTollsUpload"))->trigger();
    }

    const StationRow &row(const char *name)
    {
        // Looks a station up by name in the core's table; the row returned is the table's own, so
        // it reflects later updates.
        return core().table().row(core().table().FindStationRow(name));
    }

    // Grabs the map widget as it is drawn now, so each call sees the latest redraw.
    QImage picture() { return mapWindow.map()->grab().toImage(); }
    // Converts a geographic point to a pixel of the map widget under the current centre and zoom,
    // so calls made after setCentre use the new view.
    QPoint at(GeoPoint point) const { return map.view().toScreen(point).toPoint(); }

    // fixture comes before map because map's initialiser uses its settings and clock; members are
    // destroyed in reverse, so window goes first.
    AppFixture fixture;
    KepExplorer map{*fixture.settings, fixture.clock};
    KepExplorerWindow mapWindow{map};
    std::unique_ptr<frmMain> window;
};

TEST_F(MapProgramTest, StationsHeardReachTheMapWithTheirSymbols)
{
    // Start in the constructor must already have connected the core to the map, or nothing would
    // reach the scene.
    ASSERT_TRUE(core().mapInteraction().KepConnected());
    // Four kinds of position report: a plain one, one with course and speed, one whose position is
    // packed into the destination field, and one with an overlay character where the symbol table
    // goes.
    for (std::string line : {std::string("VK2RHR>APRS,WIDE2-1:!3352.05S/15112.78E#PHG5630 digipeater"),
                             std::string("VK2XYZ-9>APRS:!3348.13S/15103.22E>045/032 mobile"),
                             std::string("VK2MIC-9>S32U6T:`dYgoXtj/Mic-E"),
                             std::string("VK2OVL>APRS:!3350.00SS15110.00E#overlaid")})
        core().processLine(line, "TNC");
    std::map<std::string, std::string> symbols;
    // Slots numbered 0 hold no waypoint and are skipped; each filled slot's symbol is kept as two
    // characters, table then code.
    for (const MapScene::Waypoint &waypoint : map.scene().waypointSlots())
        if (waypoint.number != 0)
            symbols[waypoint.name] = std::string{waypoint.symbol.table, waypoint.symbol.code};
    // The overlaid report keeps its overlay character as the table, so it reads "S#" beside the
    // plain "/#".
    EXPECT_EQ(symbols, (std::map<std::string, std::string>{
                           {"VK2RHR", "/#"}, {"VK2XYZ-9", "/>"}, {"VK2MIC-9", "/j"}, {"VK2OVL", "S#"}}));
}

TEST_F(MapProgramTest, AStationUploadedAppearsMovesFadesAndIsFollowed)
{
    ASSERT_TRUE(core().mapInteraction().KepConnected());
    // The window is visible because the constructor's handler showed it when Start connected.
    EXPECT_TRUE(mapWindow.isVisible());
    // A station's own pixel is its colour when it is drawn as a dot; a symbol inks it.
    map.mapSymbols()->setChecked(false);

    // 33°51.60' S and 151°12.00' E are -33.86 and 151.2 in decimal degrees, the point held in
    // first.
    upload("VK2ABC-9>APRS:!3351.60S/15112.00E>045/032");
    const GeoPoint first{-33.86, 151.2};
    map.view().setCentre(first);
    // OR-ing in a full alpha byte lets the row colour be compared with a pixel of the opaque
    // grabbed picture.
    const QRgb colour = MapScene::fromKepColour(row("VK2ABC-9").color) | 0xff000000u;
    EXPECT_EQ(picture().pixel(at(first)), colour);

    // The second report, 33°53.60' S and 151°14.00' E, is -33.893333 and 151.233333; the station's
    // pixel moves there, and the old place loses its colour.
    upload("VK2ABC-9>APRS:!3353.60S/15114.00E>045/032");
    const GeoPoint second{-33.8933333, 151.2333333};
    QImage image = picture();
    EXPECT_EQ(image.pixel(at(second)), colour);
    EXPECT_NE(image.pixel(at(first)), colour);

    // Decay fades the row's colour, and the map's symbol with it.
    core().store().mnuDecay()->setChecked(true);
    // Decay changes the row's colour, so faded is read back from the row rather than computed
    // here.
    core().store().DecayIcons();
    const QRgb faded = MapScene::fromKepColour(row("VK2ABC-9").color) | 0xff000000u;
    ASSERT_NE(faded, colour);
    EXPECT_EQ(picture().pixel(at(second)), faded);

    // Ticking Track starts the moving map; the cursor follows the station's next report.
    StationTable &table = core().table();
    const std::int32_t number = table.FindStationRow("VK2ABC-9");
    // Model indexes start at 0, while FindStationRow's numbers and the column constants start at
    // 1, hence both minus ones.
    table.setData(table.index(number - 1, ColTrack - 1), Qt::Checked, Qt::CheckStateRole);
    ASSERT_TRUE(map.movingMapStarted());
    upload("VK2ABC-9>APRS:!3355.60S/15116.00E>045/032");
    ASSERT_TRUE(map.scene().cursor());
    // 33°55.60' S and 151°16.00' E give the expected -33.9266667 and 151.2666667.
    EXPECT_NEAR(map.scene().cursor()->position.latitude, -33.9266667, 1e-6);
    EXPECT_NEAR(map.scene().cursor()->position.longitude, 151.2666667, 1e-6);
    // The cursor is drawn in this red over the followed station's new place.
    EXPECT_EQ(picture().pixel(at({-33.9266667, 151.2666667})), qRgb(230, 30, 30));
}

TEST_F(MapProgramTest, ADoubleClickOnTheMapAddsAStationThere)
{
    map.view().setCentre({-33.5, 151});
    MapWidget *widget = mapWindow.map();
    QMenu *popup = window->popupMenu(QStringLiteral("mnuPopup"));
    // The click goes 30 pixels right and 20 down from the centre so it lands off the centre point;
    // its geographic place is read before the click, while the view is unchanged.
    const QPoint place = at({-33.5, 151}) + QPoint(30, 20);
    const GeoPoint clicked = map.view().toGeo(place);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, place);
    // A double click on empty map opens the main window's map popup.
    ASSERT_TRUE(popup->isVisible());
    popup->hide();

    // The prompt asks for the new station's name, and the queued answer supplies it.
    fixture.prompts.answers.push_back(QStringLiteral("TEST"));
    core().action(QStringLiteral("mnuPopupTest1"))->trigger();
    const StationRow &added = row("TEST");
    EXPECT_NEAR(added.latitude, clicked.latitude, 1e-9);
    // A station added this way is yellow, and the map shows that colour at the clicked pixel.
    EXPECT_EQ(added.color, RGB(255, 255, 0));
    EXPECT_EQ(picture().pixel(place), qRgb(255, 255, 0));
}

TEST_F(MapProgramTest, AClickOnAStationOffersItsLookupsAndDetails)
{
    upload("VK2XYZ>APRS:!3351.60S/15112.00E-Home");
    map.view().setCentre({-33.86, 151.2});
    // Centring on the station puts it under the clicked pixel, so the click hits it rather than
    // empty map.
    QTest::mouseClick(mapWindow.map(), Qt::LeftButton, {}, at({-33.86, 151.2}));
    QMenu *popup = window->popupMenu(QStringLiteral("mnuPopupObject"));
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(core().action(QStringLiteral("mnuPopupCallsign"))->text(), QStringLiteral("VK2XYZ"));
    popup->hide();
    core().action(QStringLiteral("mnuPopupObjectDisplay"))->trigger();
    // Display opens the details window, and the row's detail then holds its number, 1 for the
    // first.
    EXPECT_EQ(row("VK2XYZ").detail, 1);
}

TEST_F(MapProgramTest, ClosingTheMainWindowClosesTheMapAndEndsTheProgram)
{
    ASSERT_TRUE(mapWindow.isVisible());
    // Closing the main window also closes its companion, the map window.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(mapWindow.isVisible());
    // With no window left the application's event loop ends.
    for (const QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << widget->objectName().toStdString();
}

// Recorded traffic played back through the form: listed, tracked on the real map, replayed by the
// slider and by Play.
TEST_F(MapProgramTest, ThePlaybackFormListsTracksAndReplaysRecordedTraffic)
{
    // Without a database the form does not open.
    core().action(QStringLiteral("mnuDatabaseMenu"))->trigger();
    // With no database connected, there is exactly one message and no form is created.
    ASSERT_EQ(fixture.prompts.messages.size(), 1U);
    EXPECT_EQ(fixture.prompts.messages[0],
              QStringLiteral("Please connect to the database before using this "
                             "function. Please also ensure you have data in the database"));
    EXPECT_EQ(window->findChild<frmDatabase *>(), nullptr);

    PositionDatabase &database = core().database();
    database.setFileName(fixture.dir.filePath(QStringLiteral("positions.sqlite")));
    core().action(QStringLiteral("mnuDatabaseConnect"))->trigger();
    ASSERT_TRUE(database.isConnected());
    // Two stations over Sydney Harbour on the morning of 14 July (UTC; Paris is two hours ahead).
    const double morning = ToDateNumber(QDateTime(QDate(2024, 7, 14), QTime(8, 0), Qt::UTC));
    // Twelve records for each station, five minutes apart: 5/1440 of a day is five minutes, so
    // they span 55 minutes.
    for (int i = 0; i < 12; ++i) {
        const double t = morning + i * (5.0 / 1440);
        database.record(
            {"VK2ABC-9", {-33.85 - i * 0.002, 151.20 + i * 0.004, 100, 20, 110, t}, "TNC", "VK2ABC-9>APRS"});
        database.record(
            {"VK2XYZ-7", {-33.87 + i * 0.001, 151.19 - i * 0.003, 100, 10, 290, t}, "TNC", "VK2XYZ-7>APRS"});
    }
    // The commit writes the pending records before the form queries them.
    database.commit();

    core().action(QStringLiteral("mnuDatabaseMenu"))->trigger();
    auto *form = window->findChild<frmDatabase *>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("KepAPRS Database"));
    // Every date picker is set to the recorded day so the query covers all the records.
    for (QCalendarWidget *calendar : form->Picture1)
        calendar->setSelectedDate(QDate(2024, 7, 14));

    form->Command2->click();
    ASSERT_EQ(form->Callsigns->rowCount(), 2);
    EXPECT_EQ(form->Callsigns->item(0, 0)->text(), QStringLiteral("VK2ABC-9"));
    // Column 1 of row 1 is the second station's check box; Command3 tracks only checked stations,
    // so track 1 gets its 12 points and track 2 stays empty.
    form->Callsigns->item(1, 1)->setCheckState(Qt::Checked);
    form->Command3->click();
    EXPECT_EQ(map.scene().track(1).description, QStringLiteral("Tracking VK2XYZ-7"));
    EXPECT_EQ(map.scene().track(1).points.size(), 12U);
    EXPECT_TRUE(map.scene().track(2).points.empty());
    // Command1 tracks every listed station in list order, so track 1 becomes the first station and
    // track 2 gets the other twelve points.
    form->Command1->click();
    EXPECT_EQ(map.scene().track(1).description, QStringLiteral("Tracking VK2ABC-9"));
    EXPECT_EQ(map.scene().track(2).points.size(), 12U);
    // The map centres and zooms on the harbour, every point of both tracks in view.
    EXPECT_GT(map.view().zoom(), 12);
    // The view's own rectangle in screen pixels; every track point, converted from world
    // coordinates, must fall inside it.
    const QRectF view(QPointF(0, 0), QSizeF(map.view().size()));
    for (const int track : {1, 2})
        for (const MapScene::TrackPoint &point : map.scene().track(track).points)
            EXPECT_TRUE(view.contains(map.view().worldToScreen(point.world))) << track;

    // The slider's window from about 10:00 local (08:00 UTC) replays the first three records of each.
    const int step = form->HScroll1->singleStep();
    EXPECT_EQ(form->HScroll1->pageStep(), 12 * step);
    // At 40 steps the row holds the third record, i = 2, so its latitude is -33.854 and its source
    // is the database.
    form->HScroll1->setValue(40 * step);
    EXPECT_TRUE(form->Label1->text().startsWith(QStringLiteral("From ")))
        << form->Label1->text().toStdString();
    ASSERT_NE(core().table().FindStationRow("VK2ABC-9"), 0);
    EXPECT_EQ(row("VK2ABC-9").dataSource, "Database");
    EXPECT_NEAR(row("VK2ABC-9").latitude, -33.854, 5e-4);
    // Play moves on a step each second, and stops when pressed again.
    form->Play->click();
    // After one tick the slider has moved a single step, to 41; up to five seconds are allowed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->HScroll1->value() == 41 * step; }, 5000));
    form->Play->click();
    EXPECT_EQ(form->Play->text(), QStringLiteral("&Play"));

    // Set KEPAPRS_DATABASE_SCREENSHOT to a file name to keep the picture for the README.
    if (const char *file = std::getenv("KEPAPRS_DATABASE_SCREENSHOT")) {
        // The picture uses a fixed centre and zoom, with the form on the left and the map on the
        // right, on a white canvas as wide as both and as tall as the taller.
        map.view().setCentre(GeoPoint{-33.86, 151.21});
        map.view().setZoom(13);
        const QImage left = form->grab().toImage();
        const QImage right = mapWindow.map()->grab().toImage();
        QImage both(left.width() + right.width(), std::max(left.height(), right.height()),
                    QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawImage(0, 0, left);
        painter.drawImage(left.width(), 0, right);
        painter.end();
        both.save(QString::fromLocal8Bit(file));
    }
}

} // namespace
} // namespace kepaprs
