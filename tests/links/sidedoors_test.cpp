// The built program as a stranger meets it at its side doors: a KISS TNC on the air whose frames
// ask not to be gated, and anonymous hub clients sending control bytes, hidden packets, over-long
// lines and floods of new callsigns. What reaches the internet server, what the log grows by, what
// the program holds in memory and who is still served are checked.
#include "freeport.h"
#include "httpreport.h"
#include "hubclient.h"
#include "loopbackpeer.h"
#include "programrun.h"
#include "slowloris.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::HubClient;
using testing::LoopbackPeer;

constexpr int kWaitMs = 60000;

// A 7-byte AX.25 address; `repeated` sets a digipeater's has-been-repeated bit.
std::string Address(const std::string &call, int ssid, bool last, bool repeated = false)
{
    std::string out;
    for (std::size_t i = 0; i < 6; ++i)
        out += static_cast<char>((i < call.size() ? call[i] : ' ') << 1);
    out += static_cast<char>(0x60 | (ssid << 1) | (last ? 1 : 0) | (repeated ? 0x80 : 0));
    return out;
}

// A KISS data frame of a UI frame from `source` to APRS via `digis` (name, ssid, repeated).
QByteArray KissFrame(const std::string &source, const std::vector<std::tuple<std::string, int, bool>> &digis,
                     const std::string &info)
{
    std::string frame = Address("APRS", 0, false) + Address(source, 0, digis.empty());
    for (std::size_t i = 0; i < digis.size(); ++i)
        frame += Address(std::get<0>(digis[i]), std::get<1>(digis[i]), i + 1 == digis.size(),
                         std::get<2>(digis[i]));
    frame += "\x03\xF0" + info;
    QByteArray out("\xC0\x00", 2);
    for (const char c : frame) {
        if (c == '\xC0')
            out += "\xDB\xDC";
        else if (c == '\xDB')
            out += "\xDB\xDD";
        else
            out += c;
    }
    return out + '\xC0';
}

// The lines the server received after the login, without their ends.
std::vector<std::string> PacketsAtServer(const QByteArray &received)
{
    std::vector<std::string> lines;
    for (const QByteArray &line : received.split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (!text.isEmpty() && !text.startsWith("user ") && !text.startsWith('#'))
            lines.push_back(text.toStdString());
    }
    return lines;
}

qint64 FileSize(const QString &name)
{
    return QFileInfo(name).size();
}

// The program's resident memory in kilobytes, as the system counts it.
qint64 ResidentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

class SideDoors : public ::testing::Test {
protected:
    void start(testing::ProgramRun::Settings extra = {})
    {
        tnc.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&tnc, &QTcpServer::newConnection,
                         [this] { tncSocket = tnc.nextPendingConnection(); });
        hubPort = testing::FreeTcpPort();
        trackerPort = testing::FreeTcpPort();
        httpPort = testing::FreeTcpPort();
        ASSERT_TRUE(hubPort != 0 && trackerPort != 0 && httpPort != 0);
        testing::ProgramRun::Settings settings{
            {QStringLiteral("server/servername"), server.address()},
            {QStringLiteral("server/serveruser"), QStringLiteral("N0CALL 13023")},
            {QStringLiteral("server/logfilename"), logName()},
            {QStringLiteral("serial/port"), 3},
            {QStringLiteral("ports/COM3"), QStringLiteral("tcp:127.0.0.1:%1").arg(tnc.serverPort())},
            {QStringLiteral("hub/port"), hubPort},
            {QStringLiteral("hub/trackerport"), trackerPort},
            {QStringLiteral("hub/trackers"), QStringLiteral("KE7XYZ-9")},
            {QStringLiteral("hub/address"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("zerero/port"), httpPort},
            {QStringLiteral("zerero/address"), QStringLiteral("127.0.0.1")}};
        settings.insert(settings.end(), extra.begin(), extra.end());
        ASSERT_TRUE(
            program.start(settings, {QStringLiteral("connect"), QStringLiteral("kiss"), QStringLiteral("tnc"),
                                     QStringLiteral("hub"), QStringLiteral("gprs"), QStringLiteral("zerero"),
                                     QStringLiteral("log")}));
        ASSERT_TRUE(server.waitForClient());
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.contains("user N0CALL pass "); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tncSocket != nullptr; }, kWaitMs));
        watcher = testing::ConnectWhenListening(hubPort);
        ASSERT_TRUE(watcher);
    }
    QString logName() const { return program.homeFile(QStringLiteral("kepaprs-log.txt")); }
    bool serverReceived(const QByteArray &line)
    {
        return QTest::qWaitFor([&] { return server.received.contains(line + "\r\n"); }, kWaitMs);
    }

    LoopbackPeer server;
    QTcpServer tnc;
    QTcpSocket *tncSocket = nullptr;
    quint16 hubPort = 0;
    quint16 trackerPort = 0;
    quint16 httpPort = 0;
    testing::ProgramRun program{QStringLiteral(KEPAPRS_PROGRAM)};
    std::unique_ptr<HubClient> watcher;
};

// A gateway that cannot see NOGATE cannot honour it: the KISS frame's path reaches the gate rules,
// and what may go up goes up with the path it was heard on.
TEST_F(SideDoors, KissFramesKeepTheirPathAndWhatAsksToStayOnTheAirStays)
{
    start();
    for (const QByteArray &frame :
         {KissFrame("N7AAA", {{"WIDE1", 1, false}, {"NOGATE", 0, false}}, ">nogate"),
          KissFrame("N7BBB", {{"RFONLY", 0, false}}, ">rfonly"),
          KissFrame("N7CCC", {{"TCPIP", 0, true}}, ">tcpip"),
          KissFrame("N7DDD", {{"K7XYZ", 3, true}, {"WIDE1", 1, false}}, ">wide"),
          KissFrame("N7EEE", {{"WIDE1", 1, false}}, ">end")})
        tncSocket->write(frame);
    tncSocket->flush();
    ASSERT_TRUE(serverReceived("N7EEE>APRS,WIDE1-1:>end"));
    EXPECT_EQ(PacketsAtServer(server.received),
              (std::vector<std::string>{"N7DDD>APRS,K7XYZ-3*,WIDE1-1:>wide", "N7EEE>APRS,WIDE1-1:>end"}));
    // The hub's clients get all of it, path and all.
    ASSERT_TRUE(watcher->waitLines(5, kWaitMs));
    EXPECT_EQ(watcher->lines.front(), "N7AAA>APRS,WIDE1-1,NOGATE:>nogate");
}

// Control bytes, a second packet hidden behind one and over-long lines from an anonymous client:
// nothing of them is served or stored, and the log grows by a line, not by the flood.
TEST_F(SideDoors, AFloodOfControlBytesAndHiddenPacketsGrowsNothing)
{
    start();
    HubClient stranger(hubPort);
    ASSERT_TRUE(stranger.waitConnected());
    const qint64 logBefore = FileSize(logName());
    stranger.send(QByteArray(1024 * 1024, '\x01'));
    stranger.send(
        "\r\n" +
        QByteArray(1024 * 1024 / 4, '\x01').replace(QByteArray("\x01\x01\x01\x01"), "\x01\x01\x01\n"));
    stranger.sendLine("N1MMM>APRS:!4903.50N/07201.75W-ctl\x1aN1NNN>APRS,TCPIP*:!4904.50N/07201.75W-");
    for (int i = 0; i < 1000; ++i)
        stranger.sendLine("N1LNG>APRS:>" + std::string(600, 'x'));
    stranger.sendLine("K1END>APRS:!4903.50N/07201.75W-end");
    ASSERT_TRUE(watcher->waitLines(1, kWaitMs));
    EXPECT_EQ(watcher->lines, std::vector<std::string>{"K1END>APRS:!4903.50N/07201.75W-end"});
    EXPECT_LT(FileSize(logName()) - logBefore, 1024 * 1024);
    EXPECT_LT(FileSize(logName()) - logBefore, 64 * 1024) << "a few lines, not one for each piece";

    // The next client's history holds the one station, and nothing hidden.
    HubClient later(hubPort);
    ASSERT_TRUE(later.waitLines(1, kWaitMs));
    EXPECT_EQ(later.lines, std::vector<std::string>{"K1END>APRS:!4903.50N/07201.75W-end"});
    EXPECT_FALSE(server.received.contains("N1NNN"));
}

// 200,000 new callsigns with long comments from one anonymous client: what no server would take is
// refused, what it would take fills the table only to its limit, and the program keeps serving.
TEST_F(SideDoors, AFloodOfNewStationsLeavesMemoryBoundedAndTheHubServing)
{
    start({{QStringLiteral("stations/limit"), 20000}});
    HubClient stranger(hubPort);
    ASSERT_TRUE(stranger.waitConnected());
    const std::string longComment(1800, 'c');
    const std::string comment(400, 'c');
    QByteArray batch;
    for (int i = 0; i < 200000; ++i) {
        const std::string line =
            "F" + std::to_string(i) + ">APRS:!4903.50N/07201.75W-" + (i % 4 == 0 ? comment : longComment);
        batch.append(line.data(), static_cast<qsizetype>(line.size())).append("\r\n");
        if (batch.size() > 4 * 1024 * 1024 || i == 199999) {
            stranger.send(batch);
            batch.clear();
            ASSERT_TRUE(QTest::qWaitFor([&] { return stranger.socket.bytesToWrite() == 0; }, kWaitMs));
        }
    }
    stranger.sendLine("K1END>APRS:!4903.50N/07201.75W-end");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !watcher->lines.empty() && watcher->lines.back() == "K1END>APRS:!4903.50N/07201.75W-end";
        },
        kWaitMs * 4));
    // Only the lines a server would take are served (a reader that fell behind may miss some).
    EXPECT_LE(watcher->lines.size(), 50001u);
    EXPECT_TRUE(std::all_of(watcher->lines.begin(), watcher->lines.end(),
                            [](const std::string &line) { return line.size() <= 510; }));
    // The sanitizers' own bookkeeping is not the program's.
    if (std::getenv("ASAN_OPTIONS") == nullptr) {
        const qint64 resident = ResidentKb(program.process().processId());
        EXPECT_GT(resident, 0);
        EXPECT_LT(resident, 400 * 1024);
    }
    // Still answering: a verified client logs in and is heard.
    HubClient verified(hubPort);
    ASSERT_TRUE(verified.waitConnected());
    verified.sendLine("user W1AW pass 25988 vers test 1.0");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::find(verified.lines.begin(), verified.lines.end(),
                             "# logresp W1AW verified, server KEPAPRS") != verified.lines.end();
        },
        kWaitMs));
    verified.sendLine("W1AW>APRS:>still here");
    EXPECT_TRUE(serverReceived("W1AW>APRS:>still here"));
}

// 101 connections from as many addresses that never send a byte, on the hub and the tracker port:
// a verified client and a listed tracker get in all the same, and are served and heard.
TEST_F(SideDoors, IdleStrangersCannotKeepAVerifiedClientOrAListedTrackerOut)
{
    start({{QStringLiteral("hub/logintimeout"), 30}});
    std::vector<std::unique_ptr<HubClient>> strangers;
    for (int i = 0; i < 101; ++i)
        for (const quint16 port : {hubPort, trackerPort})
            strangers.push_back(
                std::make_unique<HubClient>(port, 0, QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i))));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(strangers.begin(), strangers.end(), [](const auto &c) {
                return c->socket.state() == QAbstractSocket::ConnectedState;
            });
        },
        kWaitMs));

    HubClient verified(hubPort);
    ASSERT_TRUE(verified.waitConnected());
    verified.sendLine("user W1AW pass 25988 vers test 1.0");
    ASSERT_TRUE(verified.waitLines(1, kWaitMs));
    EXPECT_EQ(verified.lines.front(), "# logresp W1AW verified, server KEPAPRS");
    HubClient tracker(trackerPort);
    ASSERT_TRUE(tracker.waitConnected());
    tracker.sendLine("#CONNECT,KE7XYZ-9,secret");
    const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
    tracker.sendLine(rmc);
    ASSERT_TRUE(serverReceived(QByteArray::fromStdString("KE7XYZ-9>APRS:" + rmc)));
    verified.sendLine("W1AW>APRS:>verified and in");
    ASSERT_TRUE(serverReceived("W1AW>APRS:>verified and in"));
    ASSERT_TRUE(verified.waitLines(2, kWaitMs));
    EXPECT_EQ(verified.lines.back(), "KE7XYZ-9>APRS:" + rmc);
}

// A connection that does not log in is closed once its time is up.
TEST_F(SideDoors, AConnectionThatDoesNotLogInIsClosed)
{
    start({{QStringLiteral("hub/logintimeout"), 1}});
    HubClient idle(hubPort, 0, QHostAddress(QStringLiteral("127.0.0.2")));
    HubClient idleTracker(trackerPort, 0, QHostAddress(QStringLiteral("127.0.0.2")));
    HubClient loggedIn(hubPort, 0, QHostAddress(QStringLiteral("127.0.0.3")));
    ASSERT_TRUE(loggedIn.waitConnected());
    loggedIn.sendLine("user N0CALL pass -1");
    EXPECT_TRUE(idle.waitClosed(kWaitMs));
    EXPECT_TRUE(idleTracker.waitClosed(kWaitMs));
    EXPECT_EQ(loggedIn.socket.state(), QAbstractSocket::ConnectedState);
}

// A listed tracker's ID vouches for its sentences only; a header in UN= is no callsign; and a
// slowloris of 13 addresses sending a byte at a time never keeps a real report out.
TEST_F(SideDoors, TrackersAndHttpReportsSendUpOnlyWhatTheySayTheyAre)
{
    if (!testing::HaveCurl())
        GTEST_SKIP() << "curl is not installed";
    start();
    HubClient tracker(trackerPort);
    ASSERT_TRUE(tracker.waitConnected());
    tracker.sendLine("#CONNECT,KE7XYZ-9");
    tracker.sendLine("EVIL>APRS,TCPIP*,qAX,FAKE:!4903.50N/07201.75W-forged");
    tracker.sendLine("EVIL>APRS::N0CALL   :a message{1");
    tracker.sendLine("user W1AW pass 25988");
    tracker.sendLine("#GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A");
    ASSERT_TRUE(
        serverReceived("KE7XYZ-9>APRS:$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"));

    EXPECT_EQ(testing::HttpReport(
                  httpPort, QStringLiteral("UN=W1AW-9>APRS,TCPIP*,qAC,FAKE:!4903.50N/07201.75W-&PW=25988"
                                           "&CDS=!4903.50N/07201.75W-")),
              "<html>GPSERROR:</html>\r\n");

    testing::Slowloris slow(httpPort, 13, 8);
    int reports = 0;
    while (!slow.waveClosed()) {
        slow.step();
        const QString call = QStringLiteral("K1R%1").arg(reports);
        ASSERT_EQ(testing::HttpReport(
                      httpPort, QStringLiteral("UN=%1&PW=%2&CDS=!4903.50N/07201.75W-").arg(call).arg(0)),
                  "<html>GPSOK</html>\r\n")
            << "report " << reports;
        ++reports;
        // The pace of a slow client: a byte every few hundred milliseconds.
        QTest::qWait(300);
    }
    EXPECT_GT(reports, 10);
    // Nothing of the tracker's other lines, nor of the forged header, went up.
    for (const std::string &line : PacketsAtServer(server.received))
        EXPECT_TRUE(line.starts_with("KE7XYZ-9>APRS:$GPRMC")) << line;
}

// A line break put into the login details by hand would send a second line under the user's
// login: the details are refused, and the program logs in receive-only.
TEST(SideDoorsLogin, LoginDetailsHoldingALineBreakAreNotSent)
{
    LoopbackPeer server;
    testing::ProgramRun program{QStringLiteral(KEPAPRS_PROGRAM)};
    program.setOutputCaptured(true);
    ASSERT_TRUE(program.start(
        {{QStringLiteral("server/servername"), server.address()},
         {QStringLiteral("server/serveruser"),
          QStringLiteral("N0CALL 13023\r\nEVIL>APRS:>sent in your name")},
         {QStringLiteral("server/serveronconnect"), QStringLiteral("#filter r/1/2/3\nEVIL>APRS:>and again")}},
        {QStringLiteral("--headless"), QStringLiteral("connect")}));
    ASSERT_TRUE(server.waitForClient());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.contains("user N0CALL pass -1"); }, kWaitMs));
    server.send("# keep-alive\r\n");
    EXPECT_FALSE(server.received.contains("EVIL"));
    program.process().kill();
    program.process().waitForFinished(kWaitMs);
    EXPECT_TRUE(program.process().readAllStandardError().contains("control character"));
}

} // namespace
} // namespace kepaprs
