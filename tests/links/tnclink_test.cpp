// The TNC link inside the program's core, against a simulated TNC on a pseudo-terminal and a
// software TNC's KISS stream on loopback TCP.
#include "appfixture.h"
#include "links/tnclink.h"
#include "programrun.h"
#include "pseudoterminal.h"
#include "recordingforwarder.h"
#include "stations/lineforwarder.h"
#include "stations/stationrow.h"

#include <QFile>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::Forwarded;
using testing::PseudoTerminal;
using testing::RecordingForwarder;

// A 7-byte AX.25 address: callsign shifted left, SSID byte with the extension bit on the last.
std::string Address(const std::string &call, int ssid, bool last)
{
    std::string out;
    for (std::size_t i = 0; i < 6; ++i)
        out += static_cast<char>((i < call.size() ? call[i] : ' ') << 1);
    out += static_cast<char>(0x60 | (ssid << 1) | (last ? 1 : 0));
    return out;
}

// A KISS data frame of a UI frame from `source` to APRS.
QByteArray KissFrame(const std::string &source, int ssid, const std::string &info)
{
    const std::string ax25 = Address("APRS", 0, false) + Address(source, ssid, true) + "\x03\xF0" + info;
    QByteArray out;
    out.append('\xC0').append('\0');
    for (const char c : ax25) {
        if (c == '\xC0')
            out.append("\xDB\xDC");
        else if (c == '\xDB')
            out.append("\xDB\xDD");
        else
            out.append(c);
    }
    return out.append('\xC0');
}

void WriteInPieces(PseudoTerminal &pty, const QByteArray &bytes, qsizetype piece)
{
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        pty.write(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
}

class TncLinkTest : public ::testing::Test {
protected:
    TncLinkTest()
    {
        fixture.start();
        core().setForwarder(&forwarder);
    }

    AppCore &core() { return *fixture.core; }
    TncLink &tnc() { return core().tnc(); }

    void setDevice(const QString &device, int speed = 9600)
    {
        fixture.settings->setValue(QStringLiteral("serial/port"), QStringLiteral("2"));
        fixture.settings->setValue(QStringLiteral("serial/speed"), QString::number(speed));
        fixture.settings->setValue(QStringLiteral("ports/COM2"), device);
    }

    bool waitForStation(const char *call)
    {
        return QTest::qWaitFor([&] { return core().table().FindStationRow(call) > 0; }, 10000);
    }
    std::string sourceOf(const char *call)
    {
        return core().table().row(core().table().FindStationRow(call)).dataSource;
    }

    AppFixture fixture;
    RecordingForwarder forwarder;
};

const std::string kFirst = "N0CALL>APRS:!4903.50N/07201.75W-first packet";
const std::string kSecond = "K1ABC-7>APRS,WIDE1-1:=4903.50N/07202.75W>second packet";

TEST_F(TncLinkTest, TextModeInitialisesTheTncAndCutsItsLinesFromPiecesOfAnySize)
{
    // Monitor output as a TNC prints it, with its prompt and a short echo among the packets.
    const QByteArray output =
        QByteArray("cmd:\r\n") + kFirst.c_str() + "\r\nmon on\r" + kSecond.c_str() + "\n";
    for (const qsizetype piece : {qsizetype{1}, qsizetype{3}, qsizetype{17}, output.size()}) {
        SCOPED_TRACE(piece);
        forwarder.lines.clear();
        core().table().Clear();
        PseudoTerminal pty;
        setDevice(pty.name(), 4800);
        core().action(QStringLiteral("mnuTncConnect"))->trigger();
        ASSERT_TRUE(fixture.checked("mnuTncConnect"));
        EXPECT_EQ(tnc().transport(), TncLink::Transport::SerialText);
        EXPECT_EQ(tnc().MSComm1().baudRate(), 4800);
        EXPECT_EQ(tnc().MSComm1().parity(), QSerialPort::NoParity);
        EXPECT_EQ(tnc().MSComm1().dataBits(), QSerialPort::Data8);
        EXPECT_EQ(tnc().MSComm1().stopBits(), QSerialPort::OneStop);
        const QByteArray init("\rmon on\rmcom off\rheader off\r");
        QByteArray sent;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                sent += pty.takeReceived();
                return sent.size() >= init.size();
            },
            10000));
        EXPECT_EQ(sent, init);

        WriteInPieces(pty, output, piece);
        ASSERT_TRUE(waitForStation("K1ABC-7"));
        ASSERT_TRUE(waitForStation("N0CALL"));
        EXPECT_EQ(sourceOf("N0CALL"), "TNC");
        EXPECT_EQ(sourceOf("K1ABC-7"), "TNC");
        // The lines go on as the TNC printed them, to the server and every hub client.
        ASSERT_EQ(forwarder.lines.size(), 2U);
        EXPECT_EQ(forwarder.lines[0].line, kFirst);
        EXPECT_EQ(forwarder.lines[1].line, kSecond);
        for (const Forwarded &f : forwarder.lines) {
            EXPECT_EQ(f.mode, ForwardMode::Both);
            EXPECT_EQ(f.skip, -1);
        }
        core().action(QStringLiteral("mnuTncConnect"))->trigger();
        EXPECT_FALSE(fixture.checked("mnuTncConnect"));
        EXPECT_FALSE(tnc().MSComm1().isOpen());
    }
}

TEST_F(TncLinkTest, KissModeSendsNothingAndForwardsEachFrameAsReceived)
{
    PseudoTerminal pty;
    setDevice(pty.name());
    core().action(QStringLiteral("mnuTNCKiss"))->trigger();
    core().action(QStringLiteral("mnuTncConnect"))->trigger();
    ASSERT_TRUE(fixture.checked("mnuTncConnect"));
    EXPECT_EQ(tnc().transport(), TncLink::Transport::SerialKiss);
    const QByteArray frames = KissFrame("N0CALL", 0, "!4903.50N/07201.75W-first packet") +
                              KissFrame("K1ABC", 7, "=4903.50N/07202.75W>second \xC0\xDB packet");
    WriteInPieces(pty, frames, 5);
    ASSERT_TRUE(waitForStation("K1ABC-7"));
    ASSERT_TRUE(waitForStation("N0CALL"));
    EXPECT_EQ(sourceOf("N0CALL"), "KISS TNC");
    EXPECT_EQ(sourceOf("K1ABC-7"), "KISS TNC");
    ASSERT_EQ(forwarder.lines.size(), 2U);
    EXPECT_EQ(forwarder.lines[0].line, kFirst);
    EXPECT_EQ(forwarder.lines[1].line, "K1ABC-7>APRS:=4903.50N/07202.75W>second \xC0\xDB packet");
    for (const Forwarded &f : forwarder.lines) {
        EXPECT_EQ(f.mode, ForwardMode::Both);
        EXPECT_EQ(f.skip, -1);
    }
    EXPECT_TRUE(pty.takeReceived().isEmpty());
}

TEST_F(TncLinkTest, KissOverTcpReadsFramesAndReconnectsOnTheWatchdog)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    setDevice(QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort()));
    core().action(QStringLiteral("mnuTncConnect"))->trigger();
    ASSERT_TRUE(fixture.checked("mnuTncConnect"));
    // KISS whatever the mode item says: a software TNC speaks nothing else.
    EXPECT_EQ(tnc().transport(), TncLink::Transport::TcpKiss);
    for (const char *call : {"N0CALL", "K1ABC"}) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(server.waitForNewConnection(10000));
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        ASSERT_TRUE(QTest::qWaitFor([&] { return tnc().isOpen(); }, 10000));
        peer->write(KissFrame(call, 0, "!4903.50N/07201.75W-over tcp"));
        ASSERT_TRUE(waitForStation(call));
        EXPECT_EQ(sourceOf(call), "KISS TNC");
        EXPECT_EQ(forwarder.lines.back().line, std::string(call) + ">APRS:!4903.50N/07201.75W-over tcp");
        // The software TNC restarts: the watchdog tick finds the link lost and connects again.
        peer->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tnc().isOpen(); }, 10000));
        EXPECT_TRUE(fixture.checked("mnuTncConnect"));
        core().watchdogTick();
    }
}

TEST_F(TncLinkTest, APortThatCannotBeOpenedIsNamedWithItsReasonAndLeftOff)
{
    PseudoTerminal pty;
    QSerialPort holder(pty.name());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
    struct Case {
        const char *what;
        QString device;
    };
    const Case cases[] = {{"absent", QStringLiteral("/dev/no-such-tnc")}, {"busy", pty.name()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fixture.prompts.messages.clear();
        setDevice(c.device);
        core().action(QStringLiteral("mnuTncConnect"))->trigger();
        EXPECT_FALSE(fixture.checked("mnuTncConnect"));
        EXPECT_FALSE(tnc().MSComm1().isOpen());
        ASSERT_EQ(fixture.prompts.messages.size(), 1U);
        const QString message = fixture.prompts.messages.front();
        EXPECT_TRUE(message.contains(c.device)) << message.toStdString();
        // The reason follows the device.
        EXPECT_GT(message.size(), message.indexOf(c.device) + c.device.size() + 3) << message.toStdString();
    }
}

TEST_F(TncLinkTest, ADeviceThatHangsUpClosesTheLinkAndSaysSo)
{
    PseudoTerminal pty;
    setDevice(pty.name());
    core().action(QStringLiteral("mnuTNCKiss"))->trigger();
    core().action(QStringLiteral("mnuTncConnect"))->trigger();
    ASSERT_TRUE(fixture.checked("mnuTncConnect"));
    pty.hangUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.checked("mnuTncConnect"); }, 10000));
    EXPECT_FALSE(tnc().MSComm1().isOpen());
    ASSERT_EQ(fixture.prompts.messages.size(), 1U);
    EXPECT_TRUE(fixture.prompts.messages.front().contains(pty.name()))
        << fixture.prompts.messages.front().toStdString();
}

TEST_F(TncLinkTest, TextWithoutALineEndIsBoundedAndTheNextLineStillWorks)
{
    PseudoTerminal pty;
    setDevice(pty.name());
    core().action(QStringLiteral("mnuTncConnect"))->trigger();
    ASSERT_TRUE(fixture.checked("mnuTncConnect"));
    pty.write(QByteArray(3 * TncLink::kBufferLimit, 'x'));
    pty.write(QByteArray("\r\n") + kFirst.c_str() + "\r\n");
    ASSERT_TRUE(waitForStation("N0CALL"));
    // The end of the long line goes with its start, however the reads cut it.
    ASSERT_EQ(forwarder.lines.size(), 1U);
    EXPECT_EQ(forwarder.lines.back().line, kFirst);
}

// The built program with the "tnc" keyword, its settings naming a simulated text-mode TNC: it sets
// the TNC up and logs the stations it prints.
TEST(TncProgram, TheTncKeywordSetsUpATextModeTncAndLogsWhatItHears)
{
    PseudoTerminal pty;
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const QString logName = program.homeFile(QStringLiteral("kepaprs-log.txt"));
    ASSERT_TRUE(program.start({{QStringLiteral("serial/port"), 3},
                               {QStringLiteral("serial/speed"), 19200},
                               {QStringLiteral("ports/COM3"), pty.name()},
                               {QStringLiteral("server/logfilename"), logName}},
                              {QStringLiteral("tnc"), QStringLiteral("log")}));
    const QByteArray init("\rmon on\rmcom off\rheader off\r");
    QByteArray sent;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sent += pty.takeReceived()).size() >= init.size(); }, 20000));
    EXPECT_EQ(sent, init);
    WriteInPieces(pty, QByteArray("cmd:\r\n") + kFirst.c_str() + "\r\n" + kSecond.c_str() + "\r", 5);
    const auto logged = [&] {
        QFile log(logName);
        const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        return text.contains("TNC,N0CALL,") && text.contains("TNC,K1ABC-7,");
    };
    EXPECT_TRUE(QTest::qWaitFor(logged, 20000));
}

} // namespace
} // namespace kepaprs
