// The packet engine's link against a real engine, Dire Wolf as tests/peers/direwolf-peer.sh runs
// it: packets sent to it as radio audio reach the program through the engine's application port,
// in the core and in the built program.
#include "appfixture.h"
#include "decode/packetdecoder.h"
#include "freeport.h"
#include "peerscript.h"
#include "programrun.h"
#include "stations/lineforwarder.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;

class ForwardedLines : public LineForwarder {
public:
    void forwardLine(std::string_view line, ForwardMode mode, int skipIndex) override
    {
        lines.push_back(std::string(line) + ' ' + std::to_string(static_cast<int>(mode)) + ' ' +
                        std::to_string(skipIndex));
    }
    std::vector<std::string> lines;
};

class AgwpePeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = testing::MissingDireWolf(); !missing.empty())
            GTEST_SKIP() << "not installed: " << missing;
        dir = temp.filePath(QStringLiteral("engine"));
        port = testing::FreeTcpPort();
        ASSERT_NE(port, 0);
    }

    void TearDown() override
    {
        if (started)
            run({QStringLiteral("stop")}, 30000);
    }

    // Runs the engine's script while the event loop goes on, so the link keeps reading.
    int run(QStringList args, int timeoutMs)
    {
        args << QStringLiteral("--dir") << dir;
        return testing::RunPeerScript(QStringLiteral("direwolf-peer.sh"), args, timeoutMs, output);
    }

    // The engine with only its application port; it logs the frames its clients send, so a test
    // can wait until monitoring is really on before it sends.
    int startEngine()
    {
        started = true;
        return run({QStringLiteral("start"), QStringLiteral("--agw"), QString::number(port),
                    QStringLiteral("--kiss"), QStringLiteral("0"), QStringLiteral("--agw-debug")},
                   60000);
    }
    int waitForMonitoring()
    {
        return run({QStringLiteral("wait-log"), QStringLiteral("datakind = 'm'")}, 30000);
    }
    int send(const QStringList &lines) { return run(QStringList{QStringLiteral("send")} + lines, 30000); }

    AppFixture fixture;
    QTemporaryDir temp;
    QString dir;
    quint16 port = 0;
    std::string output;
    bool started = false;
};

struct Heard {
    const char *sent;   // as the script takes it: <0x0d> is a CR
    const char *line;   // the line the program must make of it
    const char *symbol; // as the decoder reads it; it leaves a Mic-E symbol in the line
};

// With and without digipeaters, and a Mic-E packet whose payload ends in a CR of its own; sent in
// one go, so their frames come close together and may share a read.
const Heard kHeard[] = {
    {"N0CALL-9>APRS,WIDE1-1,WIDE2-2:!4903.50N/07201.75W-",
     "N0CALL-9>APRS,WIDE1-1,WIDE2-2:!4903.50N/07201.75W-", "/-"},
    {"K1ABC>APRS:=4237.14N/07120.83W>no path", "K1ABC>APRS:=4237.14N/07120.83W>no path", "/>"},
    {"DL1ABC-7>T7SVVQ,WIDE1-1:`4-1l!Bk/`\"4)}_%<0x0d>", "DL1ABC-7>T7SVVQ,WIDE1-1:`4-1l!Bk/`\"4)}_%", "0"},
};

TEST_F(AgwpePeers, HeardPacketsBecomeStationsAndTheLinkSurvivesTheEnginesRestart)
{
    ASSERT_EQ(startEngine(), 0) << output;
    fixture.settings->setValue(QStringLiteral("agwpe/port"), port);
    AppCore &core = fixture.start(QStringLiteral("agwpe"));
    ForwardedLines forwarder;
    core.setForwarder(&forwarder);
    ASSERT_EQ(waitForMonitoring(), 0) << output;

    QStringList sent;
    std::vector<std::string> expected;
    for (const Heard &h : kHeard) {
        sent << QString::fromLatin1(h.sent);
        expected.push_back(std::string(h.line) + " 3 -1");
    }
    ASSERT_EQ(send(sent), 0) << output;
    ASSERT_TRUE(QTest::qWaitFor([&] { return forwarder.lines.size() >= expected.size(); }, 15000));
    EXPECT_EQ(forwarder.lines, expected);
    PacketDecoder decoder;
    for (const Heard &h : kHeard) {
        const std::string line = h.line;
        const std::string call = line.substr(0, line.find('>'));
        SCOPED_TRACE(call);
        const std::int32_t row = core.table().FindStationRow(call);
        ASSERT_GT(row, 0);
        EXPECT_EQ(core.table().row(row).dataSource, "AGWPE");
        EXPECT_EQ(core.table().row(row).line(), line);
        decoder.DecodePacketLine(core.table().row(row).line());
        EXPECT_EQ(decoder.packet().SymbolTable + decoder.packet().SymbolCode, h.symbol);
    }

    // The engine restarts: one tick of the second timer after it is back brings the link back.
    ASSERT_EQ(startEngine(), 0) << output;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.agwpe().isConnected(); }, 15000));
    core.watchdogTick();
    ASSERT_EQ(waitForMonitoring(), 0) << output;
    ASSERT_EQ(send({QStringLiteral("K2XYZ>APRS:!4903.50N/07201.75W-after the restart")}), 0) << output;
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.table().FindStationRow("K2XYZ") > 0; }, 15000));
    EXPECT_EQ(forwarder.lines.back(), "K2XYZ>APRS:!4903.50N/07201.75W-after the restart 3 -1");
    EXPECT_TRUE(fixture.checked("mnuServerAGWPE"));
}

// The built program started as a user starts it, with the engine's port in its settings.
TEST_F(AgwpePeers, TheBuiltProgramLogsWhatTheEngineHears)
{
    ASSERT_EQ(startEngine(), 0) << output;
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const QString logName = program.homeFile(QStringLiteral("kepaprs-log.txt"));
    ASSERT_TRUE(
        program.start({{QStringLiteral("agwpe/port"), port}, {QStringLiteral("server/logfilename"), logName}},
                      {QStringLiteral("agwpe"), QStringLiteral("log")}));
    ASSERT_EQ(waitForMonitoring(), 0) << output;
    ASSERT_EQ(send({QString::fromLatin1(kHeard[0].sent)}), 0) << output;
    // The link's own record of the line, then the map output's of the station, after its source.
    const QByteArray linkRecord = QByteArray("AGWPE Client") + kHeard[0].line + "\r\n";
    QByteArray logged;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile log(logName);
            logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
            return logged.contains(linkRecord) && logged.contains("AGWPE,N0CALL-9,");
        },
        15000))
        << logged.toStdString();
}

} // namespace
} // namespace kepaprs
