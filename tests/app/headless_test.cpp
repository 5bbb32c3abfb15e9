// kepaprs --headless as a service runs it: no display and no platform named, its messages on
// standard error with their level, ended by SIGTERM with what it took in recorded.
#include "freeport.h"
#include "hubclient.h"
#include "programrun.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

// A program run as a service starts it: no display, no platform, and the journal or not.
void AsAService(testing::ProgramRun &program, bool journal)
{
    program.setOutputCaptured(true);
    program.unsetEnvironment(QStringLiteral("DISPLAY"));
    program.unsetEnvironment(QStringLiteral("WAYLAND_DISPLAY"));
    program.unsetEnvironment(QStringLiteral("QT_QPA_PLATFORM"));
    if (journal)
        program.setEnvironment(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("8:12345"));
    else
        program.unsetEnvironment(QStringLiteral("JOURNAL_STREAM"));
    // Started from a terminal, not with the signals ignored that this test may have been given.
    program.process().setChildProcessModifier([] {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
    });
}

struct Position {
    QString callsign;
    double latitude = 0;
    double longitude = 0;
};

std::vector<Position> PositionsIn(const QString &file)
{
    std::vector<Position> positions;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        reader.setDatabaseName(file);
        QSqlQuery query(reader);
        if (reader.open() &&
            query.exec(QStringLiteral(R"(SELECT "Callsign", "lattitude", "longitude" FROM "tblPositions")")))
            while (query.next())
                positions.push_back(
                    {query.value(0).toString(), query.value(1).toDouble(), query.value(2).toDouble()});
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return positions;
}

TEST(Headless, RelaysBetweenHubClientsRecordsAndEndsOnSigterm)
{
    const quint16 hubPort = testing::FreeTcpPort();
    ASSERT_NE(hubPort, 0);
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    AsAService(program, false);
    const QString database = program.homeFile(QStringLiteral("positions.sqlite"));
    const QString state = program.homeFile(QStringLiteral("state.txt"));
    ASSERT_TRUE(program.start({{QStringLiteral("server/databasefilename"), database},
                               {QStringLiteral("server/savestatefilename"), state},
                               {QStringLiteral("hub/port"), hubPort},
                               {QStringLiteral("hub/address"), QStringLiteral("127.0.0.1")}},
                              {QStringLiteral("--headless"), QStringLiteral("hub"),
                               QStringLiteral("database"), QStringLiteral("autosave")}));
    // The hub takes its clients in the order they connected, so the receiver is among them before
    // the sender's line is read.
    const auto receiver = testing::ConnectWhenListening(hubPort);
    ASSERT_TRUE(receiver) << program.process().readAllStandardError().toStdString();
    testing::HubClient sender(hubPort);
    ASSERT_TRUE(sender.waitConnected());
    const std::string line = "N1HDL>APRS,WIDE1-1:!4903.50N/07201.75W-headless";
    sender.sendLine(line);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::find(receiver->lines.begin(), receiver->lines.end(), line) != receiver->lines.end();
        },
        20000));

    ASSERT_EQ(::kill(static_cast<pid_t>(program.process().processId()), SIGTERM), 0);
    ASSERT_TRUE(program.process().waitForFinished(20000));
    const QByteArray err = program.process().readAllStandardError();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << err.toStdString();
    // What the window shows in its status bar: the hub's port, once.
    EXPECT_EQ(err.count("kepaprs: Hub: port " + QByteArray::number(hubPort) + "\n"), 1) << err.toStdString();

    // The minute's automatic save comes at the end instead, as closing the window makes it.
    QFile saved(state);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\"" + QByteArray::fromStdString(line)));

    const std::vector<Position> positions = PositionsIn(database);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].callsign, QStringLiteral("N1HDL"));
    EXPECT_NEAR(positions[0].latitude, 49.0 + 3.5 / 60, 1e-6);
    EXPECT_NEAR(positions[0].longitude, -(72.0 + 1.75 / 60), 1e-6);
}

// A start that would need a person to answer (a file that cannot be opened, which the window
// would show in a message box) ends with status 1 and says why, each line with its level.
TEST(Headless, AStartThatNeedsAPersonEndsWithTheMessage)
{
    struct Case {
        const char *keyword;
        const char *setting;
        const char *message;
        bool journal;
    };
    const Case cases[] = {
        {"database", "server/databasefilename", "Could not open the database ", false},
        {"database", "server/databasefilename", "Could not open the database ", true},
        {"log", "server/logfilename", "The log file \"", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + (c.journal ? " to the journal" : " to a terminal"));
        testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
        AsAService(program, c.journal);
        const QString missing = program.homeFile(QStringLiteral("missing/file"));
        ASSERT_TRUE(program.start({{QString::fromLatin1(c.setting), missing}},
                                  {QStringLiteral("--headless"), QString::fromLatin1(c.keyword)}));
        ASSERT_TRUE(program.process().waitForFinished(20000));
        const QByteArray err = program.process().readAllStandardError();
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 1) << err.toStdString();
        const QByteArray error = c.journal ? "<3>" : "kepaprs: error: ";
        EXPECT_TRUE(err.contains(error + c.message + missing.toLocal8Bit())) << err.toStdString();
        ASSERT_TRUE(err.endsWith('\n')) << err.toStdString();
        for (const QByteArray &written : err.chopped(1).split('\n')) {
            if (c.journal)
                EXPECT_TRUE(written.size() > 3 && written[0] == '<' && written[1] >= '0' &&
                            written[1] <= '7' && written[2] == '>')
                    << written.toStdString();
            else
                EXPECT_TRUE(written.startsWith("kepaprs: ")) << written.toStdString();
        }
    }
}

} // namespace
} // namespace kepaprs
