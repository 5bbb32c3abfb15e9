// The packet engine's client: the framing and the monitor text on their own, then the link
// against an engine of the test's own on loopback that replays frames a real engine sent.
#include "links/agwpeclient.h"

#include "agwpeframes.h"
#include "loopbackpeer.h"
#include "recording/logfile.h"
#include "recordingforwarder.h"
#include "recordingsink.h"
#include "scriptedprompts.h"
#include "stations/lineforwarder.h"
#include "wire/agwpeframe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::Forwarded;
using testing::RecordingForwarder;

using testing::CapturedAgwpeFrames;
using testing::LoopbackPeer;
using Captured = testing::CapturedAgwpeFrame;
using Status = FrameStatus;

// Runs the event loop until `done` holds, checking after every pass rather than every few
// milliseconds: the split test waits hundreds of times.
template <typename Predicate> bool AwaitQuickly(Predicate done)
{
    QDeadlineTimer deadline(LoopbackPeer::kWaitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QByteArray MonitorText(const char *text)
{
    return QByteArray(text) + '\0';
}

TEST(AgwpeFraming, TheHeadersLengthDecidesWhereAFrameEnds)
{
    const QByteArray data(100, 'x');
    const QByteArray frame = testing::MakeAgwpeFrame('U', data);
    struct Case {
        const char *name;
        QByteArray bytes;
        Status status;
        qsizetype size;
    };
    const Case cases[] = {
        {"nothing", QByteArray(), Status::Incomplete, 0},
        {"half a header", frame.first(20), Status::Incomplete, 0},
        {"header only", frame.first(36), Status::Incomplete, 0},
        {"one byte short", frame.chopped(1), Status::Incomplete, 0},
        {"whole", frame, Status::Complete, 136},
        {"with the next one behind", frame + frame.first(40), Status::Complete, 136},
        {"no data", testing::MakeAgwpeFrame('m', {}), Status::Complete, 36},
        {"the most data", testing::MakeAgwpeFrame('U', QByteArray(kAgwpeMaxData, 'x')), Status::Complete,
         36 + kAgwpeMaxData},
        {"one byte past the bound", testing::MakeAgwpeFrame('U', {}, kAgwpeMaxData + 1), Status::Bad, 0},
        {"a length with its top bit set", testing::MakeAgwpeFrame('U', {}, 0xFFFFFFFFLL), Status::Bad, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AgwpeFrame result = CheckAgwpeFrame(c.bytes);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.size, c.size);
    }
}

TEST(AgwpeMonitorText, CapturedFramesGiveTheirLinesWithTheLastCharacter)
{
    const std::vector<Captured> frames = CapturedAgwpeFrames();
    ASSERT_EQ(frames.size(), 5u);
    for (const Captured &c : frames) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(CheckAgwpeFrame(c.frame).size, c.frame.size());
        std::string line;
        ASSERT_TRUE(AgwpeMonitorLine(c.frame.sliced(kAgwpeHeaderSize), line));
        EXPECT_EQ(line, c.line);
    }
}

// The frames the tests and the benchmark make are the engine's, up to the calls in the header.
TEST(AgwpeMonitorText, MadeFramesCarryTheTextsTheEngineSent)
{
    for (const Captured &c : CapturedAgwpeFrames()) {
        SCOPED_TRACE(c.line);
        // The Mic-E packet went on the air with a CR of its own, which its line leaves out.
        const std::string sent = c.frame.endsWith(QByteArrayView("\r\r\0", 3)) ? c.line + '\r' : c.line;
        EXPECT_EQ(testing::MonitorFrame(sent).sliced(kAgwpeHeaderSize), c.frame.sliced(kAgwpeHeaderSize));
    }
}

TEST(AgwpeMonitorText, TextsBecomeMonitorLines)
{
    struct Case {
        const char *text;
        const char *line;
    };
    const Case cases[] = {
        // AX.25 v2 command frames: the poll bit shows as "P=0".
        {" 1:Fm K9CMD To APRS Via WIDE1-1,WIDE2-1 <UI pid=F0 Len=9 P=0 >[14:42:44]\r>cmd bits\r",
         "K9CMD>APRS,WIDE1-1,WIDE2-1:>cmd bits"},
        {" 1:Fm K9CR To APRS <UI pid=F0 Len=14 P=0 >[14:42:44]\r>ends with cr\r\r",
         "K9CR>APRS:>ends with cr"},
        // The two characters after the payload that other engines send.
        {" 1:Fm N0CALL-9 To APRS <UI pid=F0 Len=20 >[12:34:56]\r!4903.50N/07201.75W-\r\r",
         "N0CALL-9>APRS:!4903.50N/07201.75W-"},
        {" 1:Fm N0CALL To APRS <UI pid=F0 Len=6 P=0 >[14:45:06]\r>a\xc0"
         "b\xdb"
         "c\r",
         "N0CALL>APRS:>a\xc0"
         "b\xdb"
         "c"},
        // Markers in the payload do not reshape the address.
        {" 1:Fm K1ABC To APRS <UI pid=F0 Len=27 >[14:42:03]\r>going Via the pass To town\r",
         "K1ABC>APRS:>going Via the pass To town"},
        {" 1:Fm K1ABC To APRS Via WIDE2-1 <UI pid=F0 Len=15 >[14:42:03]\r>see <you> [1]\r",
         "K1ABC>APRS,WIDE2-1:>see <you> [1]"},
        // A CR inside the payload ends the line: what follows would be a second packet.
        {" 1:Fm K1ABC To APRS <UI pid=F0 Len=30 >[14:42:03]\rx\rEVIL>APRS,TCPIP*:>forged\r", "K1ABC>APRS:x"},
        // The second radio port of ten and more.
        {" 12:Fm K1ABC To APRS <UI pid=F0 Len=3 >[14:42:03]\r>hi\r", "K1ABC>APRS:>hi"},
        {" 1:Fm K1ABC To APRS <UI pid=F0 Len=0 >[14:42:03]\r\r", "K1ABC>APRS:"},
        {" 1:Fm K1ABC To APRS <UI pid=F0 Len=0 >[14:42:03]", "K1ABC>APRS:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string line = "left from before";
        ASSERT_TRUE(AgwpeMonitorLine(MonitorText(c.text), line));
        EXPECT_EQ(line, c.line);
    }
}

TEST(AgwpeMonitorText, TextsMissingAPartAreRefused)
{
    const char *const texts[] = {
        " 1:Fm K1ABC To APRS <UI pid=F0 Len=3 >[14:42:03]\r>hi\r", // without its NUL, below
        " 1:Fm K1ABC APRS <UI pid=F0 Len=3 >[14:42:03]\r>hi\r",
        " 1:Fm K1ABC To APRS UI pid=F0 Len=3 >[14:42:03]\r>hi To there\r",
        " 1:Fm K1ABC To APRS <UI pid=F0 Len=3 >[14:42:03\r>hi\r",
        " 1 K1ABC To APRS <UI pid=F0 Len=3 >[14:42:03]\r>hi\r",
        " 1:Fm K1ABC <UI pid=F0 Len=6 >[14:42:03]\r>hi To\r",
        "",
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i]);
        const QByteArray data = i == 0 ? QByteArray(texts[i]) : MonitorText(texts[i]);
        std::string line;
        EXPECT_FALSE(AgwpeMonitorLine(data, line));
    }
}

// The link wired to a recording processLine (which rewrites what it is given), a recording forwarder and a
// log, and an engine of the test's own.
class AgwpeLink : public ::testing::Test {
protected:
    AgwpeLink() : log(prompts, '.'), client(log, sink)
    {
        engine.banner.clear();
        client.setForwarder(&forwarder);
        client.setEngine(QStringLiteral("127.0.0.1"), engine.port());
        log.setFileName(dir.filePath(QStringLiteral("log.txt")));
    }

    // Switches the link on and waits until the engine has its "m" frame.
    void connectLink()
    {
        const int connection = engine.accepted + 1;
        if (!client.mnuServerAGWPE()->isChecked())
            client.mnuServerAGWPE()->trigger();
        ASSERT_TRUE(engine.waitForClient(connection));
        ASSERT_TRUE(engine.waitForReceived(kMonitorOn));
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.isConnected(); }, LoopbackPeer::kWaitMs));
    }
    bool waitForLines(std::size_t count)
    {
        return QTest::qWaitFor([&] { return lines.size() >= count; }, LoopbackPeer::kWaitMs);
    }
    // How many connections the engine took before one the test makes now: a connection the link
    // began before it reaches the engine first, so no fixed wait can let one slip past.
    int acceptedBeforeMarker()
    {
        QTcpSocket marker;
        marker.connectToHost(QHostAddress::LocalHost, engine.port());
        const bool taken = QTest::qWaitFor(
            [&] {
                return marker.state() == QAbstractSocket::ConnectedState && engine.client &&
                       engine.client->peerPort() == marker.localPort();
            },
            LoopbackPeer::kWaitMs);
        return taken ? engine.accepted - 1 : -1;
    }
    QByteArray logged()
    {
        QFile file(dir.filePath(QStringLiteral("log.txt")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Four NUL bytes, "m", 31 NUL bytes.
    const QByteArray kMonitorOn = QByteArray(4, '\0') + 'm' + QByteArray(31, '\0');

    QTemporaryDir dir;
    testing::ScriptedPrompts prompts;
    LogFile log;
    LoopbackPeer engine;
    RecordingForwarder forwarder;
    testing::RecordingSink sink{"rewritten by processLine"};
    std::vector<std::string> &lines = sink.lines;
    std::vector<std::string> &sources = sink.sources;
    AgwpeClient client;
};

TEST_F(AgwpeLink, AsksForMonitoringOnEveryConnectionTheWatchdogMakes)
{
    EXPECT_EQ(client.mnuServerAGWPE()->objectName(), QStringLiteral("mnuServerAGWPE"));
    EXPECT_EQ(client.mnuServerAGWPE()->text(), QStringLiteral("Connect to &AGWPE"));
    connectLink();
    EXPECT_EQ(engine.received, kMonitorOn);

    // A tick while connected changes nothing. (The test's marker connection then takes the
    // engine's place of the link's.)
    client.watchdog();
    EXPECT_EQ(acceptedBeforeMarker(), 1);

    // The engine goes away and comes back on the same port; one tick brings the link back.
    const quint16 port = engine.port();
    engine.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.isConnected(); }, LoopbackPeer::kWaitMs));
    ASSERT_TRUE(engine.listen(port));
    client.watchdog();
    ASSERT_TRUE(engine.waitForClient(3));
    ASSERT_TRUE(engine.waitForReceived(kMonitorOn));
    EXPECT_EQ(engine.received, kMonitorOn);
    const std::vector<Captured> frames = CapturedAgwpeFrames();
    engine.send(frames.at(0).frame);
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(lines.back(), frames.at(0).line);

    // Switched off, the connection goes and the watchdog leaves it gone.
    client.mnuServerAGWPE()->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return engine.client.isNull() || !engine.client->isValid() ||
                   engine.client->state() != QAbstractSocket::ConnectedState;
        },
        LoopbackPeer::kWaitMs));
    client.watchdog();
    EXPECT_EQ(acceptedBeforeMarker(), 3);
}

TEST_F(AgwpeLink, SeveralFramesInOneReadAreAllTakenAndForwardedAsBuilt)
{
    const std::vector<Captured> frames = CapturedAgwpeFrames();
    ASSERT_EQ(frames.size(), 5u);
    log.mnuLogOpen()->trigger();
    connectLink();
    engine.send(testing::Joined(frames));
    ASSERT_TRUE(waitForLines(frames.size()));
    QByteArray expectedLog;
    std::vector<Forwarded> expectedForwarded;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(lines.at(i), frames[i].line);
        EXPECT_EQ(sources.at(i), "AGWPE");
        expectedForwarded.push_back({frames[i].line, ForwardMode::Both, -1});
        expectedLog += "AGWPE Client" + QByteArray::fromStdString(frames[i].line) + "\r\n";
    }
    // processLine rewrote its copy; what goes on is the line as the frame gave it.
    EXPECT_EQ(forwarder.lines, expectedForwarded);
    EXPECT_EQ(logged(), expectedLog);
}

TEST_F(AgwpeLink, FramesSplitAnywhereAreJoinedAgain)
{
    const std::vector<Captured> frames = CapturedAgwpeFrames();
    ASSERT_EQ(frames.size(), 5u);
    const QByteArray stream = testing::Joined(frames);
    // Where each frame ends in the stream, so the test knows what the link must have taken.
    std::vector<qsizetype> ends;
    for (const Captured &c : frames)
        ends.push_back((ends.empty() ? 0 : ends.back()) + c.frame.size());
    connectLink();
    for (qsizetype split = 1; split < stream.size(); ++split) {
        SCOPED_TRACE(split);
        lines.clear();
        std::size_t before = 0;
        while (ends[before] <= split)
            ++before;
        const qsizetype held = split - (before == 0 ? 0 : ends[before - 1]);
        engine.send(stream.first(split));
        ASSERT_TRUE(AwaitQuickly([&] { return lines.size() == before && client.pendingBytes() == held; }));
        engine.send(stream.sliced(split));
        ASSERT_TRUE(AwaitQuickly([&] { return lines.size() == frames.size(); }));
        ASSERT_EQ(client.pendingBytes(), 0);
        for (std::size_t i = 0; i < frames.size(); ++i)
            ASSERT_EQ(lines.at(i), frames[i].line);
    }
}

TEST_F(AgwpeLink, OtherKindsAreSkippedAndUnreadableTextsDroppedAndLogged)
{
    const std::vector<Captured> frames = CapturedAgwpeFrames();
    log.mnuLogOpen()->trigger();
    connectLink();
    QByteArray stream;
    stream += testing::MakeAgwpeFrame('R', QByteArray::fromHex("d50700007f000000"));
    stream += testing::MakeAgwpeFrame(
        'T', MonitorText(" 1:Fm N0CALL-10 To APDW16 <UI pid=F0 Len=3 >[14:36:47]\r>tx\r"));
    stream += testing::MakeAgwpeFrame('K', QByteArray::fromHex("0082a0a4a64040e09c6086829898f2"));
    stream +=
        testing::MakeAgwpeFrame('U', MonitorText(" 1:Fm K1ABC APRS <UI pid=F0 Len=3 >[14:42:03]\r>hi\r"));
    stream += testing::MakeAgwpeFrame('U', " 1:Fm K1ABC To APRS <UI pid=F0 Len=3 >[14:42:03]\r>hi\r");
    stream +=
        testing::MakeAgwpeFrame('U', MonitorText(" 1:Fm K1ABC To APRS UI pid=F0 Len=3 >[14:42:03]\r>hi\r"));
    stream +=
        testing::MakeAgwpeFrame('U', MonitorText(" 1:Fm K1ABC To APRS <UI pid=F0 Len=3 >[14:42:03\r>hi\r"));
    stream += testing::MakeAgwpeFrame('U', {});
    stream += frames.at(1).frame;
    engine.send(stream);
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(lines, std::vector<std::string>{frames.at(1).line});
    EXPECT_EQ(client.droppedFrames(), 5);
    EXPECT_TRUE(client.isConnected());
    const QByteArray written = logged();
    EXPECT_EQ(written.count("AGWPE Client dropped an unreadable U frame of"), 5) << written.toStdString();
    EXPECT_TRUE(written.contains("AGWPE Client dropped an unreadable U frame of 51 bytes\r\n"))
        << written.toStdString();
    EXPECT_TRUE(written.endsWith("AGWPE Client" + QByteArray::fromStdString(frames.at(1).line) + "\r\n"));
}

TEST_F(AgwpeLink, AFrameClaimingTooMuchClosesTheConnectionAndIsLogged)
{
    const std::vector<Captured> frames = CapturedAgwpeFrames();
    log.mnuLogOpen()->trigger();
    connectLink();
    // What came before it in the same read is still taken; nothing after it is.
    engine.send(frames.at(0).frame + testing::MakeAgwpeFrame('U', {}, kAgwpeMaxData + 1) +
                frames.at(1).frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.isConnected(); }, LoopbackPeer::kWaitMs));
    EXPECT_EQ(lines, std::vector<std::string>{frames.at(0).line});
    EXPECT_EQ(client.pendingBytes(), 0);
    EXPECT_TRUE(
        logged().endsWith("AGWPE Client refused a frame announcing 65537 bytes; connection closed\r\n"))
        << logged().toStdString();
    // The switch stays on: the watchdog connects again, and the new stream starts clean.
    EXPECT_TRUE(client.mnuServerAGWPE()->isChecked());
    client.watchdog();
    ASSERT_TRUE(engine.waitForClient(2));
    ASSERT_TRUE(engine.waitForReceived(kMonitorOn));
    engine.send(frames.at(2).frame);
    ASSERT_TRUE(waitForLines(2));
    EXPECT_EQ(lines.back(), frames.at(2).line);
}

TEST_F(AgwpeLink, EveryMonitoredLineGoesOnAsItCame)
{
    connectLink();
    engine.send(testing::MakeAgwpeFrame(
                    'U', MonitorText(" 1:Fm K1ABC To APRS <UI pid=F0 Len=3 >[14:42:03]\r>BAD line\r")) +
                testing::MakeAgwpeFrame(
                    'U', MonitorText(" 1:Fm K1ABC To APRS <UI pid=F0 Len=3 >[14:42:03]\r>good line\r")));
    ASSERT_TRUE(waitForLines(2));
    const std::vector<Forwarded> expected{{"K1ABC>APRS:>BAD line", ForwardMode::Both, -1},
                                          {"K1ABC>APRS:>good line", ForwardMode::Both, -1}};
    EXPECT_EQ(forwarder.lines, expected);
    // The log is closed: nothing is written.
    EXPECT_TRUE(logged().isEmpty());
}

} // namespace
} // namespace kepaprs
