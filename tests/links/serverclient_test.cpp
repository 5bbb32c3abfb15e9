/*
 * Tests ServerClient against a LoopbackPeer on the loopback interface. Each test turns the link on
 * through its connect menu action, lets the peer accept the connection and collect every byte the
 * client writes, then checks what reached the recording sink, the forwarder, the log file and the
 * status text. The fixture's members are built in the order they are declared. So prompts, log,
 * sink and peer already exist when the client is built from log and sink, and the client is
 * destroyed before any of them. The peer greets each connection with a banner, which is why many
 * tests first wait for one line.
 */
#include "links/serverclient.h"

#include "loopbackpeer.h"
#include "recording/logfile.h"
#include "recordingforwarder.h"
#include "recordingsink.h"
#include "scriptedprompts.h"
#include "stations/lineforwarder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::Forwarded;
using testing::LoopbackPeer;
using testing::RecordingForwarder;

// A client wired to a recording processLine and a recording forwarder, and a peer to talk to.
class ServerClientTest : public ::testing::Test {
protected:
    // The client is only given the peer's address here; nothing connects until switchOn. The
    // version string given here is the one every expected login line carries after "VERS KepAPRS".
    ServerClientTest() : log(prompts, '.'), client(log, sink, "1.0.109")
    {
        client.setForwarder(&forwarder);
        client.setUser(QStringLiteral("N0CALL 12345"));
        client.SetServerAddress(peer.address());
    }

    // The action is checkable, so trigger flips its mark. Asserting the starting state keeps a
    // trigger from switching the link the wrong way. A failed ASSERT ends only this helper, not
    // the calling test.
    void switchOn()
    {
        ASSERT_FALSE(client.mnuServerConnect()->isChecked());
        client.mnuServerConnect()->trigger();
    }
    void switchOff()
    {
        ASSERT_TRUE(client.mnuServerConnect()->isChecked());
        client.mnuServerConnect()->trigger();
    }
    // Counts are totals over the whole test, compared with >=, so callers pass lines.size() plus
    // the number they still expect.
    bool waitForLines(std::size_t count)
    {
        return QTest::qWaitFor([&] { return lines.size() >= count; }, LoopbackPeer::kWaitMs);
    }
    bool waitForState(ServerClient::State state)
    {
        return QTest::qWaitFor([&] { return client.state() == state; }, LoopbackPeer::kWaitMs);
    }
    void openLog()
    {
        // The log file sits in the temporary directory so each test starts from an empty file.
        log.setFileName(dir.filePath(QStringLiteral("log.txt")));
        log.mnuLogOpen()->trigger();
        ASSERT_TRUE(log.isOpen());
    }
    QByteArray logText()
    {
        QFile file(dir.filePath(QStringLiteral("log.txt")));
        // An unreadable file gives an empty array, so the contains checks fail instead of
        // throwing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    testing::ScriptedPrompts prompts;
    LogFile log;
    RecordingForwarder forwarder;
    testing::RecordingSink sink{"rewritten by processLine"};
    // These are references into the sink's own vectors, so clearing lines clears the sink's
    // record; sink is declared before them so they bind to a built object.
    std::vector<std::string> &lines = sink.lines;
    std::vector<std::string> &sources = sink.sources;
    LoopbackPeer peer;
    ServerClient client;
};

TEST_F(ServerClientTest, TheSwitchConnectsAndDisconnects)
{
    EXPECT_EQ(client.mnuServerConnect()->objectName(), QStringLiteral("mnuServerConnect"));
    EXPECT_EQ(client.mnuServerConnect()->text(), QStringLiteral("&Connect to server : ") + peer.address());
    EXPECT_EQ(client.state(), ServerClient::State::Closed);
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForState(ServerClient::State::Connected));
    switchOff();
    // Closed is expected straight after the click, with no wait, while the peer's side may take a
    // moment to see the socket go.
    EXPECT_EQ(client.state(), ServerClient::State::Closed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.client->state() != QAbstractSocket::ConnectedState; },
                                LoopbackPeer::kWaitMs));
}

TEST_F(ServerClientTest, TheLoginAndTheOnConnectLineGoOncePerConnectionAtTheFirstCommentLine)
{
    const struct {
        const char *user;
        const char *onConnect;
        QByteArray expected; // after the first comment line of each connection
    } cases[] = {
        {"N0CALL 12345", "#filter r/-33.9/151.2/100",
         "user N0CALL pass 12345 VERS KepAPRS 1.0.109\n\r\n#filter r/-33.9/151.2/100\n\r\n"},
        {"N0CALL-10  -1 ", "", "user N0CALL-10 pass -1 VERS KepAPRS 1.0.109\n\r\n\n\r\n"},
        // No space: no login, the on-connect line all the same.
        {"N0CALL", "#filter m/50", "#filter m/50\n\r\n"},
        // No details at all: receive-only.
        {"", "", "user N0CALL pass -1 VERS KepAPRS 1.0.109\n\r\n\n\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        client.setUser(QString::fromLatin1(c.user));
        client.setOnConnect(QString::fromLatin1(c.onConnect));
        switchOn();
        // Waiting for one more accepted connection than before makes each case use a fresh
        // connection, not the previous one.
        ASSERT_TRUE(peer.waitForClient(peer.accepted + 1));
        ASSERT_TRUE(peer.waitForReceived(c.expected));
        EXPECT_EQ(peer.received, c.expected);
        // The server's answer is a comment line too, and so is its keep-alive: neither asks again.
        peer.send("# logresp N0CALL verified, server T2TEST\r\n# aprsc 2.1.x 1 Jan 2024 keepalive\r\n");
        // Two more lines: the logresp and the keep-alive comment just sent.
        ASSERT_TRUE(waitForLines(lines.size() + 2));
        // What the client sends after the lines shows that everything before it has arrived.
        client.SendKeepAlive();
        ASSERT_TRUE(peer.waitForReceived(c.expected + "PING\r\n"));
        EXPECT_EQ(peer.received, c.expected + "PING\r\n");
        switchOff();
    }
    // The comment lines go to processLine like every other line.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "# aprsc 2.1.x");
    EXPECT_EQ(lines[1], "# logresp N0CALL verified, server T2TEST");
}

TEST_F(ServerClientTest, ABurstOfCommentsIsLoggedLineByLineAndAnsweredWithOneLogin)
{
    openLog();
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    const QByteArray login = "user N0CALL pass 12345 VERS KepAPRS 1.0.109\n\r\n\n\r\n";
    ASSERT_TRUE(peer.waitForReceived(login));
    // 20 KB of comments in one piece, as a server sends after a stall.
    constexpr int kComments = 1000;
    QByteArray burst;
    for (int i = 0; i < kComments; ++i)
        burst += QByteArray("# server note ") + QByteArray::number(i).rightJustified(4, '0') + "\r\n";
    ASSERT_GE(burst.size(), 20000);
    peer.send(burst);
    // One for the banner plus one per comment.
    ASSERT_TRUE(waitForLines(1 + kComments));
    client.SendKeepAlive();
    ASSERT_TRUE(peer.waitForReceived(login + "PING\r\n"));
    EXPECT_EQ(peer.received, login + "PING\r\n");

    const QByteArray text = logText();
    EXPECT_EQ(text.count("TCP Client# server note "), kComments);
    EXPECT_TRUE(text.contains("TCP Client# server note 0000\r\nTCP Client# server note 0001\r\n"))
        << text.left(200).toStdString();
    // Each logged comment is 30 bytes ("TCP Client" plus the 20), so 1000 of them make about
    // 30000. That stays under 40000 only if no comment is written to the log twice.
    EXPECT_LT(text.size(), 2 * burst.size());
}

TEST_F(ServerClientTest, WithoutLoginDetailsNothingGoesUpAndTheStatusSaysSo)
{
    const struct {
        const char *user;
        QByteArray login;
        bool receiveOnly;
    } cases[] = {
        {"", "user N0CALL pass -1 VERS KepAPRS 1.0.109\n\r\n", true},
        {" N0CALL  -1 ", "user N0CALL pass -1 VERS KepAPRS 1.0.109\n\r\n", true},
        {"VK2ABC 12345", "user VK2ABC pass 12345 VERS KepAPRS 1.0.109\n\r\n", false},
        {"VK2ABC -1", "user VK2ABC pass -1 VERS KepAPRS 1.0.109\n\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        client.setUser(QString::fromLatin1(c.user));
        switchOn();
        ASSERT_TRUE(peer.waitForClient(peer.accepted + 1));
        ASSERT_TRUE(peer.waitForReceived(c.login + "\n\r\n"));
        EXPECT_EQ(client.receiveOnly(), c.receiveOnly);
        // The PING after this line marks the end of the output. In receive-only cases the line is
        // missing from what the peer got, and the PING follows the login directly.
        client.SendToServer("A>B:from another source");
        client.SendKeepAlive();
        const QByteArray expected =
            c.login + "\n\r\n" + (c.receiveOnly ? QByteArray() : "A>B:from another source\r\n") + "PING\r\n";
        ASSERT_TRUE(peer.waitForReceived(expected));
        EXPECT_EQ(peer.received, expected);
        if (c.receiveOnly) {
            EXPECT_TRUE(client.status().text().contains(QStringLiteral("receive-only as N0CALL")))
                << client.status().text().toStdString();
            EXPECT_TRUE(client.status().text().contains(QStringLiteral("callsign and passcode")));
        } else {
            EXPECT_EQ(client.status().text(), QString());
        }
        switchOff();
    }
}

TEST_F(ServerClientTest, AServerThatStopsReadingIsDroppedAndTheWatchdogConnectsAgain)
{
    openLog();
    // With the peer no longer reading, the operating system's socket buffers fill first, and then
    // the client's own write queue grows.
    peer.reading = false;
    QSignalSpy said(&client.status(), &LinkStatus::changed);
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForLines(1));
    // Lines from the other sources keep coming; the system's buffers fill, then the program's.
    const std::string line = "A>B:" + std::string(1000, 'x');
    qint64 sent = 0;
    qint64 most = 0;
    const bool dropped = QTest::qWaitFor(
        [&] {
            // Up to 256 lines per poll, each 1000 bytes plus CRLF (1002), about 256 KB per poll.
            // The loop gives up once 64 MiB has been sent without the link dropping.
            for (int i = 0; i < 256 && client.state() == ServerClient::State::Connected; ++i) {
                client.SendToServer(line);
                sent += static_cast<qint64>(line.size()) + 2;
                // The largest write queue ever seen; it must never pass kSendCap.
                most = std::max(most, client.socket().bytesToWrite());
            }
            return client.state() != ServerClient::State::Connected || sent > 64 * 1024 * 1024;
        },
        60000);
    ASSERT_TRUE(dropped);
    ASSERT_NE(client.state(), ServerClient::State::Connected) << sent << " bytes sent and kept";
    EXPECT_LE(most, ServerClient::kSendCap);
    ASSERT_GE(said.count(), 1);
    // The last status signal carries the reason the link was dropped.
    const QString status = said.back().at(0).toString();
    EXPECT_TRUE(status.contains(peer.address()) && status.contains(QStringLiteral("stopped reading")))
        << status.toStdString();
    EXPECT_TRUE(logText().contains("TCP Client server " + peer.address().toLatin1() + " stopped reading"))
        << logText().toStdString();

    peer.reading = true;
    // The watchdog is called by hand here; the peer is reading again, so a second connection is
    // expected.
    client.watchdog();
    ASSERT_TRUE(peer.waitForClient(2));
    ASSERT_TRUE(peer.waitForReceived(QByteArray("user N0CALL pass 12345 VERS KepAPRS 1.0.109\n\r\n")));
    client.SendToServer("A>B:after");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return peer.received.endsWith("A>B:after\r\n"); }, LoopbackPeer::kWaitMs));
}

TEST_F(ServerClientTest, AServerThatFallsSilentIsConnectedToAgain)
{
    openLog();
    constexpr int kSilenceMs = 1000;
    // Notes come every 100 ms, twelve in all, for about 1.2 s. That is longer than the 1000 ms
    // limit, yet the gaps stay short, so the link must not reconnect while they flow.
    client.setSilenceLimit(kSilenceMs);
    QSignalSpy said(&client.status(), &LinkStatus::changed);
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForLines(1));
    // The server talks for longer than the limit, ten times as often: the link stays on the first
    // connection all that time.
    QElapsedTimer sinceSent;
    QTimer talk;
    int notes = 0;
    QObject::connect(&talk, &QTimer::timeout, [&] {
        if (notes == 12) {
            talk.stop();
            return;
        }
        peer.send("# note\r\n");
        sinceSent.start();
        ++notes;
    });
    talk.start(kSilenceMs / 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !talk.isActive(); }, LoopbackPeer::kWaitMs));
    ASSERT_TRUE(peer.waitForClient(2));
    // Whenever the new connection came, the server had been quiet for the whole limit by then.
    EXPECT_GE(sinceSent.elapsed(), kSilenceMs);
    ASSERT_TRUE(peer.waitForReceived(QByteArray("user N0CALL pass 12345 VERS KepAPRS 1.0.109\n\r\n")));
    EXPECT_EQ(client.state(), ServerClient::State::Connected);
    ASSERT_GE(said.count(), 1);
    // The 1000 ms limit is shown in the status text as "1 s".
    EXPECT_TRUE(said.at(0).at(0).toString().contains(QStringLiteral("sent nothing for 1 s")))
        << said.at(0).at(0).toString().toStdString();
    EXPECT_TRUE(
        logText().contains("TCP Client server " + peer.address().toLatin1() + " sent nothing for 1 s"))
        << logText().toStdString();
}

TEST_F(ServerClientTest, ALoneHashIsNoCommentLine)
{
    client.setOnConnect(QStringLiteral("on"));
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    const QByteArray login = "user N0CALL pass 12345 VERS KepAPRS 1.0.109\n\r\non\n\r\n";
    ASSERT_TRUE(peer.waitForReceived(login));
    // Three lines in all: the banner, "#nospace" and "A>B:after". Because "#nospace" is not a
    // comment line, the login and "on" are not sent a second time.
    peer.send("#nospace\r\nA>B:after\r\n");
    ASSERT_TRUE(waitForLines(3));
    EXPECT_EQ(peer.received, login);
}

TEST_F(ServerClientTest, LinesAreCutAcrossReads)
{
    const struct {
        QByteArray bytes;
        std::vector<std::string> linesSoFar;
    } steps[] = {
        {"A>B:one\r\nA>B:tw", {"A>B:one"}},
        // LF first: cut at the LF, the CR is the empty line after it; a CR alone ends a line.
        {"o\n\rA>B:three\r", {"A>B:one", "A>B:two", "A>B:three"}},
        {"\nA>B:four\r\n\r\nA>B:five", {"A>B:one", "A>B:two", "A>B:three", "A>B:four"}},
        {"\r\n", {"A>B:one", "A>B:two", "A>B:three", "A>B:four", "A>B:five"}},
    };
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    // Only lines is cleared below, not sources, so the banner is still counted in the source check
    // at the end.
    ASSERT_TRUE(waitForLines(1)); // the banner
    lines.clear();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.bytes.toStdString());
        peer.send(step.bytes);
        ASSERT_TRUE(waitForLines(step.linesSoFar.size()));
        EXPECT_EQ(lines, step.linesSoFar);
    }
    // The banner plus the five lines gives six. The empty line between four and five adds nothing,
    // so empty lines never reach processLine.
    EXPECT_EQ(sources, std::vector<std::string>(6, "TCP Client"));
}

// The server's own comments (greeting, login answer, keep-alives) are its talk with this program:
// the hub's clients get its packets only.
TEST_F(ServerClientTest, PacketsGoToTheHubClientsOnlyAndTheServersCommentsToNobody)
{
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    peer.send("# logresp N0CALL unverified, server T2TEST\r\nA>B:!4903.50N/07201.75W-good\r\nA>B:BAD\r\n"
              "# aprsc 2.1.x 13 Dec 2026 18:31:24 GMT T2TEST 127.0.0.1:14580\r\nC>D:>status\r\n");
    // The banner plus the five lines just sent. Only the three lines that do not start with "# "
    // reach the forwarder, "A>B:BAD" among them, so the forwarder gets no check of packet content.
    ASSERT_TRUE(waitForLines(6));
    // The forwarder gets the line as it came, not the copy processLine rewrote.
    EXPECT_EQ(forwarder.lines,
              (std::vector<Forwarded>{{"A>B:!4903.50N/07201.75W-good", ForwardMode::ClientsOnly, -1},
                                      {"A>B:BAD", ForwardMode::ClientsOnly, -1},
                                      {"C>D:>status", ForwardMode::ClientsOnly, -1}}));
}

TEST_F(ServerClientTest, CommentLinesAreLoggedOnTheirOwn)
{
    openLog();
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForLines(1));
    peer.send("A>B:plain\r\n# note\r\nA>B:next\r\n");
    ASSERT_TRUE(waitForLines(4));
    const QByteArray text = logText();
    // Comment lines are logged with the data source before them and no separator; the packet lines
    // around them are not logged in that form.
    EXPECT_TRUE(text.contains("TCP Client# aprsc 2.1.x\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("TCP Client# note\r\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("A>B:next")) << text.toStdString();
    EXPECT_FALSE(text.contains("TCP ClientA>B:plain")) << text.toStdString();
}

TEST_F(ServerClientTest, APartLineDoesNotOutliveItsConnection)
{
    enum class Lost { SwitchedOffAndOn, ServerClosedAndWatchdog };
    for (const Lost lost : {Lost::SwitchedOffAndOn, Lost::ServerClosedAndWatchdog}) {
        SCOPED_TRACE(static_cast<int>(lost));
        lines.clear();
        switchOn();
        ASSERT_TRUE(peer.waitForClient(peer.accepted + 1));
        ASSERT_TRUE(waitForLines(1));
        // Waiting for readyRead makes sure the half line is in the client's hands before the
        // connection is lost.
        QSignalSpy arrived(&client.socket(), &QTcpSocket::readyRead);
        peer.send("A>B:half a li");
        ASSERT_TRUE(arrived.wait(LoopbackPeer::kWaitMs));
        if (lost == Lost::SwitchedOffAndOn) {
            switchOff();
            switchOn();
        } else {
            peer.dropClient();
            ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() != ServerClient::State::Connected; },
                                        LoopbackPeer::kWaitMs));
            client.watchdog();
        }
        ASSERT_TRUE(peer.waitForClient(peer.accepted + 1));
        peer.send("A>B:fresh\r\n");
        ASSERT_TRUE(waitForLines(3));
        // Each connection's banner, then "A>B:fresh" on its own. Had the old fragment survived,
        // the last line would begin with "A>B:half a li".
        EXPECT_EQ(lines, (std::vector<std::string>{"# aprsc 2.1.x", "# aprsc 2.1.x", "A>B:fresh"}));
        switchOff();
    }
}

TEST_F(ServerClientTest, AHugeLineWithoutEndIsDroppedAndLaterLinesArrive)
{
    openLog();
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForLines(1));
    // Ten MiB with no line end, sent before its end, so the client must drop the overlong part
    // rather than hold it all as one line.
    peer.send(QByteArray(10 * 1024 * 1024, 'x'));
    peer.send("\r\nA>B:after\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lines.empty() && lines.back() == "A>B:after"; }, 60000));
    for (const std::string &line : lines)
        EXPECT_LE(line.size(), static_cast<std::size_t>(2 * LineBuffer::kLimit));
    EXPECT_EQ(client.state(), ServerClient::State::Connected);
    EXPECT_TRUE(logText().contains("TCP Client dropped"));
}

TEST_F(ServerClientTest, SendToServerOnlyWhileConnected)
{
    // With the banner cleared, received holds only what the client sent up, so it can be compared
    // in full.
    peer.banner.clear();
    client.SendToServer("A>B:early");
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForState(ServerClient::State::Connected));
    client.SendToServer("A>B:up");
    ASSERT_TRUE(peer.waitForReceived(QByteArray("A>B:up\r\n")));
    EXPECT_EQ(peer.received, "A>B:up\r\n");

    switchOff();
    // Lines sent while switched off are not kept for the next connection: after reconnecting, only
    // "again" arrives.
    client.SendToServer("A>B:late");
    switchOn();
    ASSERT_TRUE(peer.waitForClient(2));
    ASSERT_TRUE(waitForState(ServerClient::State::Connected));
    client.SendToServer("A>B:again");
    ASSERT_TRUE(peer.waitForReceived(QByteArray("A>B:again\r\n")));
    EXPECT_EQ(peer.received, "A>B:again\r\n");
}

TEST_F(ServerClientTest, KeepAliveOnlyWhileSwitchedOn)
{
    peer.banner.clear();
    client.SendKeepAlive(); // off: nothing, and no connection either
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForState(ServerClient::State::Connected));
    client.SendKeepAlive();
    ASSERT_TRUE(peer.waitForReceived(QByteArray("PING\r\n")));
    EXPECT_EQ(peer.received, "PING\r\n");
    // The keep-alive sent while switched off opened no connection, so the peer has accepted only
    // one.
    EXPECT_EQ(peer.accepted, 1);
}

TEST_F(ServerClientTest, DataWhileSwitchedOffClosesTheSocket)
{
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForLines(1));
    // The mark goes off without the click, as if the data raced the user's click.
    client.mnuServerConnect()->setChecked(false);
    peer.send("A>B:unwanted\r\n");
    ASSERT_TRUE(waitForState(ServerClient::State::Closed));
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(ServerClientTest, TheWatchdogConnectsAgainWhenTheServerIsBack)
{
    const quint16 port = peer.port();
    client.watchdog(); // switched off: stays closed
    EXPECT_EQ(client.state(), ServerClient::State::Closed);
    EXPECT_EQ(peer.accepted, 0);

    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForState(ServerClient::State::Connected));
    client.watchdog(); // a working stream is left alone
    ASSERT_TRUE(peer.waitForReceived(1));
    EXPECT_EQ(peer.accepted, 1);

    // Once the listener stops, a later attempt is refused, and the state may settle on Closed or
    // Error first.
    peer.stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const ServerClient::State now = client.state();
            return now == ServerClient::State::Closed || now == ServerClient::State::Error;
        },
        LoopbackPeer::kWaitMs));
    // While the server is away the attempts fail, and the link says so.
    client.watchdog();
    ASSERT_TRUE(waitForState(ServerClient::State::Error));

    // Listening on the same port again lets the next watchdog call find the server at its old
    // address.
    ASSERT_TRUE(peer.listen(port));
    client.watchdog();
    ASSERT_TRUE(peer.waitForClient(2));
    ASSERT_TRUE(peer.waitForReceived(QByteArray("user N0CALL pass 12345 VERS KepAPRS 1.0.109\n\r\n")));
    EXPECT_EQ(client.state(), ServerClient::State::Connected);
}

} // namespace
} // namespace kepaprs
