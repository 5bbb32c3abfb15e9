#include "links/serverclient.h"

#include "loopbackpeer.h"
#include "recording/logfile.h"
#include "recordingforwarder.h"
#include "scriptedprompts.h"
#include "stations/lineforwarder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::Forwarded;
using testing::LoopbackPeer;
using testing::RecordingForwarder;

// A client wired to a recording Processline (which turns down lines holding "BAD") and a
// recording forwarder, and a peer to talk to.
class ServerClientTest : public ::testing::Test {
protected:
    ServerClientTest()
        : log(prompts, '.'), client(
                                 log,
                                 [this](std::string &line, std::string_view source) {
                                     lines.push_back(line);
                                     sources.emplace_back(source);
                                     const bool accepted = line.find("BAD") == std::string::npos;
                                     line = "rewritten by Processline";
                                     return accepted;
                                 },
                                 "1.0.109")
    {
        client.setForwarder(&forwarder);
        client.setUser(QStringLiteral("N0CALL 12345"));
        client.SetServerAddress(peer.address());
    }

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
        log.setFileName(dir.filePath(QStringLiteral("log.txt")));
        log.mnuLogOpen()->trigger();
        ASSERT_TRUE(log.isOpen());
    }
    QByteArray logText()
    {
        QFile file(dir.filePath(QStringLiteral("log.txt")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    testing::ScriptedPrompts prompts;
    LogFile log;
    RecordingForwarder forwarder;
    std::vector<std::string> lines;
    std::vector<std::string> sources;
    LoopbackPeer peer;
    ServerClient client;
};

TEST_F(ServerClientTest, TheSwitchConnectsAndDisconnects)
{
    EXPECT_EQ(client.mnuServerConnect()->objectName(), QStringLiteral("mnuServerConnect"));
    EXPECT_EQ(client.mnuServerConnect()->text(), QStringLiteral("Connect to server : ") + peer.address());
    EXPECT_EQ(client.state(), ServerClient::State::Closed);
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForState(ServerClient::State::Connected));
    switchOff();
    EXPECT_EQ(client.state(), ServerClient::State::Closed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.client->state() != QAbstractSocket::ConnectedState; },
                                LoopbackPeer::kWaitMs));
}

TEST_F(ServerClientTest, EveryCommentLineSendsTheLoginAndTheOnConnectLine)
{
    const struct {
        const char *user;
        const char *onConnect;
        QByteArray expected; // after each comment line
    } cases[] = {
        {"N0CALL 12345", "#filter r/-33.9/151.2/100",
         "user N0CALL pass 12345 VERS KepAPRS 1.0.109\n\r\n#filter r/-33.9/151.2/100\n\r\n"},
        {"N0CALL-10  -1 ", "", "user N0CALL-10 pass -1 VERS KepAPRS 1.0.109\n\r\n\n\r\n"},
        // No space: no login, the on-connect line all the same.
        {"N0CALL", "#filter m/50", "#filter m/50\n\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        client.setUser(QString::fromLatin1(c.user));
        client.setOnConnect(QString::fromLatin1(c.onConnect));
        switchOn();
        ASSERT_TRUE(peer.waitForClient(peer.accepted + 1));
        ASSERT_TRUE(peer.waitForReceived(c.expected));
        EXPECT_EQ(peer.received, c.expected);
        // The server's answer is a comment line too, and so is its keep-alive.
        peer.send("# logresp N0CALL verified, server T2TEST\r\n# aprsc 2.1.x 1 Jan 2024 keepalive\r\n");
        ASSERT_TRUE(peer.waitForReceived(3 * c.expected.size()));
        EXPECT_EQ(peer.received, c.expected + c.expected + c.expected);
        switchOff();
    }
    // The comment lines go to Processline like every other line.
    ASSERT_TRUE(waitForLines(9));
    EXPECT_EQ(lines[0], "# aprsc 2.1.x");
    EXPECT_EQ(lines[1], "# logresp N0CALL verified, server T2TEST");
}

TEST_F(ServerClientTest, ALoneHashIsNoCommentLine)
{
    client.setOnConnect(QStringLiteral("on"));
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    const QByteArray login = "user N0CALL pass 12345 VERS KepAPRS 1.0.109\n\r\non\n\r\n";
    ASSERT_TRUE(peer.waitForReceived(login));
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
    ASSERT_TRUE(waitForLines(1)); // the banner
    lines.clear();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.bytes.toStdString());
        peer.send(step.bytes);
        ASSERT_TRUE(waitForLines(step.linesSoFar.size()));
        EXPECT_EQ(lines, step.linesSoFar);
    }
    EXPECT_EQ(sources, std::vector<std::string>(6, "TCP Client"));
}

TEST_F(ServerClientTest, AcceptedLinesGoToTheHubClientsOnly)
{
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    peer.send("A>B:!4903.50N/07201.75W-good\r\nA>B:BAD\r\nC>D:>status\r\n");
    ASSERT_TRUE(waitForLines(4));
    // The forwarder gets the line as it came, not the copy Processline rewrote.
    EXPECT_EQ(forwarder.lines, (std::vector<Forwarded>{{"# aprsc 2.1.x", 2, -1},
                                                       {"A>B:!4903.50N/07201.75W-good", 2, -1},
                                                       {"C>D:>status", 2, -1}}));
}

TEST_F(ServerClientTest, CommentLinesAreLoggedWithWhatFollowsThem)
{
    openLog();
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForLines(1));
    peer.send("A>B:plain\r\n# note\r\nA>B:next\r\n");
    ASSERT_TRUE(waitForLines(4));
    const QByteArray text = logText();
    EXPECT_TRUE(text.contains("TCP Client# aprsc 2.1.x\r\n\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("TCP Client# note\r\nA>B:next\r\n\r\n")) << text.toStdString();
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
        QSignalSpy arrived(&client.Winsock1(), &QTcpSocket::readyRead);
        peer.send("A>B:half a li");
        ASSERT_TRUE(arrived.wait(LoopbackPeer::kWaitMs));
        if (lost == Lost::SwitchedOffAndOn) {
            switchOff();
            switchOn();
        } else {
            peer.dropClient();
            ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() != ServerClient::State::Connected; },
                                        LoopbackPeer::kWaitMs));
            client.Watchdog();
        }
        ASSERT_TRUE(peer.waitForClient(peer.accepted + 1));
        peer.send("A>B:fresh\r\n");
        ASSERT_TRUE(waitForLines(3));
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
    peer.banner.clear();
    client.SendToServer("A>B:early");
    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForState(ServerClient::State::Connected));
    client.SendToServer("A>B:up");
    ASSERT_TRUE(peer.waitForReceived(QByteArray("A>B:up\r\n")));
    EXPECT_EQ(peer.received, "A>B:up\r\n");

    switchOff();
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
    client.Watchdog(); // switched off: stays closed
    EXPECT_EQ(client.state(), ServerClient::State::Closed);
    EXPECT_EQ(peer.accepted, 0);

    switchOn();
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitForState(ServerClient::State::Connected));
    client.Watchdog(); // a working stream is left alone
    ASSERT_TRUE(peer.waitForReceived(1));
    EXPECT_EQ(peer.accepted, 1);

    peer.stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const ServerClient::State now = client.state();
            return now == ServerClient::State::Closed || now == ServerClient::State::Error;
        },
        LoopbackPeer::kWaitMs));
    // While the server is away the attempts fail, and the link says so.
    client.Watchdog();
    ASSERT_TRUE(waitForState(ServerClient::State::Error));

    ASSERT_TRUE(peer.listen(port));
    client.Watchdog();
    ASSERT_TRUE(peer.waitForClient(2));
    ASSERT_TRUE(peer.waitForReceived(QByteArray("user N0CALL pass 12345 VERS KepAPRS 1.0.109\n\r\n")));
    EXPECT_EQ(client.state(), ServerClient::State::Connected);
}

} // namespace
} // namespace kepaprs
