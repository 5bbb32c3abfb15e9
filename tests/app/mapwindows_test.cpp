/*
 * Tests the main window's dealings with the map program and the windows those dealings open: the
 * splash screen, station details, the move form, web lookups and Find. MapProgram builds the core
 * with an in-memory map interface, starts it and shows the main window, made either before or
 * after Start. Tests then feed packets as if from the TNC, raise map clicks through that
 * interface, and check windows, table rows and the calls the interface recorded. A window closed
 * by a click deletes itself later, so DeletedAfterClose delivers that deferred deletion before
 * counting the destroyed signal.
 */
#include "app/findstation.h"
#include "app/frmdetails.h"
#include "app/frmmain.h"
#include "app/frmsplash.h"
#include "app/movewaypoint.h"
#include "appfixture.h"
#include "memorykepapi.h"
#include "urlcatcher.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::UrlCatcher;

// Upper bound for waits on timers and events; a passing check returns as soon as its condition
// holds.
constexpr int kGenerousWaitMs = 10000;

// A window closed from a click deletes itself once control is back in the event loop that was
// running then, which a test has none of: hand it its deferred deletion.
bool DeletedAfterClose(const QSignalSpy &gone)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // True only when the watched object was destroyed exactly once.
    return gone.count() == 1;
}

// The program as main wires it: the window exists before the start, which connects to the map.
struct MapProgram {
    // kep is declared first, so it is destroyed last, after the core in fixture that was given a
    // pointer to it; window is declared last, so it goes before the core it was built on.
    MemoryKepApi kep;
    AppFixture fixture;
    std::unique_ptr<frmMain> window;

    // With windowFirst the window already exists during Start, so its splash carries Start's
    // status; by default the window is made after Start.
    explicit MapProgram(bool windowFirst = false)
    {
        fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
        core().setKepApi(&kep);
        if (windowFirst)
            window = std::make_unique<frmMain>(core(), fixture.prompts);
        core().Start(QString(), QStringLiteral("kepaprs"));
        if (!windowFirst)
            window = std::make_unique<frmMain>(core(), fixture.prompts);
        window->show();
    }
    AppCore &core() { return *fixture.core; }
    // The text reaches the core as a line from the TNC port, the same path a received packet
    // takes.
    void feed(const char *text)
    {
        std::string line = text;
        core().processLine(line, "TNC");
    }
    // The result refers into the core's table, so it shows the row as later packets change it.
    const StationRow &row(std::string_view name)
    {
        return core().table().row(core().table().FindStationRow(name));
    }
};

TEST(frmSplash, ShowsItsVersionAndClosesItselfOnceFinished)
{
    auto *splash = new frmSplash;
    splash->show();
    // Before finish, the splash says it is waiting, keeps its button hidden and runs no close
    // timer.
    EXPECT_EQ(splash->Status->text(), QStringLiteral("Please Wait"));
    EXPECT_EQ(splash->Status->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(splash->lblVersion->text(), QStringLiteral("Version 1.0.109"));
    EXPECT_TRUE(splash->Command1->isHidden());
    EXPECT_FALSE(splash->Timer1->isActive());

    // finish reveals the button and starts the close timer at kCloseAfterMs, which is 7000 ms.
    splash->finish();
    EXPECT_FALSE(splash->Command1->isHidden());
    EXPECT_TRUE(splash->Timer1->isActive());
    EXPECT_EQ(splash->Timer1->interval(), frmSplash::kCloseAfterMs);
    EXPECT_EQ(frmSplash::kCloseAfterMs, 7000);

    QSignalSpy gone(splash, &QObject::destroyed);
    // When the timer fires, the splash deletes itself, and the spy sees that without the
    // seven-second wait.
    splash->Timer1->start(10); // the same tick, sooner
    EXPECT_TRUE(gone.wait(kGenerousWaitMs));
}

TEST(frmSplash, ItsButtonClosesItAndAKeyDoesNot)
{
    auto *splash = new frmSplash;
    splash->show();
    splash->finish();
    // Neither Escape nor Return closes a finished splash; only its button does, after which the
    // window deletes itself.
    QTest::keyClick(splash, Qt::Key_Escape);
    QTest::keyClick(splash, Qt::Key_Return);
    EXPECT_TRUE(splash->isVisible());
    QSignalSpy gone(splash, &QObject::destroyed);
    splash->Command1->click();
    EXPECT_TRUE(DeletedAfterClose(gone));
}

// The map's window is the map program: closing it disconnects, and connecting again brings it back
// with every station the table holds, not only those heard afterwards.
TEST(frmMain, ClosingTheMapDisconnectsItAndConnectingAgainShowsEveryStation)
{
    MapProgram program;
    QWidget map;
    // The companion window is shown and hidden along with the map connection.
    program.window->setCompanion(&map);
    QAction *item = program.core().mapInteraction().mnuKep();
    ASSERT_TRUE(program.core().mapInteraction().KepConnected());
    EXPECT_TRUE(map.isVisible());

    // Closing the companion disconnects from the map, and the menu item stops offering to
    // disconnect.
    map.close();
    EXPECT_FALSE(program.core().mapInteraction().KepConnected());
    EXPECT_FALSE(item->text().contains(QStringLiteral("Disconnect")));
    // These stations arrive while the map is disconnected, and one is also deleted from the map
    // directly, so only a resend of the whole table on reconnect can put both on it.
    program.feed("VK2ABC>APRS:!3351.60S/15112.00E-while the map was closed");
    program.feed("VK3XYZ>APRS:!3415.00S/15030.00E-also");
    program.kep.kepDeleteWpByName("VK2ABC"); // whatever the map held, it is shown afresh

    // Reconnecting shows the companion again and sends every station in the table, once each.
    item->trigger();
    EXPECT_TRUE(program.core().mapInteraction().KepConnected());
    EXPECT_TRUE(map.isVisible());
    EXPECT_EQ(program.kep.waypoints().count("VK2ABC"), 1u);
    EXPECT_EQ(program.kep.waypoints().count("VK3XYZ"), 1u);

    // Disconnecting from the menu takes the window away too; quitting leaves the link as it is.
    item->trigger();
    EXPECT_FALSE(map.isVisible());
    item->trigger();
    program.window->close();
    EXPECT_TRUE(program.core().mapInteraction().KepConnected());
}

TEST(frmMain, StartUpShowsTheStatusOfTheMapProgram)
{
    MapProgram program(true);
    // Because the window is made before Start, its splash carries Start's report that the map
    // program is running, and its close timer is running.
    frmSplash *splash = program.window->splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->Status->text(), QStringLiteral("KepExplorer is Running."));
    EXPECT_TRUE(splash->Timer1->isActive());
    EXPECT_TRUE(program.core().mapInteraction().KepConnected());
}

TEST(frmMain, MapClicksPopUpTheirMenusAtOnce)
{
    MapProgram program;
    QMenu *mapMenu = program.window->popupMenu(QStringLiteral("mnuPopup"));
    QMenu *objectMenu = program.window->popupMenu(QStringLiteral("mnuPopupObject"));
    // Clicks raised through the map interface open their popups straight away, checked with no
    // wait in between.
    program.kep.doubleClick(-33.5, 151);
    EXPECT_TRUE(mapMenu->isVisible());
    mapMenu->hide();

    program.kep.objectClick("wp_click", "VK2ABC-9");
    EXPECT_TRUE(objectMenu->isVisible());
    // The object popup's first entry is the clicked station's name.
    EXPECT_EQ(objectMenu->actions().at(0)->text(), QStringLiteral("VK2ABC-9"));
    objectMenu->hide();
}

TEST(frmMain, LookupsGoToTheDesktopsBrowser)
{
    MapProgram program;
    UrlCatcher catcher;
    // https links go to the catcher's open slot instead of the desktop browser; the handler is
    // removed before the check so later tests are not affected.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    program.kep.objectClick("wp_click", "VK2ABC-9");
    program.core().action(QStringLiteral("mnuLookupCallbook"))->trigger();
    program.core().action(QStringLiteral("mnuLookupTracker"))->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // The callbook lookup drops the SSID from the clicked name; the tracker lookup keeps it.
    EXPECT_EQ(catcher.urls, (std::vector<QUrl>{QUrl(QStringLiteral("https://www.qrz.com/db/VK2ABC")),
                                               QUrl(QStringLiteral("https://aprs.fi/VK2ABC-9"))}));
}

TEST(frmDetails, ShowsTheStationFollowsItsReportsAndTracksIt)
{
    MapProgram program;
    // With imperial units, A=000150 shows as 150 ft, and a speed of 032 knots, about 36.8 mph,
    // shows as 37 mph.
    program.core().action(QStringLiteral("mnuUnitsImperial"))->trigger();
    program.feed("VK2XYZ-9>APRS,WIDE1-1:!3348.13S/15103.22E>045/032/A=000150 mobile");
    program.kep.objectClick("wp_click", "VK2XYZ-9");
    program.core().action(QStringLiteral("mnuPopupObjectDisplay"))->trigger();

    // Details windows are fetched by detail number; the first one opened is number 1.
    frmDetails *details = program.window->detailsWindow(1);
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->isVisible());
    EXPECT_TRUE(details->windowTitle().startsWith(QStringLiteral("VK2XYZ-9 ")));
    EXPECT_EQ(details->Alt->text(), QStringLiteral("150 ft"));
    EXPECT_EQ(details->Speed->text(), QStringLiteral("37 mph"));
    EXPECT_EQ(details->Course->text(), QStringLiteral("45°"));
    EXPECT_TRUE(details->Packet->text().startsWith(QStringLiteral("VK2XYZ-9>APRS,WIDE1-1:!3348.13S")));
    EXPECT_FALSE(details->Updated->text().isEmpty());
    // Each value is its own field, named for a screen reader; what was not sent is not shown.
    EXPECT_EQ(details->field(QStringLiteral("Comment"))->text(), QStringLiteral("mobile"));
    EXPECT_EQ(details->field(QStringLiteral("Comment"))->accessibleName(), QStringLiteral("Comment"));
    EXPECT_TRUE(details->field(QStringLiteral("Comment"))->isVisible());
    // The packet sent no temperature, so that field stays hidden.
    EXPECT_FALSE(details->field(QStringLiteral("Temperature"))->isVisible());
    EXPECT_EQ(details->Command1->accessibleName(), QStringLiteral("Track"));

    // A new report from the same station updates the open window in place; the recent-packets box
    // then holds both lines, with one newline between them.
    program.feed("VK2XYZ-9>APRS,WIDE1-1:!3349.00S/15104.00E>090/010/A=000300 moved");
    EXPECT_EQ(details->Alt->text(), QStringLiteral("300 ft"));
    EXPECT_EQ(details->Course->text(), QStringLiteral("90°"));
    EXPECT_EQ(details->field(QStringLiteral("Comment"))->text(), QStringLiteral("moved"));
    EXPECT_EQ(details->RecentPackets->toPlainText().count(QLatin1Char('\n')), 1); // two packets

    // The window's Track button sets the row's track flag and starts the moving map.
    details->Command1->click();
    EXPECT_TRUE(program.row("VK2XYZ-9").track);
    EXPECT_TRUE(program.kep.movingMapStarted());

    // Escape closes it as its close button does: the station no longer names it.
    QSignalSpy gone(details, &QObject::destroyed);
    // Escape clears the row's detail number at once, before the deferred deletion runs.
    QTest::keyClick(details, Qt::Key_Escape);
    EXPECT_EQ(program.row("VK2XYZ-9").detail, 0);
    EXPECT_TRUE(DeletedAfterClose(gone));
}

TEST(frmDetails, AHundredAndFirstWindowIsRefusedWithAMessage)
{
    MapProgram program;
    // Each station gets its own longitude, one arc minute east of the last, and a click on its
    // name cell opens its details window.
    for (int i = 1; i <= 101; ++i) {
        const std::string line =
            "ST" + std::to_string(i) + ">APRS:!3300.00S/" + std::to_string(15000 + i) + ".00E-";
        program.feed(line.c_str());
        program.core().store().CellClicked(ColName, i);
    }
    // At most 100 details windows exist: the 101st click adds none, leaves that row's detail at 0
    // and gives a single message naming the limit.
    EXPECT_EQ(program.window->findChildren<frmDetails *>().size(), 100);
    EXPECT_NE(program.window->detailsWindow(100), nullptr);
    EXPECT_EQ(program.row("ST101").detail, 0);
    ASSERT_EQ(program.fixture.prompts.messages.size(), 1u);
    EXPECT_TRUE(program.fixture.prompts.messages[0].contains(QStringLiteral("100")));
}

TEST(MoveWaypoint, AClickOnANameMovesThatStationAndClosesTheForm)
{
    MapProgram program;
    program.feed("VK2ABC>APRS:!3300.00S/15100.00E-");
    program.feed("VK3XYZ>APRS:!3700.00S/14500.00E-");
    // The double click marks the place a station will be moved to, and the menu item opens the
    // move form listing both stations.
    program.kep.doubleClick(-34.25, 150.5);
    program.core().action(QStringLiteral("mnuPupUpObject"))->trigger();

    MoveWaypoint *form = program.window->moveWaypoint();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->List1->count(), 2);
    QListWidgetItem *item = form->List1->item(1);
    EXPECT_EQ(item->text(), QStringLiteral("VK3XYZ"));

    QSignalSpy gone(form, &QObject::destroyed);
    // Clicking the second name moves that station: -34.25 and 150.5 become 34°15.00' S and
    // 150°30.00' E in the packet now shown as the item's text.
    QTest::mouseClick(form->List1->viewport(), Qt::LeftButton, {},
                      form->List1->visualItemRect(item).center());
    EXPECT_EQ(item->text(), QStringLiteral("VK3XYZ>APRS:!3415.00S/15030.00E-"));
    EXPECT_EQ(program.row("VK3XYZ").latitude, -34.25);
    // The form hides at once and deletes itself later; the main window's Text1 gets the same
    // packet later, so the test waits for it.
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(DeletedAfterClose(gone));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return program.window->Text1->text() == QStringLiteral("VK3XYZ>APRS:!3415.00S/15030.00E-"); }));
}

TEST(frmMain, TheHiddenButtonRegistersTheObjectClickAgain)
{
    MapProgram program;
    // The button is hidden yet still clickable; the call list is cleared first, so the one
    // registration call is the only one recorded.
    EXPECT_TRUE(program.window->Command3->isHidden());
    EXPECT_EQ(program.window->Command3->text(), QStringLiteral("ObjectClickon"));
    program.kep.clearCalls();
    program.window->Command3->click();
    EXPECT_EQ(program.kep.calls(), std::vector<std::string>{"kepObjectClickON()"});
}

// Find, from the main window and from the map's: Ctrl+F, the first letters of a callsign, and
// Enter select the station's row, centre the map on it and open its window.
TEST(FindStation, CtrlFACallsignAndEnterShowTheStation)
{
    MapProgram program;
    QWidget map;
    program.window->setCompanion(&map);
    program.feed("VK2XYZ-9>APRS,WIDE1-1:!3348.13S/15103.22E>045/032/A=000150 mobile");
    program.feed("K1WX>APRS:!4903.50N/07201.75W_220/004g005t077Hilltop weather");
    program.feed("K1ABC>APRS:!4203.50N/07101.75W-");
    // A station counts as shown when its details window is open and visible and its row is the
    // only one selected; the view's rows count from 0 and the table's from 1.
    const auto shown = [&](std::string_view name) {
        const StationRow &row = program.row(name);
        frmDetails *details = program.window->detailsWindow(row.detail);
        const auto selected = program.window->vaSpread1->selectionModel()->selectedRows();
        return details != nullptr && details->isVisible() && selected.size() == 1 &&
               selected.front().row() + 1 == program.core().table().FindStationRow(name);
    };
    // Centring is seen as any zoom-to-area call made to the map interface.
    const auto centred = [&] {
        for (const std::string &call : program.kep.calls()) {
            if (call.starts_with("kepZoomToArea"))
                return true;
        }
        return false;
    };

    program.window->activateWindow();
    // The shortcut goes to the active window, so the test waits until the main window is active
    // before pressing it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.window.get()));
    QTest::keyClick(program.window.get(), Qt::Key_F, Qt::ControlModifier);
    auto *box = program.window->findChild<FindStation *>(QStringLiteral("FindStation"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Find station"));
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }));
    // The calls are cleared so centred() sees only what Find itself does.
    program.kep.clearCalls();
    QTest::keyClicks(box, QStringLiteral("k1w"));
    // Completion matches from the start of the name regardless of case, so "k1w" matches the
    // weather station alone, not the other K1 callsign.
    EXPECT_EQ(box->completer()->completionCount(), 1);
    EXPECT_EQ(box->completer()->currentCompletion(), QStringLiteral("K1WX"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(shown("K1WX"));
    EXPECT_TRUE(centred());
    frmDetails *details = program.window->detailsWindow(program.row("K1WX").detail);
    // The weather station's window shows its comment and, unlike the mobile's, a temperature
    // field.
    EXPECT_EQ(details->field(QStringLiteral("Comment"))->text(), QStringLiteral("Hilltop weather"));
    EXPECT_TRUE(details->field(QStringLiteral("Temperature"))->isVisible());

    // A name nobody sent is said in the status bar, and nothing else changes.
    box->setText(QStringLiteral("NOBODY"));
    QTest::keyClick(box, Qt::Key_Return);
    // An unknown name only puts a message naming it in the status bar.
    EXPECT_TRUE(program.window->statusMessage().contains(QStringLiteral("NOBODY")));

    // Over the map window, Ctrl+F opens a box of its own.
    map.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&map));
    program.kep.clearCalls();
    // The companion window gets a Find box of its own, found among its own children.
    QTest::keyClick(&map, Qt::Key_F, Qt::ControlModifier);
    auto *onMap = map.findChild<FindStation *>(QStringLiteral("FindStation"));
    ASSERT_NE(onMap, nullptr);
    QTest::keyClicks(onMap, QStringLiteral("vk2"));
    QTest::keyClick(onMap, Qt::Key_Return);
    EXPECT_TRUE(shown("VK2XYZ-9"));
    EXPECT_TRUE(centred());
}

} // namespace
} // namespace kepaprs
