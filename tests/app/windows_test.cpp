/*
 * Tests of the main window and its dialogs, each run against a core started through AppFixture. A
 * test writes settings into the fixture, then starts the core, then builds frmMain (or frmStats,
 * frmAbout, frmDatabase, PortsDialog) over it. That order matters, since the core reads the
 * settings when it starts. The test then drives the program as a user would, with APRS lines, menu
 * actions, command words or dialog values, and checks what shows: menus, grid cells and their
 * pixels, status bar text and tooltips, and access keys. Several tests use real localhost sockets,
 * either to hold a port, to play a server, or to leave a port closed.
 */
#include "app/elidedlabel.h"
#include "app/frmabout.h"
#include "app/frmdatabase.h"
#include "app/frmmain.h"
#include "app/frmstats.h"
#include "app/portsdialog.h"
#include "appfixture.h"
#include "freeport.h"
#include "wire/uplinkrules.h"

#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;

// A few stations as a user would see them: a fixed one, a moving one, a weather station.
void FeedStations(AppCore &core)
{
    // Each symbol differs ('#', '>', '_', '-'), so the grid and its swatches have distinct
    // stations to draw.
    const char *lines[] = {
        "VK2RHR>APRS,WIDE2-1:!3352.05S/15112.78E#PHG5630 Sydney digipeater",
        "VK2XYZ-9>APRS,WIDE1-1:!3348.13S/15103.22E>045/032/A=000150 mobile",
        "VK2WX>APRS:@121200z3351.60S/15112.00E_180/010g015t072r000p000P000h50b10132",
        "VK3ABC>APRS:=3749.00S/14458.00E-QTH Melbourne",
    };
    for (const char *text : lines) {
        std::string line = text;
        // Fed with the source "TNC", as every test here feeds its frames.
        core.processLine(line, "TNC");
    }
}

TEST(frmMain, ShowsTheMenusOfTheCoreInOrder)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    frmMain window(core, fixture.prompts);
    QStringList titles;
    for (QAction *menu : window.menuBar()->actions())
        titles << menu->text();
    // The menu bar's top-level actions are compared by caption, ampersands included, so both the
    // order and the access keys are pinned.
    EXPECT_EQ(titles, QStringList({"&File", "&Options", "&Tools", "&State", "&Database", "&Interfaces",
                                   "&Rino", "&Messages", "&Help"}));
    ASSERT_NE(window.popupMenu(QStringLiteral("mnuPopup")), nullptr);
    ASSERT_NE(window.popupMenu(QStringLiteral("mnuPopupObject")), nullptr);
    // QMenu::actions() lists separators too, so the ten counts them along with the items.
    EXPECT_EQ(window.popupMenu(QStringLiteral("mnuPopup"))->actions().size(), 10);
}

TEST(frmMain, ANewcomerFedCompressedPositionsIsToldTheyAreOff)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    frmMain window(core, fixture.prompts);
    window.show();
    // The position after '!' is in compressed form, which the default setup does not decode.
    std::string line = "K1CMP>APRS,WIDE1-1:!/5L!!<*e7>7P[compressed";
    core.processLine(line, "TNC");
    // The message can arrive after queued events, so the test waits for it. Only its start is
    // compared, because the text after the count is left open.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return window.statusMessage().startsWith(
                QStringLiteral("Compressed positions are off: 1 skipped"));
        },
        5000));
}

TEST(frmMain, TypedLineUploadedFromTheToolsMenuAppearsInTheGridInItsColour)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    frmMain window(core, fixture.prompts);
    window.resize(1200, 420);
    window.show();
    FeedStations(core);
    // Text2 holds the typed frame, and the Tools upload action sends it into the core as if it had
    // been received.
    window.Text2->setPlainText(QStringLiteral("VK2TYP>APRS:!3400.00S/15100.00E-typed in"));
    core.action(QStringLiteral("mnuTollsUpload"))->trigger();

    // FindStationRow counts from 1, so 0 or less means the station was not stored.
    const std::int32_t row = core.table().FindStationRow("VK2TYP");
    ASSERT_GT(row, 0);
    // The boxes under the grid show what came with the next frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Text1->text() == QStringLiteral("VK2TYP"); }));
    QAbstractItemModel &grid = *window.vaSpread1->model();
    // The view's model may lag behind the table, so no cell is read until both have the same row
    // count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.rowCount() == core.table().rowCount(); }));
    // The table's rows and the Col constants count from 1, while model indexes count from 0, hence
    // the minus one on both.
    EXPECT_EQ(grid.data(grid.index(row - 1, ColName - 1)).toString(), QStringLiteral("VK2TYP"));

    // What the user sees in the Color column (once shown) is the station's colour: yellow for a
    // fixed station.
    window.vaSpread1->setColumnHidden(ColColor - 1, false);
    // Scrolling first keeps the cell inside the viewport, so visualRect points into the grabbed
    // image.
    window.vaSpread1->scrollTo(grid.index(row - 1, ColColor - 1));
    const QRect cell = window.vaSpread1->visualRect(grid.index(row - 1, ColColor - 1));
    const QImage viewport = window.vaSpread1->viewport()->grab().toImage();
    // The pixel is sampled two pixels inside the left edge at mid height, which keeps it clear of
    // the grid lines.
    EXPECT_EQ(viewport.pixelColor(cell.left() + 2, cell.center().y()), QColor(255, 255, 0));

    // The view is scrolled back to its top-left so the saved picture starts at the first row and
    // column.
    window.vaSpread1->scrollToTop();
    window.vaSpread1->horizontalScrollBar()->setValue(0);
    const QImage shot = window.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // Set KEPAPRS_SCREENSHOT to a file name to keep the picture for the README.
    if (const char *file = std::getenv("KEPAPRS_SCREENSHOT"))
        shot.save(QString::fromLocal8Bit(file));
}

// What is on the screen, not a fresh rendering: only what was repainted shows the change.
QImage OnScreen(QWidget &widget)
{
    QScreen *screen = widget.screen();
    // The image covers the whole top-level window, so callers must shift a child widget's
    // rectangles by its offset within the window.
    return screen->grabWindow(widget.window()->winId()).toImage();
}

TEST(frmMain, TheSwatchBesideTheNameIsTheStationsSymbolInItsColour)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    frmMain window(core, fixture.prompts);
    window.resize(1200, 420);
    window.show();
    FeedStations(core);
    // A station placed by hand has no symbol: its swatch stays a square of its colour.
    core.store().storePosition("VK2HAND", 0, {-33.9, 151.0, -777, -1, -1, 45000, 0}, "placed", "KepAPRS",
                               "VK2HAND", RGB(255, 255, 0));
    QAbstractItemModel &grid = *window.vaSpread1->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.rowCount() == core.table().rowCount(); }));
    // A view with no icon size set is taken to draw 16 by 16 swatches.
    const QSize swatch =
        window.vaSpread1->iconSize().isValid() ? window.vaSpread1->iconSize() : QSize(16, 16);
    // Counts two things in the decoration strip of a station's name cell: dark pixels (grey level
    // under 70), taken as symbol ink, and pixels that exactly match the colour in the cell's
    // DecorationRole.
    const auto inkAndColour = [&](const char *name) {
        const QModelIndex cell = grid.index(core.table().FindStationRow(name) - 1, ColName - 1);
        const QColor colour = cell.data(Qt::DecorationRole).value<QColor>();
        const QRect rect = window.vaSpread1->visualRect(cell);
        const QImage viewport = window.vaSpread1->viewport()->grab().toImage();
        std::pair<int, int> found{0, 0};
        // Only the decoration, not the name written after it.
        for (int x = rect.left(); x < rect.left() + swatch.width() + 3; ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                const QColor pixel = viewport.pixelColor(x, y);
                // Each comparison adds 1 when true and 0 when false.
                found.first += qGray(pixel.rgb()) < 70;
                found.second += pixel == colour;
            }
        return found;
    };
    const auto [carInk, carColour] = inkAndColour("VK2XYZ-9");
    const auto [digiInk, digiColour] = inkAndColour("VK2RHR");
    const auto [plainInk, plainColour] = inkAndColour("VK2HAND");
    // The car and the digipeater must both show a drawn symbol, and the symbols must differ. The
    // hand-placed station has no ink but more pure colour than the car, because its whole square
    // is colour.
    EXPECT_GT(carInk, 15);
    EXPECT_GT(digiInk, 15);
    EXPECT_NE(carInk, digiInk);
    EXPECT_GT(carColour, 0);
    EXPECT_GT(digiColour, 0);
    EXPECT_EQ(plainInk, 0);
    EXPECT_GT(plainColour, carColour);
}

TEST(frmMain, ADecayTickRepaintsTheColoursOfTheShownTable)
{
    AppFixture fixture;
    // The core is started with the command word "decay".
    AppCore &core = fixture.start(QStringLiteral("decay"));
    frmMain window(core, fixture.prompts);
    // Both swatches in view: the one beside the name and the Color cell.
    for (int column = ColSymbolNumber; column < ColColor; ++column)
        window.vaSpread1->setColumnHidden(column - 1, true);
    window.vaSpread1->setColumnHidden(ColColor - 1, false);
    window.resize(1200, 420);
    std::string line = "VK2TYP>APRS:!3400.00S/15100.00E-";
    // The station is stored before the window is shown, so the first paint already has its row.
    core.processLine(line, "TNC");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // OnScreen returns a window-relative image, so cell rectangles are shifted by the viewport's
    // offset in the window.
    const QPoint offset = window.vaSpread1->viewport()->mapTo(&window, QPoint(0, 0));
    // Scans the middle row of pixels of the first row's cell in the given column for an exact
    // colour match.
    const auto shown = [&](int column, const QColor &expected) {
        const QModelIndex cell = window.vaSpread1->model()->index(0, column - 1);
        const QRect rect = window.vaSpread1->visualRect(cell).translated(offset);
        const QImage image = OnScreen(window);
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixelColor(x, rect.center().y()) == expected)
                return true;
        }
        return false;
    };
    const QColor yellow(255, 255, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(ColName, yellow) && shown(ColColor, yellow); }));
    // Whatever the first showing still had to paint is done before the tick.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.vaSpread1->framePending(); }));
    // Posted events are flushed so no repaint queued before the tick can be mistaken for one
    // caused by it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // One decay step must change the yellow swatch to exactly (255, 255, 10) on screen, in both
    // places. OnScreen reads the screen rather than rendering afresh, so this passes only if the
    // tick repaints both cells.
    core.store().DecayIcons();
    const QColor faded(255, 255, 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(ColName, faded); })) << "the swatch beside the name";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(ColColor, faded); })) << "the Color cell";
}

TEST(frmMain, AHubPortThatIsTakenIsSaidInTheStatusBar)
{
    QTcpServer taken;
    // Listening on port 0 picks a free port, which this server then keeps busy.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    AppFixture fixture;
    AppCore &core = fixture.start();
    frmMain window(core, fixture.prompts);
    core.hub().setHubPort(taken.serverPort());
    core.action(QStringLiteral("mnuHubListening"))->trigger();
    // The item stays checked even though the bind fails. The failure shows up in the status
    // message, which must name the port.
    EXPECT_TRUE(core.action(QStringLiteral("mnuHubListening"))->isChecked());
    const QString message = window.statusMessage();
    EXPECT_TRUE(message.contains(QString::number(taken.serverPort()))) << message.toStdString();
}

TEST(frmMain, EachListenersStateStaysInTheStatusBarWhateverMessagesPass)
{
    QTcpServer taken;
    // Bound on every interface, so the trackers listener collides with it whatever address it
    // uses.
    ASSERT_TRUE(taken.listen(QHostAddress::Any));
    quint16 closed = 0;
    {
        // The probe is destroyed at the end of this scope, so closed names a port that nothing
        // listens on, and connecting to it is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    AppFixture fixture;
    // Port "0" for the hub and HTTP listeners; the test reads their real ports back from hubPort()
    // and port() rather than from the settings.
    fixture.settings->setValue(QStringLiteral("hub/port"), QStringLiteral("0"));
    fixture.settings->setValue(QStringLiteral("hub/trackerport"), QString::number(taken.serverPort()));
    fixture.settings->setValue(QStringLiteral("zerero/port"), QStringLiteral("0"));
    fixture.settings->setValue(QStringLiteral("server/servername"),
                               QStringLiteral("127.0.0.1:%1").arg(closed));
    AppCore &core = fixture.start();
    frmMain window(core, fixture.prompts);
    // In a few letters in the bar, in full in its tooltip.
    auto *listeners = window.statusBar()->findChild<QLabel *>(QStringLiteral("ListenerStates"));
    ASSERT_NE(listeners, nullptr);
    // Returns the tooltip line that starts with the name and a colon, or "(no name)", so a failing
    // check says which line was missing.
    const auto shown = [listeners](const char *name) {
        for (const QString &line : listeners->toolTip().split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String(name) + QLatin1Char(':')))
                return line;
        return QStringLiteral("(no %1)").arg(QLatin1String(name));
    };
    // Before anything starts, the short text and all three tooltip lines read off.
    EXPECT_EQ(listeners->text(), QStringLiteral("Hub off · Trackers off · HTTP off"));
    EXPECT_EQ(shown("Hub"), QStringLiteral("Hub: off"));
    EXPECT_EQ(shown("Trackers"), QStringLiteral("Trackers: off"));
    EXPECT_EQ(shown("HTTP"), QStringLiteral("HTTP: off"));

    // HUB, GPRS and ZERERO start the hub, the trackers and the HTTP listener; only the trackers
    // fail, on the busy port.
    core.ProcessCommandLine(QStringLiteral("HUB GPRS ZERERO"));
    EXPECT_TRUE(core.action(QStringLiteral("mnuGPRSlistening"))->isChecked());
    // The trackers line names the port and then a comma; the reason after it is not compared.
    const QString failed = QStringLiteral("Trackers: not listening: port %1, ").arg(taken.serverPort());
    EXPECT_TRUE(shown("Trackers").startsWith(failed)) << shown("Trackers").toStdString();
    EXPECT_EQ(shown("Hub"), QStringLiteral("Hub: port %1").arg(core.hub().hubPort()));
    EXPECT_EQ(shown("HTTP"), QStringLiteral("HTTP: port %1").arg(core.positionListener().port()));
    EXPECT_EQ(listeners->text(), QStringLiteral("Hub %1 · Trackers failed · HTTP %2")
                                     .arg(core.hub().hubPort())
                                     .arg(core.positionListener().port()));

    // The internet link's failure takes the message area; the listeners keep their places.
    core.action(QStringLiteral("mnuServerConnect"))->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.statusMessage().contains(QStringLiteral("refused")); }))
        << window.statusMessage().toStdString();
    EXPECT_TRUE(shown("Trackers").startsWith(failed)) << shown("Trackers").toStdString();

    // Only the trackers and HTTP are turned off; the hub keeps its port.
    core.ProcessCommandLine(QStringLiteral("NOGPRS NOZERERO"));
    EXPECT_EQ(shown("Trackers"), QStringLiteral("Trackers: off"));
    EXPECT_EQ(shown("HTTP"), QStringLiteral("HTTP: off"));
    EXPECT_EQ(shown("Hub"), QStringLiteral("Hub: port %1").arg(core.hub().hubPort()));
}

TEST(frmMain, AtItsFirstWidthTheStatusBarShowsMessagesNotAFewLetters)
{
    AppFixture fixture;
    // Port 0 lets the listeners started by "hub gprs zerero" bind without colliding with anything.
    fixture.settings->setValue(QStringLiteral("hub/port"), QStringLiteral("0"));
    fixture.settings->setValue(QStringLiteral("hub/trackerport"), QStringLiteral("0"));
    fixture.settings->setValue(QStringLiteral("zerero/port"), QStringLiteral("0"));
    AppCore &core = fixture.start(QStringLiteral("hub gprs zerero"));
    frmMain window(core, fixture.prompts);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString text = QStringLiteral("The APRS server at rotate.example.net:14580 could not be reached: "
                                        "Connection refused; connecting again every 30 seconds");
    window.showStatus(text);
    auto *message = window.statusBar()->findChild<ElidedLabel *>(QStringLiteral("StatusMessage"));
    ASSERT_NE(message, nullptr);
    // The label's width is only meaningful once it is shown and laid out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return message->isVisible() && message->width() > 0; }));
    // At least 40 characters shows the message was not cut down to a few letters at the window's
    // first width.
    EXPECT_GE(message->text().size(), 40) << message->text().toStdString();
    // The full text stays in the tooltip and in statusMessage(), whatever the label shows.
    EXPECT_EQ(message->toolTip(), text);
    EXPECT_EQ(window.statusMessage(), text);
    const QString shown = message->text();
    // What does not fit ends in an ellipsis, never in the middle of a word without a sign.
    EXPECT_TRUE(shown == text || shown.endsWith(QChar(0x2026))) << shown.toStdString();
}

TEST(frmMain, ListenerPortsAreKeptAndAListenerThatIsOnMovesAtOnce)
{
    const quint16 free[3] = {testing::FreeTcpPort(), testing::FreeTcpPort(), testing::FreeTcpPort()};
    // A zero from FreeTcpPort is treated as no port found, so the test stops before using it.
    ASSERT_TRUE(free[0] != 0 && free[1] != 0 && free[2] != 0);
    AppFixture fixture;
    AppCore &core = fixture.start(QStringLiteral("hub"));
    frmMain window(core, fixture.prompts);
    PortsDialog dialog(core, &window);
    // The dialog opens holding the port the hub is using now.
    EXPECT_EQ(dialog.hub()->value(), core.hub().hubPort());
    dialog.hub()->setValue(free[0]);
    dialog.tracker()->setValue(free[1]);
    dialog.http()->setValue(free[2]);
    // Accepting stores all three ports in the settings. It also moves the hub, which was started
    // with "hub", to its new port straight away.
    dialog.accept();
    EXPECT_EQ(core.hub().hubPort(), free[0]);
    EXPECT_TRUE(core.action(QStringLiteral("mnuHubListening"))->isChecked());
    EXPECT_EQ(fixture.settings->value(QStringLiteral("hub/port")).toInt(), free[0]);
    EXPECT_EQ(fixture.settings->value(QStringLiteral("hub/trackerport")).toInt(), free[1]);
    EXPECT_EQ(fixture.settings->value(QStringLiteral("zerero/port")).toInt(), free[2]);
    QTcpSocket client;
    // A connection to the new port proves the hub actually listens there, not just that the number
    // was stored.
    client.connectToHost(QHostAddress::LocalHost, free[0]);
    EXPECT_TRUE(client.waitForConnected(5000));
}

TEST(frmMain, AnOutgoingLinkThatCannotConnectSaysWhereAndWhyInTheStatusBar)
{
    quint16 closed = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    const QString where = QStringLiteral("127.0.0.1:%1").arg(closed);
    // One case per outgoing link: the menu item that starts it and the settings that point it at
    // the closed port.
    const struct {
        const char *item;
        std::vector<std::pair<QString, QString>> settings;
    } cases[] = {
        {"mnuServerConnect", {{QStringLiteral("server/servername"), where}}},
        {"mnuServerAGWPE",
         {{QStringLiteral("agwpe/host"), QStringLiteral("127.0.0.1")},
          {QStringLiteral("agwpe/port"), QString::number(closed)}}},
        {"mnuTncConnect",
         {{QStringLiteral("serial/port"), QStringLiteral("2")},
          {QStringLiteral("ports/COM2"), QStringLiteral("tcp:") + where}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        // A fresh fixture and core for each case, so no case's settings reach the next.
        AppFixture fixture;
        for (const auto &[key, value] : c.settings)
            fixture.settings->setValue(key, value);
        AppCore &core = fixture.start();
        frmMain window(core, fixture.prompts);
        core.action(QString::fromLatin1(c.item))->trigger();
        // The message must give the address as host:port for every link, including AGWPE, whose
        // host and port are stored as separate settings.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.statusMessage().contains(where); }))
            << window.statusMessage().toStdString();
        EXPECT_TRUE(window.statusMessage().contains(QStringLiteral("refused")));
    }
}

// A newcomer's first connection: a callsign and its passcode, the server, Connect. The stations
// arrive in the table and the last one heard shows below it; the status bar has nothing to warn of.
TEST(frmMain, AFirstConnectionFillsTheTableAndTheStatusBarStaysQuiet)
{
    QTcpServer server;
    // This server plays the APRS server the program logs in to.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString where = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    AppFixture fixture;
    fixture.settings->setValue(QStringLiteral("server/servername"), where);
    fixture.settings->setValue(QStringLiteral("server/serveruser"),
                               QStringLiteral("VK2ABC %1").arg(Passcode("VK2ABC")));
    AppCore &core = fixture.start();
    frmMain window(core, fixture.prompts);
    window.resize(1100, 520);
    window.show();
    core.action(QStringLiteral("mnuServerConnect"))->trigger();
    ASSERT_TRUE(server.waitForNewConnection(10000));
    QTcpSocket *peer = server.nextPendingConnection();
    // A line starting with '#' serves as the server's greeting. The test then waits for the
    // client's first bytes before sending any stations.
    peer->write("# a test server\r\n");
    // Polls with short waits so qWaitFor keeps the event loop turning between reads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() > 0 || peer->waitForReadyRead(10); }));
    peer->write("VK2DEF-9>APRS,TCPIP*:!3352.00S/15112.00E>045/020 on the move\r\n"
                "VK2GHI>APRS,TCPIP*:!3348.00S/15106.00E-home\r\n"
                "VK2WX>APRS,TCPIP*:!3355.00S/15118.00E_270/010g015t068\r\n");
    // All three stations must be in the table, and the last one sent must be the one shown in
    // Text1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.table().count() == 3; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Text1->text() == QStringLiteral("VK2WX"); }));
    EXPECT_EQ(window.statusMessage(), QString());
    // Set KEPAPRS_CONNECTED_SCREENSHOT to a file name to keep the picture for the README.
    if (const char *file = std::getenv("KEPAPRS_CONNECTED_SCREENSHOT")) {
        // Waits two frame periods so the paced repaint of the grid has happened before the picture
        // is taken.
        QTest::qWait(2 * FramePacer::kFrameMs);
        window.grab().toImage().save(QString::fromLocal8Bit(file));
    }
}

TEST(frmMain, FrenchLayoutHidesColumnsAndTheRinoMenu)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    frmMain window(core, fixture.prompts);
    // The language changes after the window exists, so the window must follow the change rather
    // than be built in French.
    core.SetLanguage(QStringLiteral("French"));
    EXPECT_FALSE(window.vaSpread1->isColumnHidden(ColName - 1));
    // Every column from ColSymbolNumber to ColMapPointId is hidden, while the name stays visible.
    for (int column = ColSymbolNumber; column <= ColMapPointId; ++column)
        EXPECT_TRUE(window.vaSpread1->isColumnHidden(column - 1)) << column;
    const QList<QAction *> menus = window.menuBar()->actions();
    const auto rino =
        std::find_if(menus.begin(), menus.end(), [](QAction *a) { return a->text() == "&Rino"; });
    ASSERT_NE(rino, menus.end());
    // The Rino menu is still in the bar but hidden, and the Database menu takes its French
    // caption.
    EXPECT_FALSE((*rino)->isVisible());
    EXPECT_TRUE(
        std::any_of(menus.begin(), menus.end(), [](QAction *a) { return a->text() == "&Base de Données"; }));
}

// The access keys of a menu's visible items (or a form's buttons), each with its caption; the
// callsign item of the map's station menu shows data and must have none.
struct AccessKeys {
    // Captions of items that have no access key, each with the menu path that leads to it.
    QStringList missing;
    // Pairs of captions that share a key within one menu, plus any callsign item that has a key.
    QStringList clashing;
    // Checks the items of one menu and then recurses into submenus. Keys are compared only within
    // a level, because seen is local to each call. Separators and hidden items are skipped, and so
    // are their submenus.
    void take(const QString &where, const QList<QAction *> &items)
    {
        QHash<QString, QString> seen;
        for (QAction *item : items) {
            if (item->isSeparator() || !item->isVisible())
                continue;
            // QKeySequence::mnemonic gives the key marked by the '&' in the caption, or an empty
            // sequence when there is none.
            const QString key = QKeySequence::mnemonic(item->text()).toString();
            // The callsign item's caption is station data, so any key found in it counts as a
            // clash.
            if (item->objectName() == QStringLiteral("mnuPopupCallsign")) {
                if (!key.isEmpty())
                    clashing << where + QStringLiteral(" › ") + item->text();
                continue;
            }
            if (key.isEmpty())
                missing << where + QStringLiteral(" › ") + item->text();
            else if (seen.contains(key))
                clashing << where + QStringLiteral(" › ") + seen.value(key) + QStringLiteral(" / ") +
                                item->text();
            else
                seen.insert(key, item->text());
            if (QMenu *menu = item->menu())
                take(where + QStringLiteral(" › ") + item->text(), menu->actions());
        }
    }
};

TEST(frmMain, EveryMenuItemAndPlaybackButtonHasItsOwnAccessKey)
{
    const struct {
        const char *layout;
        const char *commandLine;
    } cases[] = {{"English", ""}, {"French", "FRENCH"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        AppFixture fixture;
        // With a server address set, the connect item's caption is rebuilt from it, and the check
        // below confirms that.
        fixture.settings->setValue(QStringLiteral("server/servername"),
                                   QStringLiteral("aprs.example.net:14580"));
        AppCore &core = fixture.start(QString::fromLatin1(c.commandLine));
        frmMain window(core, fixture.prompts);
        // The server item's caption is the one rebuilt from the address.
        ASSERT_EQ(core.action(QStringLiteral("mnuServerConnect"))->text(),
                  QStringLiteral("&Connect to server : aprs.example.net:14580"));
        // Only the French case passes command words, and FRENCH must switch the core to its French
        // layout.
        ASSERT_EQ(core.frenchLayout(), c.commandLine[0] != 0);

        AccessKeys keys;
        keys.take(QStringLiteral("menu bar"), window.menuBar()->actions());
        for (const char *popup : {"mnuPopup", "mnuPopupObject"}) {
            QMenu *menu = window.popupMenu(QString::fromLatin1(popup));
            ASSERT_NE(menu, nullptr);
            keys.take(QString::fromLatin1(popup), menu->actions());
        }
        // The playback form's buttons are checked like menu items.
        frmDatabase playback(core.playback(), core.localTime());
        // Wraps each button caption in an action, parented to the form so it is freed along with
        // it, because take works on actions.
        const auto buttons = [&playback] {
            QList<QAction *> captions;
            for (QPushButton *button :
                 {playback.Command2, playback.Command3, playback.Command1, playback.Cur, playback.Play}) {
                captions << new QAction(button->text(), &playback);
            }
            return captions;
        };
        keys.take(QStringLiteral("playback"), buttons());
        // The Play caption changes when checked, so both states are checked for access keys.
        playback.Play->setChecked(true); // the button now says Stop
        keys.take(QStringLiteral("playback playing"), buttons());
        // Play is unchecked again, leaving the form as it was.
        playback.Play->setChecked(false);
        EXPECT_TRUE(keys.missing.isEmpty()) << keys.missing.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(keys.clashing.isEmpty()) << keys.clashing.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(frmMain, HeaderClickSortsTheGrid)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    frmMain window(core, fixture.prompts);
    FeedStations(core);
    // The signal is sent directly, as a header click would send it. The core's table is then
    // expected to be sorted on names.
    emit window.vaSpread1->horizontalHeader()->sectionClicked(ColName - 1);
    // The first click sorts ascending, so VK2RHR leads. The second click reverses the order, so
    // VK3ABC leads.
    EXPECT_EQ(core.table().row(1).name, "VK2RHR");
    emit window.vaSpread1->horizontalHeader()->sectionClicked(ColName - 1);
    EXPECT_EQ(core.table().row(1).name, "VK3ABC");
}

TEST(frmStats, ShowsTheDecoderCounters)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    FeedStations(core);
    std::string status = "VK2RHR>APRS:>just a status";
    core.processLine(status, "TNC");
    // Five lines went through the decoder (four stations and one status), and both counters must
    // read 5.
    frmStats stats(core.decoder());
    EXPECT_EQ(stats.windowTitle(), QStringLiteral("Statistics"));
    EXPECT_EQ(stats.Text1->text(), QStringLiteral("5"));
    EXPECT_EQ(stats.Text2->text(), QStringLiteral("5"));
}

TEST(frmAbout, ShowsTitleVersionAndSaysWhenNoSystemViewerExists)
{
    AppFixture fixture;
    frmAbout about(fixture.prompts);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About KepAPRS"));
    EXPECT_EQ(about.lblTitle->text(), QStringLiteral("KepAPRS"));
    EXPECT_EQ(about.lblVersion->text(), QStringLiteral("Version 1.0.109"));
    EXPECT_EQ(about.lblDescription->text(), QStringLiteral("APRS For KepExplorer"));

    const QByteArray path = qgetenv("PATH");
    // An empty PATH leaves no system viewer to find. PATH is restored right after the click,
    // before any assertion can end the test.
    qputenv("PATH", "");
    about.cmdSysInfo->click();
    qputenv("PATH", path);
    // The failure must reach the user as exactly one message through the fixture's prompts.
    ASSERT_EQ(fixture.prompts.messages.size(), 1u);
    EXPECT_EQ(fixture.prompts.messages[0], QStringLiteral("System Information Is Unavailable At This Time"));
}

} // namespace
} // namespace kepaprs
