// The command-line host end to end: the trakbox program against simulated receivers, at the
// shipped pace.
#include "trakboxsim/garminsimulator.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using trakboxsim::GarminConfig;
using trakboxsim::GarminSimulator;

struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
};

HostRun Trakbox(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TRAKBOX_HOST), arguments);
    HostRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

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
    config.waypoints = {{"HOME", "MY HOUSE", -33.86, 151.2, 30.48},
                        {"WORK", "", 48.858222, 2.2945, std::nullopt}};
    GarminSimulator device(config);
    const QString port = QStringLiteral("COM2=") + QString::fromStdString(device.portName());

    const HostRun text = Trakbox({QStringLiteral("download"), QStringLiteral("--mask"), QStringLiteral("2"),
                                  QStringLiteral("--port"), port});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.startsWith(QStringLiteral("-33.860000,151.200000,100,HOME,MY HOUSE\n")))
        << text.out.toStdString();
    EXPECT_TRUE(text.err.contains(QStringLiteral("Searching COM2..."))) << text.err.toStdString();
    EXPECT_TRUE(text.err.contains(QStringLiteral("Done (2 found)")));

    QTemporaryDir dir;
    const QString gpx = dir.filePath(QStringLiteral("out.gpx"));
    const HostRun file = Trakbox({QStringLiteral("download"), QStringLiteral("--mask"), QStringLiteral("2"),
                                  QStringLiteral("--port"), port, QStringLiteral("--gpx"), gpx});
    ASSERT_EQ(file.exitCode, 0) << file.err.toStdString();
    QFile written(gpx);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray xml = written.readAll();
    EXPECT_TRUE(xml.contains("<wpt lat=\"-33.860000\" lon=\"151.200000\">")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<name>WORK</name>"));
}

TEST(TrakboxHost, UploadsAGpxFile)
{
    GarminSimulator device(Unit());
    QTemporaryDir dir;
    const QString gpx = dir.filePath(QStringLiteral("in.gpx"));
    QFile file(gpx);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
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
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]->name, "HOME");
    EXPECT_EQ(received[0]->comment, "MY  HOUSE"); // commas cannot travel in a waypoint text
    ASSERT_TRUE(received[0]->altitude);
    EXPECT_NEAR(*received[0]->altitude, 30.48, 0.01);
    EXPECT_NEAR(received[1]->longitude, -2.5, 1e-6);
}

TEST(TrakboxHost, FailsWithTheLastStatusWhenNoReceiverAnswers)
{
    const HostRun run = Trakbox({QStringLiteral("download"), QStringLiteral("--mask"), QStringLiteral("0")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("No GPS Found"))) << run.err.toStdString();
}

TEST(TrakboxHost, RefusesBadArguments)
{
    EXPECT_EQ(Trakbox({QStringLiteral("sideways")}).exitCode, 2);
    EXPECT_EQ(Trakbox({QStringLiteral("upload")}).exitCode, 2);
    EXPECT_EQ(Trakbox({QStringLiteral("download"), QStringLiteral("--port"), QStringLiteral("COM9=/dev/x")})
                  .exitCode,
              2);
    const HostRun missing = Trakbox({QStringLiteral("upload"), QStringLiteral("/nonexistent/waypoints.txt")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("/nonexistent/waypoints.txt")));
}

} // namespace
