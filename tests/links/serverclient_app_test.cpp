// The internet server link inside the whole core, and inside the program as a user starts it.
#include "appfixture.h"
#include "freeport.h"
#include "hubclient.h"
#include "loopbackpeer.h"
#include "programrun.h"
#include "recordingforwarder.h"
#include "stations/lineforwarder.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::Forwarded;
using testing::LoopbackPeer;
using testing::RecordingForwarder;

const QByteArray kLogin = "user N0CALL pass 12345 VERS KepAPRS 1.0.109\n\r\n";
const QByteArray kOnConnect = "#filter r/-33.9/151.2/100\n\r\n";
const QByteArray kStation = "N0CALL-9>APRS,TCPIP*,qAC,T2TEST:!4903.50N/07201.75W-on the air";

class ServerLinkInCore : public ::testing::Test {
protected:
    ServerLinkInCore()
    {
        fixture.settings->setValue(QStringLiteral("server/servername"), peer.address());
        fixture.settings->setValue(QStringLiteral("server/serveruser"), QStringLiteral("N0CALL 12345"));
        fixture.settings->setValue(QStringLiteral("server/serveronconnect"),
                                   QStringLiteral("#filter r/-33.9/151.2/100"));
    }
    AppCore &startConnected(const QString &commandLine)
    {
        const int connection = peer.accepted + 1;
        AppCore &core = fixture.start(commandLine);
        core.setForwarder(&forwarder);
        EXPECT_TRUE(peer.waitForClient(connection));
        EXPECT_TRUE(peer.waitForReceived(kLogin + kOnConnect));
        return core;
    }

    AppFixture fixture;
    LoopbackPeer peer;
    RecordingForwarder forwarder;
};

TEST_F(ServerLinkInCore, TheConnectKeywordLogsInAndLinesReachTheStationTable)
{
    AppCore &core = startConnected(QStringLiteral("connect"));
    EXPECT_TRUE(fixture.checked("mnuServerConnect"));
    EXPECT_EQ(peer.received, kLogin + kOnConnect);

    peer.send(kStation + "\r\n");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return core.table().FindStationRow("N0CALL-9") > 0; }, LoopbackPeer::kWaitMs));
    const StationRow &row = core.table().row(core.table().FindStationRow("N0CALL-9"));
    EXPECT_EQ(row.dataSource, "TCP Client");
    EXPECT_EQ(row.line(), kStation.toStdString());
    EXPECT_EQ(forwarder.lines.back(), (Forwarded{kStation.toStdString(), ForwardMode::ClientsOnly, -1}));

    // The same keyword's "NO" form is a click that switches the link off.
    core.ProcessCommandLine(QStringLiteral("NOCONNECT"));
    EXPECT_FALSE(fixture.checked("mnuServerConnect"));
    EXPECT_EQ(core.serverClient().state(), ServerClient::State::Closed);
}

TEST_F(ServerLinkInCore, TheKeepAliveGoesOutOnlyWhileIconsDecay)
{
    for (const bool decay : {false, true}) {
        SCOPED_TRACE(decay);
        AppCore &core = startConnected(decay ? QStringLiteral("connect decay") : QStringLiteral("connect"));
        core.decayTick();
        // A line sent after the tick shows that everything the tick sent has arrived.
        core.serverClient().SendToServer("A>B:after the tick");
        const QByteArray expected =
            kLogin + kOnConnect + (decay ? QByteArray("PING\r\n") : QByteArray()) + "A>B:after the tick\r\n";
        ASSERT_TRUE(peer.waitForReceived(expected));
        EXPECT_EQ(peer.received, expected);
        fixture.core.reset();
    }
}

TEST_F(ServerLinkInCore, TheSecondTimerConnectsAgainAfterTheServerComesBack)
{
    AppCore &core = startConnected(QStringLiteral("connect"));
    const quint16 port = peer.port();
    peer.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.serverClient().state() != ServerClient::State::Connected; },
                                LoopbackPeer::kWaitMs));
    ASSERT_TRUE(peer.listen(port));
    core.watchdogTick();
    ASSERT_TRUE(peer.waitForClient(2));
    ASSERT_TRUE(peer.waitForReceived(kLogin + kOnConnect));
}

// The built program, started as a user would with a settings file naming the server.
TEST(ServerLinkInProgram, TheConnectKeywordLogsInAndTheServersLinesAreLogged)
{
    LoopbackPeer peer;
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const QString logName = program.homeFile(QStringLiteral("kepaprs-log.txt"));
    ASSERT_TRUE(program.start({{QStringLiteral("server/servername"), peer.address()},
                               {QStringLiteral("server/serveruser"), QStringLiteral("N0CALL 12345")},
                               {QStringLiteral("server/logfilename"), logName}},
                              {QStringLiteral("connect"), QStringLiteral("log")}));

    ASSERT_TRUE(peer.waitForClient(1));
    // No on-connect line is set: it goes out empty.
    const QByteArray expected = kLogin + "\n\r\n";
    ASSERT_TRUE(peer.waitForReceived(expected));
    EXPECT_EQ(peer.received, expected);

    peer.send(kStation + "\r\n");
    // The map output logs every station it handles, after its data source.
    const auto logged = [&] {
        QFile log(logName);
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("TCP Client,N0CALL-9,");
    };
    EXPECT_TRUE(QTest::qWaitFor(logged, LoopbackPeer::kWaitMs));
}

// Without login details of the user's own the program logs in receive-only, once per connection
// however many comments the server sends, and what the hub's clients send does not go up; with
// details of the user's own it does.
TEST(ServerLinkInProgram, WithoutLoginDetailsItLogsInOnceReceiveOnlyAndSendsNothingUp)
{
    const std::string up = "VK2ABC-7>APRS:!3400.00S/15100.00E-from a hub client";
    const struct {
        const char *user; // none: nothing stored
        QByteArray login;
        bool goesUp;
    } cases[] = {
        {nullptr, "user N0CALL pass -1 VERS KepAPRS 1.0.109\n\r\n", false},
        {"VK2ABC 12345", "user VK2ABC pass 12345 VERS KepAPRS 1.0.109\n\r\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.login.toStdString());
        LoopbackPeer peer;
        const quint16 hubPort = testing::FreeTcpPort();
        testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
        testing::ProgramRun::Settings settings{{QStringLiteral("server/servername"), peer.address()},
                                               {QStringLiteral("hub/port"), hubPort}};
        if (c.user != nullptr)
            settings.emplace_back(QStringLiteral("server/serveruser"), QString::fromLatin1(c.user));
        ASSERT_TRUE(program.start(settings, {QStringLiteral("connect"), QStringLiteral("hub")}));
        ASSERT_TRUE(peer.waitForClient(1));
        ASSERT_TRUE(peer.waitForReceived(c.login + "\n\r\n"));
        peer.send("# logresp N0CALL unverified, server T2TEST\r\n# aprsc 2.1.x keepalive\r\n");

        const auto sender = testing::ConnectWhenListening(hubPort);
        const auto watcher = testing::ConnectWhenListening(hubPort);
        ASSERT_TRUE(sender && watcher);
        const auto heard = [&](const std::string &line) {
            return QTest::qWaitFor(
                [&] {
                    return std::find(watcher->lines.begin(), watcher->lines.end(), line) !=
                           watcher->lines.end();
                },
                LoopbackPeer::kWaitMs);
        };
        // A client the hub may send up for.
        sender->sendLine("user VK2ABC pass 21931");
        sender->sendLine(up);
        ASSERT_TRUE(heard(up));
        // Once a server line that came after it has reached the hub too, whatever the program
        // sent up for the client's line has arrived.
        const std::string marker = "VK2XYZ>APRS:>after the hub line";
        peer.send(QByteArray::fromStdString(marker) + "\r\n");
        ASSERT_TRUE(heard(marker));
        const QByteArray expected =
            c.login + "\n\r\n" + (c.goesUp ? QByteArray::fromStdString(up) + "\r\n" : QByteArray());
        ASSERT_TRUE(peer.waitForReceived(expected));
        EXPECT_EQ(peer.received, expected);
    }
}

} // namespace
} // namespace kepaprs
