// The hub on loopback with the program's core behind it: plain clients and trackers connect on
// ports the system chooses and see what the lines they send become.
#include "appfixture.h"
#include "hubclient.h"
#include "links/hubserver.h"
#include "stations/stationrow.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::HubClient;
using testing::RecordingUplink;

constexpr const char *kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

class HubServerTest : public ::testing::Test {
protected:
    HubServerTest()
    {
        fixture.start();
        hub().setUplink(&uplink);
        hub().setHubPort(0);
        hub().setTrackerPort(0);
        core().ProcessCommandLine(QStringLiteral("HUB GPRS"));
    }

    AppCore &core() { return *fixture.core; }
    HubServer &hub() { return core().hub(); }
    ClientPool &pool() { return hub().pool(); }

    // A client that is connected and counted by the pool.
    std::unique_ptr<HubClient> connect(bool tracker = false, qint64 readBuffer = 0)
    {
        const int before = pool().openCount();
        auto client =
            std::make_unique<HubClient>(tracker ? hub().trackerPort() : hub().hubPort(), readBuffer);
        EXPECT_TRUE(client->waitConnected());
        EXPECT_TRUE(QTest::qWaitFor([&] { return pool().openCount() > before; }, 10000));
        return client;
    }

    void upload(const std::string &line)
    {
        std::string copy = line;
        core().Processline(copy, "test");
    }

    AppFixture fixture;
    RecordingUplink uplink;
};

TEST_F(HubServerTest, ListenersFollowTheirItems)
{
    EXPECT_TRUE(fixture.checked("mnuHubListening"));
    EXPECT_TRUE(fixture.checked("mnuGPRSlistening"));
    EXPECT_TRUE(hub().hubListening());
    EXPECT_TRUE(hub().trackerListening());
    core().action(QStringLiteral("mnuHubListening"))->trigger();
    EXPECT_FALSE(hub().hubListening());
    EXPECT_TRUE(hub().trackerListening());
}

TEST_F(HubServerTest, AClientsLineGoesToTheOthersAndTheServerButNotBack)
{
    auto a = connect();
    auto b = connect();
    auto c = connect();
    const std::string line = "K1ABC>APRS:!4903.50N/07201.75W-from a";
    a->sendLine(line);
    ASSERT_TRUE(b->waitLines(1));
    ASSERT_TRUE(c->waitLines(1));
    EXPECT_EQ(b->lines, std::vector<std::string>{line});
    EXPECT_EQ(c->lines, std::vector<std::string>{line});
    EXPECT_EQ(uplink.lines, std::vector<std::string>{line});
    // The next line a receives is b's: nothing of its own came before it.
    b->sendLine("K1XYZ>APRS:>from b");
    ASSERT_TRUE(a->waitLines(1));
    EXPECT_EQ(a->lines, std::vector<std::string>{"K1XYZ>APRS:>from b"});
    EXPECT_NE(core().table().FindStationRow("K1ABC"), 0);
}

TEST_F(HubServerTest, TrackerLinesBecomeAprsLinesUnderTheTrackersId)
{
    const std::string rmcTail = std::string(kRmc).substr(1);
    const struct {
        const char *what;
        std::vector<std::string> sent;
        std::string station;
        std::vector<std::string> seen; // by a hub client, in order
    } cases[] = {
        {"#CONNECT, cut at the comma, #GP becomes $GP",
         {"#CONNECT,N0CALL-9,pw", "#" + rmcTail},
         "N0CALL-9",
         {"#CONNECT,N0CALL-9,pw", "N0CALL-9>APRS:" + std::string(kRmc), kRmc}},
        {"#NID, without a comma takes the rest",
         {"#NID,TRK-1", kRmc},
         "TRK-1",
         {"#NID,TRK-1", "TRK-1>APRS:" + std::string(kRmc), kRmc}},
        {"## becomes $",
         {"#NID,TRK-2", "##" + rmcTail},
         "TRK-2",
         {"#NID,TRK-2", "TRK-2>APRS:" + std::string(kRmc), kRmc}},
        {"before an ID only the plain path", {kRmc}, "", {kRmc}},
    };
    for (const auto &c : cases) {
        // The stations of the cases before come first, in the dump.
        const auto dumped = static_cast<std::size_t>(core().table().count());
        auto watcher = connect();
        ASSERT_TRUE(watcher->waitLines(dumped)) << c.what;
        auto tracker = connect(true);
        for (const std::string &line : c.sent)
            tracker->sendLine(line);
        ASSERT_TRUE(watcher->waitLines(dumped + c.seen.size())) << c.what;
        EXPECT_EQ(std::vector<std::string>(watcher->lines.begin() + static_cast<std::ptrdiff_t>(dumped),
                                           watcher->lines.end()),
                  c.seen)
            << c.what;
        if (!c.station.empty()) {
            const std::int32_t row = core().table().FindStationRow(c.station);
            ASSERT_NE(row, 0) << c.what;
            EXPECT_EQ(core().table().row(row).dataSource, "GPRS Tracker") << c.what;
        }
        EXPECT_TRUE(tracker->lines.empty()) << c.what;
        watcher.reset();
        tracker.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pool().openCount() == 0; }, 10000)) << c.what;
    }
}

TEST_F(HubServerTest, TrackersReceiveNeitherTheDumpNorForwardedLines)
{
    upload("K1ABC>APRS:!4903.50N/07201.75W-");
    auto tracker = connect(true);
    auto a = connect();
    auto b = connect();
    ASSERT_TRUE(a->waitLines(1)); // the dump
    a->sendLine("K1XYZ>APRS:>to everyone");
    ASSERT_TRUE(b->waitLines(2));
    hub().ForwardLine("K1QQQ>APRS:>from elsewhere", 3, -1);
    ASSERT_TRUE(b->waitLines(3));
    QTest::qWait(100);
    EXPECT_EQ(tracker->received, 0);
}

TEST_F(HubServerTest, ANewConnectionWithTheSameIdReplacesTheOld)
{
    auto first = connect(true);
    auto other = connect(true);
    first->sendLine("#CONNECT,N0CALL-9");
    other->sendLine("#CONNECT,N0CALL-7");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool().tag(0) == "N0CALL-9" && pool().tag(1) == "N0CALL-7"; }));
    auto second = connect(true);
    second->sendLine("#NID,N0CALL-9");
    EXPECT_TRUE(first->waitClosed());
    EXPECT_EQ(other->socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(pool().openCount(), 2);
}

TEST_F(HubServerTest, AnAnnouncementWithoutAnIdClosesNoHubClient)
{
    auto a = connect();
    auto tracker = connect(true);
    tracker->sendLine("#NID,");
    tracker->sendLine("K1XYZ>APRS:>after");
    ASSERT_TRUE(a->waitLines(2));
    EXPECT_EQ(a->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(HubServerTest, TheLowestFreeIndexIsTakenAndStartsEmpty)
{
    auto zero = connect();
    auto one = connect();
    zero->send("half a line without an end");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool().bufferedBytes() > 0; }));
    zero.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool().openCount() == 1; }));
    EXPECT_EQ(pool().bufferedBytes(), 0);
    auto next = connect();
    EXPECT_TRUE(pool().isConnected(0));
    EXPECT_EQ(pool().size(), 2);
    // The reused element has nothing of the last client's half line.
    next->sendLine("K1XYZ>APRS:>whole");
    ASSERT_TRUE(one->waitLines(1));
    EXPECT_EQ(one->lines, std::vector<std::string>{"K1XYZ>APRS:>whole"});
}

TEST_F(HubServerTest, TheDumpSendsTheLastLineOfEveryStation)
{
    auto early = connect();
    auto probe = connect();
    probe->sendLine("K1XYZ>APRS:>sync");
    ASSERT_TRUE(early->waitLines(1));
    EXPECT_EQ(early->lines, std::vector<std::string>{"K1XYZ>APRS:>sync"}); // an empty table dumps nothing

    upload("K1ABC>APRS:!4903.50N/07201.75W-first");
    upload("K1DEF>APRS:!4903.50N/07201.75W-other");
    upload("K1ABC>APRS:!4903.50N/07201.75W-second");
    std::vector<std::string> rows;
    for (std::int32_t r = 1; r <= core().table().count(); ++r)
        rows.emplace_back(core().table().row(r).line());
    ASSERT_EQ(rows.size(), 2u);
    auto later = connect();
    ASSERT_TRUE(later->waitLines(rows.size()));
    EXPECT_EQ(later->lines, rows);
}

TEST_F(HubServerTest, ALargeDumpIsSentAsTheClientReadsAndLinesFollowIt)
{
    constexpr int kStations = 100000;
    for (int i = 0; i < kStations; ++i)
        upload("S" + std::to_string(i) + ">APRS:!4903.50N/07201.75W-a station with some comment text");
    ASSERT_EQ(core().table().count(), kStations);
    auto client = connect();
    // Lines forwarded while the dump is under way wait behind it.
    for (int i = 0; i < 100; ++i)
        hub().ForwardLine("LATE>APRS:>" + std::to_string(i), 2, -1);
    EXPECT_LT(pool().bufferedBytes(), ClientPool::kSendCap);
    ASSERT_TRUE(client->waitLines(kStations + 100, 60000));
    EXPECT_EQ(client->lines[0].substr(0, 3), "S0>");
    EXPECT_EQ(client->lines[kStations - 1].substr(0, 7), "S99999>");
    EXPECT_EQ(client->lines[kStations], "LATE>APRS:>0");
    EXPECT_EQ(client->lines.back(), "LATE>APRS:>99");
    EXPECT_TRUE(pool().isConnected(0));
    EXPECT_EQ(pool().bufferedBytes(), 0);
}

TEST_F(HubServerTest, AHundredAndOneClientsGetEveryLineAndTheNextIsRefused)
{
    std::vector<std::unique_ptr<HubClient>> clients;
    for (int i = 0; i < ClientPool::kMaxClients; ++i)
        clients.push_back(connect());
    HubClient extra(hub().hubPort());
    EXPECT_TRUE(extra.waitClosed());
    EXPECT_EQ(pool().openCount(), ClientPool::kMaxClients);
    EXPECT_NE(hub().statusText().indexOf(QStringLiteral("refused")), -1);

    constexpr int kBatches = 20, kPerBatch = 50;
    for (int b = 0; b < kBatches; ++b) {
        for (int i = 0; i < kPerBatch; ++i)
            hub().ForwardLine("K1ABC>APRS:>line " + std::to_string(b * kPerBatch + i), 2, -1);
        for (auto &client : clients)
            ASSERT_TRUE(client->waitLines(static_cast<std::size_t>((b + 1) * kPerBatch)));
    }
    for (auto &client : clients) {
        ASSERT_EQ(client->lines.size(), std::size_t{kBatches * kPerBatch});
        EXPECT_EQ(client->lines.back(), "K1ABC>APRS:>line " + std::to_string(kBatches * kPerBatch - 1));
    }
}

TEST_F(HubServerTest, ConnectSendDisconnectCyclesLeaveThePoolAsItWas)
{
    auto watcher = connect();
    constexpr int kCycles = 10000, kAtOnce = 50;
    for (int done = 0; done < kCycles; done += kAtOnce) {
        std::vector<std::unique_ptr<HubClient>> batch;
        for (int i = 0; i < kAtOnce; ++i)
            batch.push_back(std::make_unique<HubClient>(hub().hubPort()));
        for (int i = 0; i < kAtOnce; ++i) {
            ASSERT_TRUE(batch[i]->waitConnected());
            batch[i]->sendLine("K1ABC>APRS:>cycle " + std::to_string(done + i));
            batch[i]->socket.disconnectFromHost();
        }
        ASSERT_TRUE(watcher->waitLines(static_cast<std::size_t>(done + kAtOnce)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pool().openCount() == 1; }, 10000));
    }
    EXPECT_EQ(watcher->lines.size(), std::size_t{kCycles});
    EXPECT_LE(pool().size(), 1 + kAtOnce);
    EXPECT_EQ(pool().bufferedBytes(), 0);
}

TEST_F(HubServerTest, AClientThatNeverReadsIsCutOffAndTheOthersLoseNothing)
{
    auto silent = connect(false, 1024); // takes 1 KiB and then nothing more
    auto a = connect();
    auto b = connect();
    const std::string payload(1000, 'x');
    constexpr int kBatches = 80, kPerBatch = 100; // 8 MB in all, far past the cap
    for (int n = 0; n < kBatches; ++n) {
        for (int i = 0; i < kPerBatch; ++i)
            hub().ForwardLine("K1ABC>APRS:>" + payload, 2, -1);
        ASSERT_TRUE(a->waitLines(static_cast<std::size_t>((n + 1) * kPerBatch)));
        ASSERT_TRUE(b->waitLines(static_cast<std::size_t>((n + 1) * kPerBatch)));
    }
    EXPECT_FALSE(pool().isConnected(0));
    EXPECT_NE(hub().statusText().indexOf(QStringLiteral("not reading")), -1);
    EXPECT_EQ(a->lines.size(), std::size_t{kBatches * kPerBatch});
    EXPECT_EQ(b->lines.size(), std::size_t{kBatches * kPerBatch});
}

TEST_F(HubServerTest, TenMegabytesWithoutALineEndAreSurvived)
{
    auto endless = connect();
    auto other = connect();
    const QByteArray chunk(64 * 1024, 'x');
    for (int i = 0; i < 160; ++i) // 10 MiB
        endless->send(chunk);
    endless->send("\r\nK1ABC>APRS:>after the flood\r\n");
    ASSERT_TRUE(other->waitLines(1, 60000));
    EXPECT_EQ(other->lines.back(), "K1ABC>APRS:>after the flood");
    EXPECT_LE(pool().bufferedBytes(), 2 * LineBuffer::kLimit);
    // Still connected both ways.
    other->sendLine("K1XYZ>APRS:>back");
    ASSERT_TRUE(endless->waitLines(1));
    EXPECT_EQ(endless->lines.back(), "K1XYZ>APRS:>back");
}

TEST_F(HubServerTest, ATakenPortIsReportedAndRetriedBySwitchingOffAndOn)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    const quint16 port = squatter.serverPort();
    core().action(QStringLiteral("mnuHubListening"))->trigger(); // off
    hub().setHubPort(port);
    core().log().setFileName(fixture.dir.filePath(QStringLiteral("log.txt")));
    core().action(QStringLiteral("mnuLogOpen"))->trigger();
    core().action(QStringLiteral("mnuHubListening"))->trigger(); // on, but the port is taken
    EXPECT_TRUE(fixture.checked("mnuHubListening"));
    EXPECT_FALSE(hub().hubListening());
    EXPECT_NE(hub().statusText().indexOf(QString::number(port)), -1) << hub().statusText().toStdString();
    squatter.close();
    core().action(QStringLiteral("mnuHubListening"))->trigger();
    core().action(QStringLiteral("mnuHubListening"))->trigger();
    EXPECT_TRUE(hub().hubListening());
    EXPECT_EQ(hub().hubPort(), port);
    EXPECT_TRUE(hub().statusText().isEmpty());
    core().action(QStringLiteral("mnuLogOpen"))->trigger();
    QFile log(fixture.dir.filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Hub cannot listen on port " + QByteArray::number(port) + " : "))
        << text.toStdString();
}

TEST_F(HubServerTest, ACommentLineFromAClientStartsAnOpenLogRecord)
{
    core().log().setFileName(fixture.dir.filePath(QStringLiteral("log.txt")));
    core().action(QStringLiteral("mnuLogOpen"))->trigger();
    auto a = connect();
    auto b = connect();
    a->sendLine("# a comment");
    a->sendLine("K1XYZ>APRS:>plain");
    ASSERT_TRUE(b->waitLines(2));
    core().action(QStringLiteral("mnuLogOpen"))->trigger();
    QFile log(fixture.dir.filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The record has no end of its own: the line the processing logs next follows it.
    EXPECT_TRUE(text.startsWith("wsArray ClientBAD ")) << text.toStdString();
    EXPECT_EQ(text.count("\r\n"), 2) << text.toStdString();
}

} // namespace
} // namespace kepaprs
