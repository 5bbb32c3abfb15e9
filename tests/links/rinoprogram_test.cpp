// The built program reading a Rino as a user sets it up: the simulated radio's command-line
// program on a pseudo-terminal, the program's settings naming it, and the "mappoint" keyword.
#include "freeport.h"
#include "hubclient.h"
#include "programrun.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace kepaprs {
namespace {

// Runs two processes: the radio simulator on a pseudo-terminal, and the built program. The program
// is started with its settings pointing its Rino port at that terminal. The test passes once the
// hub relays the first waypoint as a position report.
TEST(RinoProgram, AutomaticDownloadShowsTheRadiosWaypointsAndPassesThemOn)
{
    // The waypoint list lives in a temporary directory that is removed when the test ends, after
    // both processes are stopped.
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("rino.txt"));
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The second waypoint gives no altitude, so a list without that field is also read. The
        // braces close the file before the simulator opens it.
        file.write("N0CALL-9,35.5,-97.25,300\nK1ABC-7,48.858222,2.2945\n");
    }
    QProcess radio;
    radio.setReadChannel(QProcess::StandardOutput);
    radio.start(QStringLiteral(GARMINSIM_PROGRAM),
                {QStringLiteral("--type"), QStringLiteral("109"), QStringLiteral("--protocols"),
                 QStringLiteral("--waypoints"), list, QStringLiteral("--position"),
                 QStringLiteral("35.5,-97.25")});
    ASSERT_TRUE(radio.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return radio.canReadLine(); }, 10000));
    // The simulator's first line on standard output is taken as the device name, so nothing can
    // talk to the radio before this line has been read.
    const QString device = QString::fromLocal8Bit(radio.readLine().trimmed());

    const quint16 hubPort = testing::FreeTcpPort();
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const QString logName = program.homeFile(QStringLiteral("kepaprs-log.txt"));
    // COM2 is both the Rino port and the entry mapped to the device, and the log file is put in
    // the program's home directory.
    ASSERT_TRUE(program.start({{QStringLiteral("rino/port"), 2},
                               {QStringLiteral("ports/COM2"), device},
                               {QStringLiteral("hub/port"), hubPort},
                               {QStringLiteral("server/logfilename"), logName}},
                              {QStringLiteral("mappoint"), QStringLiteral("hub"), QStringLiteral("log")}));
    const auto client = testing::ConnectWhenListening(hubPort);
    ASSERT_TRUE(client);

    // The first cycle, 10 s after start, downloads; the next one takes the waypoints in.
    const std::string line = "N0CALL-9>APRS:!3530.00N/09715.00W-";
    // The 45-second limit covers the first cycle at 10 s and the one after it, with margin for a
    // slow machine.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::find(client->lines.begin(), client->lines.end(), line) != client->lines.end(); },
        45000));
    // The log is read only after the hub line has appeared, by which time both waypoints should
    // have been taken in with the RINO source.
    QFile log(logName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("RINO,N0CALL-9,")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("RINO,K1ABC-7,")) << logged.toStdString();

    // The simulator is stopped explicitly, so the pseudo-terminal is gone before the temporary
    // directory is removed.
    radio.terminate();
    radio.waitForFinished(10000);
}

} // namespace
} // namespace kepaprs
