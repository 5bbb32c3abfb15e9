// Whole transfers against simulated receivers on pseudo-terminals: port search, detection, every
// waypoint type both ways, faults and the texts and events a host sees.
#include "trakboxsim/garminsimulator.h"
#include "trakboxsim/magellansimulator.h"
#include "trakboxsim/streamingdevice.h"
#include "trakboxsim/watchdog.h"

#include <trakbox/trakbox.h>

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using trakbox::Trakbox;
using trakboxsim::GarminConfig;
using trakboxsim::GarminSimulator;
using trakboxsim::MagellanConfig;
using trakboxsim::MagellanSimulator;
using trakboxsim::StreamingDevice;
using trakboxsim::Waypoint;

// Ticks of 10 ms instead of 100 ms: the sequence is the same, only faster, and a wait (21 ticks)
// still leaves the simulated receiver time to answer.
constexpr int kTestPeriodMs = 10;
// Bounds the wait for one whole transfer to signal completion. run returns -2 past it, so a
// timeout is told apart from the host's own -1.
constexpr int kTimeoutMs = 20000;

// A control whose COM1 is the simulator's port, with the host's view of everything it says.
struct Host {
    // The spies connect in the initializer list, before any Go, so no status or completion is
    // missed. The mask bit for COM n is 1 << (n - 1): COM1 gives 1 and COM3 gives 4, so only that
    // port is searched.
    explicit Host(const std::string &port, int comNumber = 1)
        : control(kTestPeriodMs, nullptr), status(&control, &Trakbox::WaypointStatus),
          uploaded(&control, &Trakbox::WaypointsUploaded), downloaded(&control, &Trakbox::WaypointsDownloaded)
    {
        control.setPortName(comNumber, QString::fromStdString(port));
        control.setComMask(1 << (comNumber - 1));
    }
    // Runs the transfer of the mode set; the count of the completion event.
    int run()
    {
        // A non-zero mode is an upload, which completes with WaypointsUploaded; mode 0 completes
        // with WaypointsDownloaded.
        QSignalSpy &done = control.Mode() != 0 ? uploaded : downloaded;
        control.Go();
        // -2 means no completion arrived within kTimeoutMs.
        if (!done.wait(kTimeoutMs))
            return -2;
        // Returns the completion's first argument: the number of waypoints moved, or -1 when the
        // transfer failed.
        return done.last().at(0).toInt();
    }
    // A transfer that must fail: an upload of one waypoint, or a download.
    void expectFailure(bool upload, const char *lastStatus)
    {
        if (upload) {
            // The waypoint is given as latitude, longitude, feet, name and comment.
            control.setMode(1);
            control.AddWaypoint(QStringLiteral("1,2,3,A,B"));
        }
        // -1 is the failure count; the final status then names the code of the failing step.
        EXPECT_EQ(run(), -1);
        // On a mismatch every status text is printed, joined with |.
        EXPECT_EQ(texts().last(), QString::fromLatin1(lastStatus))
            << texts().join(QLatin1Char('|')).toStdString();
    }
    QStringList texts() const
    {
        QStringList all;
        for (const QList<QVariant> &signal : status)
            all << signal.at(0).toString();
        return all;
    }
    // Declared before the spies so it is built first, because their initializers take its address
    // and connect to its signals.
    Trakbox control;
    QSignalSpy status;
    QSignalSpy uploaded;
    QSignalSpy downloaded;
};

// Altitudes are in metres. CAMP has none and WORK has an empty comment, so both missing cases get
// downloaded.
const std::vector<Waypoint> kWaypoints = {
    {"HOME", "MY HOUSE", -33.86, 151.2, 30.0},
    {"WORK", "", 48.858222, 2.2945, 100.0},
    {"CAMP", "TENTS", 0.5, -0.25, std::nullopt},
};

struct TypeCase {
    int type;
    bool comment;  // the type carries a comment
    bool altitude; // and an altitude
};
// Lists every type with a record layout: 100 to 109 and 150 to 155 except 153, which is refused
// below.
const TypeCase kTypes[] = {
    {100, true, false},  {101, true, false},  {102, true, false}, {103, true, false}, {104, true, false},
    {105, false, false}, {106, false, false}, {107, true, false}, {108, true, true},  {109, true, true},
    {150, true, true},   {151, true, true},   {152, true, true},  {154, true, true},  {155, true, true},
};

class GarminTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(GarminTypes, DownloadReadsEveryWaypoint)
{
    const TypeCase c = GetParam();
    GarminConfig config;
    config.waypointType = c.type;
    config.protocols = trakboxsim::garminProtocolsFor(c.type);
    config.waypoints = kWaypoints;
    GarminSimulator device(config);
    Host host(device.portName());
    // All three must arrive; on a failure the status texts are printed.
    ASSERT_EQ(host.run(), 3) << host.texts().join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < 3; ++i) {
        // Selects which downloaded waypoint the Way getters read.
        host.control.setWaypointIndex(i);
        const Waypoint &w = kWaypoints[static_cast<std::size_t>(i)];
        EXPECT_EQ(host.control.WayName(), QString::fromStdString(w.name)) << c.type;
        // Types without a comment field read back an empty text.
        EXPECT_EQ(host.control.WayComment(), c.comment ? QString::fromStdString(w.comment) : QString())
            << c.type;
        EXPECT_NEAR(host.control.WayLatitude(), w.latitude, 1e-6) << c.type;
        EXPECT_NEAR(host.control.WayLongitude(), w.longitude, 1e-6) << c.type;
        if (c.altitude && w.altitude) {
            // WayAltitude is in feet: HOME's 30 m is 98.4 ft and WORK's 100 m is 328.1 ft, each
            // checked within 1 ft.
            EXPECT_NEAR(host.control.WayAltitude(), *w.altitude / 0.3048, 1.0) << c.type;
        }
        // D108 and D109 mark an altitude the receiver does not know; the other types have none.
        EXPECT_EQ(host.control.WayHasAltitude(), c.altitude && (w.altitude || c.type < 108 || c.type > 109))
            << c.type << ' ' << i;
    }
    EXPECT_EQ(host.texts().last(), QStringLiteral("Done (3 found)"));
}

TEST_P(GarminTypes, UploadWritesEveryWaypoint)
{
    const TypeCase c = GetParam();
    GarminConfig config;
    config.waypointType = c.type;
    config.protocols = trakboxsim::garminProtocolsFor(c.type);
    GarminSimulator device(config);
    Host host(device.portName());
    host.control.setMode(1);
    // Text waypoints give altitude in feet: 100 ft here and 328 ft below.
    host.control.AddWaypoint(QStringLiteral("-33.86,151.2,100,HOME,MY HOUSE"));
    host.control.AddWaypoint(QStringLiteral("48.858222,2.2945,328,WORK,"));
    ASSERT_EQ(host.run(), 2) << host.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(host.texts().last(), QStringLiteral("Done (2 written)"));
    // Waits up to 5 s until the simulator counts the upload as complete, before reading what it
    // received.
    ASSERT_TRUE(device.waitFor([](const GarminSimulator &d) { return d.completedUploads() == 1; },
                               std::chrono::seconds(5)));
    // One records packet was received, announcing two waypoints.
    EXPECT_EQ(device.receivedRecordCounts(), std::vector<std::uint16_t>{2});
    const auto received = device.receivedWaypoints();
    ASSERT_EQ(received.size(), 2u);
    ASSERT_TRUE(received[0]) << c.type;
    EXPECT_EQ(received[0]->name, "HOME");
    EXPECT_NEAR(received[0]->latitude, -33.86, 1e-6);
    EXPECT_NEAR(received[0]->longitude, 151.2, 1e-6);
    if (c.comment) {
        // Only the first eight characters are compared, so anything the field holds after them is
        // ignored.
        EXPECT_EQ(received[0]->comment.substr(0, 8), "MY HOUSE");
    }
    if (c.altitude) {
        ASSERT_TRUE(received[1]->altitude);
        // 328 ft × 0.3048 = 99.97 m, which is within 1 m.
        EXPECT_NEAR(*received[1]->altitude, 328 * 0.3048, 1.0);
    }
}

struct EdgeCase {
    int type;
    double altitudeMetres; // what the record carries for 110,000 ft
};

class GarminEdges : public ::testing::TestWithParam<EdgeCase> {};

// Longitude 180 is one past the last semicircle, and a balloon above 107,500 ft is beyond a 16-bit
// count of metres: both arrive as the nearest value the field holds.
TEST_P(GarminEdges, ValuesAtTheEdgeArriveHeldWithinTheirField)
{
    const EdgeCase c = GetParam();
    GarminConfig config;
    config.waypointType = c.type;
    config.protocols = trakboxsim::garminProtocolsFor(c.type);
    GarminSimulator device(config);
    Host host(device.portName());
    host.control.setMode(1);
    // Uses latitude -90, longitude 180 and 110,000 ft, each at or past the edge of some field.
    host.control.AddWaypoint(QStringLiteral("-90,180,110000,BALLON,"));
    ASSERT_EQ(host.run(), 1) << host.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(device.waitFor([](const GarminSimulator &d) { return d.completedUploads() == 1; },
                               std::chrono::seconds(5)));
    const auto received = device.receivedWaypoints();
    ASSERT_EQ(received.size(), 1u);
    ASSERT_TRUE(received[0]);
    EXPECT_NEAR(received[0]->latitude, -90, 1e-6);
    EXPECT_NEAR(received[0]->longitude, 180, 1e-6);
    ASSERT_TRUE(received[0]->altitude);
    // D108 keeps 110,000 × 0.3048 = 33,528 m, while D150, D151 and D155 hold 32,767 m, the largest
    // signed 16-bit value.
    EXPECT_NEAR(*received[0]->altitude, c.altitudeMetres, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Types, GarminEdges,
                         ::testing::Values(EdgeCase{108, 33528.0}, EdgeCase{150, 32767}, EdgeCase{151, 32767},
                                           EdgeCase{155, 32767}),
                         [](const ::testing::TestParamInfo<EdgeCase> &param) {
                             // Names each case by its type, such as D108.
                             return "D" + std::to_string(param.param.type);
                         });

INSTANTIATE_TEST_SUITE_P(EveryType, GarminTypes, ::testing::ValuesIn(kTypes),
                         [](const ::testing::TestParamInfo<TypeCase> &param) {
                             return "D" + std::to_string(param.param.type);
                         });

struct ProductCase {
    std::uint16_t product;
    std::int16_t version;
    int type; // what the unit's records are
};

class GarminProducts : public ::testing::TestWithParam<ProductCase> {};

// Units without a protocol array are known by their product id and software version.
TEST_P(GarminProducts, TypeFromTheProductTable)
{
    const ProductCase c = GetParam();
    GarminConfig config;
    config.productId = c.product;
    config.softwareVersion = c.version;
    // There is no protocol array, so the type must come from the product table; waypointType only
    // sets what the simulator sends.
    config.waypointType = c.type;
    config.waypoints = {kWaypoints[0]};
    GarminSimulator device(config);
    Host host(device.portName());
    ASSERT_EQ(host.run(), 1) << host.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(host.control.WayName(), QStringLiteral("HOME"));
    EXPECT_NEAR(host.control.WayLatitude(), -33.86, 1e-6);
}

// The pairs straddle a version limit: product 77 gives D100 at version 300 and D103 at 301, and
// product 29 gives D101 at 399 and D102 at 400.
INSTANTIATE_TEST_SUITE_P(Table, GarminProducts,
                         ::testing::Values(ProductCase{77, 300, 100}, ProductCase{77, 301, 103},
                                           ProductCase{29, 399, 101}, ProductCase{29, 400, 102},
                                           ProductCase{72, 200, 104}, ProductCase{39, 200, 151},
                                           ProductCase{48, 200, 154}, ProductCase{71, 200, 155}));

TEST(GarminDetection, UnsupportedWaypointTypeEndsTheSearch)
{
    // 110 lies outside the types the host reads and 153 is left out of them; either must end the
    // search with the refusal text.
    for (const int type : {110, 153}) {
        GarminConfig config;
        // Only the protocol array names the type; waypointType stays at its default.
        config.protocols = trakboxsim::garminProtocolsFor(type);
        GarminSimulator device(config);
        Host host(device.portName());
        EXPECT_EQ(host.run(), -1);
        EXPECT_TRUE(host.texts().contains(QStringLiteral("This Garmin GPS is not yet supported"))) << type;
    }
}

TEST(GarminDetection, ExtendedProductDataAndShortAcknowledgmentsAreUnderstood)
{
    GarminConfig config;
    config.waypointType = 109;
    config.protocols = trakboxsim::garminProtocolsFor(109);
    // Two extended product data packets and one-byte acknowledgments are sent, and the download
    // must still bring all three waypoints.
    config.faults.extendedProductData = {"SUBUNIT 1", "SUBUNIT 2"};
    config.faults.ackDataBytes = 1;
    config.waypoints = kWaypoints;
    GarminSimulator device(config);
    Host host(device.portName());
    EXPECT_EQ(host.run(), 3) << host.texts().join(QLatin1Char('|')).toStdString();
}

TEST(GarminFaults, DamagedPacketsAreAskedForAgain)
{
    // Each pass builds its own simulator and host, so the two faults are tried one at a time.
    for (const bool missingDle : {false, true}) {
        GarminConfig config;
        config.waypointType = 108;
        config.protocols = trakboxsim::garminProtocolsFor(108);
        config.waypoints = kWaypoints;
        // Packets: product data, protocol array, records, then the waypoints.
        (missingDle ? config.faults.missingDleOnPacket : config.faults.badChecksumOnPacket) = 5;
        GarminSimulator device(config);
        Host host(device.portName());
        EXPECT_EQ(host.run(), 3) << missingDle << host.texts().join(QLatin1Char('|')).toStdString();
    }
}

struct RefusalCase {
    bool upload;
    int refusedPacket; // counted from the product request
    const char *status;
};

class GarminRefusals : public ::testing::TestWithParam<RefusalCase> {};

// A packet the receiver refuses ends the transfer with the code of the step that failed.
TEST_P(GarminRefusals, EndTheTransferWithTheirErrorCode)
{
    const RefusalCase c = GetParam();
    GarminConfig config;
    config.waypointType = 103;
    config.protocols = trakboxsim::garminProtocolsFor(103);
    config.waypoints = {kWaypoints[0]};
    // The simulator answers the packet with this number, counted from the product request, with a
    // refusal.
    config.faults.nakIncomingPacket = c.refusedPacket;
    GarminSimulator device(config);
    Host host(device.portName());
    host.expectFailure(c.upload, c.status);
}

// For the same step, a refusal gives an even code and silence gives the odd code before it: packet
// 3 refused gives 4, while silence from packet 3 gives 3.
INSTANTIATE_TEST_SUITE_P(Codes, GarminRefusals,
                         ::testing::Values(RefusalCase{true, 2, "Error writing waypoints (2)"},
                                           RefusalCase{true, 3, "Error writing waypoints (4)"},
                                           RefusalCase{true, 4, "Error writing waypoints (6)"},
                                           RefusalCase{false, 2, "Error Reading waypoints (2)"}));

struct SilenceCase {
    bool magellan;
    bool upload;
    int silentFromReceived; // the receiver stops answering from this packet or sentence on
    int silentAfterSent;    // or after sending this many
    const char *status;
};

class ReceiverFallsSilent : public ::testing::TestWithParam<SilenceCase> {};

// A receiver that stops answering mid-transfer ends it with the code of the step that waited.
TEST_P(ReceiverFallsSilent, EndsTheTransferWithTheCodeOfTheStepThatWaited)
{
    const SilenceCase c = GetParam();
    // Only the chosen simulator is built. The pointers keep it alive until after the host, which
    // is declared later, has been destroyed.
    std::unique_ptr<GarminSimulator> garmin;
    std::unique_ptr<MagellanSimulator> magellan;
    std::string port;
    if (c.magellan) {
        MagellanConfig config;
        config.waypoints = kWaypoints;
        config.faults.silentFromReceived = c.silentFromReceived;
        config.faults.silentAfterSent = c.silentAfterSent;
        magellan = std::make_unique<MagellanSimulator>(config);
        port = magellan->portName();
    } else {
        GarminConfig config;
        config.waypointType = 103;
        config.protocols = trakboxsim::garminProtocolsFor(103);
        config.waypoints = kWaypoints;
        config.faults.silentFromReceived = c.silentFromReceived;
        config.faults.silentAfterSent = c.silentAfterSent;
        garmin = std::make_unique<GarminSimulator>(config);
        port = garmin->portName();
    }
    Host host(port);
    host.expectFailure(c.upload, c.status);
}

// Codes from the same step match: silence from the second received packet gives 1 on both upload
// and download.
INSTANTIATE_TEST_SUITE_P(
    Codes, ReceiverFallsSilent,
    ::testing::Values(
        // Garmin packets received: product request, records or command, waypoint, transfer complete.
        SilenceCase{false, true, 2, 0, "Error writing waypoints (1)"},
        SilenceCase{false, true, 3, 0, "Error writing waypoints (3)"},
        SilenceCase{false, true, 4, 0, "Error writing waypoints (5)"},
        SilenceCase{false, false, 2, 0, "Error Reading waypoints (1)"},
        // Garmin packets sent: product data, protocol array, records, the waypoints.
        SilenceCase{false, false, 0, 2, "Error Reading waypoints (3)"},
        SilenceCase{false, false, 0, 4, "Error Reading waypoints (5)"},
        // Magellan sentences received: HANDON, VERSION, then the request or the first waypoint;
        // sent: the version, then the waypoints.
        SilenceCase{true, false, 3, 0, "Error Reading waypoints (100)"},
        SilenceCase{true, false, 0, 2, "Error Reading waypoints (101)"},
        SilenceCase{true, true, 3, 0, "Error writing waypoints (100)"}));

TEST(PortSearch, SilentPortIsTriedForBothKindsThenGivenUp)
{
    GarminConfig config;
    // A silent receiver on COM3 answers neither kind of detection.
    config.faults.silent = true;
    GarminSimulator device(config);
    Host host(device.portName(), 3);
    EXPECT_EQ(host.run(), -1);
    // Only the search and the final status appear, with no texts from either detection.
    EXPECT_EQ(host.texts(),
              QStringList({QStringLiteral("Searching COM3..."), QStringLiteral("No GPS Found")}));
    int requests = 0;
    for (const auto &entry : device.log())
        requests += entry.direction == trakboxsim::Direction::FromHost && entry.id == 254 ? 1 : 0;
    EXPECT_EQ(requests, 1);
}

TEST(PortSearch, PortThatCannotBeOpenedIsReported)
{
    // No simulator is used: COM2 is a path that does not exist, and mask 2 selects COM2 alone.
    Trakbox control(kTestPeriodMs, nullptr);
    control.setPortName(2, QStringLiteral("/nonexistent/port"));
    control.setComMask(2);
    QSignalSpy status(&control, &Trakbox::WaypointStatus);
    QSignalSpy done(&control, &Trakbox::WaypointsDownloaded);
    control.Go();
    ASSERT_TRUE(done.wait(kTimeoutMs));
    EXPECT_EQ(done.last().at(0).toInt(), -1);
    // Exactly two statuses are expected: the open failure, which names only the COM port, then No
    // GPS Found.
    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status.at(0).at(0).toString(), QStringLiteral("Could not open COM2"));
    EXPECT_EQ(status.at(1).at(0).toString(), QStringLiteral("No GPS Found"));
    // The device and the system's reason, for a host to show.
    EXPECT_TRUE(control.PortError().startsWith(QStringLiteral("/nonexistent/port: ")))
        << control.PortError().toStdString();
    // The reason follows the path, so the text is longer than the prefix alone.
    EXPECT_GT(control.PortError().size(), QStringLiteral("/nonexistent/port: ").size());
}

// A device that sends without end and never a line or a packet: both detections give it up, and
// the search ends as on a port where nothing answers.
TEST(PortSearch, DeviceThatNeverStopsTalkingIsGivenUp)
{
    // An empty prefix, then the same 15 bytes over and over.
    StreamingDevice device("", "NOT A SENTENCE ");
    Host host(device.portName());
    // Fails the test after 60 s if the search never ends, instead of letting it hang.
    const trakboxsim::Watchdog dog(std::chrono::seconds(60), "the search of a streaming port");
    EXPECT_EQ(host.run(), -1);
    EXPECT_EQ(host.texts(),
              QStringList({QStringLiteral("Searching COM1..."), QStringLiteral("No GPS Found")}));
    // Proves that the device really streamed while the host searched.
    EXPECT_GT(device.bytesSent(), 0u);
}

TEST(Progress, UploadOf36WaypointsCyclesTheDots)
{
    GarminConfig config;
    config.waypointType = 103;
    config.protocols = trakboxsim::garminProtocolsFor(103);
    GarminSimulator device(config);
    Host host(device.portName());
    host.control.setMode(1);
    // Adds 36 waypoints, each in lat,lon,feet,name,comment form with a numbered name.
    for (int i = 0; i < 36; ++i)
        host.control.AddWaypoint(QStringLiteral("1,2,3,W%1,").arg(i));
    ASSERT_EQ(host.run(), 36);
    QStringList progress;
    for (const QString &text : host.texts()) {
        // Keeps only the writing progress texts, leaving out the search and done texts.
        if (text.startsWith(QLatin1String("Writing waypoints")))
            progress << text;
    }
    const QString w = QStringLiteral("Writing waypoints");
    // Nine progress texts for 36 waypoints: the dots grow from none to six, then start over.
    EXPECT_EQ(progress, QStringList({w, w + ".", w + "..", w + "...", w + "....", w + ".....", w + "......",
                                     w, w + "."}));
    EXPECT_EQ(host.texts().first(), QStringLiteral("Searching COM1..."));
    EXPECT_EQ(host.texts().last(), QStringLiteral("Done (36 written)"));
}

TEST(Sequence, GoDuringTheOutcomeIsIgnoredAndALaterGoSearchesAgain)
{
    GarminConfig config;
    config.waypointType = 103;
    config.protocols = trakboxsim::garminProtocolsFor(103);
    config.waypoints = {kWaypoints[0]};
    GarminSimulator device(config);
    Host host(device.portName());
    // Busy is false before the first Go and stays true after the outcome while the outcome is
    // still shown.
    EXPECT_FALSE(host.control.Busy());
    ASSERT_EQ(host.run(), 1);
    EXPECT_TRUE(host.control.Busy());
    host.control.Go(); // still showing the outcome: ignored
    // The ignored Go emits no new search status.
    EXPECT_EQ(host.texts().count(QStringLiteral("Searching COM1...")), 1);
    // Busy ends with the sequence, when the port is closed again and a Go counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.control.Busy(); }, kTimeoutMs));
    // Opening the pty from the test shows that the host has released it.
    QSerialPort port(QString::fromStdString(device.portName()));
    EXPECT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    port.close();
    // The sequence ends 30 ticks after the outcome; a Go after that starts again from the first port.
    for (int attempt = 0; attempt < 1000 && host.downloaded.size() < 2; ++attempt) {
        host.control.Go();
        host.downloaded.wait(20);
    }
    ASSERT_EQ(host.downloaded.size(), 2);
    // The second download finds the single waypoint again.
    EXPECT_EQ(host.downloaded.last().at(0).toInt(), 1);
    // Two searches in all, since the ignored Go started none.
    EXPECT_EQ(host.texts().count(QStringLiteral("Searching COM1...")), 2);
}

TEST(Magellan, DownloadAndUploadAfterTheGarminAttempt)
{
    MagellanConfig config;
    config.waypoints = kWaypoints;
    config.model = "GPS 315";
    config.version = "3.12";
    MagellanSimulator device(config);
    {
        Host host(device.portName());
        // Three waypoints arrive even though the host tries the Garmin detection on this port
        // first.
        ASSERT_EQ(host.run(), 3) << host.texts().join(QLatin1Char('|')).toStdString();
        // The detection status is Magellan, then the model, then the version.
        EXPECT_TRUE(host.texts().contains(QStringLiteral("Magellan GPS 315, 3.12")));
        host.control.setWaypointIndex(0);
        EXPECT_EQ(host.control.WayName(), QStringLiteral("HOME"));
        EXPECT_EQ(host.control.WayComment(), QStringLiteral("MY HOUSE"));
        EXPECT_NEAR(host.control.WayLatitude(), -33.86, 1e-4);
        // 30 m reads back as about 98.4 ft.
        EXPECT_NEAR(host.control.WayAltitude(), 30 / 0.3048, 1.0);
    }
    Host host(device.portName());
    host.control.setMode(1);
    host.control.AddWaypoint(QStringLiteral("48.5,-11.25,1000,HOME,HOUSE"));
    ASSERT_EQ(host.run(), 1) << host.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(device.receivedSentences().size(), 1u);
    // 48.5° is 48° 30.0000' north, and -11.25° is 11° 15.0000' west with three degree digits; the
    // altitude is 1000 in feet, marked F.
    EXPECT_EQ(device.receivedSentences()[0], "PMGNWPL,4830.0000,N,01115.0000,W,1000,F,HOME,HOUSE,a");
}

TEST(Magellan, ShortFormWaypointsHaveNoAltitude)
{
    MagellanConfig config;
    config.waypoints = {kWaypoints[0]};
    config.altitudeForm = false;
    MagellanSimulator device(config);
    Host host(device.portName());
    ASSERT_EQ(host.run(), 1);
    EXPECT_EQ(host.control.WayName(), QStringLiteral("HOME"));
    // Without the altitude fields, the altitude reads 0 and is marked unknown.
    EXPECT_EQ(host.control.WayAltitude(), 0);
    EXPECT_FALSE(host.control.WayHasAltitude());
}

} // namespace
