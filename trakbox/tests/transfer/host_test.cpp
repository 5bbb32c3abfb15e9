// The command-line host end to end: the trakbox program against simulated receivers, at the
// shipped pace.
#include "trakboxsim/garminsimulator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using trakboxsim::GarminConfig;
using trakboxsim::GarminSimulator;

// Holds what one run of the host left behind: exitCode stays -1 when the run timed out or did not
// exit normally, and both outputs stay empty after a timeout.
struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the host binary at TRAKBOX_HOST and gives it 60 seconds. Past that the process is killed
// and the empty run is returned, so a hang fails the test instead of blocking it.
HostRun Trakbox(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TRAKBOX_HOST), arguments);
    HostRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to end before the QProcess is destroyed.
        process.waitForFinished();
        return run;
    }
    // A crash reports -1, so it cannot pass for exit code 0, 1 or 2.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Builds a D109 unit that sends its protocol array, so its records carry both a comment and an
// altitude.
GarminConfig Unit()
{
    GarminConfig config;
    config.waypointType = 109;
    config.protocols = trakboxsim::garminProtocolsFor(109);
    return config;
}

TEST(TrakboxHost, DownloadPrintsWaypointTextsOrWritesGpx)
{
    GarminConfig config = Unit();
    // HOME has 30.48 m of altitude; WORK has none.
    config.waypoints = {{"HOME", "MY HOUSE", -33.86, 151.2, 30.48},
                        {"WORK", "", 48.858222, 2.2945, std::nullopt}};
    GarminSimulator device(config);
    // COM2=path points the host's COM2 at the simulator's pty; --mask 2 then limits the search to
    // that port.
    const QString port = QStringLiteral("COM2=") + QString::fromStdString(device.portName());

    const HostRun text = Trakbox({QStringLiteral("download"), QStringLiteral("--mask"), QStringLiteral("2"),
                                  QStringLiteral("--port"), port});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    // Text lines hold latitude, longitude, altitude in feet, name and comment. HOME's 30.48 m is
    // 30.48 / 0.3048 = 100 ft, and the coordinates keep six decimals.
    EXPECT_TRUE(text.out.startsWith(QStringLiteral("-33.860000,151.200000,100,HOME,MY HOUSE\n")))
        << text.out.toStdString();
    // Status texts go to standard error, so standard output holds only the waypoint lines.
    EXPECT_TRUE(text.err.contains(QStringLiteral("Searching COM2..."))) << text.err.toStdString();
    EXPECT_TRUE(text.err.contains(QStringLiteral("Done (2 found)")));

    QTemporaryDir dir;
    const QString gpx = dir.filePath(QStringLiteral("out.gpx"));
    // A second run against the same simulator, this time writing GPX, where the elevation stays in
    // metres.
    const HostRun file = Trakbox({QStringLiteral("download"), QStringLiteral("--mask"), QStringLiteral("2"),
                                  QStringLiteral("--port"), port, QStringLiteral("--gpx"), gpx});
    ASSERT_EQ(file.exitCode, 0) << file.err.toStdString();
    QFile written(gpx);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray xml = written.readAll();
    EXPECT_TRUE(xml.contains("<wpt lat=\"-33.860000\" lon=\"151.200000\">")) << xml.toStdString();
    // WORK comes through by name even though its record has no altitude.
    EXPECT_TRUE(xml.contains("<name>WORK</name>"));
    // WORK's record marks its altitude unknown: no elevation rather than one at sea level.
    EXPECT_TRUE(xml.contains("<ele>30.48</ele>")) << xml.toStdString();
    EXPECT_EQ(xml.count("<ele>"), 1) << xml.toStdString();
}

// D103 records have no altitude field, so HOME's 30.48 m is lost on the way and the GPX must not
// claim any elevation.
TEST(TrakboxHost, GpxHasNoElevationFromRecordsWithoutAltitude)
{
    GarminConfig config;
    config.waypointType = 103;
    config.protocols = trakboxsim::garminProtocolsFor(103);
    config.waypoints = {{"HOME", "MY HOUSE", -33.86, 151.2, 30.48}};
    GarminSimulator device(config);
    QTemporaryDir dir;
    const QString gpx = dir.filePath(QStringLiteral("out.gpx"));
    const HostRun run = Trakbox(
        {QStringLiteral("download"), QStringLiteral("--mask"), QStringLiteral("1"), QStringLiteral("--port"),
         QStringLiteral("COM1=") + QString::fromStdString(device.portName()), QStringLiteral("--gpx"), gpx});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile written(gpx);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray xml = written.readAll();
    EXPECT_TRUE(xml.contains("<name>HOME</name>")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("<ele>")) << xml.toStdString();
}

TEST(TrakboxHost, UploadsAGpxFile)
{
    GarminSimulator device(Unit());
    // QTemporaryDir removes the directory when it is destroyed, so the file does not outlive the
    // test.
    QTemporaryDir dir;
    const QString gpx = dir.filePath(QStringLiteral("in.gpx"));
    QFile file(gpx);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes one waypoint with an elevation and a comma in its comment, and one with neither.
    file.write(
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<wpt lat=\"-33.86\" lon=\"151.2\"><ele>30.48</ele><name>HOME</name><cmt>MY, HOUSE</cmt></wpt>\n"
        "<wpt lat=\"1.5\" lon=\"-2.5\"><name>TWO</name></wpt>\n</gpx>\n");
    file.close();
    const HostRun run = Trakbox({QStringLiteral("upload"), gpx, QStringLiteral("--mask"), QStringLiteral("1"),
                                 QStringLiteral("--port"),
                                 QStringLiteral("COM1=") + QString::fromStdString(device.portName())});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Done (2 written)")));
    const auto received = device.receivedWaypoints();
    // Both GPX waypoints arrive, in file order.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]->name, "HOME");
    EXPECT_EQ(received[0]->comment, "MY  HOUSE"); // commas cannot travel in a waypoint text
    ASSERT_TRUE(received[0]->altitude);
    EXPECT_NEAR(*received[0]->altitude, 30.48, 0.01);
    EXPECT_NEAR(received[1]->longitude, -2.5, 1e-6);
}

TEST(TrakboxHost, RefusesAFileLongerThanTheListBeforeSearching)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("many.txt"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes 65,538 lines in lat,lon,alt,name,comment form, three more than the 65,535 the list
    // takes.
    for (int i = 0; i < 65535 + 3; ++i)
        file.write(QStringLiteral("1,2,3,W%1,\n").arg(i).toLatin1());
    file.close();
    // The port does not exist, and the host must stop before it would ever try it.
    const HostRun run =
        Trakbox({QStringLiteral("upload"), name, QStringLiteral("--mask"), QStringLiteral("1"),
                 QStringLiteral("--port"), QStringLiteral("COM1=/nonexistent/port")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("65538 waypoints"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("3 dropped"))) << run.err.toStdString();
    // No mention of COM1 shows that the search never started.
    EXPECT_FALSE(run.err.contains(QStringLiteral("COM1"))) << run.err.toStdString();
}

TEST(TrakboxHost, NamesTheDeviceAndTheReasonOfAPortThatWouldNotOpen)
{
    const HostRun run = Trakbox({QStringLiteral("download"), QStringLiteral("--mask"), QStringLiteral("2"),
                                 QStringLiteral("--port"), QStringLiteral("COM2=/nonexistent/port")});
    // Exit 1, as for a failed transfer. The status text carries the device path and the system's
    // reason in brackets.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("Could not open COM2 (/nonexistent/port: No such file or directory)")))
        << run.err.toStdString();
}

TEST(TrakboxHost, FailsWithTheLastStatusWhenNoReceiverAnswers)
{
    // --mask 0 selects no port, so no receiver can answer and the run ends with exit 1 and the
    // last status.
    const HostRun run = Trakbox({QStringLiteral("download"), QStringLiteral("--mask"), QStringLiteral("0")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("No GPS Found"))) << run.err.toStdString();
}

TEST(TrakboxHost, RefusesBadArguments)
{
    // An unknown command, an upload without a file and a download that maps COM9 are all usage
    // errors, with exit 2.
    EXPECT_EQ(Trakbox({QStringLiteral("sideways")}).exitCode, 2);
    EXPECT_EQ(Trakbox({QStringLiteral("upload")}).exitCode, 2);
    EXPECT_EQ(Trakbox({QStringLiteral("download"), QStringLiteral("--port"), QStringLiteral("COM9=/dev/x")})
                  .exitCode,
              2);
    // A missing upload file is an argument error too, and the message names its path.
    const HostRun missing = Trakbox({QStringLiteral("upload"), QStringLiteral("/nonexistent/waypoints.txt")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("/nonexistent/waypoints.txt")));
}

// Arguments it does not know get the usage on standard error; a port is never searched. (--mask 0
// keeps a run that wrongly went on from touching the machine's ports.)
TEST(TrakboxHost, RefusesUnknownArgumentsWithTheUsage)
{
    const QString zero = QStringLiteral("0");
    const QString mask = QStringLiteral("--mask");
    const QStringList cases[] = {
        {QStringLiteral("download"), QStringLiteral("--frobnicate"), mask, zero},
        {QStringLiteral("download"), QStringLiteral("-x"), mask, zero},
        {QStringLiteral("download"), QStringLiteral("extra"), mask, zero},
        {QStringLiteral("sideways"), mask, zero},
        {mask, zero},
    };
    // Each case must exit 2 with the usage on standard error, print nothing on standard output and
    // never reach the search status.
    for (const QStringList &arguments : cases) {
        const HostRun run = Trakbox(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: "))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("No GPS Found"))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // When asked for, the usage goes to standard output and the exit code is 0.
    const HostRun help = Trakbox({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("Usage: ")));
}

// The upload file is read whole before any port is searched: a file that cannot be used ends the
// run at once, naming the file, and where it can, the line.
TEST(TrakboxHost, ChecksTheUploadFileBeforeSearching)
{
    QTemporaryDir dir;
    // Holds one file to upload and the text its error message must contain.
    struct Case {
        const char *name;
        QByteArray content; // a directory when null
        const char *message;
    };
    const Case cases[] = {
        {"words.txt", "1,2,3,A,\nnorth,east,0,B,\n",
         "words.txt, line 2: the latitude \"north\" is no number"},
        {"far.txt", "# far out\n1e300,2,3,A,\n", "far.txt, line 2: the latitude 1e300 is beyond 90"},
        {"east.txt", "1,181,3,A,\n", "east.txt, line 1: the longitude 181 is beyond 180"},
        {"high.txt", "1,2,high,A,\n", "high.txt, line 1: the altitude \"high\" is no number"},
        {"empty.txt", "# nothing\n\n", "empty.txt: no waypoints in it"},
        {"folder.txt", QByteArray(), "folder.txt: is a directory"},
        {"broken.gpx", "<gpx><wpt lat=\"1\" lon=\"2\">", "broken.gpx, line 1"},
        {"far.gpx", "<gpx><wpt lat=\"1e300\" lon=\"2\"/></gpx>",
         "far.gpx, line 1: a waypoint without a valid"},
    };
    for (const Case &c : cases) {
        const QString name = dir.filePath(QString::fromLatin1(c.name));
        // A default QByteArray is null, unlike an empty literal, which is how the directory case
        // is told apart.
        if (c.content.isNull()) {
            ASSERT_TRUE(QDir().mkdir(name));
        } else {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        const HostRun run =
            Trakbox({QStringLiteral("upload"), name, QStringLiteral("--mask"), QStringLiteral("1"),
                     QStringLiteral("--port"), QStringLiteral("COM1=/nonexistent/port")});
        // A file that cannot be used exits 2, as an argument error, while a file with too many
        // waypoints exits 1.
        EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.message)))
            << c.name << ": " << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("COM1"))) << c.name << ": " << run.err.toStdString();
    }
}

} // namespace
