// The built program as strangers meet it: every way in that is not the user's own (the packet
// engine's air, hub clients with and without a passcode, trackers listed and not, HTTP posts with
// and without one) tries to put lines on the internet server under the user's login. What reaches
// the server, and what the other hub clients see, is checked line by line.
#include "agwpeframes.h"
#include "freeport.h"
#include "httpreport.h"
#include "hubclient.h"
#include "listeningsockets.h"
#include "loopbackpeer.h"
#include "programrun.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::HubClient;
using testing::LoopbackPeer;

constexpr int kWaitMs = 20000;
constexpr const char *kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

// The packet engine's side: takes the program's connection and sends it what the radio heard.
class Engine {
public:
    Engine()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection,
                         [this] { socket = server.nextPendingConnection(); });
    }
    bool waitMonitoring()
    {
        return QTest::qWaitFor([&] { return socket != nullptr && socket->bytesAvailable() >= 36; }, kWaitMs);
    }
    void heard(std::string_view line)
    {
        socket->write(testing::MonitorFrame(line));
        socket->flush();
    }
    QTcpServer server;
    QTcpSocket *socket = nullptr;
};

// The lines the server received after the login, without their ends.
std::vector<std::string> PacketsAtServer(const QByteArray &received)
{
    std::vector<std::string> lines;
    for (const QByteArray &line : received.split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (!text.isEmpty() && !text.startsWith("user "))
            lines.push_back(text.toStdString());
    }
    return lines;
}

TEST(NetworkEdge, OnlyWhatTheUserMeantGoesUpUnderTheirLogin)
{
    if (!testing::HaveCurl())
        GTEST_SKIP() << "curl is not installed";
    LoopbackPeer server;
    Engine engine;
    const quint16 hubPort = testing::FreeTcpPort();
    const quint16 trackerPort = testing::FreeTcpPort();
    const quint16 httpPort = testing::FreeTcpPort();
    ASSERT_TRUE(hubPort != 0 && trackerPort != 0 && httpPort != 0);
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    ASSERT_TRUE(program.start({{QStringLiteral("server/servername"), server.address()},
                               {QStringLiteral("server/serveruser"), QStringLiteral("N0CALL 13023")},
                               {QStringLiteral("agwpe/port"), engine.server.serverPort()},
                               {QStringLiteral("hub/port"), hubPort},
                               {QStringLiteral("hub/trackerport"), trackerPort},
                               {QStringLiteral("hub/trackers"), QStringLiteral("TRK-OK")},
                               {QStringLiteral("hub/address"), QStringLiteral("127.0.0.1")},
                               {QStringLiteral("zerero/port"), httpPort},
                               {QStringLiteral("zerero/address"), QStringLiteral("127.0.0.1")}},
                              {QStringLiteral("connect"), QStringLiteral("agwpe"), QStringLiteral("hub"),
                               QStringLiteral("gprs"), QStringLiteral("zerero")}));
    ASSERT_TRUE(server.waitForClient());
    ASSERT_TRUE(engine.waitMonitoring());
    // The login answers the server's greeting: once it is in, the greeting has been passed on, and
    // the watcher sees only what the steps below send.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.contains("user N0CALL pass 13023"); }, kWaitMs));
    auto watcher = testing::ConnectWhenListening(hubPort);
    ASSERT_TRUE(watcher);

    // Every listener keeps to the address it was given.
    const auto sockets = testing::ListeningSockets(program.process().processId());
    ASSERT_EQ(sockets.size(), 3u);
    for (const auto &socket : sockets)
        EXPECT_EQ(socket.address, QHostAddress(QHostAddress::LocalHost)) << socket.port;

    std::vector<std::unique_ptr<HubClient>> clients;
    const auto client = [&](quint16 port, const char *login, const char *answer) -> HubClient & {
        HubClient &c = *clients.emplace_back(std::make_unique<HubClient>(port));
        EXPECT_TRUE(c.waitConnected());
        if (login != nullptr) {
            c.sendLine(login);
            EXPECT_TRUE(c.waitLines(1)) << login;
            EXPECT_EQ(c.lines.front(), answer);
        }
        return c;
    };
    HubClient &stranger =
        client(hubPort, "user W1AW pass 1 vers evil 1.0", "# logresp W1AW unverified, server KEPAPRS");
    HubClient &verified =
        client(hubPort, "user W1AW pass 25988 vers test 1.0", "# logresp W1AW verified, server KEPAPRS");
    HubClient &unlisted = client(trackerPort, nullptr, nullptr);
    HubClient &listed = client(trackerPort, nullptr, nullptr);

    const struct {
        const char *what;
        std::function<void()> act;
        std::string seen; // by the other hub clients
        bool up;          // the same line reaches the internet server
    } steps[] = {
        {"heard on the air", [&] { engine.heard("K1AAA>APRS,WIDE1-1:>heard"); }, "K1AAA>APRS,WIDE1-1:>heard",
         true},
        {"heard, but came from the internet", [&] { engine.heard("K1BBB>APRS,TCPIP*:>internet"); },
         "K1BBB>APRS,TCPIP*:>internet", false},
        {"heard, but asked to stay on the air", [&] { engine.heard("K1CCC>APRS,WIDE1-1,NOGATE:>stay"); },
         "K1CCC>APRS,WIDE1-1,NOGATE:>stay", false},
        {"heard with a second packet hidden after a CR",
         [&] { engine.heard("K1DDD>APRS:x\rEVIL>APRS,TCPIP*:>forged"); }, "K1DDD>APRS:x", true},
        {"a stranger's filter and packet",
         [&] {
             stranger.sendLine("#filter r/0/0/1");
             stranger.sendLine("K1EEE>APRS:>stranger");
         },
         "K1EEE>APRS:>stranger", false},
        {"a verified client's packet", [&] { verified.sendLine("K1FFF>APRS:>verified"); },
         "K1FFF>APRS:>verified", true},
        {"an unlisted tracker",
         [&] {
             unlisted.sendLine("#CONNECT,TRK-NO,secret");
             unlisted.sendLine(kRmc);
         },
         std::string("TRK-NO>APRS:") + kRmc, false},
        {"a listed tracker",
         [&] {
             listed.sendLine("#NID,TRK-OK");
             listed.sendLine(kRmc);
         },
         std::string("TRK-OK>APRS:") + kRmc, true},
        {"a report without its passcode",
         [&] {
             EXPECT_EQ(
                 testing::HttpReport(httpPort, QStringLiteral("UN=K1GGG&PW=1&CDS=!4903.50N/07201.75W-")),
                 "<html>GPSOK</html>\r\n");
         },
         "K1GGG>APRS:!4903.50N/07201.75W-", false},
        {"a report with its passcode",
         [&] {
             EXPECT_EQ(
                 testing::HttpReport(httpPort, QStringLiteral("UN=W1AW-7&PW=25988&CDS=!4903.50N/07201.75W-")),
                 "<html>GPSOK</html>\r\n");
         },
         "W1AW-7>APRS:!4903.50N/07201.75W-", true},
        {"the end", [&] { verified.sendLine("K1ZZZ>APRS:>end"); }, "K1ZZZ>APRS:>end", true},
    };
    std::vector<std::string> seen;
    std::vector<std::string> up;
    for (const auto &step : steps) {
        step.act();
        seen.push_back(step.seen);
        if (step.up)
            up.push_back(step.seen);
        ASSERT_TRUE(watcher->waitLines(seen.size(), kWaitMs)) << step.what;
        EXPECT_EQ(watcher->lines.back(), step.seen) << step.what;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.contains("K1ZZZ>APRS:>end\r\n"); }, kWaitMs));
    EXPECT_EQ(PacketsAtServer(server.received), up);
    // Nothing but the packets above came to the watcher: no login, comment or raw sentence.
    EXPECT_EQ(watcher->lines, seen);
}

} // namespace
} // namespace kepaprs
