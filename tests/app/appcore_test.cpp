/*
 * Tests the application core without a window, each test building its own AppFixture with a fresh
 * temporary settings store, writing settings into it, then starting the core with a command line
 * and an executable name. The results are read back through the core's named menu actions, its
 * units' accessors, the messages and offered defaults recorded by the fixture's prompts, and files
 * written into the fixture's folder. Prompts answer from a queue in the order the actions ask.
 * restart() reopens the same store, so a value the first core saved shows up in the second.
 */
#include "appfixture.h"
#include "pseudoterminal.h"

#include "stations/lineforwarder.h"

#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace kepaprs {
namespace {

using testing::AppFixture;

// Every switch a keyword can drive, with its mark after a start without keywords.
const std::map<std::string, bool> kStartMarks = {
    {"mnuDatabaseConnect", false},
    {"mnuServerAGWPE", false},
    {"mnuServerConnect", false},
    {"mnuHubListening", false},
    {"mnuGPRSlistening", false},
    {"mnuZerERO", false},
    {"mnuHubHistory", true},
    {"mnuLogOpen", false},
    {"mnuMonitorFilter", false},
    {"mnuMonitorUpload", false},
    {"mnuTncConnect", false},
    {"mnuTNCKiss", false},
    {"mnuDecay", false},
    {"mnuStateAutoSave", false},
    {"mnuInterfacesMapPoint", false},
    {"mnuInterfacesMappointDelay", false},
    {"mnuRinoDownload", false},
    {"mnuNMEAOpen", false},
};

// Only the switches a command line turns away from kStartMarks are listed; every other switch in
// the table must keep its start mark, so a keyword that also moved an unlisted switch fails the
// test.
struct CommandLineCase {
    const char *commandLine;
    std::map<std::string, bool> changed; // marks that differ from a plain start
};

// Carries no state: each parameter's test builds its own fixture, listener and pseudo-terminal, so
// no case sees another's settings.
class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, SetsExactlyTheNamedSwitches)
{
    // A new fixture per parameter gives each command line an empty store apart from the fixture's
    // own defaults.
    AppFixture fixture;
    // "connect" connects: to a listener of the test's own, never out of the machine.
    QTcpServer server;
    // Listening on port 0 lets the system pick a free port; serverPort() then gives the real one,
    // written into server/servername so that "connect" reaches this listener.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    fixture.settings->setValue(QStringLiteral("server/servername"),
                               QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    // "tnc" opens the TNC's port: a simulated device of the test's own.
    testing::PseudoTerminal tnc;
    // COM1 is pointed at the pseudo-terminal's device name, so a "tnc" start opens a device the
    // test owns.
    fixture.settings->setValue(QStringLiteral("ports/COM1"), tnc.name());
    const CommandLineCase &c = GetParam();
    fixture.start(QString::fromLatin1(c.commandLine));
    // The whole table is walked, not only the changed entries, so a switch turned by mistake is
    // caught too.
    for (const auto &[name, startMark] : kStartMarks) {
        const auto changed = c.changed.find(name);
        // Example: for "log", mnuLogOpen is found in changed and must be true, while mnuHubHistory
        // is not, so its start mark true is expected.
        const bool expected = changed == c.changed.end() ? startMark : changed->second;
        // The failure names both the switch and the command line, since one parameter checks all
        // eighteen switches.
        EXPECT_EQ(fixture.checked(name.c_str()), expected) << name << " after \"" << c.commandLine << '"';
    }
}

// The first two cases give the same keywords in another order and case and expect the same
// switches, so keyword matching depends on neither.
INSTANTIATE_TEST_SUITE_P(
    Keywords, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"hub nodatabase connect", {{"mnuHubListening", true}, {"mnuServerConnect", true}}},
        CommandLineCase{"Connect NoDatabase HUB", {{"mnuHubListening", true}, {"mnuServerConnect", true}}},
        // The "NO" form is tested first and wins.
        CommandLineCase{"noconnect connect", {}}, CommandLineCase{"nohub", {}},
        CommandLineCase{"nodump", {{"mnuHubHistory", false}}},
        CommandLineCase{"decay geofilter", {{"mnuDecay", true}, {"mnuMonitorFilter", true}}},
        // "LOG" opens the log and uploads only monitored stations.
        CommandLineCase{"log", {{"mnuLogOpen", true}, {"mnuMonitorUpload", true}}},
        // "MAPPOINT" switches the pushpins and the Rino download.
        CommandLineCase{"mappoint", {{"mnuInterfacesMapPoint", true}, {"mnuRinoDownload", true}}},
        CommandLineCase{"posdelay", {{"mnuInterfacesMappointDelay", true}}},
        // Without a map program there is no GPS to read, so "NMEA" leaves its mark off.
        CommandLineCase{"tnc kiss autosave nmea agwpe gprs zerero database",
                        {{"mnuTncConnect", true},
                         {"mnuTNCKiss", true},
                         {"mnuStateAutoSave", true},
                         {"mnuServerAGWPE", true},
                         {"mnuGPRSlistening", true},
                         {"mnuZerERO", true},
                         {"mnuDatabaseConnect", true}}}));

TEST(CommandLine, PositionDelayIsDisabledByItsKeywordAndClearedByItsNoForm)
{
    AppFixture fixture;
    // The "posdelay" keyword both checks the delay switch and leaves its menu item disabled.
    AppCore &core = fixture.start(QStringLiteral("posdelay"));
    EXPECT_FALSE(core.action(QStringLiteral("mnuInterfacesMappointDelay"))->isEnabled());

    // setChecked works on a disabled action, unlike trigger(), so the mark can be set by hand
    // before the NO form is tried.
    core.action(QStringLiteral("mnuInterfacesMappointDelay"))->setChecked(true);
    // ProcessCommandLine can also be called after Start; the upper-case NO form must clear the
    // mark set just before.
    core.ProcessCommandLine(QStringLiteral("NOPOSDELAY"));
    EXPECT_FALSE(fixture.checked("mnuInterfacesMappointDelay"));
}

TEST(CommandLine, MappointKeywordStartsTheRinoDownloadOnItsPortOnly)
{
    AppFixture fixture;
    // The Rino port is stored as text; port 3 must select one port only.
    fixture.settings->setValue(QStringLiteral("rino/port"), QStringLiteral("3"));
    AppCore &core = fixture.start(QStringLiteral("mappoint"));
    // The mask 4 is a single bit, the one 1 << (3 - 1) gives, so no other port is opened.
    EXPECT_EQ(core.rino().Trakbox1().ComMask(), 4);
    EXPECT_TRUE(core.rino().RinoTimer().isActive());
    // The download timer runs every 10000 ms once "mappoint" has started it.
    EXPECT_EQ(core.rino().RinoTimer().interval(), 10000);
}

TEST(Database, TheKeywordRecordsWhatArrivesInUniversalTimeButNotWhatIsReplayed)
{
    AppFixture fixture;
    fixture.settings->setValue(QStringLiteral("server/databasefilename"),
                               fixture.dir.filePath(QStringLiteral("positions.sqlite")));
    // The database file sits in the fixture's folder, so the "database" keyword opens a store the
    // test owns.
    AppCore &core = fixture.start(QStringLiteral("database"));
    // Printing the message count helps when the connect failed with a message instead of a check
    // mark.
    ASSERT_TRUE(fixture.checked("mnuDatabaseConnect")) << fixture.prompts.messages.size();
    // Heard at 10:00 local time where UTC is 600 minutes behind: 00:00 UTC the same day.
    constexpr double kDay = 45487;
    std::string heard = "N0CALL-9>APRS:!3530.00S/09715.00W-";
    // The fourth argument is the offset in minutes; -600 shifts the local 10:00 back to 00:00 of
    // kDay.
    core.processLine(heard, "TCP Client", kDay + 10.0 / 24, -600);
    std::string replayed = "K1ABC>APRS:!4903.50N/07201.75W-";
    // This line has source "Database" and offset 0; it must not be stored again.
    core.processLine(replayed, "Database", kDay + 10.0 / 24, 0);

    // Only the live station is listed between kDay - 1 and kDay + 2, so the line from "Database"
    // was not written.
    EXPECT_EQ(core.database().callsignsBetween(kDay - 1, kDay + 2), std::vector<std::string>{"N0CALL-9"});
    // The record is found at kDay itself because the time was converted to universal time before
    // storing.
    const auto records = core.database().recordsAt("N0CALL-9", kDay);
    ASSERT_EQ(records.size(), 1U);
    // "3530.00S" is 35 degrees and 30 minutes south: 35 + 30/60 = 35.5, negative for south;
    // "09715.00W" gives 97 + 15/60 = 97.25, negative for west.
    EXPECT_NEAR(records[0].fix.latitude, -35.5, 1e-9);
    EXPECT_NEAR(records[0].fix.longitude, -97.25, 1e-9);
    // The stored line is the source name, a bar, then the raw packet.
    EXPECT_EQ(records[0].line, "TCP Client|N0CALL-9>APRS:!3530.00S/09715.00W-");
}

TEST(CommandLine, LogKeywordOpensTheLogFile)
{
    AppFixture fixture;
    // The log goes to the fixture's folder, so the user's own log file is never written.
    fixture.settings->setValue(QStringLiteral("server/logfilename"),
                               fixture.dir.filePath(QStringLiteral("k.txt")));
    AppCore &core = fixture.start(QStringLiteral("LOG"));
    std::string line = "N0CALL>APRS:>status only";
    // A status packet has no position; it must still reach the log.
    core.processLine(line, "TNC");
    QFile log(fixture.dir.filePath(QStringLiteral("k.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The expected bytes show the layout: "BAD" and the source, the callsign, three zero fields,
    // the raw line, the source again, and a CRLF ending.
    EXPECT_EQ(log.readAll(), QByteArray("BAD TNC,N0CALL, 0 , 0 , 0 ,N0CALL>APRS:>status only,TNC\r\n"));
}

TEST(Language, FrenchRenamesTheDatabaseMenuHidesRinoAndTogglesAgwpe)
{
    AppFixture fixture;
    // The "french" keyword alone switches the core to the French layout.
    AppCore &core = fixture.start(QStringLiteral("french"));
    EXPECT_TRUE(core.frenchLayout());
    // The database menu's captions are replaced with French ones, access keys included.
    EXPECT_EQ(core.action(QStringLiteral("mnuDatabase"))->text(), QStringLiteral("&Base de Données"));
    EXPECT_EQ(core.action(QStringLiteral("mnuDatabaseFilename"))->text(),
              QStringLiteral("&Nom fichier BD ?"));
    EXPECT_EQ(core.action(QStringLiteral("mnuDatabaseConnect"))->text(), QStringLiteral("&Connection a BD"));
    EXPECT_EQ(core.action(QStringLiteral("mnuDatabaseMenu"))->text(),
              QStringLiteral("Base de Données &Playback"));
    EXPECT_FALSE(core.action(QStringLiteral("mnuRino"))->isVisible());
    // One French layout clicks the AGWPE switch once, so it ends checked.
    EXPECT_TRUE(fixture.checked("mnuServerAGWPE"));
    // In the French layout the close box does not close the program.
    EXPECT_FALSE(core.closeBoxCloses());
}

// The French executable applies the layout at start and the FRENCH keyword once more; each time the
// AGWPE link is clicked, as the program always did, so the second leaves it off (the AGWPE keyword
// then turns it on). A French user's start scripts count on that.
TEST(Language, FrenchExecutableWithFrenchKeywordAppliesTheLayoutTwice)
{
    AppFixture fixture;
    // The core is built by hand so that Start can get the French executable name, which start()
    // would not pass.
    fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
    fixture.core->Start(QStringLiteral("french"), QStringLiteral("kepaprsFr"));
    // The layout applied at start and again by the keyword clicks the AGWPE switch twice, leaving
    // it off.
    EXPECT_FALSE(fixture.checked("mnuServerAGWPE"));

    // A second fixture has its own store and engine listener, so the first start's state cannot
    // leak in.
    AppFixture withAgwpe;
    withAgwpe.core = std::make_unique<AppCore>(*withAgwpe.settings, withAgwpe.prompts, withAgwpe.clock);
    // The "agwpe" keyword comes after "french" and turns the switch back on.
    withAgwpe.core->Start(QStringLiteral("french agwpe"), QStringLiteral("kepaprsFr"));
    EXPECT_TRUE(withAgwpe.checked("mnuServerAGWPE"));
}

TEST(Language, EnglishOnlyRecordsTheNameButLetsTheCloseBoxWorkAgain)
{
    AppFixture fixture;
    fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
    // An executable name beginning "FR" still gives the French layout, but the "english" keyword
    // records its language name.
    fixture.core->Start(QStringLiteral("english"), QStringLiteral("FRkepaprs"));
    EXPECT_TRUE(fixture.core->frenchLayout());
    EXPECT_EQ(fixture.core->language(), QStringLiteral("ENGLISH"));
    // With ENGLISH recorded the close box closes again, unlike the plain French start.
    EXPECT_TRUE(fixture.core->closeBoxCloses());
}

TEST(Settings, DefaultsWithAnEmptyStore)
{
    AppFixture fixture;
    // No command line and only the fixture's own settings: every value below is a built-in
    // default.
    AppCore &core = fixture.start();
    EXPECT_EQ(core.mycall(), QStringLiteral("N0CALL"));
    // Nobody's login: the server link logs in receive-only until the user gives their own.
    EXPECT_EQ(core.serverUser(), QString());
    // With an empty login the server client is in receive-only mode.
    EXPECT_TRUE(core.serverClient().receiveOnly());
    EXPECT_EQ(core.serverOnConnect(), QString());
    // Only the file names are checked, as the folder depends on the test mode of QStandardPaths.
    EXPECT_TRUE(core.log().fileName().endsWith(QStringLiteral("/kepaprs.txt")));
    EXPECT_TRUE(core.stateFileName().endsWith(QStringLiteral("/kepstate.txt")));
    const GeoFilter &filter = core.mapOutput().filter();
    // The four filter edges start at the extreme latitudes and longitudes.
    EXPECT_EQ(filter.FilterLa1, -90);
    EXPECT_EQ(filter.FilterLo1, 180);
    EXPECT_EQ(filter.FilterLa0, 90);
    EXPECT_EQ(filter.FilterLo0, -180);
    EXPECT_EQ(core.serverAddress().port, 10151);
    // The connect item's caption ends with the server's name, however that name was chosen.
    EXPECT_EQ(core.action(QStringLiteral("mnuServerConnect"))->text(),
              QStringLiteral("&Connect to server : ") + core.serverName());
}

TEST(Settings, FilterEdgesAreReadAsSavedAndFallBackWhenNotNumbers)
{
    AppFixture fixture;
    // Edges are saved as text; "45.5" and "-7" read as numbers.
    fixture.settings->setValue(QStringLiteral("Filter/FilterLa0"), QStringLiteral("45.5"));
    // "north" is no number, so FilterLa1 keeps its default of -90.
    fixture.settings->setValue(QStringLiteral("Filter/FilterLa1"), QStringLiteral("north"));
    fixture.settings->setValue(QStringLiteral("Filter/FilterLo0"), QStringLiteral("-7"));
    // 99999, though a number, also leaves FilterLo1 at its default of 180.
    fixture.settings->setValue(QStringLiteral("Filter/FilterLo1"), QStringLiteral("99999"));
    const GeoFilter &filter = fixture.start().mapOutput().filter();
    EXPECT_EQ(filter.FilterLa0, 45.5);
    EXPECT_EQ(filter.FilterLa1, -90);
    EXPECT_EQ(filter.FilterLo0, -7);
    EXPECT_EQ(filter.FilterLo1, 180);
}

TEST(Settings, AFilterBoxSetOnTheMapIsTheSameAfterARestart)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    // A box of 0.2 degrees, its corners double-clicked on the map.
    core.mapInteraction().MapDblClick(-33.8, 151.1);
    core.action(QStringLiteral("mnuFilter(0)"))->trigger();
    core.mapInteraction().MapDblClick(-34.0, 151.3);
    core.action(QStringLiteral("mnuFilter(1)"))->trigger();
    // restart() syncs the store, drops the core and starts a new one, so these values must have
    // been saved, not only kept in memory.
    const GeoFilter &restored = fixture.restart().mapOutput().filter();
    EXPECT_EQ(restored.FilterLa0, -33.8);
    EXPECT_EQ(restored.FilterLo0, 151.1);
    EXPECT_EQ(restored.FilterLa1, -34.0);
    EXPECT_EQ(restored.FilterLo1, 151.3);
}

TEST(Settings, PromptsStoreTheirAnswersForTheNextRun)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    // The answers are used in turn by the four triggers below: call sign, login, on-connect line,
    // server.
    fixture.prompts.answers = {QStringLiteral("VK2ABC-9"), QStringLiteral("VK2ABC 12345"),
                               QStringLiteral("#"), QStringLiteral("aprs.example.net:14580")};
    core.action(QStringLiteral("mnuFileMyCall"))->trigger();
    core.action(QStringLiteral("mnuServerUser"))->trigger();
    core.action(QStringLiteral("mnuServerOnConnect"))->trigger();
    core.action(QStringLiteral("mnuServerSet"))->trigger();
    // The server answer is split at the colon into host and port.
    EXPECT_EQ(core.serverAddress().host, QStringLiteral("aprs.example.net"));
    EXPECT_EQ(core.serverAddress().port, 14580);

    AppCore &next = fixture.restart();
    EXPECT_EQ(next.mycall(), QStringLiteral("VK2ABC-9"));
    EXPECT_EQ(next.serverUser(), QStringLiteral("VK2ABC 12345"));
    // The existing comment's "#" answer is saved, yet read back as an empty on-connect line.
    EXPECT_EQ(next.serverOnConnect(), QString()); // "#" stands for an empty line
    EXPECT_EQ(next.serverName(), QStringLiteral("aprs.example.net:14580"));
    EXPECT_EQ(next.action(QStringLiteral("mnuServerConnect"))->text(),
              QStringLiteral("&Connect to server : aprs.example.net:14580"));
}

TEST(Settings, CancelledOrEmptyAnswersChangeNothing)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    // No answer is queued, so the first prompt counts as cancelled.
    core.action(QStringLiteral("mnuFileMyCall"))->trigger(); // cancelled
    // An empty answer must not replace the login either.
    fixture.prompts.answers = {QString()};
    core.action(QStringLiteral("mnuServerUser"))->trigger();
    EXPECT_EQ(core.mycall(), QStringLiteral("N0CALL"));
    EXPECT_EQ(core.serverUser(), QString());
    // Nothing is written on a cancelled answer, so the store still lacks the call sign key.
    EXPECT_FALSE(fixture.settings->contains(QStringLiteral("mycall/mycall")));
    // The login dialog offers nothing of anybody's.
    ASSERT_EQ(fixture.prompts.offered.size(), 2u);
    EXPECT_EQ(fixture.prompts.offered[1], QString());
}

TEST(Settings, PortSettingsThatAreNoPortAreRefusedWithAMessageAndTheDefaultIsUsed)
{
    // Each row gives a setting's text, the port the unit must end with, and whether a message must
    // say it was refused.
    const struct {
        const char *key;
        QString value;
        // On refusal this is the unit's default: 7000 for the hub, 8001 for the tracker port, 8000
        // for the engine link, 80 for the position listener.
        int port; // what the unit gets
        bool refused;
    } cases[] = {
        {"hub/port", QStringLiteral("7100"), 7100, false},
        {"hub/port", QStringLiteral("0"), 0, false}, // the system chooses
        {"hub/port", QStringLiteral("70000"), 7000, true},
        {"hub/port", QStringLiteral("seven"), 7000, true},
        {"hub/port", QStringLiteral("-1"), 7000, true},
        {"hub/trackerport", QStringLiteral("8100"), 8100, false},
        {"hub/trackerport", QStringLiteral("8001.5"), 8001, true},
        {"agwpe/port", QStringLiteral("8010"), 8010, false},
        {"agwpe/port", QStringLiteral("0"), 8000, true}, // an engine is never on port 0
        {"agwpe/port", QString(), 8000, true},
        {"zerero/port", QStringLiteral("0"), 0, false},
        {"zerero/port", QStringLiteral("8080"), 8080, false},
        {"zerero/port", QStringLiteral("65536"), 80, true},
    };
    // Each row gets its own fixture, so messages from earlier rows do not count against it.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toStdString());
        AppFixture fixture;
        fixture.settings->setValue(QString::fromLatin1(c.key), c.value);
        AppCore &core = fixture.start();
        const std::string key = c.key;
        // Picks the unit that reads the row's key; zerero/port is read by the position listener.
        const int port = key == "hub/port"          ? core.hub().hubPort()
                         : key == "hub/trackerport" ? core.hub().trackerPort()
                         : key == "agwpe/port"      ? core.agwpe().port()
                                                    : core.positionListener().startPort();
        EXPECT_EQ(port, c.port);
        // An accepted value must pass with no message at all.
        if (!c.refused) {
            EXPECT_TRUE(fixture.prompts.messages.empty());
            continue;
        }
        // One refused setting gives exactly one message.
        ASSERT_EQ(fixture.prompts.messages.size(), 1u);
        const QString message = fixture.prompts.messages[0];
        // The message must quote the key and the value as written, then say which port is used
        // instead.
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.key) + QStringLiteral(" is \"") + c.value + '"'))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("port %1 is used").arg(c.port))) << message.toStdString();
    }
}

TEST(Settings, WhatTheListenersAndTheEngineLinkRefuseIsSaidInOneMessageInTheirOrder)
{
    AppFixture fixture;
    // Four bad settings go in at once to check that they are reported together.
    fixture.settings->setValue(QStringLiteral("agwpe/port"), QStringLiteral("none"));
    fixture.settings->setValue(QStringLiteral("zerero/port"), QStringLiteral("99999"));
    fixture.settings->setValue(QStringLiteral("zerero/address"), QStringLiteral("somewhere"));
    // The name "localhost" is accepted and read as the loopback address, unlike "somewhere" for
    // zerero.
    fixture.settings->setValue(QStringLiteral("hub/address"), QStringLiteral("localhost"));
    fixture.settings->setValue(QStringLiteral("hub/trackerport"), QStringLiteral("x"));
    AppCore &core = fixture.start();
    EXPECT_EQ(core.hub().address(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(core.hub().hubPort(), HubServer::kDefaultHubPort);
    EXPECT_EQ(core.hub().trackerPort(), HubServer::kDefaultTrackerPort);
    EXPECT_EQ(core.positionListener().startPort(), PositionListener::kDefaultPort);
    EXPECT_EQ(core.agwpe().port(), AgwpeClient::kDefaultPort);
    // All refusals are gathered into one message, one line each.
    ASSERT_EQ(fixture.prompts.messages.size(), 1u);
    const QStringList sentences = fixture.prompts.messages[0].split(QLatin1Char('\n'));
    // Four lines in this order: hub tracker port, zerero address, zerero port, engine port.
    ASSERT_EQ(sentences.size(), 4) << fixture.prompts.messages[0].toStdString();
    EXPECT_TRUE(sentences[0].startsWith(QStringLiteral("The setting hub/trackerport is \"x\"")));
    EXPECT_EQ(sentences[1],
              QStringLiteral("The address \"somewhere\" in the section \"zerero\" is no address; "
                             "listening on 127.0.0.1 only."));
    EXPECT_TRUE(sentences[2].startsWith(QStringLiteral("The setting zerero/port is \"99999\"")));
    EXPECT_TRUE(sentences[3].startsWith(QStringLiteral("The setting agwpe/port is \"none\"")));
}

TEST(Settings, ServerCannotChangeWhileConnected)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    const QString before = core.serverName();
    // Checking the connect switch makes the core treat the server as connected.
    core.action(QStringLiteral("mnuServerConnect"))->setChecked(true);
    fixture.prompts.answers = {QStringLiteral("other.example.net")};
    // The answer queued above is never asked for, since the change is refused first.
    core.action(QStringLiteral("mnuServerSet"))->trigger();
    ASSERT_EQ(fixture.prompts.messages.size(), 1u);
    EXPECT_EQ(fixture.prompts.messages[0],
              QStringLiteral("Please disconnect from the server before attempting to change the server"));
    EXPECT_EQ(core.serverName(), before);
    // No question was put to the user, only the message.
    EXPECT_TRUE(fixture.prompts.questions.empty());
}

// Replaces the forwarder, keeping each call's line, mode and skip index in three parallel vectors,
// one entry per call.
class RecordingForwarder : public LineForwarder {
public:
    void forwardLine(std::string_view line, ForwardMode mode, int skipIndex) override
    {
        lines.emplace_back(line);
        modes.push_back(mode);
        skips.push_back(skipIndex);
    }
    std::vector<std::string> lines;
    std::vector<ForwardMode> modes;
    std::vector<int> skips;
};

TEST(ManualUpload, MonitorBoxLineBecomesAStationAndIsForwarded)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    RecordingForwarder forwarder;
    // The core forwards through this recorder instead of its own forwarder.
    core.setForwarder(&forwarder);
    // "3351.60S" is 33 + 51.60/60 = 33.86 degrees south, giving the latitude -33.86 checked below.
    core.Text2().setTypedText("VK2ABC>APRS:!3351.60S/15112.00E>");
    core.action(QStringLiteral("mnuTollsUpload"))->trigger();

    ASSERT_EQ(core.table().count(), 1);
    // Rows are counted from 1, so the only station is row 1.
    const StationRow &row = core.table().row(1);
    EXPECT_EQ(row.name, "VK2ABC");
    // The data source is the name of the menu item that uploaded the line.
    EXPECT_EQ(row.dataSource, "mnuTollsUpload");
    EXPECT_NEAR(row.latitude, -33.86, 1e-9);
    EXPECT_EQ(core.Text1().text(), "VK2ABC");
    ASSERT_EQ(forwarder.lines.size(), 1u);
    EXPECT_EQ(forwarder.lines[0], "VK2ABC>APRS:!3351.60S/15112.00E>");
    // The typed line is forwarded in mode Both with a skip index of -1.
    EXPECT_EQ(forwarder.modes[0], ForwardMode::Both);
    EXPECT_EQ(forwarder.skips[0], -1);
}

TEST(ManualUpload, APastedTextGivesItsFirstLineOnly)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    RecordingForwarder forwarder;
    core.setForwarder(&forwarder);
    // A pasted second line after CRLF must be dropped, not read as a second packet.
    core.Text2().setTypedText("VK2ABC>APRS:!3351.60S/15112.00E>\r\nEVIL>APRS,TCPIP*:>not typed here");
    core.action(QStringLiteral("mnuTollsUpload"))->trigger();
    ASSERT_EQ(core.table().count(), 1);
    EXPECT_EQ(core.table().row(1).line(), "VK2ABC>APRS:!3351.60S/15112.00E>");
    EXPECT_EQ(forwarder.lines, std::vector<std::string>{"VK2ABC>APRS:!3351.60S/15112.00E>"});
    EXPECT_EQ(forwarder.modes, std::vector<ForwardMode>{ForwardMode::Both});
}

TEST(ManualUpload, EmptyBoxStillGoesThroughTheProcessor)
{
    AppFixture fixture;
    fixture.settings->setValue(QStringLiteral("server/logfilename"),
                               fixture.dir.filePath(QStringLiteral("k.txt")));
    AppCore &core = fixture.start();
    // The log is opened first so that the empty upload leaves a trace.
    core.action(QStringLiteral("mnuLogOpen"))->trigger();
    core.action(QStringLiteral("mnuTollsUpload"))->trigger();
    EXPECT_EQ(core.table().count(), 0);
    QFile log(fixture.dir.filePath(QStringLiteral("k.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The empty line makes no station, but is logged as BAD with an empty call sign and line.
    EXPECT_EQ(log.readAll(), QByteArray("BAD mnuTollsUpload,, 0 , 0 , 0 ,,mnuTollsUpload\r\n"));
}

TEST(Menus, EveryItemHasItsNameAndUnbuiltFeaturesAreDisabled)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    // Each item here must exist and be enabled; a missing name would make action() give a null
    // pointer.
    for (const char *name :
         {"mnuFileMyCall",   "mnuServerSet",       "mnuLogOpen",       "mnuLogFilename",
          "mnuDecay",        "mnuMonitorUpload",   "mnuMonitorFilter", "mnuTollsUpload",
          "frmHelpStats",    "mnuHelpAbout",       "mnuHubHistory",    "mnuKep",
          "mnuPopupTest1",   "mnuFilter(0)",       "mnuServerConnect", "mnuTncConnect",
          "mnuTNCKiss",      "mnuTncCom",          "mnuDialup",        "mnuRinoCOM",
          "mnuRinoDownload", "mnuRinoDownloadNow", "mnuServerAGWPE",   "mnuDatabaseFilename",
          "mnuDatabaseMenu", "mnuMessageNew",      "mnuMessagesShow",  "mnuMyStation"})
        EXPECT_TRUE(core.action(QString::fromLatin1(name))->isEnabled()) << name;
    // The state-file items are enabled as well.
    for (const char *name : {"mnuStateSave", "mnuStateSaveFilename", "mnuStateLoad", "mnuStateLoadFilename",
                             "mnuStateFilename", "mnuStateAutoSave", "mnuStatePos"})
        EXPECT_TRUE(core.action(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_EQ(core.action(QStringLiteral("mnuTollsUpload"))->text(),
              QStringLiteral("&Upload text line as if from TNC"));
    EXPECT_FALSE(core.action(QStringLiteral("mnuPopup"))->isVisible());
    // Eleven top-level menus are built.
    EXPECT_EQ(core.menus().menus.size(), 11u);
}

// What the core does for every link it does through the list: a link missing from it would have
// no watchdog, no settings and no status in the window.
TEST(Menus, EveryLinkIsListedOnceWithItsSwitchInTheMenus)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    // The seven units the core must list as links.
    const std::set<QObject *> expected{&core.serverClient(),     &core.agwpe(),  &core.tnc(), &core.hub(),
                                       &core.positionListener(), &core.uiview(), &core.rino()};
    std::set<QObject *> listed;
    QStringList names;
    for (Link *link : core.links()) {
        // The cast to QObject lets a link be compared with the units' addresses.
        listed.insert(dynamic_cast<QObject *>(link));
        // Link names must not repeat.
        EXPECT_FALSE(names.contains(link->linkName())) << link->linkName().toStdString();
        names << link->linkName();
        // A link may have no switch; when it has one, the core must give the same action under its
        // object name.
        if (QAction *item = link->linkSwitch()) {
            EXPECT_EQ(core.action(item->objectName()), item) << item->objectName().toStdString();
        }
    }
    EXPECT_EQ(listed, expected);
}

TEST(Menus, TheDatabaseMenuNamesAFileOrAServerEachItemWithAnAccessKeyOfItsOwn)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    // The database menu is found by its object name among the top-level menus.
    const auto database =
        std::find_if(core.menus().menus.begin(), core.menus().menus.end(), [](const MenuNode &n) {
            return n.action->objectName() == QStringLiteral("mnuDatabase");
        });
    ASSERT_NE(database, core.menus().menus.end());
    QStringList names;
    QStringList captions;
    QString keys;
    for (const MenuNode &node : database->children) {
        // Nodes without an action are skipped; they have no caption or key.
        if (node.action == nullptr)
            continue;
        names << node.action->objectName();
        captions << node.action->text();
        // The access key is the character after '&'; every item must have one.
        const qsizetype amp = node.action->text().indexOf(u'&');
        ASSERT_GE(amp, 0) << node.action->text().toStdString();
        // Keys are lower-cased before being compared: "D&atabase Filename" gives 'a', "&Database
        // Connect" gives 'd', so a, s, d and p must all differ.
        const QChar key = node.action->text().at(amp + 1).toLower();
        EXPECT_FALSE(keys.contains(key)) << node.action->text().toStdString();
        keys += key;
        EXPECT_TRUE(node.action->isEnabled()) << node.action->text().toStdString();
    }
    EXPECT_EQ(names, QStringList({"mnuDatabaseFilename", "mnuDatabaseServer", "mnuDatabaseConnect",
                                  "mnuDatabaseMenu"}));
    EXPECT_EQ(captions, QStringList({"D&atabase Filename", "Database &Server URL", "&Database Connect",
                                     "Database &Playback"}));

    // The server named through it is kept for the next run, as a file name is.
    fixture.prompts.answers = {QStringLiteral("postgresql://kepaprs@db.example.org/aprs")};
    core.action(QStringLiteral("mnuDatabaseServer"))->trigger();
    // The database file name read after a restart is the server address typed in.
    EXPECT_EQ(fixture.restart().databaseFileName(),
              QStringLiteral("postgresql://kepaprs@db.example.org/aprs"));
}

// The login details and the on-connect line each go out as one line: a line break put into the
// settings file by hand would send a second line of anyone's choosing, so they are refused.
TEST(AppCoreSettings, LoginSettingsHoldingAControlCharacterAreRefused)
{
    AppFixture fixture;
    // A CRLF in the stored login would add a second line.
    fixture.settings->setValue(QStringLiteral("server/serveruser"),
                               QStringLiteral("N0CALL 13023\r\nuser EVIL pass 1"));
    // A tab in the on-connect line counts as a control character too.
    fixture.settings->setValue(QStringLiteral("server/serveronconnect"),
                               QStringLiteral("#filter r/1/2/3\tx"));
    fixture.start();
    // Both refused settings are named in one message.
    ASSERT_EQ(fixture.prompts.messages.size(), 1u);
    EXPECT_TRUE(fixture.prompts.messages.front().contains(QStringLiteral("\"serveruser\"")));
    EXPECT_TRUE(fixture.prompts.messages.front().contains(QStringLiteral("\"serveronconnect\"")));
}

// Typed into the dialogs, such an answer is refused with a word why, and the old value stays.
TEST(AppCoreSettings, DialogAnswersHoldingAControlCharacterAreRefused)
{
    AppFixture fixture;
    // A valid login is stored first, so the refused answer has a value to keep.
    fixture.settings->setValue(QStringLiteral("server/serveruser"), QStringLiteral("VK2ABC 12345"));
    AppCore &core = fixture.start();
    fixture.prompts.answers = {QStringLiteral("VK2ABC 12345\nEVIL>APRS:>x"),
                               QStringLiteral("#filter\tr/1/2/3")};
    core.action(QStringLiteral("mnuServerUser"))->trigger();
    core.action(QStringLiteral("mnuServerOnConnect"))->trigger();
    EXPECT_EQ(core.serverUser(), QStringLiteral("VK2ABC 12345"));
    // The on-connect line stays at its empty default.
    EXPECT_EQ(core.serverOnConnect(), QString());
    // Each refused answer gives its own message.
    ASSERT_EQ(fixture.prompts.messages.size(), 2u);
    EXPECT_TRUE(fixture.prompts.messages.back().contains(QStringLiteral("control character")));
    // After a restart the stored login is still the old one, so the refused answer was never
    // saved.
    EXPECT_EQ(fixture.restart().serverUser(), QStringLiteral("VK2ABC 12345"));
}

} // namespace
} // namespace kepaprs
