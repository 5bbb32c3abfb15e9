// The Rino link against a simulated Garmin radio on a pseudo-terminal, and against a radio the
// test plays byte by byte.
#include "links/rinolink.h"
#include "pseudoterminal.h"
#include "recordingforwarder.h"
#include "stations/lineforwarder.h"
#include "stationsfixture.h"
#include "trakboxsim/garminprotocol.h"
#include "trakboxsim/garminsimulator.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::Forwarded;
using testing::PseudoTerminal;
using testing::RecordingForwarder;
using testing::Stations;
using trakboxsim::GarminConfig;
using trakboxsim::GarminPacketLogEntry;
using trakboxsim::GarminSimulator;
namespace garmin = trakboxsim::garmin;

// Ticks of 10 ms instead of 100 ms: the control's sequence is the same, only faster.
constexpr int kControlPeriodMs = 10;
constexpr int kWaitMs = 20000;

const QByteArray kRequest("\x10\x0A\x02\x02\x00\xF2\x10\x03", 8);
const QByteArray kRadioAck("\x10\x06\x02\x0A\x00\xEE\x10\x03", 8);
// Its checksum makes the sum of id, size and data zero, as in every frame.
const QByteArray kLinkAck("\x10\x06\x02\x1B\x00\xDD\x10\x03", 8);

QByteArray PositionFrame()
{
    const auto frame = garmin::encodeFrame(garmin::pid::PositionData, garmin::encodePosition(35.5, -97.25));
    return QByteArray(reinterpret_cast<const char *>(frame.data()), static_cast<qsizetype>(frame.size()));
}

class RinoLinkTest : public ::testing::Test {
protected:
    RinoLinkTest()
        : settings(stations.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat),
          link(stations.store, stations.localTime, stations.text2, settings, stations.processor, stations.log,
               kControlPeriodMs)
    {
        link.setForwarder(&forwarder);
        QObject::connect(&stations.text2, &TextBox::changed,
                         [this] { texts.push_back(stations.text2.text()); });
    }

    // The radio on COM`port`, with automatic download on so that only its port is searched.
    void useRadio(const QString &device, int port = 1)
    {
        settings.setValue(QStringLiteral("rino/port"), QString::number(port));
        settings.setValue(QStringLiteral("ports/COM%1").arg(port), device);
        link.mnuRinoDownload()->trigger();
        // The test runs the cycles itself.
        link.RinoTimer().stop();
    }
    bool waitUntilIdle()
    {
        return QTest::qWaitFor([&] { return !link.busy(); }, kWaitMs);
    }
    bool saw(const std::string &text) const
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    Stations stations;
    QSettings settings;
    RinoLink link;
    RecordingForwarder forwarder;
    std::vector<std::string> texts; // what Text2 showed, in order
};

TEST_F(RinoLinkTest, RadioWaypointsBecomeStationsAndOnlyNewPositionsAreForwarded)
{
    GarminConfig config;
    config.waypointType = 109;
    config.protocols = trakboxsim::garminProtocolsFor(109);
    config.waypoints = {{"N0CALL-9", "", 35.5, -97.25, 304.8}, {"K1ABC", "", -33.86, 151.2, std::nullopt}};
    config.position = {{35.5, -97.25}};
    GarminSimulator radio(config);
    useRadio(QString::fromStdString(radio.portName()), 3);
    EXPECT_EQ(link.Trakbox1().ComMask(), 4);

    // The first cycle has no list yet: it asks for the position and starts the download.
    link.RinoTimer_Timer();
    EXPECT_EQ(stations.table.FindStationRow("N0CALL-9"), 0);
    // A cycle while the exchange and the download run would take the port from them.
    link.RinoTimer_Timer();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(radio.completedDownloads(), 1);
    EXPECT_TRUE(saw("Done (2 found)"));

    // The exchange: the request, the radio's acknowledgment and position, the link's acknowledgment,
    // which the radio takes as a sound frame.
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> fromHost;
    for (const GarminPacketLogEntry &entry : radio.log()) {
        if (entry.direction == trakboxsim::Direction::FromHost) {
            EXPECT_FALSE(entry.damaged) << int(entry.id);
            fromHost.emplace_back(entry.id, entry.data);
        }
    }
    ASSERT_GE(fromHost.size(), 2U);
    EXPECT_EQ(fromHost[0], std::make_pair(garmin::pid::CommandData, std::vector<std::uint8_t>{2, 0}));
    EXPECT_EQ(fromHost[1], std::make_pair(garmin::pid::Ack, std::vector<std::uint8_t>{0x1B, 0}));
    EXPECT_EQ(std::count(fromHost.begin(), fromHost.end(),
                         std::make_pair(garmin::pid::CommandData, std::vector<std::uint8_t>{2, 0})),
              1);

    link.RinoTimer_Timer();
    ASSERT_NE(stations.table.FindStationRow("N0CALL-9"), 0);
    const StationRow &row = stations.row("N0CALL-9");
    EXPECT_EQ(row.dataSource, "RINO");
    EXPECT_NEAR(row.latitude, 35.5, 1e-6);
    EXPECT_NEAR(row.longitude, -97.25, 1e-6);
    EXPECT_EQ(row.altitude, 1000);
    // Heard now, in universal time: the stamp carries the user's zone.
    EXPECT_NEAR(row.dateSerial, ToDateNumber(testing::kNowUtc), 1.0 / 86400);
    EXPECT_EQ(stations.row("K1ABC").dataSource, "RINO");
    ASSERT_EQ(forwarder.lines.size(), 2U);
    EXPECT_EQ(forwarder.lines[0].line, "N0CALL-9>APRS:!3530.00N/09715.00W-");
    EXPECT_EQ(forwarder.lines[1].line, "K1ABC>APRS:!3351.60S/15112.00E-");
    for (const Forwarded &line : forwarder.lines) {
        EXPECT_EQ(line.mode, ForwardMode::Both);
        EXPECT_EQ(line.skip, -1);
    }

    // Unchanged positions come round again and are not passed on.
    ASSERT_TRUE(waitUntilIdle());
    link.RinoTimer_Timer();
    EXPECT_EQ(forwarder.lines.size(), 2U);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(radio.completedDownloads(), 3);
}

// How the radio's answer may arrive: the link sees its acknowledgment however the bytes are cut.
struct Reply {
    const char *name;
    QByteArray before; // sent before the acknowledgment
    bool together;     // acknowledgment and position in one write
    qsizetype piece;   // else written in pieces of this size
};

TEST_F(RinoLinkTest, TheRequestAndTheAcknowledgmentAreTheRadiosBytes)
{
    const Reply replies[] = {
        {"ack, then the position", {}, false, 8},
        {"both in one read", {}, true, 0},
        {"byte by byte after line noise", QByteArray("\x55\xAA", 2), false, 1},
    };
    PseudoTerminal radio;
    useRadio(radio.name());
    for (const Reply &reply : replies) {
        SCOPED_TRACE(reply.name);
        ASSERT_TRUE(waitUntilIdle());
        radio.takeReceived();
        link.RinoTimer_Timer();
        // The request goes out and the cycle returns without waiting for the answer.
        EXPECT_TRUE(link.GarCom().isOpen());
        QByteArray sent;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (sent += radio.takeReceived()).size() >= 8; }, kWaitMs));
        EXPECT_EQ(sent, kRequest);
        sent.clear();
        if (reply.together) {
            radio.write(reply.before + kRadioAck + PositionFrame());
        } else {
            const QByteArray ack = reply.before + kRadioAck;
            for (qsizetype at = 0; at < ack.size(); at += reply.piece)
                radio.write(ack.mid(at, reply.piece));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return (sent += radio.takeReceived()).size() >= 8; }, kWaitMs));
        EXPECT_EQ(sent.left(8), kLinkAck);
        if (!reply.together) {
            EXPECT_TRUE(link.GarCom().isOpen());
            const QByteArray position = PositionFrame();
            for (qsizetype at = 0; at < position.size(); at += reply.piece)
                radio.write(position.mid(at, reply.piece));
        }
        // The position ends the exchange and frees the port for the download.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !link.GarCom().isOpen(); }, kWaitMs));
    }
}

TEST_F(RinoLinkTest, ARadioThatNeverAnswersIsGivenUpAndTheNextCycleAsksAgain)
{
    PseudoTerminal radio;
    useRadio(radio.name());
    link.RinoTimer_Timer();
    EXPECT_TRUE(link.GarCom().isOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.GarCom().isOpen(); }, kWaitMs));
    // The download went ahead on the free port and found nothing there.
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(saw("No GPS Found"));
    EXPECT_TRUE(radio.takeReceived().startsWith(kRequest));
    link.RinoTimer_Timer();
    QByteArray sent;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sent += radio.takeReceived()).size() >= 8; }, kWaitMs));
    EXPECT_EQ(sent.left(8), kRequest);
}

TEST_F(RinoLinkTest, ARadioUnpluggedDuringTheExchangeEndsIt)
{
    PseudoTerminal radio;
    useRadio(radio.name());
    link.RinoTimer_Timer();
    ASSERT_TRUE(link.GarCom().isOpen());
    radio.hangUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.GarCom().isOpen(); }, RinoLink::kReplyTimeoutMs / 2));
    ASSERT_TRUE(waitUntilIdle());
}

TEST_F(RinoLinkTest, APortThatCannotBeOpenedKeepsItsReasonUntilTheNextCycleEnds)
{
    useRadio(QStringLiteral("/nonexistent/rino"), 2);
    // Each failed cycle ends on the port and the system's reason, never on a search that did not
    // happen.
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        link.RinoTimer_Timer();
        EXPECT_FALSE(link.GarCom().isOpen());
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_TRUE(stations.text2.text().starts_with("Could not open COM2 (/nonexistent/rino: "))
            << stations.text2.text();
        EXPECT_FALSE(saw("No GPS Found"));
    }

    // The radio is plugged in: the next cycle's outcome takes the reason's place.
    GarminConfig config;
    config.waypointType = 109;
    config.protocols = trakboxsim::garminProtocolsFor(109);
    config.waypoints = {{"N0CALL-9", "", 35.5, -97.25, 304.8}};
    config.position = {{35.5, -97.25}};
    GarminSimulator radio(config);
    settings.setValue(QStringLiteral("ports/COM2"), QString::fromStdString(radio.portName()));
    link.RinoTimer_Timer();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(stations.text2.text(), "Done (1 found)");
}

TEST_F(RinoLinkTest, AutomaticDownloadSearchesTheRinoPortOnlyAndStopsWhenSwitchedOff)
{
    // Download Now before automatic download searches COM1 to COM4.
    EXPECT_EQ(link.Trakbox1().Mode(), 0);
    EXPECT_EQ(link.Trakbox1().ComMask(), 15);
    for (const auto &[port, mask] : {std::pair{1, 1}, {3, 4}, {4, 8}, {7, 8}}) {
        settings.setValue(QStringLiteral("rino/port"), QString::number(port));
        link.mnuRinoDownload()->trigger();
        EXPECT_TRUE(link.mnuRinoDownload()->isChecked());
        EXPECT_EQ(link.Trakbox1().ComMask(), mask) << port;
        EXPECT_TRUE(link.RinoTimer().isActive());
        EXPECT_EQ(link.RinoTimer().interval(), RinoLink::kIntervalMs);
        link.mnuRinoDownload()->trigger();
        EXPECT_FALSE(link.mnuRinoDownload()->isChecked());
        EXPECT_FALSE(link.RinoTimer().isActive());
    }
}

} // namespace
} // namespace kepaprs
