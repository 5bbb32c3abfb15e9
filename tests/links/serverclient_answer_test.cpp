// What the internet server answers to the login and the filter, as the link tells the user.
#include "links/serverclient.h"

#include "loopbackpeer.h"
#include "recording/logfile.h"
#include "recordingsink.h"
#include "scriptedprompts.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::LoopbackPeer;

const QString kUnverified =
    QStringLiteral("Server: logged in as VK2ABC, unverified — check the passcode under "
                   "Options → Set User Login Details");
const QString kRefused = QStringLiteral("Server: the filter was refused (parse errors in r/50 x/1) — check "
                                        "Options → Set OnConnect String");

class ServerAnswerTest : public ::testing::Test {
protected:
    ServerAnswerTest() : log(prompts, '.'), client(log, sink, "1.0.109")
    {
        client.SetServerAddress(peer.address());
        QObject::connect(&client, &ServerClient::answerChanged, [this](const QString &text, bool lasting) {
            (lasting ? lastings : news).push_back(text);
        });
    }

    // Connects as `user` and waits for the login; the answers so far are forgotten.
    void connectAs(const char *user)
    {
        client.setUser(QString::fromLatin1(user));
        client.mnuServerConnect()->trigger();
        ASSERT_TRUE(client.mnuServerConnect()->isChecked());
        ASSERT_TRUE(peer.waitForClient(peer.accepted + 1));
        ASSERT_TRUE(peer.waitForReceived(QByteArray("user ")));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return peer.received.endsWith("\n\r\n\n\r\n"); }, LoopbackPeer::kWaitMs));
        news.clear();
        lastings.clear();
    }
    // The server sends `lines`; once a line after them has arrived, so have their answers.
    void serverSays(const QByteArray &lines)
    {
        const std::string marker = "A>B:>marker " + std::to_string(++markers);
        peer.send(lines + QByteArray::fromStdString(marker) + "\r\n");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return std::find(sink.lines.begin(), sink.lines.end(), marker) != sink.lines.end(); },
            LoopbackPeer::kWaitMs));
    }

    testing::ScriptedPrompts prompts;
    LogFile log;
    testing::RecordingSink sink;
    LoopbackPeer peer;
    ServerClient client;
    std::vector<QString> news;
    std::vector<QString> lastings;
    int markers = 0;
};

TEST_F(ServerAnswerTest, TheServersAnswersBecomeTextsForTheUser)
{
    const struct {
        const char *user;
        QByteArray lines;
        std::vector<QString> news;
        QString lasting;
    } cases[] = {
        {"VK2ABC 12345",
         "# logresp VK2ABC verified, server T2TEST\r\n",
         {QStringLiteral("Server: logged in as VK2ABC, verified")},
         QString()},
        {"VK2ABC 99999", "# logresp VK2ABC unverified, server T2TEST\r\n", {}, kUnverified},
        // No passcode: the server cannot verify anyone, and nothing is wrong.
        {"",
         "# logresp N0CALL unverified, server T2TEST\r\n",
         {},
         QStringLiteral("Server: logged in as N0CALL, receive-only")},
        {"VK2ABC 12345",
         "# filter r/50/10/100 active\r\n# filter b/VK2* is active\r\n",
         {QStringLiteral("Server: filter r/50/10/100 active"),
          QStringLiteral("Server: filter b/VK2* active")},
         QString()},
        {"VK2ABC 12345",
         "# Parse errors on filter spec: 'r/50'\r\n# Parse errors on filter spec: 'x/1'\r\n",
         {},
         kRefused},
        {"VK2ABC 99999",
         "# logresp VK2ABC unverified, server T2TEST\r\n# Parse errors on filter spec: 'r/50'\r\n"
         "# Parse errors on filter spec: 'x/1'\r\n",
         {},
         kUnverified + QStringLiteral("; ") + kRefused},
        // A filter the server took after all replaces the refusal.
        {"VK2ABC 12345",
         "# Parse errors on filter spec: 'r/50'\r\n# filter r/50/10/100 active\r\n",
         {QStringLiteral("Server: filter r/50/10/100 active")},
         QString()},
        // The server's words, as short and printable as the status bar needs them.
        {"VK2ABC 12345",
         "# logresp \x9b[2J<b>VK2ABC</b>\x7f"
         "0123456789 verified, server T2TEST\r\n",
         {QStringLiteral("Server: logged in as ?[2J<b>VK2ABC..., verified")},
         QString()},
        // A comment holding a control byte is no server's: not read at all.
        {"VK2ABC 12345", "# logresp \x1b[2JVK2ABC verified, server T2TEST\r\n", {}, QString()},
        // Its own notes answer nothing.
        {"VK2ABC 12345", "# aprsc 2.1.x 13 Dec 2026 18:31:24 GMT T2TEST 127.0.0.1:14580\r\n", {}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        connectAs(c.user);
        serverSays(c.lines);
        EXPECT_EQ(news, c.news);
        EXPECT_EQ(client.answerText(), c.lasting);
        EXPECT_EQ(lastings.empty() ? QString() : lastings.back(), c.lasting);
        // The link's own status says what it said before.
        if (c.user[0] == 0)
            EXPECT_TRUE(client.status().text().contains(QStringLiteral("receive-only as N0CALL")));
        else
            EXPECT_EQ(client.status().text(), QString());
        client.mnuServerConnect()->trigger();
        EXPECT_EQ(client.answerText(), QString()) << "switched off, nothing is left to act on";
    }
}

// The server answers the login once; a "logresp" later in the stream is somebody's text relayed as
// a comment, and changes nothing.
TEST_F(ServerAnswerTest, TheLoginIsAnsweredOncePerConnection)
{
    connectAs("VK2ABC 99999");
    serverSays("# logresp VK2ABC unverified, server T2TEST\r\n");
    serverSays("# logresp VK2ABC verified, server T2TEST\r\n");
    EXPECT_EQ(client.answerText(), kUnverified);
    EXPECT_TRUE(news.empty());
}

TEST_F(ServerAnswerTest, AnUnverifiedLoginIsSaidUntilTheConnectionEnds)
{
    connectAs("VK2ABC 99999");
    serverSays("# logresp VK2ABC unverified, server T2TEST\r\n# filter r/50/10/100 active\r\n");
    EXPECT_EQ(client.answerText(), kUnverified);
    EXPECT_EQ(news, std::vector<QString>{QStringLiteral("Server: filter r/50/10/100 active")});

    // The server goes away: the link says so, and what the server said ended with the connection.
    peer.dropClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() != ServerClient::State::Connected; },
                                LoopbackPeer::kWaitMs));
    EXPECT_EQ(client.answerText(), QString());
    EXPECT_EQ(lastings, (std::vector<QString>{kUnverified, QString()}));
    EXPECT_EQ(client.status().text(), QStringLiteral("Server: connection lost — reconnecting"));

    // The next login starts afresh, and this time the passcode is right.
    peer.banner = "# logresp VK2ABC verified, server T2TEST\r\n";
    client.watchdog();
    ASSERT_TRUE(peer.waitForClient(2));
    ASSERT_TRUE(peer.waitForReceived(QByteArray("user ")));
    EXPECT_EQ(client.answerText(), QString());
    EXPECT_EQ(news.size(), 1u) << "the banner sets the login going: it cannot answer it";
    serverSays("# logresp VK2ABC verified, server T2TEST\r\n");
    EXPECT_EQ(news.back(), QStringLiteral("Server: logged in as VK2ABC, verified"));
    EXPECT_EQ(client.answerText(), QString());
}

TEST_F(ServerAnswerTest, CommandsGoToALoggedInServerReceiveOnlyOrNot)
{
    EXPECT_FALSE(client.SendCommand("#filter a/1/2/3/4")) << "no connection";
    for (const char *user : {"", "VK2ABC 12345"}) {
        SCOPED_TRACE(user);
        connectAs(user);
        const QByteArray sent = peer.received;
        EXPECT_TRUE(client.SendCommand("#filter a/51.048/7.802/48.929/12.198"));
        ASSERT_TRUE(peer.waitForReceived(sent + "#filter a/51.048/7.802/48.929/12.198\r\n"));
        EXPECT_EQ(peer.received, sent + "#filter a/51.048/7.802/48.929/12.198\r\n");
        client.mnuServerConnect()->trigger();
    }
    // Connected, but the server has not spoken yet: there is no login to take a command.
    peer.banner.clear();
    client.mnuServerConnect()->trigger();
    ASSERT_TRUE(peer.waitForClient(peer.accepted + 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == ServerClient::State::Connected; },
                                LoopbackPeer::kWaitMs));
    EXPECT_FALSE(client.SendCommand("#filter a/1/2/3/4"));
    client.SendKeepAlive();
    ASSERT_TRUE(peer.waitForReceived(QByteArray("PING\r\n")));
    EXPECT_EQ(peer.received, "PING\r\n");
}

TEST_F(ServerAnswerTest, SwitchedOffByTheUserNoConnectionIsSaidLost)
{
    connectAs("VK2ABC 12345");
    client.mnuServerConnect()->trigger();
    EXPECT_EQ(client.status().text(), QString());
}

} // namespace
} // namespace kepaprs
