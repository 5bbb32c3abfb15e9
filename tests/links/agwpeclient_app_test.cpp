// The packet engine's link inside the whole core: the settings that place the engine, the
// keyword, the French start-up and the second timer drive it, against an engine of the test's own.
#include "agwpeframes.h"
#include "appfixture.h"
#include "loopbackpeer.h"
#include "stations/lineforwarder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::LoopbackPeer;

// Thirty-six bytes with the kind 'm' at byte 4 and a zero data length, laid out as MakeAgwpeFrame
// builds a header: the request the link sends to get monitored frames.
const QByteArray kMonitorOn = QByteArray(4, '\0') + 'm' + QByteArray(31, '\0');

class ForwardedLines : public LineForwarder {
public:
    void forwardLine(std::string_view line, ForwardMode mode, int skipIndex) override
    {
        // Mode and skip index are appended as numbers, so one string carries all three, e.g.
        // "K1ABC>APRS:>hi 3 -1".
        lines.push_back(std::string(line) + ' ' + std::to_string(static_cast<int>(mode)) + ' ' +
                        std::to_string(skipIndex));
    }
    std::vector<std::string> lines;
};

class AgwpeInCore : public ::testing::Test {
protected:
    AgwpeInCore()
    {
        engine.banner.clear();
        // Set before any test calls start, so the core it starts connects to this test's engine
        // and not to the default port.
        fixture.settings->setValue(QStringLiteral("agwpe/port"), engine.port());
    }

    // The engine took a connection and was asked for monitored frames on it.
    bool waitForMonitoring(int connection = 1)
    {
        // Waiting is not enough: the comparison also requires that what the engine received is
        // exactly the monitor request.
        return engine.waitForClient(connection) && engine.waitForReceived(kMonitorOn) &&
               engine.received == kMonitorOn;
    }

    AppFixture fixture;
    LoopbackPeer engine;
    ForwardedLines forwarder;
};

TEST(AgwpeSettings, TheEngineIsOnThisMachineUnlessTheSettingsSayOtherwise)
{
    AppFixture fixture;
    // With no agwpe group the defaults hold: this machine, port 8000.
    fixture.settings->remove(QStringLiteral("agwpe"));
    AppCore &plain = fixture.start();
    EXPECT_EQ(plain.agwpe().host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(plain.agwpe().port(), 8000);

    fixture.settings->setValue(QStringLiteral("agwpe/host"), QStringLiteral("engine.example"));
    // The port is stored as text here and still reads back as the number 8100.
    fixture.settings->setValue(QStringLiteral("agwpe/port"), QStringLiteral("8100"));
    AppCore &moved = fixture.restart();
    EXPECT_EQ(moved.agwpe().host(), QStringLiteral("engine.example"));
    EXPECT_EQ(moved.agwpe().port(), 8100);
    // Without the keyword on the command line the switch stays off.
    EXPECT_FALSE(fixture.checked("mnuServerAGWPE"));
}

TEST_F(AgwpeInCore, TheKeywordConnectsAndHeardPacketsBecomeStations)
{
    AppCore &core = fixture.start(QStringLiteral("agwpe"));
    core.setForwarder(&forwarder);
    EXPECT_TRUE(fixture.checked("mnuServerAGWPE"));
    ASSERT_TRUE(waitForMonitoring());

    const std::vector<testing::CapturedAgwpeFrame> frames = testing::CapturedAgwpeFrames();
    ASSERT_EQ(frames.size(), 5u);
    engine.send(testing::Joined(frames));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return forwarder.lines.size() == frames.size(); }, LoopbackPeer::kWaitMs));
    // Every frame, position or not, goes on with mode 3 and skip index -1.
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(forwarder.lines[i], frames[i].line + " 3 -1");
    // The three positions among them, each as its frame gave it.
    for (const std::size_t i : {0u, 2u, 3u}) {
        const std::string call = frames[i].line.substr(0, frames[i].line.find('>'));
        const std::int32_t row = core.table().FindStationRow(call);
        // A row above zero means the station was found.
        ASSERT_GT(row, 0) << call;
        EXPECT_EQ(core.table().row(row).dataSource, "AGWPE");
        EXPECT_EQ(core.table().row(row).line(), frames[i].line);
    }

    // Its "NO" form is a click that switches the link off.
    core.ProcessCommandLine(QStringLiteral("NOAGWPE"));
    EXPECT_FALSE(fixture.checked("mnuServerAGWPE"));
    EXPECT_FALSE(core.agwpe().isConnected());
}

TEST_F(AgwpeInCore, AFrenchStartSwitchesTheLinkOn)
{
    fixture.start(QString(), QStringLiteral("kepaprsFr"));
    EXPECT_TRUE(fixture.checked("mnuServerAGWPE"));
    ASSERT_TRUE(waitForMonitoring());
}

TEST_F(AgwpeInCore, TheSecondTimerConnectsAgainAfterTheEngineComesBack)
{
    AppCore &core = fixture.start(QStringLiteral("agwpe"));
    ASSERT_TRUE(waitForMonitoring());
    // Kept so the engine comes back on the port the core's settings still name.
    const quint16 port = engine.port();
    engine.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.agwpe().isConnected(); }, LoopbackPeer::kWaitMs));
    ASSERT_TRUE(engine.listen(port));
    core.watchdogTick();
    // One tick must make a second connection, which asks for monitoring again.
    ASSERT_TRUE(waitForMonitoring(2));
}

} // namespace
} // namespace kepaprs
