// Runs gpsbabel against the simulated receivers in both directions, so that the simulators are
// known to behave like receivers an independent host can talk to.
#include "trakboxsim/garminsimulator.h"
#include "trakboxsim/magellansimulator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace trakboxsim;

namespace {

// Whole metres and positions that the Magellan sentences (thousandths of a minute) carry exactly.
// No altitude below zero: gpsbabel reads the 16-bit altitudes of D150 to D155 as unsigned.
const std::vector<Waypoint> waypoints = {{"HOME", "HOUSE", 48.5, 11.25, 500.0},
                                         {"CAMP1", "TENT", -33.125, 151.55, 0.0},
                                         {"PEAK9", "SUMMIT", 1.75, -71.0125, 1234.0}};

class Gpsbabel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // findExecutable searches PATH and returns an empty string when nothing is found.
        // GTEST_SKIP then ends SetUp, and the test body does not run.
        program_ = QStandardPaths::findExecutable("gpsbabel");
        if (program_.isEmpty())
            GTEST_SKIP() << "gpsbabel is not installed (Debian package gpsbabel); these checks need it";
        // The temporary directory and everything written into it are removed when the fixture is
        // destroyed at the end of each test.
        ASSERT_TRUE(dir_.isValid());
    }

    // Several loops reuse one file name per test, so they delete the file before each run. A file
    // left by an earlier case could otherwise satisfy the checks.
    QString path(const char *name) const { return dir_.filePath(name); }

    // Runs gpsbabel to the end; a hung run is killed when the QProcess goes out of scope.
    void run(const QStringList &arguments)
    {
        // The process is started without a shell. Each argument reaches gpsbabel exactly as given,
        // so paths with spaces need no quoting.
        QProcess process;
        process.start(program_, arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
        // Allows 15 seconds. A fatal assertion inside this helper returns only from run, and the
        // caller carries on with whatever output exists.
        bool finished = process.waitForFinished(15000);
        ASSERT_TRUE(finished) << "gpsbabel did not finish: " << arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        // Standard error is attached only to a failing exit code, so gpsbabel's own complaint
        // shows up in the test output.
        EXPECT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString() << "\n"
                                         << process.readAllStandardError().toStdString();
    }

    // Builds GPX 1.1 by hand with no escaping. Names and comments must therefore contain no
    // characters that XML would need escaped.
    void writeGpx(const QString &file, const std::vector<Waypoint> &list)
    {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
        for (const auto &w : list) {
            char position[80];
            // %.7f writes seven decimals: -71.0125 becomes "-71.0125000". The buffer of 80 bytes
            // holds two such numbers and the tag.
            std::snprintf(position, sizeof position, "<wpt lat=\"%.7f\" lon=\"%.7f\">", w.latitude,
                          w.longitude);
            text += position;
            // The element is left out for waypoints without an altitude. std::to_string writes six
            // decimals, so 500.0 becomes "500.000000".
            if (w.altitude)
                text += "<ele>" + std::to_string(*w.altitude) + "</ele>";
            text += "<name>" + w.name + "</name><cmt>" + w.comment + "</cmt></wpt>\n";
        }
        text += "</gpx>\n";
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.data(), static_cast<qint64>(text.size()));
    }

    // Returns an empty list when the file cannot be opened. The size check in expectSame then
    // reports the failure.
    static std::vector<Waypoint> readGpx(const QString &file)
    {
        std::vector<Waypoint> list;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return list;
        QXmlStreamReader xml(&in);
        while (!xml.atEnd()) {
            xml.readNext();
            // Every wpt start element opens a new entry. The name, cmt and ele elements that
            // follow are attached to the newest entry. A missing lat or lon attribute reads as 0.
            if (xml.isStartElement() && xml.name() == QLatin1String("wpt")) {
                Waypoint w;
                w.latitude = xml.attributes().value("lat").toDouble();
                w.longitude = xml.attributes().value("lon").toDouble();
                list.push_back(w);
            } else if (xml.isStartElement() && !list.empty()) {
                auto name = xml.name().toString();
                // readElementText moves the reader past the matching end element, so the loop
                // resumes after it.
                if (name == "name")
                    list.back().name = xml.readElementText().toStdString();
                else if (name == "cmt")
                    list.back().comment = xml.readElementText().toStdString();
                else if (name == "ele")
                    list.back().altitude = xml.readElementText().toDouble();
            }
        }
        return list;
    }

    // Compares by index against the global waypoints, so gpsbabel must keep their order. The flags
    // switch off fields that a format does not carry. Positions are always compared.
    static void expectSame(const std::vector<Waypoint> &got, bool names, bool comments, bool altitude,
                           const std::string &what)
    {
        // ASSERT ends the comparison here: indexing with differing sizes would read past the
        // shorter list.
        ASSERT_EQ(got.size(), waypoints.size()) << what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const auto &want = waypoints[i];
            if (names) {
                EXPECT_EQ(got[i].name, want.name) << what;
            }
            if (comments) {
                EXPECT_EQ(got[i].comment, want.comment) << what;
            }
            // A tolerance of 1e-5 degrees absorbs the rounding of the record formats. The chosen
            // positions otherwise round-trip.
            EXPECT_NEAR(got[i].latitude, want.latitude, 1e-5) << what << " " << want.name;
            EXPECT_NEAR(got[i].longitude, want.longitude, 1e-5) << what << " " << want.name;
            if (altitude) {
                // A missing altitude stops the checks of this call rather than dereferencing an
                // empty optional.
                ASSERT_TRUE(got[i].altitude) << what << " " << want.name;
                EXPECT_NEAR(*got[i].altitude, *want.altitude, 1e-3) << what << " " << want.name;
            }
        }
    }

    QString program_;
    QTemporaryDir dir_;
};

struct GarminCase {
    int type;
    std::uint16_t product;
    std::int16_t version;
    bool protocolArray;
};

// For {100, 7, 100, false} this gives "D100 product 7 v100 from the product table".
std::string describe(const GarminCase &c)
{
    return "D" + std::to_string(c.type) + " product " + std::to_string(c.product) + " v" +
           std::to_string(c.version) + (c.protocolArray ? " with protocol array" : " from the product table");
}

// Types from the product table (old units, no protocol array) and from a protocol array.
const GarminCase garminCases[] = {
    {100, 7, 100, false},  {100, 77, 300, false}, {101, 44, 100, false}, {102, 49, 100, false},
    {103, 77, 350, false}, {104, 72, 100, false}, {151, 15, 100, false}, {152, 22, 100, false},
    {154, 48, 100, false}, {155, 71, 100, false}, {100, 999, 100, true}, {101, 999, 100, true},
    {102, 999, 100, true}, {103, 999, 100, true}, {104, 999, 100, true}, {105, 999, 100, true},
    {106, 999, 100, true}, {107, 999, 100, true}, {108, 999, 100, true}, {109, 999, 100, true},
    {150, 999, 100, true}, {151, 999, 100, true}, {152, 999, 100, true}, {154, 999, 100, true},
    {155, 999, 100, true},
};

// The protocols list is filled only for protocolArray cases. When it stays empty, the simulator
// sends no array, and gpsbabel must choose the record layout from product id and version.
GarminConfig garminConfig(const GarminCase &c)
{
    GarminConfig config;
    config.productId = c.product;
    config.softwareVersion = c.version;
    config.description = "TEST UNIT";
    config.waypointType = c.type;
    if (c.protocolArray)
        config.protocols = garminProtocolsFor(c.type);
    return config;
}

bool carriesName(int type)
{
    // gpsbabel leaves the names of these two short layouts empty both ways.
    return type != 105 && type != 106;
}

// Shares the rule of carriesName: names and comments are not compared for D105 and D106.
bool carriesComment(int type)
{
    return type != 105 && type != 106;
}

// Altitude is compared for D108, D109 and every type from 150 up.
bool carriesAltitude(int type)
{
    return type == 108 || type == 109 || type >= 150;
}

// Each case gets a fresh simulator, and with it a fresh pseudo-terminal and counters.
TEST_F(Gpsbabel, GarminDownload)
{
    for (const auto &c : garminCases) {
        auto config = garminConfig(c);
        config.waypoints = waypoints;
        GarminSimulator sim(config);
        QString out = path("out.gpx");
        QFile::remove(out);
        // gpsbabel opens the simulator's slave side as if it were a serial port.
        run({"-i", "garmin", "-f", QString::fromStdString(sim.portName()), "-o", "gpx", "-F", out});
        expectSame(readGpx(out), carriesName(c.type), carriesComment(c.type), carriesAltitude(c.type),
                   describe(c));
        // The unit counts the download once the last ACK is in, which may be after gpsbabel exits.
        EXPECT_TRUE(sim.waitFor([](const GarminSimulator &s) { return s.completedDownloads() == 1; }, 2000ms))
            << describe(c);
    }
}

TEST_F(Gpsbabel, GarminUpload)
{
    // Written once and read by every case, since uploads do not change it.
    QString in = path("in.gpx");
    writeGpx(in, waypoints);
    for (const auto &c : garminCases) {
        GarminSimulator sim(garminConfig(c));
        run({"-i", "gpx", "-f", in, "-o", "garmin", "-F", QString::fromStdString(sim.portName())});
        std::vector<Waypoint> got;
        for (const auto &w : sim.receivedWaypoints()) {
            // ASSERT ends the whole test at the first undecodable record, because later cases
            // would only repeat the noise.
            ASSERT_TRUE(w) << describe(c) << ": a record that does not decode";
            got.push_back(*w);
        }
        EXPECT_EQ(sim.completedUploads(), 1) << describe(c);
        // One records packet announcing 3, the size of the global waypoint list.
        EXPECT_EQ(sim.receivedRecordCounts(), (std::vector<std::uint16_t>{3})) << describe(c);
        expectSame(got, carriesName(c.type), carriesComment(c.type), carriesAltitude(c.type), describe(c));
    }
}

// gpsbabel gives a download up at the first damaged packet and does not resend a NAKed one, so
// only the harmless variations of the link are tried here; the recovery paths have their own
// tests with the simulators.
TEST_F(Gpsbabel, GarminDownloadWithLinkVariations)
{
    // Each case pairs a label used in failure messages with one fault setting changed from its
    // default.
    struct Case {
        const char *what;
        GarminFaults faults;
    };
    std::vector<Case> cases(2);
    cases[0] = {"one-byte acknowledgments", {}};
    cases[0].faults.ackDataBytes = 1;
    cases[1] = {"extended product data", {}};
    cases[1].faults.extendedProductData = {"PRODUCT FEATURES", "MORE"};
    for (const auto &c : cases) {
        // D109 through a protocol array carries name, comment and altitude, so all three flags
        // below are true.
        GarminConfig config = garminConfig({109, 999, 100, true});
        config.waypoints = waypoints;
        config.faults = c.faults;
        GarminSimulator sim(config);
        QString out = path("faults.gpx");
        QFile::remove(out);
        run({"-i", "garmin", "-f", QString::fromStdString(sim.portName()), "-o", "gpx", "-F", out});
        expectSame(readGpx(out), true, true, true, c.what);
    }
}

TEST_F(Gpsbabel, MagellanBothWays)
{
    // Two product codes that gpsbabel treats as different receiver families.
    for (const char *product : {"19", "33"}) {
        MagellanConfig config;
        config.productCode = product;
        config.waypoints = waypoints;
        {
            MagellanSimulator sim(config);
            QString out = path("magellan.gpx");
            QFile::remove(out);
            // gpsbabel is told 4800 baud explicitly.
            run({"-i", "magellan,baud=4800", "-f", QString::fromStdString(sim.portName()), "-o", "gpx", "-F",
                 out});
            expectSame(readGpx(out), true, true, true, std::string("download, product ") + product);
            EXPECT_TRUE(
                sim.waitFor([](const MagellanSimulator &s) { return s.completedDownloads() == 1; }, 2000ms))
                << product;
        }
        {
            // The upload simulator has nothing to send, and the same product code is kept.
            config.waypoints.clear();
            MagellanSimulator sim(config);
            QString in = path("magellan-in.gpx");
            writeGpx(in, waypoints);
            run({"-i", "gpx", "-f", in, "-o", "magellan,baud=4800", "-F",
                 QString::fromStdString(sim.portName())});
            std::vector<Waypoint> got;
            for (const auto &w : sim.receivedWaypoints()) {
                ASSERT_TRUE(w) << "a sentence that does not decode";
                got.push_back(*w);
            }
            expectSame(got, true, true, true, std::string("upload, product ") + product);
            // Each waypoint arrived once: the handshake acknowledgments were all taken.
            EXPECT_EQ(sim.receivedSentences().size(), waypoints.size()) << product;
        }
    }
}

} // namespace
