/*
 * Checks how the core works with the map program through MemoryKepApi. StartWithMap builds a core
 * from the fixture's settings, prompts and clock, hands it the map API before Start, and returns
 * it. Each test then reads the connection state, the mnuKep caption, the calls the API recorded,
 * or the stored settings. Without an API the core stays disconnected, and an API that reports kep
 * version "1.0" is refused even with the kepexplorer keyword. Map events are driven from the test
 * through the API's doubleClick and reportPosition.
 */
#include "appfixture.h"

#include "memorykepapi.h"
#include "stations/lineforwarder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;

// A core started the way the program starts it: the map program handed in before Start.
AppCore &StartWithMap(AppFixture &fixture, MemoryKepApi &kep, const QString &commandLine = {})
{
    // The fixture owns the new core, so the returned reference stays valid as long as the fixture
    // does.
    fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
    // The API must be in place before Start, because Start's own calls to it are what the first
    // test expects to find recorded.
    fixture.core->setKepApi(&kep);
    fixture.core->Start(commandLine, QStringLiteral("kepaprs"));
    return *fixture.core;
}

// Matches by prefix, so "kepGetKepVersion" finds the recorded "kepGetKepVersion()" whatever its
// arguments; an empty name returns every call, in recorded order.
std::vector<std::string> CallsNamed(const MemoryKepApi &kep, std::string_view name)
{
    std::vector<std::string> found;
    for (const std::string &call : kep.calls())
        if (call.starts_with(name))
            found.push_back(call);
    return found;
}

// Keeps each forwarded line and ignores its mode and number, so a test compares exactly the text
// the core sent out.
class Forwarder : public LineForwarder {
public:
    std::vector<std::string> lines;
    void forwardLine(std::string_view line, ForwardMode, int) override { lines.emplace_back(line); }
};

TEST(MapStartUp, StartConnectsToTheMapProgramAndStationsGoOnTheMap)
{
    MemoryKepApi kep;
    AppFixture fixture;
    AppCore &core = StartWithMap(fixture, kep);
    EXPECT_TRUE(core.mapInteraction().KepConnected());
    EXPECT_EQ(core.action(QStringLiteral("mnuKep"))->text(), QStringLiteral("&Disconnect KepExplorer"));
    // The whole list in order: the two version queries, then the two event switches, and no other
    // call at start.
    EXPECT_EQ(kep.calls(), (std::vector<std::string>{"kepGetApiVersion()", "kepGetKepVersion()",
                                                     "kepMapDblClickON()", "kepObjectClickON()"}));

    // An uncompressed APRS position; processed as from the TNC, it puts exactly one waypoint under
    // its source call on the map.
    std::string line = "VK2ABC>APRS:!3351.60S/15112.00E>";
    core.processLine(line, "TNC");
    EXPECT_EQ(kep.waypoints().count("VK2ABC"), 1u);
}

TEST(MapStartUp, WithoutAMapProgramTheProgramStaysDisconnected)
{
    AppFixture fixture;
    AppCore &core = fixture.start(QStringLiteral("kepexplorer"));
    EXPECT_FALSE(core.mapInteraction().KepConnected());
    EXPECT_EQ(core.action(QStringLiteral("mnuKep"))->text(), QStringLiteral("&Connect to KepExplorer"));
}

TEST(MapStartUp, TheKepExplorerKeywordKeepsAConnectionAndRetriesAFailedOne)
{
    MemoryKepApi kep;
    AppFixture fixture;
    AppCore &core = StartWithMap(fixture, kep, QStringLiteral("kepexplorer"));
    EXPECT_TRUE(core.mapInteraction().KepConnected());
    // A connection that succeeds asks the version once; the keyword does not connect a second
    // time.
    EXPECT_EQ(CallsNamed(kep, "kepGetKepVersion").size(), 1u);

    MemoryKepApi old;
    old.setKepVersion("1.0");
    AppFixture second;
    AppCore &retried = StartWithMap(second, old, QStringLiteral("kepexplorer"));
    EXPECT_FALSE(retried.mapInteraction().KepConnected());
    // With a refused version the keyword makes a second attempt, so the version is asked twice and
    // the core still ends disconnected.
    EXPECT_EQ(CallsNamed(old, "kepGetKepVersion").size(), 2u);
}

TEST(MapStartUp, TheNmeaKeywordSendsTheMapsPositionAsTheStationId)
{
    MemoryKepApi kep;
    AppFixture fixture;
    // The callsign, with its SSID, is set before the core is built, and it becomes the source of
    // the position line.
    fixture.settings->setValue(QStringLiteral("mycall/mycall"), QStringLiteral("VK2ABC-7"));
    fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
    Forwarder forwarder;
    fixture.core->setForwarder(&forwarder);
    fixture.core->setKepApi(&kep);
    fixture.core->Start(QStringLiteral("nmea"), QStringLiteral("kepaprs"));
    AppCore &core = *fixture.core;

    EXPECT_TRUE(fixture.checked("mnuNMEAOpen"));
    EXPECT_EQ(CallsNamed(kep, "kepSendMMpositionON").size(), 1u);
    // -33.5 becomes 33 degrees 30.00 minutes south, and 151 becomes 151 degrees 00.00 minutes
    // east.
    kep.reportPosition(-33.5, 151);
    // The same line is forwarded once and shown in Text1.
    EXPECT_EQ(forwarder.lines, std::vector<std::string>{"VK2ABC-7>APRS:!3330.00S/15100.00E-"});
    EXPECT_EQ(core.Text1().text(), "VK2ABC-7>APRS:!3330.00S/15100.00E-");
}

TEST(MapStartUp, FilterCornersSetOnTheMapAreKeptForTheNextRun)
{
    MemoryKepApi kep;
    AppFixture fixture;
    AppCore &core = StartWithMap(fixture, kep);
    // Each filter item takes its corner from the last double click, so a click must come before
    // each trigger.
    kep.doubleClick(-33.5, 151.25);
    core.action(QStringLiteral("mnuFilter(0)"))->trigger();
    kep.doubleClick(-34.75, 152);
    core.action(QStringLiteral("mnuFilter(1)"))->trigger();

    // The corners are stored as the text of the number, so 152 reads back as "152".
    EXPECT_EQ(fixture.settings->value(QStringLiteral("Filter/FilterLa0")).toString(),
              QStringLiteral("-33.5"));
    EXPECT_EQ(fixture.settings->value(QStringLiteral("Filter/FilterLo0")).toString(),
              QStringLiteral("151.25"));
    EXPECT_EQ(fixture.settings->value(QStringLiteral("Filter/FilterLa1")).toString(),
              QStringLiteral("-34.75"));
    EXPECT_EQ(fixture.settings->value(QStringLiteral("Filter/FilterLo1")).toString(), QStringLiteral("152"));
    // Setting the corners also switches monitoring with the filter on.
    EXPECT_TRUE(fixture.checked("mnuMonitorFilter"));

    // A restarted core reads the four stored corners back into its map output's filter.
    const GeoFilter &filter = fixture.restart().mapOutput().filter();
    EXPECT_EQ(filter.FilterLa0, -33.5);
    EXPECT_EQ(filter.FilterLo0, 151.25);
    EXPECT_EQ(filter.FilterLa1, -34.75);
    EXPECT_EQ(filter.FilterLo1, 152);
}

TEST(MapStartUp, TheMapItemsAreWiredWithTheirCaptions)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    const std::pair<const char *, const char *> items[] = {
        {"mnuKep", "&Connect to KepExplorer"},
        {"mnuNMEAOpen", "&NMEA Open"},
        {"mnuTestClear", "&Clear Waypoints"},
        {"mnuTestSync", "&Sync Waypoints"},
        {"mnuPopupTest1", "&Waypoint Add"},
        {"mnuPupUpObject", "&Move Waypoint"},
        {"mnuFilter(0)", "Filter &Top Left"},
        {"mnuFilter(1)", "Filter &Bottom Right"},
        {"mnuPopupObjectDisplay", "&Dynamic Display"},
        {"mnuLookupCallbook", "Look up on &QRZ.com"},
        {"mnuLookupTracker", "Show on &aprs.fi"},
    };
    // Streaming the name into each failure tells the items apart, since they share one loop.
    for (const auto &[name, caption] : items) {
        const QAction *action = core.action(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isEnabled()) << name;
        EXPECT_EQ(action->text(), QString::fromLatin1(caption)) << name;
    }
    // NMEA Open holds an on/off state, which the nmea keyword test reads through checked().
    EXPECT_TRUE(core.action(QStringLiteral("mnuNMEAOpen"))->isCheckable());
    // It only shows the callsign of the clicked waypoint.
    EXPECT_FALSE(core.action(QStringLiteral("mnuPopupCallsign"))->isEnabled());
}

} // namespace
} // namespace kepaprs
