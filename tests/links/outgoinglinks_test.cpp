// What the three links that connect out have in common: the internet server, the packet engine
// and a KISS TNC over TCP, each aimed at a loopback port of the test's own.
#include "links/agwpeclient.h"
#include "links/serverclient.h"
#include "links/tnclink.h"

#include "loopbackpeer.h"
#include "recording/logfile.h"
#include "recordingsink.h"
#include "scriptedprompts.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::LoopbackPeer;

// One link as the program sees every link, with the socket it connects out on.
struct Outgoing {
    std::string name;
    Link *link;
    std::function<QTcpSocket &()> socket;
    QByteArray logLabel; // what starts its log lines

    QAction *item() const { return link->linkSwitch(); }
    void watchdog() const { link->watchdog(); }
    QString status() const { return link->status().text(); }
};

class OutgoingLinks : public ::testing::Test {
protected:
    OutgoingLinks()
        : log(prompts, '.'), server(log, sink, "1.0.109"), agwpe(log, sink),
          tnc(
              log, sink,
              [this] {
                  return TncLink::Port{tncDevice, 9600};
              },
              [this](const QString &text) { reports.push_back(text); })
    {
        server.setUser(QStringLiteral("N0CALL 12345"));
        log.setFileName(dir.filePath(QStringLiteral("log.txt")));
        log.mnuLogOpen()->trigger();
    }

    // Every link, aimed at `port` on loopback.
    std::vector<Outgoing> links(quint16 port)
    {
        server.SetServerAddress(QStringLiteral("127.0.0.1:%1").arg(port));
        agwpe.setEngine(QStringLiteral("127.0.0.1"), port);
        tncDevice = QStringLiteral("tcp:127.0.0.1:%1").arg(port);
        return {
            {"internet server", &server, [this]() -> QTcpSocket & { return server.socket(); }, "TCP Client"},
            {"packet engine", &agwpe, [this]() -> QTcpSocket & { return agwpe.wsAGWPE(); }, "AGWPE Client"},
            {"KISS TNC", &tnc, [this]() -> QTcpSocket & { return tnc.tcpSocket(); }, "KISS TNC"},
        };
    }

    QByteArray logText()
    {
        QFile file(dir.filePath(QStringLiteral("log.txt")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    testing::ScriptedPrompts prompts;
    LogFile log;
    testing::RecordingSink sink;
    ServerClient server;
    AgwpeClient agwpe;
    TncLink tnc;
    QString tncDevice;
    std::vector<QString> reports;
};

TEST_F(OutgoingLinks, EveryConnectionAsksTheSystemForKeepAliveProbes)
{
    LoopbackPeer peer;
    for (const Outgoing &link : links(peer.port())) {
        SCOPED_TRACE(link.name);
        link.item()->trigger();
        ASSERT_TRUE(link.item()->isChecked());
        ASSERT_TRUE(peer.waitForClient(peer.accepted + 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return link.socket().state() == QAbstractSocket::ConnectedState; },
                                    LoopbackPeer::kWaitMs));
        EXPECT_EQ(link.socket().socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);
        link.item()->trigger();
    }
}

TEST_F(OutgoingLinks, AFailedConnectIsSaidOnceWithTheAddressAndTheReasonUntilItWorksAgain)
{
    LoopbackPeer peer;
    const quint16 port = peer.port();
    peer.stop();
    const QString where = QStringLiteral("127.0.0.1:%1").arg(port);
    for (const Outgoing &link : links(port)) {
        SCOPED_TRACE(link.name);
        QSignalSpy said(&link.link->status(), &LinkStatus::changed);
        QSignalSpy failed(&link.socket(), &QAbstractSocket::errorOccurred);
        const QByteArray logged = link.logLabel + " cannot connect to " + where.toLatin1() + ": ";

        link.item()->trigger();
        // The watchdog meets the same failure tick after tick.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() >= attempt; }, LoopbackPeer::kWaitMs));
            if (attempt < 3)
                link.watchdog();
        }
        ASSERT_EQ(said.count(), 1);
        const QString text = said.at(0).at(0).toString();
        EXPECT_TRUE(text.contains(where)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("refused"))) << text.toStdString();
        EXPECT_EQ(link.status(), text);
        EXPECT_EQ(logText().count(logged), 1) << logText().toStdString();

        // It works again: the status clears, and the next failure is news again.
        ASSERT_TRUE(peer.listen(port));
        link.watchdog();
        ASSERT_TRUE(peer.waitForClient(peer.accepted + 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return said.count() == 2; }, LoopbackPeer::kWaitMs));
        EXPECT_EQ(link.status(), QString());
        peer.stop();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return link.socket().state() == QAbstractSocket::UnconnectedState; },
                            LoopbackPeer::kWaitMs));
        // The internet server's link says at once that the peer closed the connection; for the
        // others it is the watchdog's business.
        const int lost = link.name == "internet server" ? 1 : 0;
        EXPECT_EQ(said.count(), 2 + lost);
        if (lost != 0) {
            EXPECT_EQ(link.status(), QStringLiteral("Server: connection lost — reconnecting"));
        }
        link.watchdog();
        ASSERT_TRUE(QTest::qWaitFor([&] { return said.count() == 3 + lost; }, LoopbackPeer::kWaitMs));
        EXPECT_EQ(link.status(), text);
        EXPECT_EQ(logText().count(logged), 2);

        link.item()->trigger();
        EXPECT_FALSE(link.item()->isChecked());
        EXPECT_EQ(link.status(), QString()) << "switched off, nothing is wrong";
    }
    EXPECT_TRUE(reports.empty()) << "no message box for what the watchdog meets again and again";
}

} // namespace
} // namespace kepaprs
