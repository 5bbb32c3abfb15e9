// The TNC link against a real packet engine, Dire Wolf as tests/peers/direwolf-peer.sh runs it:
// packets sent to it as radio audio come out as KISS on its pseudo-terminal and on its KISS TCP
// port.
#include "appfixture.h"
#include "freeport.h"
#include "hubclient.h"
#include "links/tnclink.h"
#include "loopbackpeer.h"
#include "peerscript.h"
#include "programrun.h"
#include "recordingforwarder.h"
#include "stations/lineforwarder.h"
#include "stations/stationrow.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::Forwarded;
using testing::RecordingForwarder;

// The lines of a stream that came with their line ends, in order.
std::vector<std::string> LinesIn(QByteArrayView bytes)
{
    std::vector<std::string> lines;
    qsizetype start = 0;
    qsizetype end;
    while ((end = bytes.indexOf("\r\n", start)) >= 0) {
        lines.emplace_back(bytes.sliced(start, end - start).toByteArray().toStdString());
        start = end + 2;
    }
    return lines;
}

bool Contains(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class TncPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = testing::MissingDireWolf(); !missing.empty())
            GTEST_SKIP() << "not installed: " << missing;
        fixture.start();
        dir = temp.filePath(QStringLiteral("engine"));
    }

    void TearDown() override
    {
        if (started)
            run({QStringLiteral("stop")}, 30000);
    }

    AppCore &core() { return *fixture.core; }

    // Runs the engine's script while the event loop goes on, so the link keeps reading.
    int run(QStringList args, int timeoutMs)
    {
        args << QStringLiteral("--dir") << dir;
        return testing::RunPeerScript(QStringLiteral("direwolf-peer.sh"), args, timeoutMs, output);
    }

    int startEngine(quint16 kissPort)
    {
        started = true;
        return run({QStringLiteral("start"), QStringLiteral("--pty"), QStringLiteral("--agw"),
                    QStringLiteral("0"), QStringLiteral("--kiss"), QString::number(kissPort)},
                   60000);
    }

    int send(const char *line) { return run({QStringLiteral("send"), QString::fromLatin1(line)}, 30000); }

    // The engine's pseudo-terminal, as its start wrote it down; empty when it has none.
    QString ptyName()
    {
        QFile name(dir + QStringLiteral("/pty"));
        return name.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(name.readAll().trimmed()) : QString();
    }

    void setDevice(const QString &device)
    {
        fixture.settings->setValue(QStringLiteral("serial/port"), QStringLiteral("1"));
        fixture.settings->setValue(QStringLiteral("ports/COM1"), device);
    }

    bool waitForStation(const char *call)
    {
        return QTest::qWaitFor([&] { return core().table().FindStationRow(call) > 0; }, 15000);
    }
    std::string sourceOf(const char *call)
    {
        return core().table().row(core().table().FindStationRow(call)).dataSource;
    }

    AppFixture fixture;
    QTemporaryDir temp;
    QString dir;
    std::string output;
    bool started = false;
};

TEST_F(TncPeers, PacketsHeardByTheEngineArriveOverItsPseudoTerminal)
{
    ASSERT_EQ(startEngine(testing::FreeTcpPort()), 0) << output;
    const QString pty = ptyName();
    ASSERT_FALSE(pty.isEmpty()) << output;
    setDevice(pty);
    core().action(QStringLiteral("mnuTNCKiss"))->trigger();
    core().action(QStringLiteral("mnuTncConnect"))->trigger();
    ASSERT_TRUE(fixture.checked("mnuTncConnect")) << fixture.prompts.messages.size();
    ASSERT_EQ(send("N0CALL-9>APRS,WIDE1-1:!4903.50N/07201.75W-heard on the air"), 0) << output;
    ASSERT_TRUE(waitForStation("N0CALL-9"));
    EXPECT_EQ(sourceOf("N0CALL-9"), "KISS TNC");
}

TEST_F(TncPeers, TheKissTcpLinkSurvivesTheEnginesRestart)
{
    const quint16 port = testing::FreeTcpPort();
    ASSERT_EQ(startEngine(port), 0) << output;
    setDevice(QStringLiteral("tcp:127.0.0.1:%1").arg(port));
    RecordingForwarder forwarder;
    core().setForwarder(&forwarder);
    core().action(QStringLiteral("mnuTncConnect"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return core().tnc().isOpen(); }, 10000));
    ASSERT_EQ(send("K1ABC>APRS:!4903.50N/07201.75W-before the restart"), 0) << output;
    ASSERT_TRUE(waitForStation("K1ABC"));
    EXPECT_EQ(sourceOf("K1ABC"), "KISS TNC");

    ASSERT_EQ(startEngine(port), 0) << output;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!core().tnc().isOpen())
                core().watchdogTick();
            return core().tnc().isOpen();
        },
        15000));
    ASSERT_EQ(send("K2XYZ>APRS:!4903.50N/07201.75W-after the restart"), 0) << output;
    ASSERT_TRUE(waitForStation("K2XYZ"));
    EXPECT_TRUE(fixture.checked("mnuTncConnect"));
    // The link that came back hands its lines on as the first one did.
    EXPECT_EQ(forwarder.lines,
              (std::vector<Forwarded>{
                  {"K1ABC>APRS:!4903.50N/07201.75W-before the restart", ForwardMode::Both, -1},
                  {"K2XYZ>APRS:!4903.50N/07201.75W-after the restart", ForwardMode::Both, -1}}));
}

// The built program started as a user starts it, with the engine as its TNC over either of the
// engine's KISS ends: what the engine hears is logged, and goes as it was heard to the hub's
// clients and to the internet server. One engine serves both runs; the TCP run's frame also waits
// on the pseudo-terminal, which nobody reads any more.
TEST_F(TncPeers, TheBuiltProgramLogsAndPassesOnWhatItsTncHears)
{
    const quint16 kissPort = testing::FreeTcpPort();
    ASSERT_EQ(startEngine(kissPort), 0) << output;
    struct Case {
        const char *name;
        QString device;
        const char *call;
        const char *line;
    };
    const Case cases[] = {
        {"pseudo-terminal", ptyName(), "N0CALL-9", "N0CALL-9>APRS:!4903.50N/07201.75W-through the terminal"},
        {"KISS over TCP", QStringLiteral("tcp:127.0.0.1:%1").arg(kissPort), "K1ABC-7",
         "K1ABC-7>APRS:!4903.50N/07201.75W-through the socket"},
    };
    ASSERT_FALSE(cases[0].device.isEmpty()) << output;
    // A line a hub client sends goes on to the server: once it arrives there, the program has
    // logged in and taken the client.
    const QByteArray probe = "N1HUB>APRS:!4903.50N/07201.75W-from a hub client\r\n";

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::LoopbackPeer server;
        const quint16 hubPort = testing::FreeTcpPort();
        testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
        const QString logName = program.homeFile(QStringLiteral("kepaprs-log.txt"));
        ASSERT_TRUE(program.start({{QStringLiteral("serial/port"), 1},
                                   {QStringLiteral("ports/COM1"), c.device},
                                   {QStringLiteral("hub/port"), hubPort},
                                   {QStringLiteral("server/servername"), server.address()},
                                   {QStringLiteral("server/serveruser"), QStringLiteral("N0CALL 12345")},
                                   {QStringLiteral("server/logfilename"), logName}},
                                  {QStringLiteral("tnc"), QStringLiteral("kiss"), QStringLiteral("hub"),
                                   QStringLiteral("connect"), QStringLiteral("log")}));

        const std::unique_ptr<testing::HubClient> client = testing::ConnectWhenListening(hubPort);
        ASSERT_TRUE(client);
        ASSERT_TRUE(server.waitForClient());
        // Only a client logged in with its passcode sends up.
        client->send("user N1HUB pass 14214\r\n");
        client->send(probe);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.endsWith(probe); }, 15000))
            << server.received.toStdString();
        const QByteArray login = server.received.chopped(probe.size());
        EXPECT_TRUE(login.startsWith("user N0CALL pass 12345 ")) << login.toStdString();
        // A pseudo-terminal was opened by the command line already; a socket may still be on its way.
        if (c.device.startsWith(QLatin1StringView("tcp:"))) {
            ASSERT_EQ(run({QStringLiteral("wait-log"), QStringLiteral("Attached to KISS TCP client")}, 30000),
                      0)
                << output;
        }

        ASSERT_EQ(send(c.line), 0) << output;
        // Each gets the line whole, with its line end; the hub client gets the server's greeting
        // first. The engine's answers to the text-mode set-up that the TNC keyword sends before the
        // KISS keyword is taken are no frames and go nowhere.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Contains(client->lines, c.line); }, 15000));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Contains(LinesIn(server.received.sliced(login.size() + probe.size())), c.line); },
            15000))
            << server.received.toStdString();
        EXPECT_EQ(LinesIn(server.received.sliced(login.size() + probe.size())),
                  std::vector<std::string>{c.line});
        const QByteArray logged = QByteArray("KISS TNC,") + c.call + ',';
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QFile log(logName);
                return log.open(QIODevice::ReadOnly) && log.readAll().contains(logged);
            },
            15000));
    }
}

} // namespace
} // namespace kepaprs
