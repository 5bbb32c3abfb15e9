// The TNC link against a real packet engine from the shared peer scripts: packets sent to it as
// radio audio come out as KISS on its pseudo-terminal and on its KISS TCP port.
#include "appfixture.h"
#include "links/tnclink.h"
#include "peerscript.h"
#include "stations/stationrow.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace kepaprs {
namespace {

using testing::AppFixture;

class TncPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (testing::PeerScriptsDir().isEmpty())
            GTEST_SKIP() << "no peer scripts at " << KEPAPRS_PEERS_DIR;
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

    static quint16 freePort()
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
    }

    AppFixture fixture;
    QTemporaryDir temp;
    QString dir;
    std::string output;
    bool started = false;
};

TEST_F(TncPeers, PacketsHeardByTheEngineArriveOverItsPseudoTerminal)
{
    ASSERT_EQ(startEngine(freePort()), 0) << output;
    QFile ptyFile(dir + QStringLiteral("/pty"));
    ASSERT_TRUE(ptyFile.open(QIODevice::ReadOnly));
    setDevice(QString::fromLocal8Bit(ptyFile.readAll().trimmed()));
    core().action(QStringLiteral("mnuTNCKiss"))->trigger();
    core().action(QStringLiteral("mnuTncConnect"))->trigger();
    ASSERT_TRUE(fixture.checked("mnuTncConnect")) << fixture.prompts.messages.size();
    ASSERT_EQ(send("N0CALL-9>APRS,WIDE1-1:!4903.50N/07201.75W-heard on the air"), 0) << output;
    ASSERT_TRUE(waitForStation("N0CALL-9"));
    EXPECT_EQ(sourceOf("N0CALL-9"), "KISS TNC");
}

TEST_F(TncPeers, TheKissTcpLinkSurvivesTheEnginesRestart)
{
    const quint16 port = freePort();
    ASSERT_EQ(startEngine(port), 0) << output;
    setDevice(QStringLiteral("tcp:127.0.0.1:%1").arg(port));
    core().action(QStringLiteral("mnuTncConnect"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return core().tnc().isOpen(); }, 10000));
    ASSERT_EQ(send("K1ABC>APRS:!4903.50N/07201.75W-before the restart"), 0) << output;
    ASSERT_TRUE(waitForStation("K1ABC"));
    EXPECT_EQ(sourceOf("K1ABC"), "KISS TNC");

    ASSERT_EQ(startEngine(port), 0) << output;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!core().tnc().isOpen())
                core().Timer2_Timer();
            return core().tnc().isOpen();
        },
        15000));
    ASSERT_EQ(send("K2XYZ>APRS:!4903.50N/07201.75W-after the restart"), 0) << output;
    ASSERT_TRUE(waitForStation("K2XYZ"));
    EXPECT_TRUE(fixture.checked("mnuTncConnect"));
}

} // namespace
} // namespace kepaprs
