// The hub as other programs meet it: the built program started as a user starts it, and real
// APRS programs connecting to it on loopback.
#include "appfixture.h"
#include "freeport.h"
#include "hubclient.h"
#include "links/hubserver.h"
#include "peerscript.h"
#include "programrun.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::HubClient;

constexpr const char *kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

bool Has(const HubClient &client, const std::string &text)
{
    return std::any_of(client.lines.begin(), client.lines.end(),
                       [&](const std::string &line) { return line.find(text) != std::string::npos; });
}

TEST(HubProgram, TheBuiltProgramServesItsHubAndTrackerPortsFromItsSettings)
{
    const quint16 hubPort = testing::FreeTcpPort();
    const quint16 trackerPort = testing::FreeTcpPort();
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    ASSERT_TRUE(program.start(
        {{QStringLiteral("hub/port"), hubPort}, {QStringLiteral("hub/trackerport"), trackerPort}},
        {QStringLiteral("hub"), QStringLiteral("gprs")}));

    // The program is up once its hub port answers.
    const std::unique_ptr<HubClient> client = testing::ConnectWhenListening(hubPort);
    ASSERT_TRUE(client);
    HubClient tracker(trackerPort);
    ASSERT_TRUE(tracker.waitConnected());
    tracker.sendLine("#CONNECT,N0CALL-9");
    tracker.sendLine(kRmc);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Has(*client, std::string("N0CALL-9>APRS:") + kRmc); }, 20000));
}

// One KepAPRS as the internet server of another: the hub's greeting sets the second's login going,
// the first verifies it, and what a verified client of the second sends goes up to the first and
// on to its clients. The first's own comments stay between the two programs.
TEST(HubProgram, AKepAprsLogsInToAnotherKepAprsHubVerified)
{
    const quint16 upperPort = testing::FreeTcpPort();
    const quint16 lowerPort = testing::FreeTcpPort();
    ASSERT_TRUE(upperPort != 0 && lowerPort != 0);
    testing::ProgramRun upper(QStringLiteral(KEPAPRS_PROGRAM));
    const QString upperLog = upper.homeFile(QStringLiteral("log.txt"));
    ASSERT_TRUE(upper.start(
        {{QStringLiteral("hub/port"), upperPort}, {QStringLiteral("server/logfilename"), upperLog}},
        {QStringLiteral("hub"), QStringLiteral("log")}));
    const std::unique_ptr<HubClient> upperWatcher = testing::ConnectWhenListening(upperPort);
    ASSERT_TRUE(upperWatcher);

    testing::ProgramRun lower(QStringLiteral(KEPAPRS_PROGRAM));
    ASSERT_TRUE(
        lower.start({{QStringLiteral("server/servername"), QStringLiteral("127.0.0.1:%1").arg(upperPort)},
                     {QStringLiteral("server/serveruser"), QStringLiteral("W1AW 25988")},
                     {QStringLiteral("hub/port"), lowerPort}},
                    {QStringLiteral("hub"), QStringLiteral("connect")}));
    const std::unique_ptr<HubClient> lowerWatcher = testing::ConnectWhenListening(lowerPort);
    ASSERT_TRUE(lowerWatcher);
    const auto logged = [&] {
        QFile log(upperLog);
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("login W1AW verified");
    };
    ASSERT_TRUE(QTest::qWaitFor(logged, 30000));

    HubClient client(lowerPort);
    ASSERT_TRUE(client.waitConnected());
    client.sendLine("user K1ABC pass 14993");
    client.sendLine("K1ABC>APRS:>via the lower hub");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Has(*upperWatcher, "K1ABC>APRS:>via the lower hub"); }, 30000));
    EXPECT_EQ(lowerWatcher->lines, std::vector<std::string>{"K1ABC>APRS:>via the lower hub"});
}

// Dire Wolf and aprx, run by the scripts in tests/peers; each test needs only its own program.
class HubPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.start();
        core().hub().setHubPort(0);
        core().ProcessCommandLine(QStringLiteral("HUB"));
        ASSERT_TRUE(core().hub().hubListening());
    }

    void TearDown() override
    {
        for (const auto &[script, dir] : started)
            run(script, {QStringLiteral("stop"), QStringLiteral("--dir"), dir}, 30000);
    }

    AppCore &core() { return *fixture.core; }
    QString hubAddress() { return QStringLiteral("127.0.0.1:%1").arg(core().hub().hubPort()); }

    int run(const QString &script, const QStringList &args, int timeoutMs)
    {
        return testing::RunPeerScript(script, args, timeoutMs, output);
    }

    int start(const QString &script, QStringList args, int timeoutMs)
    {
        const QString dir = temp.filePath(script);
        started.emplace_back(script, dir);
        args << QStringLiteral("--dir") << dir;
        return run(script, QStringList{QStringLiteral("start")} + args, timeoutMs);
    }

    AppFixture fixture;
    QTemporaryDir temp;
    std::string output;
    std::vector<std::pair<QString, QString>> started;
};

TEST_F(HubPeers, LinesHeardByAnIgateReachTheTableTheClientsAndLaterClientsDumps)
{
    if (const std::string missing = testing::MissingDireWolf(); !missing.empty())
        GTEST_SKIP() << "not installed: " << missing;
    HubClient reader(core().hub().hubPort());
    ASSERT_TRUE(reader.waitConnected());
    ASSERT_EQ(start(QStringLiteral("direwolf-peer.sh"),
                    // An IGate must have a call of its own before it passes on what it hears.
                    {QStringLiteral("--mycall"), QStringLiteral("K1IGT-10"), QStringLiteral("--igserver"),
                     hubAddress(), QStringLiteral("--iglogin"), QStringLiteral("K1IGT-10 9620"),
                     QStringLiteral("--agw"), QString::number(testing::FreeTcpPort()),
                     QStringLiteral("--kiss"), QStringLiteral("0")},
                    120000),
              0)
        << output;
    // The hub takes its login as an internet server would; no other client sees it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return core().hub().pool().isVerified(1); }, 30000));

    ASSERT_EQ(run(QStringLiteral("direwolf-peer.sh"),
                  {QStringLiteral("send"), QStringLiteral("--dir"), started.back().second,
                   QStringLiteral("K1ABC-9>APRS,WIDE1-1:!4903.50N/07201.75W-via the igate")},
                  60000),
              0)
        << output;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Has(reader, "K1ABC-9>APRS"); }, 20000));
    EXPECT_TRUE(Has(reader, "via the igate"));
    EXPECT_NE(core().table().FindStationRow("K1ABC-9"), 0);

    HubClient later(core().hub().hubPort());
    ASSERT_TRUE(later.waitConnected());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Has(later, "K1ABC-9>APRS"); }, 20000));
    EXPECT_FALSE(Has(reader, "user K1IGT-10"));
}

TEST_F(HubPeers, AnAprsIsClientLogsInAndAReadOnlyClientIsServed)
{
    if (const std::string missing = testing::MissingAprx(); !missing.empty())
        GTEST_SKIP() << "not installed: " << missing;
    HubClient reader(core().hub().hubPort());
    ASSERT_TRUE(reader.waitConnected());
    const int before = core().hub().pool().openCount();
    const QStringList aprx = {QStringLiteral("--is"), hubAddress(), QStringLiteral("--tnc2-tcp"),
                              hubAddress()};
    // On a loaded machine aprx now and then ends at start-up before it connects; its script then
    // says so and stops it. One more start tells that apart from a hub that turns it away.
    if (start(QStringLiteral("aprx-peer.sh"), aprx, 120000) != 0) {
        const std::string first = output;
        ASSERT_EQ(start(QStringLiteral("aprx-peer.sh"), aprx, 120000), 0) << first << output;
    }
    // Both of its connections are served as hub clients; its login (receive-only, passcode -1) is
    // the hub's own business.
    ASSERT_TRUE(QTest::qWaitFor([&] { return core().hub().pool().openCount() >= before + 2; }, 30000));

    // What a client sends reaches aprx's reading connection: aprx takes it as heard on the air
    // and gates it back over its login connection, marked with its call. It discards the first
    // line after connecting, so a second line follows.
    HubClient writer(core().hub().hubPort());
    ASSERT_TRUE(writer.waitConnected());
    writer.sendLine("N1ABC>APRS,WIDE1-1:!4903.50N/07201.75W-first through the hub");
    writer.sendLine("N1ABD>APRS,WIDE1-1:!4903.60N/07201.85W-second through the hub");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Has(reader, "qAR,N0TEST-11:"); }, 30000));
    EXPECT_FALSE(Has(reader, "user N0TEST-11"));
}

// An IGate counts on its server's comments to know the link is alive. aprx with an 8 s heartbeat
// timeout keeps its one connection to an idle hub that sends a keep-alive every 3 s (20 s in use)
// for 14 s: the hub's keep-alives are its heartbeat.
TEST_F(HubPeers, AnIgateWithAShortHeartbeatStaysConnectedToAnIdleHub)
{
    if (const std::string missing = testing::MissingAprx(); !missing.empty())
        GTEST_SKIP() << "not installed: " << missing;
    // Its reading connection goes to a port of the test's own that stays quiet.
    QTcpServer quiet;
    ASSERT_TRUE(quiet.listen(QHostAddress::LocalHost));
    const QStringList aprx = {QStringLiteral("--is"),
                              hubAddress(),
                              QStringLiteral("--tnc2-tcp"),
                              QStringLiteral("127.0.0.1:%1").arg(quiet.serverPort()),
                              QStringLiteral("--heartbeat-timeout"),
                              QStringLiteral("8")};
    core().hub().setKeepAliveInterval(3000);
    if (start(QStringLiteral("aprx-peer.sh"), aprx, 120000) != 0) {
        const std::string first = output;
        ASSERT_EQ(start(QStringLiteral("aprx-peer.sh"), aprx, 120000), 0) << first << output;
    }
    const auto logins = [&] {
        QFile out(temp.filePath(QStringLiteral("aprx-peer.sh/aprx.out")));
        return out.open(QIODevice::ReadOnly) ? out.readAll().count(" user N0TEST-11 pass ") : -1;
    };
    ASSERT_EQ(logins(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core().hub().pool().openCount() == 1; }, 30000));
    // Longer than the heartbeat timeout and half again: a hub without keep-alives loses aprx here.
    QTest::qWait(14000);
    EXPECT_EQ(logins(), 1);
    EXPECT_EQ(core().hub().pool().openCount(), 1);
}

} // namespace
} // namespace kepaprs
