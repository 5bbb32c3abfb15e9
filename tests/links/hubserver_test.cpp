// The hub on loopback with the program's core behind it: plain clients and trackers connect on
// ports the system chooses and see what the lines they send become.
#include "appfixture.h"
#include "hubclient.h"
#include "links/hubserver.h"
#include "stations/stationrow.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::HubClient;
using testing::RecordingUplink;

// A fixed NMEA RMC sentence, used byte for byte. The tracker tests expect a hub client to see it
// again as "<ID>>APRS:" followed by this exact text, so any change to it changes every expected
// line.
constexpr const char *kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

// Each test gets a started core, a hub listener and a tracker listener on ports the system picks,
// and a RecordingUplink that catches every line the hub sends up to the internet server.
class HubServerTest : public ::testing::Test {
protected:
    HubServerTest()
    {
        // Must come first: hub() and core() both dereference fixture.core, which start() provides.
        fixture.start();
        // The uplink is set before the listeners start, so every line sent up during a test lands
        // in uplink.lines. Tests check this list for exactly what went up.
        hub().setUplink(&uplink);
        // Port 0 lets the system choose a free port. hubPort() and trackerPort() then report the
        // chosen one, which connect() uses.
        hub().setHubPort(0);
        hub().setTrackerPort(0);
        // Most clients here come from one address and watch without logging in; the tests of the
        // places set these back.
        hub().setLoginTimeout(3600 * 1000);
        hub().setPerAddressLimit(ClientPool::kMaxClients);
        // The HUB and GPRS keywords switch both listeners on. ListenersFollowTheirItems checks
        // that both menu items are ticked as a result.
        core().ProcessCommandLine(QStringLiteral("HUB GPRS"));
    }

    AppCore &core() { return *fixture.core; }
    HubServer &hub() { return core().hub(); }
    ClientPool &pool() { return hub().pool(); }

    // Trackers are counted in a pool of their own, apart from hub clients; the refusal test relies
    // on this when a tracker still gets in after the hub pool is full.
    ClientPool &trackers() { return hub().trackers(); }

    // A client that is connected and counted by its pool.
    std::unique_ptr<HubClient> connect(bool tracker = false, qint64 readBuffer = 0)
    {
        // Choose the pool this client will be counted in, so the wait below watches the right
        // count.
        ClientPool &its = tracker ? trackers() : pool();
        // The count is taken before connecting. A TCP connect can finish before the hub has
        // accepted the socket, so only a rise in openCount proves the hub took this client in.
        const int before = its.openCount();
        auto client =
            std::make_unique<HubClient>(tracker ? hub().trackerPort() : hub().hubPort(), readBuffer);
        EXPECT_TRUE(client->waitConnected());
        // Waiting here fixes the client's place in its pool. Later checks such as isConnected(0)
        // depend on connections being taken in the order they were made.
        EXPECT_TRUE(QTest::qWaitFor([&] { return its.openCount() > before; }, 10000));
        return client;
    }

    // A hub client logged in with the passcode of its callsign, its answer read.
    std::unique_ptr<HubClient> connectVerified()
    {
        auto client = connect();
        // The greeting starts with "# KepAPRS " and so goes to hubComments. The logresp answer
        // starts otherwise, lands in lines, and is the one line waited for here.
        client->sendLine("user W1AW pass 25988 vers test 1.0");
        EXPECT_TRUE(client->waitLines(client->lines.size() + 1));
        EXPECT_EQ(client->lines.back(), "# logresp W1AW verified, server KEPAPRS");
        // Cleared so the test sees only traffic that comes after the login.
        client->lines.clear();
        return client;
    }

    // The line is copied because processLine takes a non-const string.
    void upload(const std::string &line)
    {
        std::string copy = line;
        core().processLine(copy, "test");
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
    // Triggering the hub's item switches off only the hub listener; the tracker listener is
    // untouched.
    core().action(QStringLiteral("mnuHubListening"))->trigger();
    EXPECT_FALSE(hub().hubListening());
    EXPECT_TRUE(hub().trackerListening());
}

TEST_F(HubServerTest, AVerifiedClientsLineGoesToTheOthersAndTheServerButNotBack)
{
    // Only a is verified, and the test expects only a verified client's line to reach the uplink.
    // The unverified b and c are watchers.
    auto a = connectVerified();
    auto b = connect();
    auto c = connect();
    const std::string line = "K1ABC>APRS:!4903.50N/07201.75W-from a";
    a->sendLine(line);
    ASSERT_TRUE(b->waitLines(1));
    ASSERT_TRUE(c->waitLines(1));
    EXPECT_EQ(b->lines, std::vector<std::string>{line});
    EXPECT_EQ(c->lines, std::vector<std::string>{line});
    // Exactly one line went up: a's own. Nothing from b or c has been sent at this point.
    EXPECT_EQ(uplink.lines, std::vector<std::string>{line});
    // The next line a receives is b's: nothing of its own came before it.
    b->sendLine("K1XYZ>APRS:>from b");
    ASSERT_TRUE(a->waitLines(1));
    EXPECT_EQ(a->lines, std::vector<std::string>{"K1XYZ>APRS:>from b"});
    // Lines passed between clients are processed by the core as well, so the sender's station
    // appears in the table.
    EXPECT_NE(core().table().FindStationRow("K1ABC"), 0);
}

TEST_F(HubServerTest, TrackerLinesBecomeAprsLinesUnderTheTrackersId)
{
    // Dropping the leading '$' lets the cases build "#GPRMC…" and "##GPRMC…", which the hub must
    // turn back into "$GPRMC…".
    const std::string rmcTail = std::string(kRmc).substr(1);
    // Each case is what one tracker sends, the station ID it should end up under, and the exact
    // lines a hub client should see after its dump.
    const struct {
        const char *what;
        std::vector<std::string> sent;
        std::string station;
        std::vector<std::string> seen; // by a hub client, in order
    } cases[] = {
        // Neither the announcement (it may hold a secret) nor the raw sentence is a packet for
        // anybody else.
        {"#CONNECT, cut at the comma, #GP becomes $GP",
         {"#CONNECT,N0CALL-9,pw", "#" + rmcTail},
         "N0CALL-9",
         {"N0CALL-9>APRS:" + std::string(kRmc)}},
        {"#NID, without a comma takes the rest",
         {"#NID,TRK-1", kRmc},
         "TRK-1",
         {"TRK-1>APRS:" + std::string(kRmc)}},
        {"## becomes $", {"#NID,TRK-2", "##" + rmcTail}, "TRK-2", {"TRK-2>APRS:" + std::string(kRmc)}},
        // A tracker sends sentences: a packet, a message or a login from it is shown here only,
        // neither wrapped under the ID nor passed on as it is.
        {"before an ID nothing, and after it only sentences",
         {kRmc, "#NID,TRK-3", "TRK-3>APRS:>a packet", "EVIL>APRS,qAX::N0CALL   :hi{1", "user W1AW pass 25988",
          kRmc},
         "TRK-3",
         {"TRK-3>APRS:" + std::string(kRmc)}},
    };
    // Each case uses a fresh watcher and tracker. Stations from earlier cases stay in the table,
    // so the dump grows by one each time: 0 lines, then 1, 2, 3.
    for (const auto &c : cases) {
        // The stations of the cases before come first, in the dump.
        const auto dumped = static_cast<std::size_t>(core().table().count());
        auto watcher = connect();
        // The whole dump must arrive before the tracker connects, so dump lines and the tracker's
        // lines cannot interleave in watcher->lines.
        ASSERT_TRUE(watcher->waitLines(dumped)) << c.what;
        auto tracker = connect(true);
        for (const std::string &line : c.sent)
            tracker->sendLine(line);
        ASSERT_TRUE(watcher->waitLines(dumped + c.seen.size())) << c.what;
        // Only the lines after the dump are compared. Their number and order must match c.seen
        // exactly, so anything extra that was forwarded fails the case.
        EXPECT_EQ(std::vector<std::string>(watcher->lines.begin() + static_cast<std::ptrdiff_t>(dumped),
                                           watcher->lines.end()),
                  c.seen)
            << c.what;
        if (!c.station.empty()) {
            const std::int32_t row = core().table().FindStationRow(c.station);
            ASSERT_NE(row, 0) << c.what;
            // A tracker's station is recorded with "GPRS Tracker" as its source.
            EXPECT_EQ(core().table().row(row).dataSource, "GPRS Tracker") << c.what;
        }
        // The tracker receives nothing back: neither its own converted lines nor anything else
        // counted in lines.
        EXPECT_TRUE(tracker->lines.empty()) << c.what;
        watcher.reset();
        tracker.reset();
        // Both pools must be empty before the next case, so its connect() counts from zero and its
        // dump size is known.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return pool().openCount() == 0 && trackers().openCount() == 0; }, 10000))
            << c.what;
    }
    // No tracker is listed: nothing went up.
    EXPECT_TRUE(uplink.lines.empty());
}

TEST_F(HubServerTest, OnlyListedTrackersSendUp)
{
    // The spaces around the first entry must be ignored for N0CALL-9 to match. "TRK" must not
    // match "TRK-1", and N0CALL-7 differs from N0CALL-9 only in its SSID.
    hub().setTrackers(QStringLiteral(" N0CALL-9 ,TRK-1"));
    const struct {
        const char *id;
        bool up;
    } cases[] = {{"N0CALL-9", true}, {"TRK-1", true}, {"N0CALL-7", false}, {"TRK", false}};
    // The trackers are kept alive in this vector, so each stays connected while the next case
    // runs.
    std::vector<std::unique_ptr<HubClient>> trackers;
    for (const auto &c : cases) {
        auto &tracker = trackers.emplace_back(connect(true));
        tracker->sendLine(std::string("#CONNECT,") + c.id + ",secret");
        tracker->sendLine(kRmc);
        const std::string line = std::string(c.id) + ">APRS:" + kRmc;
        // Once the station's row exists, the tracker's line has been processed, so the uplink can
        // be checked for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return core().table().FindStationRow(c.id) != 0; })) << c.id;
        // Exactly one copy goes up for a listed ID, and none for any other.
        EXPECT_EQ(std::count(uplink.lines.begin(), uplink.lines.end(), line), c.up ? 1 : 0) << c.id;
    }
    // Only ever the tracker lines themselves.
    for (const std::string &line : uplink.lines)
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(HubServerTest, AClientLogsInAsToAnInternetServer)
{
    core().log().setFileName(fixture.dir.filePath(QStringLiteral("log.txt")));
    // This trigger opens the log file. The second trigger after the loop closes it, so its
    // contents are complete before the file is read.
    core().action(QStringLiteral("mnuLogOpen"))->trigger();
    const struct {
        const char *login;
        const char *answer;
        bool up;
    } cases[] = {
        {nullptr, nullptr, false},
        {"user W1AW pass 25988 vers test 1.0 filter r/0/0/1", "# logresp W1AW verified, server KEPAPRS",
         true},
        {"user W1AW-5 pass 25988", "# logresp W1AW-5 verified, server KEPAPRS", true},
        {"USER w1aw pass 25988", "# logresp w1aw verified, server KEPAPRS", true},
        {"user W1AW pass 25989 vers test 1.0", "# logresp W1AW unverified, server KEPAPRS", false},
        {"user W1AW pass -1", "# logresp W1AW unverified, server KEPAPRS", false},
        {"user W1AW", "# logresp W1AW unverified, server KEPAPRS", false},
    };
    // The watcher connects before the loop, so it collects the packet sent in every case and
    // nothing else.
    auto watcher = connect();
    std::vector<std::unique_ptr<HubClient>> clients;
    // seen is how many packets the watcher should hold so far: one per finished case.
    std::size_t seen = 0;
    for (const auto &c : cases) {
        const std::string what = c.login ? c.login : "no login";
        auto &client = clients.emplace_back(connect());
        if (c.login != nullptr) {
            client->sendLine(c.login);
            ASSERT_TRUE(client->waitLines(1)) << what;
            EXPECT_EQ(client->lines[0], c.answer);
        }
        // Cleared on each round, so the check below sees only this case's packet.
        uplink.lines.clear();
        const std::string line = "K1ABC>APRS:>line " + std::to_string(seen);
        // A "#" comment line sent before the packet. The watcher count below proves it was passed
        // to nobody.
        client->sendLine("#filter r/0/0/1");
        client->sendLine(line);
        // The others see the packet, never the login or the comment.
        ASSERT_TRUE(watcher->waitLines(++seen)) << what;
        EXPECT_EQ(watcher->lines.back(), line);
        // Only the verified logins (correct passcode, with or without SSID, any case of the
        // keyword) make the packet go up. A wrong passcode, -1, or no passcode sends nothing.
        EXPECT_EQ(uplink.lines, c.up ? std::vector<std::string>{line} : std::vector<std::string>{}) << what;
    }
    // Exactly one line per case means no login, logresp or comment ever reached the watcher.
    EXPECT_EQ(watcher->lines.size(), seen);
    core().action(QStringLiteral("mnuLogOpen"))->trigger();
    QFile log(fixture.dir.filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("login W1AW verified")) << text.toStdString();
    // The log records the verified login but must never contain the passcode itself.
    EXPECT_FALSE(text.contains("25988")) << text.toStdString();
}

TEST_F(HubServerTest, ALineIsCutAtANulOrACrInsideIt)
{
    auto a = connectVerified();
    auto b = connect();
    // The explicit length carries the bytes after the NUL; a plain char pointer would end the
    // array at the NUL.
    a->send(QByteArray("K1ABC>APRS:>x\0EVIL>APRS,TCPIP*:>forged\r\n", 39));
    a->send("K1ABC>APRS:>y\rK1DEF>APRS:>second\r\n");
    // What follows a CR is a line of its own, as the client sent it; what follows a NUL is not.
    ASSERT_TRUE(b->waitLines(3));
    const std::vector<std::string> expected{"K1ABC>APRS:>x", "K1ABC>APRS:>y", "K1DEF>APRS:>second"};
    EXPECT_EQ(b->lines, expected);
    // a is verified, so the uplink gets the same three cut lines the other client sees.
    EXPECT_EQ(uplink.lines, expected);
}

TEST_F(HubServerTest, ANewConnectionWithTheSameIdReplacesTheOld)
{
    auto first = connect(true);
    auto other = connect(true);
    first->sendLine("#CONNECT,N0CALL-9");
    other->sendLine("#CONNECT,N0CALL-7");
    // tag(i) is the announced ID of the tracker at pool index i. Waiting for both IDs ensures they
    // are known before a third tracker claims N0CALL-9.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return trackers().tag(0) == "N0CALL-9" && trackers().tag(1) == "N0CALL-7"; }));
    auto second = connect(true);
    // Reusing N0CALL-9 closes the first connection only. The count stays at 2: second replaces
    // first, and other keeps its place.
    second->sendLine("#NID,N0CALL-9");
    EXPECT_TRUE(first->waitClosed());
    EXPECT_EQ(other->socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(trackers().openCount(), 2);
}

TEST_F(HubServerTest, AnAnnouncementWithoutAnIdClosesNoHubClient)
{
    auto a = connect();
    auto tracker = connect(true);
    // An empty ID must not match the hub client a, which has no ID; a has to stay connected. The
    // later, real announcement then works as usual.
    tracker->sendLine("#NID,");
    tracker->sendLine("#NID,TRK-9");
    tracker->sendLine(kRmc);
    ASSERT_TRUE(a->waitLines(1));
    EXPECT_EQ(a->lines, std::vector<std::string>{"TRK-9>APRS:" + std::string(kRmc)});
    EXPECT_EQ(a->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(HubServerTest, TheLowestFreeIndexIsTakenAndStartsEmpty)
{
    auto zero = connect();
    auto one = connect();
    zero->send("half a line without an end");
    // The partial line has no CRLF, so the hub holds it in the buffer of index 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool().bufferedBytes() > 0; }));
    zero.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool().openCount() == 1; }));
    // Closing the client frees its index and drops its buffered half line, so the count returns to
    // 0.
    EXPECT_EQ(pool().bufferedBytes(), 0);
    auto next = connect();
    // The new client takes the freed index 0, and the pool does not grow past 2 elements.
    EXPECT_TRUE(pool().isConnected(0));
    EXPECT_EQ(pool().size(), 2);
    // The reused element has nothing of the last client's half line.
    next->sendLine("K1XYZ>APRS:>whole");
    ASSERT_TRUE(one->waitLines(1));
    // Had index 0 kept the old buffer, this line would arrive with "half a line without an end" in
    // front of it.
    EXPECT_EQ(one->lines, std::vector<std::string>{"K1XYZ>APRS:>whole"});
}

TEST_F(HubServerTest, TheDumpSendsTheLastLineOfEveryStation)
{
    auto early = connect();
    auto probe = connect();
    probe->sendLine("K1XYZ>APRS:>sync");
    ASSERT_TRUE(early->waitLines(1));
    // early connected before any station existed. Receiving probe's line first shows that its
    // dump, which came before live traffic, was empty.
    EXPECT_EQ(early->lines, std::vector<std::string>{"K1XYZ>APRS:>sync"}); // an empty table dumps nothing

    upload("K1ABC>APRS:!4903.50N/07201.75W-first");
    upload("K1DEF>APRS:!4903.50N/07201.75W-other");
    // K1ABC is heard twice, but the dump holds one line per station: its last one.
    upload("K1ABC>APRS:!4903.50N/07201.75W-second");
    std::vector<std::string> rows;
    // Rows are numbered from 1 to count(); FindStationRow returns 0 for a station it cannot find.
    for (std::int32_t r = 1; r <= core().table().count(); ++r)
        rows.emplace_back(core().table().row(r).line());
    ASSERT_EQ(rows.size(), 2u);
    auto later = connect();
    ASSERT_TRUE(later->waitLines(rows.size()));
    // The dump follows row order, one line() per row.
    EXPECT_EQ(later->lines, rows);
}

TEST_F(HubServerTest, ALargeDumpIsSentAsTheClientReadsAndLinesFollowIt)
{
    constexpr int kStations = 100000;
    // The history budget is raised to 1 GiB so that all 100000 station lines fit. The default
    // budget would leave older ones out, as the history test shows.
    pool().setDumpBytes(qint64{1} << 30);
    for (int i = 0; i < kStations; ++i)
        upload("S" + std::to_string(i) + ">APRS:!4903.50N/07201.75W-a station with some comment text");
    ASSERT_EQ(core().table().count(), kStations);
    auto client = connect();
    // Lines forwarded while the dump is under way wait behind it.
    for (int i = 0; i < 100; ++i)
        hub().forwardLine("LATE>APRS:>" + std::to_string(i), ForwardMode::ClientsOnly, -1);
    // Right after connecting, the buffered total stays under kSendCap: the dump is fed as the
    // client reads, not queued all at once.
    EXPECT_LT(pool().bufferedBytes(), ClientPool::kSendCap);
    ASSERT_TRUE(client->waitLines(kStations + 100, 60000));
    // Dump lines come first in row order, from S0 to S99999. All 100 late lines follow in the
    // order they were forwarded.
    EXPECT_EQ(client->lines[0].substr(0, 3), "S0>");
    EXPECT_EQ(client->lines[kStations - 1].substr(0, 7), "S99999>");
    EXPECT_EQ(client->lines[kStations], "LATE>APRS:>0");
    EXPECT_EQ(client->lines.back(), "LATE>APRS:>99");
    EXPECT_TRUE(pool().isConnected(0));
    // Once everything has been read, nothing stays buffered and the client is still connected at
    // index 0.
    EXPECT_EQ(pool().bufferedBytes(), 0);
}

TEST_F(HubServerTest, AHundredAndOneVerifiedClientsGetEveryLineAndTheNextIsRefused)
{
    std::vector<std::unique_ptr<HubClient>> clients;
    for (int i = 0; i < ClientPool::kMaxClients; ++i)
        clients.push_back(connectVerified());
    HubClient extra(hub().hubPort());
    // One connection beyond kMaxClients is closed by the hub, and the status text reports the
    // refusal.
    EXPECT_TRUE(extra.waitClosed());
    EXPECT_EQ(pool().openCount(), ClientPool::kMaxClients);
    EXPECT_NE(hub().status().text().indexOf(QStringLiteral("refused")), -1);
    // Trackers have places of their own.
    auto tracker = connect(true);
    tracker->sendLine("#NID,TRK-9");
    tracker->sendLine(kRmc);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core().table().FindStationRow("TRK-9") != 0; }));
    for (auto &client : clients) {
        ASSERT_TRUE(client->waitLines(1));
        EXPECT_EQ(client->lines, std::vector<std::string>{"TRK-9>APRS:" + std::string(kRmc)});
        client->lines.clear();
    }

    // 20 batches of 50 make 1000 lines. Waiting for every client after each batch keeps the amount
    // queued for the full pool bounded.
    constexpr int kBatches = 20, kPerBatch = 50;
    for (int b = 0; b < kBatches; ++b) {
        for (int i = 0; i < kPerBatch; ++i)
            hub().forwardLine("K1ABC>APRS:>line " + std::to_string(b * kPerBatch + i),
                              ForwardMode::ClientsOnly, -1);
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
    // 10000 cycles in batches of 50 make 200 rounds, each with up to 51 open connections.
    constexpr int kCycles = 10000, kAtOnce = 50;
    for (int done = 0; done < kCycles; done += kAtOnce) {
        std::vector<std::unique_ptr<HubClient>> batch;
        for (int i = 0; i < kAtOnce; ++i)
            batch.push_back(std::make_unique<HubClient>(hub().hubPort()));
        for (int i = 0; i < kAtOnce; ++i) {
            ASSERT_TRUE(batch[i]->waitConnected());
            batch[i]->sendLine("K1ABC>APRS:>cycle " + std::to_string(done + i));
            // Each client disconnects right after writing. Its line must still reach the watcher,
            // which the count check below enforces.
            batch[i]->socket.disconnectFromHost();
        }
        ASSERT_TRUE(watcher->waitLines(static_cast<std::size_t>(done + kAtOnce)));
        // Before the next round, the pool must be back to only the watcher.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pool().openCount() == 1; }, 10000));
    }
    EXPECT_EQ(watcher->lines.size(), std::size_t{kCycles});
    // The pool has at most 51 elements after 10000 connections, because freed places are reused
    // rather than added.
    EXPECT_LE(pool().size(), 1 + kAtOnce);
    EXPECT_EQ(pool().bufferedBytes(), 0);
}

TEST_F(HubServerTest, AClientThatNeverReadsIsCutOffAndTheOthersLoseNothing)
{
    // 300 ms without reading is taken as stalled.
    hub().setStallTimeout(300);
    // Connected first, the silent client sits at index 0, which isConnected(0) checks below.
    auto silent = connect(false, 1024); // takes 1 KiB and then nothing more
    auto a = connect();
    auto b = connect();
    const std::string payload(1000, 'x');
    // Each line is the 12-byte "K1ABC>APRS:>" prefix, 1000 payload bytes and CRLF, so 8000 lines
    // are about 8 MB.
    constexpr int kBatches = 80, kPerBatch = 100; // 8 MB in all, far past the cap
    for (int n = 0; n < kBatches; ++n) {
        for (int i = 0; i < kPerBatch; ++i)
            hub().forwardLine("K1ABC>APRS:>" + payload, ForwardMode::ClientsOnly, -1);
        // a and b read every batch before the next one is sent, so they must never be the ones cut
        // off.
        ASSERT_TRUE(a->waitLines(static_cast<std::size_t>((n + 1) * kPerBatch)));
        ASSERT_TRUE(b->waitLines(static_cast<std::size_t>((n + 1) * kPerBatch)));
    }
    EXPECT_FALSE(pool().isConnected(0));
    // The status text names the reason for the cut: "not reading".
    EXPECT_NE(hub().status().text().indexOf(QStringLiteral("not reading")), -1);
    EXPECT_EQ(a->lines.size(), std::size_t{kBatches * kPerBatch});
    EXPECT_EQ(b->lines.size(), std::size_t{kBatches * kPerBatch});
}

TEST_F(HubServerTest, ReadingClientsAreNotCutWhenAnotherSendsMegabytesAtOnce)
{
    auto sender = connect();
    std::vector<std::unique_ptr<HubClient>> readers;
    for (int i = 0; i < 3; ++i)
        readers.push_back(connect());
    // 8 MB of lines in one go, as a client replaying a capture would send them.
    constexpr int kLines = 20000;
    // Each line is roughly 420 bytes, so 20000 of them make about 8 MB in a single write.
    const std::string payload(400, 'x');
    QByteArray burst;
    for (int i = 0; i < kLines; ++i)
        burst.append("K1ABC>APRS:>" + payload + std::to_string(i) + "\r\n");
    sender->send(burst);
    for (auto &reader : readers) {
        ASSERT_TRUE(reader->waitLines(kLines, 60000)) << reader->lines.size();
        EXPECT_EQ(reader->lines.back(), "K1ABC>APRS:>" + payload + std::to_string(kLines - 1));
    }
    // The sender holds index 0 and the three readers indices 1 to 3. All must survive the burst.
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(pool().isConnected(i));
    // An empty status shows that no reader was reported as not reading.
    EXPECT_TRUE(hub().status().text().isEmpty()) << hub().status().text().toStdString();
}

TEST_F(HubServerTest, TenMegabytesWithoutALineEndAreSurvived)
{
    auto endless = connect();
    auto other = connect();
    // 160 chunks of 64 KiB make 10 MiB with no line end.
    const QByteArray chunk(64 * 1024, 'x');
    for (int i = 0; i < 160; ++i) // 10 MiB
        endless->send(chunk);
    // The CRLF ends the overlong line, and the next line must still go through as usual.
    endless->send("\r\nK1ABC>APRS:>after the flood\r\n");
    ASSERT_TRUE(other->waitLines(1, 60000));
    EXPECT_EQ(other->lines.back(), "K1ABC>APRS:>after the flood");
    // The hub never holds the flood: its buffered total stays within twice LineBuffer::kLimit.
    EXPECT_LE(pool().bufferedBytes(), 2 * LineBuffer::kLimit);
    // Still connected both ways.
    other->sendLine("K1XYZ>APRS:>back");
    // The flooding client is still served in the other direction.
    ASSERT_TRUE(endless->waitLines(1));
    EXPECT_EQ(endless->lines.back(), "K1XYZ>APRS:>back");
}

TEST_F(HubServerTest, ATakenPortIsReportedAndRetriedBySwitchingOffAndOn)
{
    QTcpServer squatter;
    // The squatter takes a free port, and the hub is then told to use that same port.
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    const quint16 port = squatter.serverPort();
    // The hub is switched off first, so the new port is used when the item next switches it on.
    core().action(QStringLiteral("mnuHubListening"))->trigger(); // off
    hub().setHubPort(port);
    core().log().setFileName(fixture.dir.filePath(QStringLiteral("log.txt")));
    core().action(QStringLiteral("mnuLogOpen"))->trigger();
    core().action(QStringLiteral("mnuHubListening"))->trigger(); // on, but the port is taken
    // The item stays ticked although nothing listens, and the status names the taken port.
    EXPECT_TRUE(fixture.checked("mnuHubListening"));
    EXPECT_FALSE(hub().hubListening());
    EXPECT_NE(hub().status().text().indexOf(QString::number(port)), -1)
        << hub().status().text().toStdString();
    squatter.close();
    // Off and on again retries the port, which now succeeds because the squatter has closed.
    core().action(QStringLiteral("mnuHubListening"))->trigger();
    core().action(QStringLiteral("mnuHubListening"))->trigger();
    EXPECT_TRUE(hub().hubListening());
    EXPECT_EQ(hub().hubPort(), port);
    EXPECT_TRUE(hub().status().text().isEmpty());
    core().action(QStringLiteral("mnuLogOpen"))->trigger();
    QFile log(fixture.dir.filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The log line names the port, followed by " : " and the system's reason.
    EXPECT_TRUE(text.contains("Hub cannot listen on port " + QByteArray::number(port) + " : "))
        << text.toStdString();
}

TEST_F(HubServerTest, EachListenersStateSaysItsPortOrWhyItIsNotListeningUntilItsItemIsUsedAgain)
{
    const struct {
        const char *item;
        QString name;
        // Member pointers let one loop body test both listeners.
        ListenerState &(HubServer::*state)();
        void (HubServer::*setPort)(quint16);
        quint16 (HubServer::*port)() const;
    } cases[] = {
        {"mnuHubListening", QStringLiteral("Hub"), &HubServer::hubState, &HubServer::setHubPort,
         &HubServer::hubPort},
        {"mnuGPRSlistening", QStringLiteral("Trackers"), &HubServer::trackerState, &HubServer::setTrackerPort,
         &HubServer::trackerPort},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        ListenerState &state = (hub().*c.state)();
        QAction *item = core().action(QString::fromLatin1(c.item));
        // A listening state reads "<name>: port <n>".
        EXPECT_EQ(state.text(), c.name + QStringLiteral(": port %1").arg((hub().*c.port)()));
        EXPECT_TRUE(state.listening());

        QTcpServer squatter;
        ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
        const quint16 taken = squatter.serverPort();
        item->trigger(); // off
        EXPECT_EQ(state.text(), c.name + QStringLiteral(": off"));
        // The spy is created after switching off, so it counts only the change made by the failed
        // start.
        QSignalSpy changed(&state, &ListenerState::changed);
        (hub().*c.setPort)(taken);
        item->trigger(); // on, but the port is taken
        EXPECT_TRUE(item->isChecked());
        // The expected prefix of a failure text ends with a comma; the system's reason follows it.
        const QString failed = c.name + QStringLiteral(": not listening: port %1, ").arg(taken);
        EXPECT_TRUE(state.text().startsWith(failed)) << state.text().toStdString();
        EXPECT_GT(state.text().size(), failed.size()); // the system's reason follows
        EXPECT_FALSE(state.listening());
        ASSERT_EQ(changed.size(), 1);
        // Exactly one changed signal is sent, and it carries the new text.
        EXPECT_EQ(changed.front().front().toString(), state.text());

        // The other listener starting clears the passing message, not this state.
        QAction *other = core().action(c.name == QStringLiteral("Hub") ? QStringLiteral("mnuGPRSlistening")
                                                                       : QStringLiteral("mnuHubListening"));
        // Restarting the other listener clears the hub's passing status message but must leave
        // this listener's failure text in place.
        other->trigger();
        other->trigger();
        ASSERT_TRUE(other->isChecked());
        EXPECT_TRUE(hub().status().text().isEmpty()) << hub().status().text().toStdString();
        EXPECT_TRUE(state.text().startsWith(failed)) << state.text().toStdString();

        squatter.close();
        // Off and on again retries the port the squatter has just released.
        item->trigger();
        item->trigger();
        EXPECT_EQ(state.text(), c.name + QStringLiteral(": port %1").arg(taken));
        (hub().*c.setPort)(0);
    }
}

TEST_F(HubServerTest, ACommentLineFromAClientStartsAnOpenLogRecord)
{
    core().log().setFileName(fixture.dir.filePath(QStringLiteral("log.txt")));
    core().action(QStringLiteral("mnuLogOpen"))->trigger();
    auto a = connect();
    auto b = connect();
    a->sendLine("# a comment");
    // This packet is what b waits for; it is the only line b should hold.
    a->sendLine("K1XYZ>APRS:>plain");
    ASSERT_TRUE(b->waitLines(1));
    // The comment went to nobody.
    EXPECT_EQ(b->lines, std::vector<std::string>{"K1XYZ>APRS:>plain"});
    core().action(QStringLiteral("mnuLogOpen"))->trigger();
    QFile log(fixture.dir.filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The record has no end of its own: the line the processing logs next follows it.
    EXPECT_TRUE(text.startsWith("wsArray ClientBAD ")) << text.toStdString();
    // The comment's record has no line end of its own, so the next logged line runs on after it.
    // The file holds exactly two CRLF in all.
    EXPECT_EQ(text.count("\r\n"), 2) << text.toStdString();
}

// A place on the hub must be earned: a connection that does not log in in time is closed, one
// address holds only so many, and strangers holding every place cannot keep out a client that
// proves who it is, nor a listed tracker.
TEST_F(HubServerTest, StrangersCannotHoldThePlaces)
{
    hub().setTrackers(QStringLiteral("TRK-OK"));
    // The per-address share goes back to its default for this test; the login timeout stays at the
    // fixture's hour, so strangers are not closed for idling.
    hub().setPerAddressLimit(ClientPool::kDefaultPerAddress);
    // Idle strangers from as many addresses as there are places, on both ports.
    std::vector<std::unique_ptr<HubClient>> strangers;
    for (int i = 0; i < ClientPool::kMaxClients; ++i)
        for (const bool tracker : {false, true}) {
            // Stranger i comes from 127.0.0.(2+i), so every address holds one hub and one tracker
            // connection.
            const QHostAddress from(QStringLiteral("127.0.0.%1").arg(2 + i));
            strangers.push_back(
                std::make_unique<HubClient>(tracker ? hub().trackerPort() : hub().hubPort(), 0, from));
        }
    // Both pools are full of strangers that never logged in.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return pool().openCount() == ClientPool::kMaxClients &&
               trackers().openCount() == ClientPool::kMaxClients;
    }));

    auto verified = std::make_unique<HubClient>(hub().hubPort());
    ASSERT_TRUE(verified->waitConnected());
    verified->sendLine("user W1AW pass 25988 vers test 1.0");
    ASSERT_TRUE(verified->waitLines(1));
    EXPECT_EQ(verified->lines.front(), "# logresp W1AW verified, server KEPAPRS");
    verified->lines.clear();
    EXPECT_EQ(pool().openCount(), ClientPool::kMaxClients);
    auto tracker = std::make_unique<HubClient>(hub().trackerPort());
    ASSERT_TRUE(tracker->waitConnected());
    tracker->sendLine("#CONNECT,TRK-OK");
    tracker->sendLine(kRmc);
    ASSERT_TRUE(verified->waitLines(1));
    EXPECT_EQ(verified->lines.front(), "TRK-OK>APRS:" + std::string(kRmc));
    // TRK-OK is a listed tracker, so its line also goes up.
    EXPECT_EQ(uplink.lines, std::vector<std::string>{"TRK-OK>APRS:" + std::string(kRmc)});
    // A stranger made room on each port.
    const auto closed = [&](bool onTrackerPort) {
        int count = 0;
        // Strangers were pushed in pairs, hub then tracker, so even indices are hub connections
        // and odd ones tracker connections.
        for (std::size_t i = onTrackerPort ? 1 : 0; i < strangers.size(); i += 2)
            count += strangers[i]->socket.state() == QAbstractSocket::UnconnectedState ? 1 : 0;
        return count;
    };
    // Exactly one stranger made room on each port.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed(false) == 1 && closed(true) == 1; }));

    // The trusted are never pushed out: a hundred more strangers take the others' places.
    std::vector<std::unique_ptr<HubClient>> more;
    for (int i = 0; i < 100; ++i) {
        more.push_back(std::make_unique<HubClient>(hub().hubPort(), 0,
                                                   QHostAddress(QStringLiteral("127.0.1.%1").arg(1 + i))));
        ASSERT_TRUE(more.back()->waitConnected());
        // Each new stranger from a fresh address displaces another stranger, never the verified
        // client. Hub strangers closed: the first one plus i+1 more.
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed(false) == i + 2; })) << i;
    }
    hub().forwardLine("K1ABC>APRS:>still here", ForwardMode::ClientsOnly, -1);
    ASSERT_TRUE(verified->waitLines(2));
    EXPECT_EQ(verified->lines.back(), "K1ABC>APRS:>still here");
    // The listed tracker was not displaced either.
    EXPECT_EQ(tracker->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(HubServerTest, OneAddressHoldsAtMostItsShareAndAConnectionMustLogInInTime)
{
    // A share of 2 per address and 300 ms to log in.
    hub().setPerAddressLimit(2);
    hub().setLoginTimeout(300);
    auto first = connect();
    auto second = connect(true);
    auto third = connect(true);
    HubClient refused(hub().trackerPort());
    EXPECT_TRUE(refused.waitClosed());
    // The same port still accepts a connection from another address.
    HubClient elsewhere(hub().trackerPort(), 0, QHostAddress(QStringLiteral("127.0.0.2")));
    EXPECT_TRUE(elsewhere.waitConnected());

    // A login with passcode -1 leaves the client unverified but logged in, so it keeps its
    // connection.
    first->sendLine("user N0CALL pass -1");
    // For a tracker, an ID announcement counts as logging in.
    second->sendLine("#NID,TRK-1");
    EXPECT_TRUE(third->waitClosed());
    // Connections that never logged in are closed after the 300 ms.
    EXPECT_TRUE(elsewhere.waitClosed());
    hub().forwardLine("K1ABC>APRS:>logged in", ForwardMode::ClientsOnly, -1);
    // Two lines: the logresp answer, then the forwarded line.
    ASSERT_TRUE(first->waitLines(2));
    EXPECT_EQ(first->lines.back(), "K1ABC>APRS:>logged in");
    EXPECT_EQ(second->socket.state(), QAbstractSocket::ConnectedState);
}

// The history holds the newest packet lines that fit its budget, and only lines as they came.
TEST_F(HubServerTest, TheHistoryIsTheNewestLinesThatFitItsBudget)
{
    // A budget of 1000 bytes, counted with the CRLF of each line.
    pool().setDumpBytes(1000);
    // The last argument to processLine is when the line was heard. Later values count as newer,
    // which decides which lines the history keeps.
    const auto heard = [&](const std::string &line, double when) {
        std::string copy = line;
        core().processLine(copy, "test", when, 0);
    };
    // Each line is about 70 bytes, 72 with CRLF, so only around 13 fit the budget.
    for (int i = 0; i < 200; ++i)
        heard("S" + std::to_string(i) + ">APRS:!4903.50N/07201.75W-" + std::string(40, 'x'), 45000 + i / 1e4);
    // Stations placed by hand carry no received line.
    core().stations().store().storePosition("HAND", 1, {1, 2, 0, 0, 0, 46000, 0}, "", "KepAPRS", "HAND", 0);
    // The newest: heard last, though their rows are the first.
    for (int i = 0; i < 5; ++i)
        heard("S" + std::to_string(i) + ">APRS:!4904.50N/07201.75W-" + std::string(40, 'y'), 46000);
    auto client = connect();
    // END marks where the history stops and live traffic begins.
    hub().forwardLine("END>APRS:>end", ForwardMode::ClientsOnly, -1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !client->lines.empty() && client->lines.back() == "END>APRS:>end"; }));
    client->lines.pop_back();
    qint64 bytes = 0;
    // Each line is counted with its CRLF, as it was sent.
    for (const std::string &line : client->lines)
        bytes += static_cast<qint64>(line.size()) + 2;
    EXPECT_LE(bytes, 1000);
    // No more than 80 bytes go unused: the budget is filled until the next line would not fit.
    EXPECT_GT(bytes, 1000 - 80);
    ASSERT_GE(client->lines.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(client->lines[static_cast<std::size_t>(i)].back(), 'y') << i;
    // HAND was placed by hand and has no received line, so nothing is sent for it.
    EXPECT_EQ(std::count(client->lines.begin(), client->lines.end(), "HAND"), 0);
    // The rest are the newest "x" lines. In row order they end with S199, and older rows were left
    // out.
    EXPECT_EQ(client->lines.back().substr(0, 5), "S199>");
}

// Unticked, "Dump History on Connect" (the NODUMP keyword) sends a new client nothing heard before.
TEST_F(HubServerTest, TheHistoryGoesOnlyWhileItsItemIsTicked)
{
    std::string line = "K1OLD>APRS:!4903.50N/07201.75W-heard before";
    // K1OLD is heard before either client connects, so only a dump can bring it to them.
    core().processLine(line, "test");
    std::vector<std::unique_ptr<HubClient>> clients;
    for (const bool dump : {true, false}) {
        SCOPED_TRACE(dump);
        // The DUMP and NODUMP keywords tick and untick the history item.
        core().ProcessCommandLine(dump ? QStringLiteral("DUMP") : QStringLiteral("NODUMP"));
        EXPECT_EQ(hub().mnuHubHistory()->isChecked(), dump);
        clients.push_back(connect());
        HubClient *client = clients.back().get();
        hub().forwardLine("END>APRS:>end", ForwardMode::ClientsOnly, -1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !client->lines.empty() && client->lines.back() == "END>APRS:>end"; }));
        // With the dump a client gets K1OLD and then END; without it, END alone.
        EXPECT_EQ(client->lines.size(), dump ? 2U : 1U);
        EXPECT_EQ(client->lines.front() == "K1OLD>APRS:!4903.50N/07201.75W-heard before", dump);
    }
}

// The hub speaks as an internet server does: a greeting on connect, a keep-alive to a client that
// has been sent nothing for the interval and none to one kept busy; trackers hear neither.
TEST_F(HubServerTest, TheHubGreetsAndKeepsIdleClientsAlive)
{
    // A 200 ms keep-alive interval, so keep-alives come quickly.
    hub().setKeepAliveInterval(200);
    auto idle = connect();
    auto busy = connect();
    auto tracker = connect(true);
    // The busy client's greeting is waited for first, so it is counted before the loop runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busy->hubComments.empty(); }));
    // Lines every 50 ms to the busy client alone (the idle one is left out as their sender would be).
    while (idle->hubComments.size() < 4) {
        hub().forwardLine("K1ABC>APRS:>busy", ForwardMode::ClientsOnly, 0);
        QTest::qWait(50);
    }
    // The greeting is "# KepAPRS " followed by the program's version.
    const std::string greeting = "# KepAPRS " + std::string(AppCore::kVersion);
    EXPECT_EQ(idle->hubComments.front(), greeting);
    // Kept busy, that client heard the greeting and no keep-alive.
    EXPECT_EQ(busy->hubComments, std::vector<std::string>{greeting});
    const QRegularExpression keepAlive(
        QStringLiteral(R"(^# KepAPRS \S+ \d{1,2} [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT KEPAPRS$)"));
    for (std::size_t i = 1; i < idle->hubComments.size(); ++i)
        EXPECT_TRUE(keepAlive.match(QString::fromStdString(idle->hubComments[i])).hasMatch())
            << idle->hubComments[i];
    // The idle client was left out of every forwarded line, so comments are all it received.
    EXPECT_TRUE(idle->lines.empty());
    EXPECT_TRUE(tracker->hubComments.empty());
    // Trackers hear neither the greeting nor keep-alives.
    EXPECT_TRUE(tracker->lines.empty());
}

} // namespace
} // namespace kepaprs
