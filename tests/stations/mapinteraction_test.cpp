/*
 * Tests for the map interaction, covering connecting to the map program, map and waypoint clicks,
 * lookups, placing and moving stations, filter corners, details windows, clearing, syncing and
 * own-position reports. Each test builds an Interaction fixture, where the Stations core hands its
 * details windows to the interaction and a recording view and forwarder stand in for windows and
 * network. A test fires menu actions or map events through the fake map in s.kep. It then checks
 * the recorded view calls, forwarded lines, table rows and map calls. connectMap has to run first
 * for anything that needs the map. It wipes the recorded calls and view so that later checks see
 * only the test's own effects.
 */
#include "recordingforwarder.h"
#include "stations/lineforwarder.h"
#include "stations/mapinteraction.h"
#include "stationsfixture.h"

#include <QKeySequence>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kepaprs::testing {
namespace {

// Remembers what the windows would have shown.
class RecordingView : public MapInteractionView {
public:
    // Every splash status in order; tests compare the whole sequence, e.g. the "NOT running"
    // status followed by the outcome.
    std::vector<QString> splash;
    // Counted, not flagged, so a test can require exactly one finish per connect attempt.
    int splashFinished = 0;
    // Menu names given to ShowPopup, e.g. "mnuPopup" after a map double-click and "mnuPopupObject"
    // after a waypoint click.
    std::vector<QString> popups;
    // Incremented by every object click, waypoint or not.
    int broughtToFront = 0;
    // Every address offered to LaunchUrl, recorded even when browser is false.
    std::vector<QString> urls;
    bool browser = true; // whether an address opens
    // One list of station names per move form shown, in table order.
    std::vector<QStringList> moveForms;
    // Windows opened with activate true, as window number and callsign.
    std::vector<std::pair<std::int32_t, QString>> opened;
    std::vector<std::pair<std::int32_t, QString>> openedBeside; // without taking the keyboard
    // A refill of the same number overwrites the entry, so count(n) shows whether window n was
    // filled, not how often.
    std::map<std::int32_t, StationInfo> shown;                  // what each window was last filled with

    void SplashStatus(const QString &status) override { splash.push_back(status); }
    void SplashFinished() override { ++splashFinished; }
    void ShowPopup(const QString &menuName) override { popups.push_back(menuName); }
    void BringToFront() override { ++broughtToFront; }
    // Returning the flag lets a test make the launch fail after the address has been recorded.
    bool LaunchUrl(const QString &url) override
    {
        urls.push_back(url);
        return browser;
    }
    void ShowMoveWaypoint(const QStringList &names) override { moveForms.push_back(names); }
    // The activate flag decides which list gets the call, so tests can tell a window opened from
    // the menu's Display item apart from one opened beside the menu by a click.
    void OpenDetails(std::int32_t detail, const QString &callsign, bool activate) override
    {
        (activate ? opened : openedBeside).emplace_back(detail, callsign);
    }
    void ShowDetails(std::int32_t detail, const StationInfo &info) override { shown[detail] = info; }
};

// The station core with the map interaction in charge of the details windows, a map program that
// is not connected yet, and windows and network that only remember.
struct Interaction : Stations {
    // connectMap assigns a fresh RecordingView to this member. Its address does not change, so the
    // pointer given to setView stays valid.
    RecordingView view;
    RecordingForwarder forwarder;
    // The lambda in the constructor reads this member on each call, so changing it mid-test takes
    // effect at once.
    std::string stationId = "VK2XYZ-5";
    // A reference into the base's core. Members are initialised in declaration order, after the
    // base, so core exists by then.
    MapInteraction &interaction = core.interaction();

    // After this, the interaction reports to the recording objects and starts disconnected.
    Interaction()
    {
        output.setKepConnected(false);
        core.setDetailWindows(&interaction);
        interaction.setView(&view);
        interaction.setForwarder(&forwarder);
        interaction.setStationId([this] { return stationId; });
    }
    // mnuKep toggles the connection. An ASSERT failing inside this void helper returns only from
    // the helper, and gtest still marks the test failed. Clearing calls and the view afterwards
    // hides the connect traffic from later checks.
    void connectMap()
    {
        interaction.mnuKep()->trigger();
        ASSERT_TRUE(interaction.KepConnected());
        kep.clearCalls();
        view = RecordingView();
    }
    // Table row index by name, as CellClicked and table.row need it.
    std::int32_t rowOf(std::string_view name) const { return table.FindStationRow(name); }
};

// The two queries made on every connect attempt. A refused version stops after them.
const std::vector<std::string> kVersionCalls = {"kepGetApiVersion()", "kepGetKepVersion()"};
// An accepted version adds the two callback registrations, in this order.
const std::vector<std::string> kConnectCalls = {"kepGetApiVersion()", "kepGetKepVersion()",
                                                "kepMapDblClickON()", "kepObjectClickON()"};

// The version text is compared, not matched literally: "1.05", "1.10", "2" and " 1.2 beta"
// (leading space and suffix) connect, while "1.04", "0.99", empty and "not running" do not. The
// splash always shows "NOT running" first. The changed signal fires only on success.
TEST(MapInteraction, ConnectsOnlyToAMapProgramOfVersionOnePointOFiveOrLater)
{
    struct Case {
        const char *version;
        bool running;
    };
    for (const Case &c :
         {Case{"1.05", true}, Case{"1.10", true}, Case{"2", true}, Case{" 1.2 beta", true},
          Case{"1.04", false}, Case{"0.99", false}, Case{"", false}, Case{"not running", false}}) {
        SCOPED_TRACE(c.version);
        Interaction s;
        s.kep.setKepVersion(c.version);
        QSignalSpy changed(&s.interaction, &MapInteraction::kepConnectedChanged);
        s.interaction.mnuKep()->trigger();

        EXPECT_EQ(s.interaction.KepConnected(), c.running);
        EXPECT_EQ(s.interaction.mnuKep()->text(), c.running ? QStringLiteral("&Disconnect KepExplorer")
                                                            : QStringLiteral("&Connect to KepExplorer"));
        EXPECT_EQ(s.view.splash,
                  (std::vector<QString>{QStringLiteral("KepExplorer is NOT running"),
                                        c.running ? QStringLiteral("KepExplorer is Running.")
                                                  : QStringLiteral("KepExplorer Not Started")}));
        EXPECT_EQ(s.view.splashFinished, 1);
        EXPECT_EQ(s.kep.calls(), c.running ? kConnectCalls : kVersionCalls);
        EXPECT_EQ(changed.count(), c.running ? 1 : 0);
    }
}

// Disconnecting makes no map call and shows no splash, and its signal carries false. A station
// stored while disconnected gets kepExplorerId 0 and no map call. Reconnecting places it after the
// connect calls and gives it the map's waypoint number.
TEST(MapInteraction, ASecondClickDisconnectsWithoutCallingTheMapAndAThirdConnectsAgain)
{
    Interaction s;
    s.connectMap();
    QSignalSpy changed(&s.interaction, &MapInteraction::kepConnectedChanged);
    s.interaction.mnuKep()->trigger();
    EXPECT_FALSE(s.interaction.KepConnected());
    EXPECT_EQ(s.interaction.mnuKep()->text(), QStringLiteral("&Connect to KepExplorer"));
    EXPECT_TRUE(s.kep.calls().empty());
    EXPECT_TRUE(s.view.splash.empty());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed[0][0].toBool());

    s.storeAt("VK2ABC", -33, 151);
    EXPECT_EQ(s.row("VK2ABC").kepExplorerId, 0);
    EXPECT_TRUE(s.kep.calls().empty());

    // Connected again, the map shows the stations heard meanwhile, after the connecting calls.
    s.interaction.mnuKep()->trigger();
    EXPECT_TRUE(s.interaction.KepConnected());
    const std::vector<std::string> calls = s.kep.calls();
    ASSERT_GE(calls.size(), kConnectCalls.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + kConnectCalls.size()), kConnectCalls);
    EXPECT_EQ(s.kep.waypoints().count("VK2ABC"), 1u);
    EXPECT_EQ(s.row("VK2ABC").kepExplorerId, s.kep.waypoints().at("VK2ABC").number);
}

// With no map API set, the attempt ends with the same splash as a refused version.
TEST(MapInteraction, WithoutAMapProgramItStaysDisconnected)
{
    Interaction s;
    s.output.setKepApi(nullptr);
    s.interaction.mnuKep()->trigger();
    EXPECT_FALSE(s.interaction.KepConnected());
    EXPECT_EQ(s.view.splash.back(), QStringLiteral("KepExplorer Not Started"));
    EXPECT_EQ(s.interaction.mnuKep()->text(), QStringLiteral("&Connect to KepExplorer"));
}

// A double-click exactly at 0,0 is ignored: no popup, and the stored click point keeps its
// previous value. A zero in only one coordinate still counts as a click.
TEST(MapInteraction, ADoubleClickOnTheMapPopsUpTheMapMenuUnlessAtZeroZero)
{
    struct Case {
        double latitude, longitude;
        bool shown;
    };
    for (const Case &c :
         {Case{0, 0, false}, Case{0, 151, true}, Case{-33.5, 0, true}, Case{-33.5, 151, true}}) {
        SCOPED_TRACE(::testing::Message() << c.latitude << "," << c.longitude);
        Interaction s;
        s.connectMap();
        // Sets a known earlier click point (10, 20), which the 0,0 case must leave untouched.
        s.kep.doubleClick(10, 20);
        s.view.popups.clear();
        s.kep.doubleClick(c.latitude, c.longitude);
        EXPECT_EQ(s.view.popups, c.shown ? std::vector<QString>{"mnuPopup"} : std::vector<QString>{});
        EXPECT_EQ(s.interaction.ClickLatitude(), c.shown ? c.latitude : 10);
        EXPECT_EQ(s.interaction.ClickLongitude(), c.shown ? c.longitude : 20);
    }
}

// Only a "wp_click" object selects the callsign and shows the object menu; every object click
// brings the window to the front.
TEST(MapInteraction, AClickOnAWaypointSelectsItAndPopsUpTheObjectMenu)
{
    Interaction s;
    s.connectMap();
    s.kep.objectClick("wp_click", "VK2ABC-9");
    EXPECT_EQ(s.view.broughtToFront, 1);
    EXPECT_EQ(s.output.SelectedCallsign(), "VK2ABC-9");
    EXPECT_EQ(s.interaction.mnuPopupCallsign()->text(), QStringLiteral("VK2ABC-9"));
    EXPECT_EQ(s.view.popups, std::vector<QString>{"mnuPopupObject"});

    // Any other object only brings the window to the front.
    s.kep.objectClick("trk_click", "Track 1");
    EXPECT_EQ(s.view.broughtToFront, 2);
    EXPECT_EQ(s.output.SelectedCallsign(), "VK2ABC-9");
    EXPECT_EQ(s.view.popups.size(), 1u);

    // An object's name may hold "&": the item shows it and takes no access key from it.
    s.kep.objectClick("wp_click", "R&D-1");
    EXPECT_EQ(s.output.SelectedCallsign(), "R&D-1");
    // Qt reads a single "&" as an access-key marker, so it is doubled to show literally.
    EXPECT_EQ(s.interaction.mnuPopupCallsign()->text(), QStringLiteral("R&&D-1"));
    EXPECT_TRUE(QKeySequence::mnemonic(s.interaction.mnuPopupCallsign()->text()).isEmpty());
}

// The callbook address drops everything from the first hyphen ("W1AW-15-X" becomes "W1AW"), while
// the tracker address keeps the whole callsign.
TEST(MapInteraction, LookupsOpenTheCallbookWithoutTheSsidAndTheTrackerWithIt)
{
    struct Case {
        const char *callsign, *callbook, *tracker;
    };
    for (const Case &c : {
             Case{"VK2ABC-9", "https://www.qrz.com/db/VK2ABC", "https://aprs.fi/VK2ABC-9"},
             Case{"VK2ABC", "https://www.qrz.com/db/VK2ABC", "https://aprs.fi/VK2ABC"},
             Case{"W1AW-15-X", "https://www.qrz.com/db/W1AW", "https://aprs.fi/W1AW-15-X"},
         }) {
        Interaction s;
        s.connectMap();
        s.kep.objectClick("wp_click", c.callsign);
        s.interaction.mnuLookupCallbook()->trigger();
        s.interaction.mnuLookupTracker()->trigger();
        EXPECT_EQ(s.view.urls, (std::vector<QString>{c.callbook, c.tracker}));
    }
}

// A failed launch gives one message that still names the address.
TEST(MapInteraction, ALookupNoBrowserCanOpenSaysSoWithTheAddress)
{
    Interaction s;
    s.connectMap();
    s.view.browser = false;
    s.kep.objectClick("wp_click", "VK2ABC-9");
    s.interaction.mnuLookupTracker()->trigger();
    ASSERT_EQ(s.prompts.messages.size(), 1u);
    EXPECT_TRUE(s.prompts.messages[0].contains(QStringLiteral("https://aprs.fi/VK2ABC-9")));
    EXPECT_TRUE(s.prompts.messages[0].contains(QStringLiteral("could not be opened")));
}

// Positions are degrees and decimal minutes: -33.5 is 33°30.00' south, giving "3330.00S", and 151
// gives "15100.00E". Longitude is padded to three degree digits, so -73.5 gives "07330.00W". "/"
// and "-" are the symbol characters.
TEST(MapInteraction, PositionLinesCarryTheTwoPositionTexts)
{
    EXPECT_EQ(MapInteraction::PositionLine("TEST", -33.5, 151), "TEST>APRS:!3330.00S/15100.00E-");
    EXPECT_EQ(MapInteraction::PositionLine("W1AW-7", 40.75, -73.5), "W1AW-7>APRS:!4045.00N/07330.00W-");
}

// The answer becomes the callsign of a yellow row at the last double-click point. Unknown values
// are marked: altitude -777, speed and heading -1. The line goes to text1, to the map and to the
// forwarder.
TEST(MapInteraction, WaypointAddStoresAYellowStationAndAnnouncesIt)
{
    Interaction s;
    s.connectMap();
    s.kep.doubleClick(-33.5, 151);
    s.prompts.answers = {QStringLiteral("TEST")};
    s.interaction.mnuAddWaypoint()->trigger();

    ASSERT_EQ(s.prompts.questions, std::vector<QString>{"Please enter Callsign for this position"});
    const std::string line = "TEST>APRS:!3330.00S/15100.00E-";
    const StationRow &row = s.row("TEST");
    EXPECT_EQ(row.color, RGB(255, 255, 0));
    EXPECT_EQ(row.latitude, -33.5);
    EXPECT_EQ(row.longitude, 151);
    EXPECT_EQ(row.altitude, -777);
    EXPECT_EQ(row.speed, -1);
    EXPECT_EQ(row.heading, -1);
    EXPECT_EQ(row.symbolNumber, 0);
    EXPECT_EQ(row.description(), "TEST");
    EXPECT_EQ(row.dataSource, "KepAPRS");
    EXPECT_EQ(row.line(), line);
    // kUtcBias is in minutes and 1440 is minutes per day, so this is local time plus bias, i.e.
    // UTC. With the Paris summer bias of -120, 14:00 local becomes 12:00.
    EXPECT_NEAR(row.dateSerial, Stations::LocalNow() + Stations::kUtcBias / 1440.0, 1e-9);
    EXPECT_EQ(s.kep.waypoints().at("TEST").color, RGB(255, 255, 0));
    EXPECT_EQ(s.text1.text(), line);
    EXPECT_EQ(s.forwarder.lines, (std::vector<Forwarded>{{line, ForwardMode::Both, -1}}));
}

// A place goes up in the user's name: only what an internet server takes as a packet goes there;
// anything else still reaches the local clients, and a name no line can carry goes nowhere.
TEST(MapInteraction, APlacedStationGoesUpOnlyUnderANameAServerTakes)
{
    // Names a server accepts forward as Both; lowercase, a space or an over-long name limit it to
    // ClientsOnly, and a control character forwards nothing. The literal is split after "\x01"
    // because a hex escape would otherwise take the following "B" as a digit.
    const struct {
        const char *name;
        std::vector<ForwardMode> modes;
    } cases[] = {
        {"VK2ABC-9", {ForwardMode::Both}},
        {"my place", {ForwardMode::ClientsOnly}},
        {"vk2abc", {ForwardMode::ClientsOnly}},
        {"TOOLONGNAME", {ForwardMode::ClientsOnly}},
        {"A\x01"
         "B",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Interaction s;
        s.connectMap();
        s.kep.doubleClick(-33.5, 151);
        s.prompts.answers = {QString::fromLatin1(c.name)};
        s.interaction.mnuAddWaypoint()->trigger();
        std::vector<ForwardMode> modes;
        for (const Forwarded &f : s.forwarder.lines)
            modes.push_back(f.mode);
        EXPECT_EQ(modes, c.modes);
    }
}

// An empty answer and a cancelled prompt both ask the question but store, show and forward
// nothing.
TEST(MapInteraction, WaypointAddDoesNothingWhenTheAnswerIsEmptyOrCancelled)
{
    Interaction s;
    s.connectMap();
    s.kep.doubleClick(-33.5, 151);
    s.prompts.answers = {QString()};
    s.interaction.mnuAddWaypoint()->trigger();
    s.interaction.mnuAddWaypoint()->trigger(); // no answer left: cancelled
    EXPECT_EQ(s.prompts.questions.size(), 2u);
    EXPECT_EQ(s.table.count(), 0);
    EXPECT_TRUE(s.forwarder.lines.empty());
    EXPECT_EQ(s.text1.text(), "");
}

// The form lists every table row. MoveWaypoint returns the position line, but the row keeps only
// the callsign as its line, and uses symbol 1 where an added waypoint uses 0. -34.25 is 34°15.00'
// south.
TEST(MapInteraction, MoveWaypointListsEveryStationAndMovesThePickedOneToTheClickedPoint)
{
    Interaction s;
    s.connectMap();
    s.storeAt("VK2ABC", -33, 151);
    s.storeAt("VK3XYZ", -37, 145);
    s.kep.doubleClick(-34.25, 150.5);
    s.interaction.mnuMoveWaypoint()->trigger();
    ASSERT_EQ(s.view.moveForms, (std::vector<QStringList>{{"VK2ABC", "VK3XYZ"}}));

    const std::string line = s.interaction.MoveWaypoint("VK2ABC");
    EXPECT_EQ(line, "VK2ABC>APRS:!3415.00S/15030.00E-");
    const StationRow &row = s.row("VK2ABC");
    EXPECT_EQ(row.latitude, -34.25);
    EXPECT_EQ(row.longitude, 150.5);
    EXPECT_EQ(row.altitude, -777);
    EXPECT_EQ(row.speed, -1);
    EXPECT_EQ(row.symbolNumber, 1);
    EXPECT_EQ(row.description(), "VK2ABC");
    EXPECT_EQ(row.line(), "VK2ABC");
    EXPECT_EQ(row.dataSource, "KepAPRS");
    EXPECT_EQ(row.color, RGB(255, 255, 0));
    EXPECT_EQ(s.kep.waypoints().at("VK2ABC").latitude, -34.25);
    EXPECT_EQ(s.text1.text(), line);
    EXPECT_EQ(s.forwarder.lines, (std::vector<Forwarded>{{line, ForwardMode::Both, -1}}));
}

// With all corners at zero, setting corner 0 to -34,151 is not swapped against the untouched zero
// corner. Setting it checks the monitor filter, emits filterChanged once and places a blue
// FILTER-1 marker; FILTER-2 stays at 0.
TEST(MapInteraction, OneFilterCornerAloneIsNotPutInOrder)
{
    Interaction s;
    s.connectMap();
    s.output.filter() = GeoFilter{0, 0, 0, 0};
    QSignalSpy saved(&s.interaction, &MapInteraction::filterChanged);
    s.kep.doubleClick(-34, 151);
    s.interaction.mnuFilter(0)->trigger();

    const GeoFilter &filter = s.output.filter();
    EXPECT_EQ(filter.FilterLa0, -34);
    EXPECT_EQ(filter.FilterLo0, 151);
    EXPECT_EQ(filter.FilterLa1, 0);
    EXPECT_EQ(filter.FilterLo1, 0);
    EXPECT_TRUE(s.output.mnuMonitorFilter()->isChecked());
    EXPECT_EQ(saved.count(), 1);

    const StationRow &marker = s.row("FILTER-1");
    EXPECT_EQ(marker.latitude, -34);
    EXPECT_EQ(marker.longitude, 151);
    EXPECT_EQ(marker.symbolNumber, 1);
    EXPECT_EQ(marker.altitude, -777);
    EXPECT_EQ(marker.speed, -1);
    EXPECT_EQ(marker.heading, -1);
    EXPECT_EQ(marker.description(), "THIS IS ONE EDGE OF THE GEOGRAPHIC FILTER");
    EXPECT_EQ(marker.dataSource, "KepAPRS");
    EXPECT_EQ(marker.line(), "");
    EXPECT_EQ(marker.color, RGB(64, 64, 255));
    EXPECT_EQ(s.row("FILTER-2").latitude, 0);
}

// Corner 0 is set at -35,152 and corner 1 at -33,150. After the swap, corner 0 holds the northern
// latitude -33 and the western longitude 150, and the markers move with the values.
TEST(MapInteraction, FilterCornersSetInTheWrongOrderAreSwapped)
{
    Interaction s;
    s.connectMap();
    s.output.filter() = GeoFilter{0, 0, 0, 0};
    s.kep.doubleClick(-35, 152);
    s.interaction.mnuFilter(0)->trigger();
    s.kep.doubleClick(-33, 150); // north-west of the "top left" corner
    s.interaction.mnuFilter(1)->trigger();

    const GeoFilter &filter = s.output.filter();
    EXPECT_EQ(filter.FilterLa0, -33);
    EXPECT_EQ(filter.FilterLo0, 150);
    EXPECT_EQ(filter.FilterLa1, -35);
    EXPECT_EQ(filter.FilterLo1, 152);
    EXPECT_EQ(s.row("FILTER-1").latitude, -33);
    EXPECT_EQ(s.row("FILTER-1").longitude, 150);
    EXPECT_EQ(s.row("FILTER-2").latitude, -35);
    EXPECT_EQ(s.row("FILTER-2").longitude, 152);
    // The markers lie on the edges, which belong to the inside.
    const MemoryKepApi::Waypoint &corner = s.kep.waypoints().at("FILTER-2");
    EXPECT_EQ(corner.corner, 0);
    EXPECT_EQ(corner.altitude, -777);
    EXPECT_EQ(corner.color, RGB(64, 64, 255));
}

// With decay on, a later upload and DecayIcons do not change which station the Display item opens:
// it is still the clicked VK2AAA.
TEST(MapInteraction, DynamicDisplayShowsTheClickedStationWhateverWasUploadedSince)
{
    Interaction s;
    s.connectMap();
    s.store.mnuDecay()->setChecked(true);
    s.storeAt("VK2AAA", -33, 151);
    s.kep.objectClick("wp_click", "VK2AAA");
    // The click itself shows the station's window beside its menu.
    EXPECT_EQ(s.view.openedBeside, (std::vector<std::pair<std::int32_t, QString>>{{1, "VK2AAA"}}));
    EXPECT_EQ(s.view.shown.count(1), 1u);
    EXPECT_TRUE(s.view.opened.empty());
    s.storeAt("VK2BBB", -34, 151);
    s.store.DecayIcons();
    s.interaction.mnuPopupObjectDisplay()->trigger();
    EXPECT_EQ(s.view.opened, (std::vector<std::pair<std::int32_t, QString>>{{1, "VK2AAA"}}));
}

// Window numbers go to the lowest free number. Under imperial units, the packet's A=000150 shows
// as 150 ft and its speed 032 (knots in APRS) as 37 mph, i.e. 32 × 1.151. The stored 1234.6 shows
// as 1235 ft, 0.5 as 1 mph, and 359.6 as 360° rather than 0°.
TEST(MapInteraction, DynamicDisplayOpensOneWindowPerStationAndFillsIt)
{
    Interaction s;
    s.connectMap();
    s.process("VK2XYZ-9>APRS,WIDE1-1:!3348.13S/15103.22E>045/032/A=000150 mobile");
    s.output.setSelectedCallsign("VK9NONE"); // no such station: nothing opens
    s.interaction.mnuPopupObjectDisplay()->trigger();
    EXPECT_TRUE(s.view.opened.empty());

    // The units callback is read when a window is filled, so setting it now affects the windows
    // opened below.
    s.interaction.setInfoSources(nullptr, [] { return Units(UnitSystem::Imperial); });
    s.kep.objectClick("wp_click", "VK2XYZ-9");
    s.interaction.mnuPopupObjectDisplay()->trigger();
    ASSERT_EQ(s.view.opened, (std::vector<std::pair<std::int32_t, QString>>{{1, "VK2XYZ-9"}}));
    EXPECT_EQ(s.row("VK2XYZ-9").detail, 1);
    const StationInfo &info = s.view.shown.at(1);
    EXPECT_EQ(info.title, QStringLiteral("VK2XYZ-9 — Car"));
    EXPECT_EQ(info.value("Alt"), QStringLiteral("150 ft"));
    EXPECT_EQ(info.value("Speed"), QStringLiteral("37 mph"));
    EXPECT_EQ(info.value("Course"), QStringLiteral("45°"));
    EXPECT_EQ(info.value("Packet").toStdString(), std::string(s.row("VK2XYZ-9").line()));
    EXPECT_EQ(info.value("Updated"),
              s.localTime.GeneralDate(Stations::LocalNow()) + QStringLiteral(" (just now)"));

    // Again: the same window, brought up and refreshed.
    s.view.shown.clear();
    s.interaction.mnuPopupObjectDisplay()->trigger();
    EXPECT_EQ(s.view.opened,
              (std::vector<std::pair<std::int32_t, QString>>{{1, "VK2XYZ-9"}, {1, "VK2XYZ-9"}}));
    EXPECT_EQ(s.view.shown.count(1), 1u);

    s.store.storePosition("VK3SLO", 0,
                          {-37, 145, 1234.6, 0.5, 359.6, Stations::LocalNow(), Stations::kUtcBias}, "slow",
                          "TNC", "VK3SLO>APRS:...", 0);
    s.store.CellClicked(ColName, s.rowOf("VK3SLO"));
    EXPECT_EQ(s.row("VK3SLO").detail, 2);
    EXPECT_EQ(s.view.shown.at(2).value("Alt"), QStringLiteral("1235 ft"));
    EXPECT_EQ(s.view.shown.at(2).value("Speed"), QStringLiteral("1 mph"));
    EXPECT_EQ(s.view.shown.at(2).value("Course"), QStringLiteral("360°"));

    // Closing the first frees its number for the next station.
    s.interaction.DetailsClosed(1, "VK2XYZ-9");
    EXPECT_EQ(s.row("VK2XYZ-9").detail, 0);
    s.storeAt("VK4NEW", -27, 153);
    s.store.CellClicked(ColName, s.rowOf("VK4NEW"));
    EXPECT_EQ(s.row("VK4NEW").detail, 1);
}

TEST(MapInteraction, AHundredAndFirstDetailsWindowIsRefusedWithAMessage)
{
    // Station i sits at latitude -30 - i/100, e.g. ST37 at -30.37, so each row is distinct. Window
    // numbers stop at 100; the 101st request gets detail 0 and a single message. Closing window 37
    // lets ST101 take number 37.
    Interaction s;
    for (int i = 1; i <= 101; ++i) {
        const std::string name = "ST" + std::to_string(i);
        s.storeAt(name, -30 - i / 100.0, 150);
        s.store.CellClicked(ColName, s.rowOf(name));
    }
    EXPECT_EQ(s.view.opened.size(), 100u);
    EXPECT_EQ(s.row("ST100").detail, 100);
    EXPECT_EQ(s.row("ST101").detail, 0);
    ASSERT_EQ(s.prompts.messages.size(), 1u);
    EXPECT_TRUE(s.prompts.messages[0].contains(QStringLiteral("100 details windows")));

    s.interaction.DetailsClosed(37, "ST37");
    s.store.CellClicked(ColName, s.rowOf("ST101"));
    EXPECT_EQ(s.row("ST101").detail, 37);
    EXPECT_EQ(s.view.opened.back(), std::make_pair(37, QStringLiteral("ST101")));
}

// Clearing does not close window 1, so the re-added station gets 2. A late close of window 1 frees
// only that number and leaves the new row's detail at 2.
TEST(MapInteraction, AWindowClosedAfterClearingLeavesTheStationsNewWindowAlone)
{
    Interaction s;
    s.connectMap();
    s.storeAt("VK2ABC", -33, 151);
    s.store.CellClicked(ColName, 1);
    s.interaction.mnuTestClear()->trigger();
    s.storeAt("VK2ABC", -33, 151);
    s.store.CellClicked(ColName, 1);
    EXPECT_EQ(s.row("VK2ABC").detail, 2); // the first window is still open

    s.interaction.DetailsClosed(1, "VK2ABC");
    EXPECT_EQ(s.row("VK2ABC").detail, 2);
    EXPECT_FALSE(s.interaction.detailOpen(1));
    EXPECT_TRUE(s.interaction.detailOpen(2));
}

// The track button clears tracking on every other row, starts the moving map and sends four
// sentences, the first a $GPRMC.
TEST(MapInteraction, TheTrackButtonTracksItsStationAlone)
{
    Interaction s;
    s.connectMap();
    s.storeAt("VK2OLD", -33, 151);
    s.storeAt("VK2NEW", -34, 150);
    s.table.row(s.rowOf("VK2OLD")).track = true;
    s.store.CellClicked(ColName, s.rowOf("VK2NEW"));
    s.interaction.TrackButton("VK2NEW");

    EXPECT_TRUE(s.row("VK2NEW").track);
    EXPECT_FALSE(s.row("VK2OLD").track);
    EXPECT_TRUE(s.kep.movingMapStarted());
    ASSERT_EQ(s.kep.movingMapSentences().size(), 4u);
    EXPECT_TRUE(s.kep.movingMapSentences()[0].starts_with("$GPRMC,"));
}

// Clearing always empties the table. Only while connected does it call kepClearWPs, once, and
// empty the map. Pushpins stay unless their output is on.
TEST(MapInteraction, ClearEmptiesTheTableAndClearsTheMapWhenConnected)
{
    for (const bool connected : {true, false}) {
        Interaction s;
        s.connectMap();
        s.storeAt("VK2ABC", -33, 151);
        s.storeAt("VK3XYZ", -37, 145);
        if (!connected)
            s.interaction.mnuKep()->trigger();
        s.kep.clearCalls();
        s.interaction.mnuTestClear()->trigger();
        EXPECT_EQ(s.table.count(), 0);
        EXPECT_EQ(s.kep.calls(),
                  connected ? std::vector<std::string>{"kepClearWPs()"} : std::vector<std::string>{});
        EXPECT_EQ(s.kep.waypoints().empty(), connected);
        EXPECT_EQ(s.pushpins.deletedAll, 0);
    }
}

// With map-point output checked, clearing deletes all pushpins once.
TEST(MapInteraction, ClearDeletesThePushpinsWhenTheirOutputIsOn)
{
    Interaction s;
    s.connectMap();
    s.mnuInterfacesMapPoint.setChecked(true);
    s.storeAt("VK2ABC", -33, 151);
    s.interaction.mnuTestClear()->trigger();
    EXPECT_EQ(s.pushpins.deletedAll, 1);
}

// Sync clears the map first, then recreates either every row or only monitored ones, numbering the
// created waypoints from 1. Rows it skips keep their old number, so in the monitored case VK2AAA
// keeps 1 while VK2BBB is also given 1.
TEST(MapInteraction, SyncRedrawsEveryStationOrOnlyTheMonitoredOnes)
{
    for (const bool monitoredOnly : {false, true}) {
        SCOPED_TRACE(monitoredOnly);
        Interaction s;
        s.connectMap();
        s.storeAt("VK2AAA", -33, 151);
        s.storeAt("VK2BBB", -34, 151);
        s.storeAt("VK2CCC", -35, 151);
        s.table.row(s.rowOf("VK2BBB")).monitor = true;
        s.output.mnuMonitorUpload()->setChecked(monitoredOnly);
        s.kep.clearCalls();
        s.interaction.mnuTestSync()->trigger();

        ASSERT_FALSE(s.kep.calls().empty());
        EXPECT_EQ(s.kep.calls()[0], "kepClearWPs()");
        const std::vector<std::string> created = s.calls("kepCreateWP");
        ASSERT_EQ(created.size(), monitoredOnly ? 1u : 3u);
        EXPECT_EQ(s.kep.waypoints().size(), created.size());
        EXPECT_TRUE(created[0].starts_with(monitoredOnly ? "kepCreateWP(VK2BBB," : "kepCreateWP(VK2AAA,"));
        EXPECT_EQ(s.row("VK2BBB").kepExplorerId, monitoredOnly ? 1 : 2);
        // A skipped station keeps the number it had.
        EXPECT_EQ(s.row("VK2CCC").kepExplorerId, 3);
        EXPECT_EQ(s.row("VK2AAA").kepExplorerId, 1);
    }
}

// Each map position report becomes a position line under the current station id, e.g. -33.86 is
// 33°51.60' south and 151.2 gives 15112.00E. The line is forwarded as Both and shown in text1 but
// never stored. Switching off sends the OFF call, and reports after that are ignored.
TEST(MapInteraction, NmeaOpenSendsTheMapsOwnPositionsAsThisStationsReports)
{
    Interaction s;
    s.connectMap();
    s.interaction.mnuNMEAOpen()->trigger();
    EXPECT_TRUE(s.interaction.mnuNMEAOpen()->isChecked());
    EXPECT_EQ(s.kep.calls(), std::vector<std::string>{"kepSendMMpositionON()"});

    s.kep.reportPosition(-33.86, 151.2);
    s.stationId = "VK2XYZ-7"; // a new station identifier takes effect at once
    s.kep.reportPosition(-33.5, 151);
    EXPECT_EQ(s.forwarder.lines,
              (std::vector<Forwarded>{{"VK2XYZ-5>APRS:!3351.60S/15112.00E-", ForwardMode::Both, -1},
                                      {"VK2XYZ-7>APRS:!3330.00S/15100.00E-", ForwardMode::Both, -1}}));
    EXPECT_EQ(s.text1.text(), "VK2XYZ-7>APRS:!3330.00S/15100.00E-");
    EXPECT_EQ(s.table.count(), 0); // reports are not stations of the table

    s.interaction.mnuNMEAOpen()->trigger();
    EXPECT_EQ(s.kep.calls().back(), "kepSendMMpositionOFF()");
    s.kep.reportPosition(-34, 150);
    EXPECT_EQ(s.forwarder.lines.size(), 2u);
}

// The check mark says whether own-position reports are going out, whatever happened meanwhile.
TEST(MapInteraction, NmeaOpenIsCheckedExactlyWhileReportsGoOut)
{
    {
        // Unchecking works even after disconnecting: reports stop, and a later report forwards
        // nothing.
        Interaction s; // switched off after the map was disconnected: the GPS still stops
        s.connectMap();
        s.interaction.mnuNMEAOpen()->trigger();
        s.interaction.mnuKep()->trigger();
        ASSERT_FALSE(s.interaction.KepConnected());
        s.interaction.mnuNMEAOpen()->trigger();
        EXPECT_FALSE(s.interaction.mnuNMEAOpen()->isChecked());
        EXPECT_FALSE(s.kep.positionReportsOn());
        s.kep.reportPosition(-34, 150);
        EXPECT_TRUE(s.forwarder.lines.empty());
    }
    {
        // A failure reported by the map unchecks the item, and triggering it again restarts
        // reports.
        Interaction s; // the GPS fails
        s.connectMap();
        s.interaction.mnuNMEAOpen()->trigger();
        ASSERT_TRUE(s.interaction.mnuNMEAOpen()->isChecked());
        s.kep.failPosition();
        EXPECT_FALSE(s.interaction.mnuNMEAOpen()->isChecked());
        // Checked again, it tries again.
        s.interaction.mnuNMEAOpen()->trigger();
        EXPECT_TRUE(s.interaction.mnuNMEAOpen()->isChecked());
        EXPECT_TRUE(s.kep.positionReportsOn());
    }
    {
        // If the map cannot start reports, the item stays unchecked.
        Interaction s; // the GPS cannot be started
        s.connectMap();
        s.kep.setPositionAvailable(false);
        s.interaction.mnuNMEAOpen()->trigger();
        EXPECT_FALSE(s.interaction.mnuNMEAOpen()->isChecked());
    }
    {
        // Without a connected map, triggering makes no map call and stays unchecked.
        Interaction s; // no map to read a position from
        s.interaction.mnuNMEAOpen()->trigger();
        EXPECT_FALSE(s.interaction.mnuNMEAOpen()->isChecked());
        EXPECT_TRUE(s.kep.calls().empty());
    }
}

// Re-registering calls the map only while connected, and sends only the object-click registration.
TEST(MapInteraction, Command3RegistersTheObjectClickAgainWhileConnected)
{
    Interaction s;
    s.interaction.registerObjectClick();
    EXPECT_TRUE(s.kep.calls().empty());
    s.connectMap();
    s.interaction.registerObjectClick();
    EXPECT_EQ(s.kep.calls(), std::vector<std::string>{"kepObjectClickON()"});
}

} // namespace
} // namespace kepaprs::testing
