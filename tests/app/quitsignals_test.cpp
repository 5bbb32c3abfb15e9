// The built program asked to end by a signal, as a shutdown, Ctrl-C or a closed terminal asks it:
// it closes as it does when its window is closed, with nothing it was given lost.
#include "freeport.h"
#include "hubclient.h"
#include "programrun.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace kepaprs {
namespace {

QByteArray ReadAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int RecordsIn(const QString &file)
{
    int count = -1;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        reader.setDatabaseName(file);
        QSqlQuery query(reader);
        if (reader.open() &&
            query.exec(
                QStringLiteral(R"(SELECT COUNT(*) FROM "tblPositions" WHERE "Callsign" LIKE 'N1T%')")) &&
            query.next())
            count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return count;
}

std::string Callsign(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "N1T%03d", i);
    return text;
}

// Sends `count` stations to the program's hub and waits until its log shows the last one taken in.
void FeedStations(quint16 hubPort, const QString &log, int count)
{
    const auto client = testing::ConnectWhenListening(hubPort);
    ASSERT_TRUE(client);
    for (int i = 0; i < count; ++i)
        client->sendLine(Callsign(i) + ">APRS,WIDE1-1:!4903.50N/07201.75W-station " + std::to_string(i));
    ASSERT_TRUE(client->socket.waitForBytesWritten(10000));
    const QByteArray last = "wsArray Client," + QByteArray::fromStdString(Callsign(count - 1)) + ",";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(log).contains(last); }, 20000))
        << ReadAll(log).toStdString();
}

TEST(QuitSignals, EachSignalEndsTheProgramAsClosingItsWindowDoes)
{
    constexpr int kStations = 100;
    struct Case {
        const char *name;
        int signalNumber;
    };
    for (const Case &c : {Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP}}) {
        SCOPED_TRACE(c.name);
        const quint16 hubPort = testing::FreeTcpPort();
        ASSERT_NE(hubPort, 0);
        testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
        // Started from a terminal, not with the signals ignored that this test may have been given.
        program.process().setChildProcessModifier([] {
            std::signal(SIGTERM, SIG_DFL);
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGHUP, SIG_DFL);
        });
        const QString database = program.homeFile(QStringLiteral("positions.sqlite"));
        const QString log = program.homeFile(QStringLiteral("log.txt"));
        const QString state = program.homeFile(QStringLiteral("state.txt"));
        ASSERT_TRUE(program.start({{QStringLiteral("server/databasefilename"), database},
                                   {QStringLiteral("server/logfilename"), log},
                                   {QStringLiteral("server/savestatefilename"), state},
                                   {QStringLiteral("hub/port"), hubPort}},
                                  {QStringLiteral("hub"), QStringLiteral("database"), QStringLiteral("log"),
                                   QStringLiteral("autosave")}));
        // The log shows the last station taken in, at once; the database commits only within a
        // second, and the automatic save comes a minute later.
        FeedStations(hubPort, log, kStations);
        if (::testing::Test::HasFatalFailure())
            return;

        ASSERT_EQ(::kill(static_cast<pid_t>(program.process().processId()), c.signalNumber), 0);
        ASSERT_TRUE(program.process().waitForFinished(20000));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);

        EXPECT_EQ(RecordsIn(database), kStations);
        const QByteArray logged = ReadAll(log);
        const QByteArray saved = ReadAll(state);
        QByteArray notLogged;
        QByteArray notSaved;
        for (int i = 0; i < kStations; ++i) {
            const QByteArray call = QByteArray::fromStdString(Callsign(i));
            if (!logged.contains("wsArray Client," + call + ","))
                notLogged += call + " ";
            if (!saved.contains("\"" + call + ">APRS,WIDE1-1:!4903.50N/07201.75W-station "))
                notSaved += call + " ";
        }
        EXPECT_EQ(notLogged, QByteArray());
        EXPECT_EQ(notSaved, QByteArray());
        EXPECT_EQ(saved.count("\r\n"), kStations);
    }
}

// GNU timeout and a terminal's process group send SIGTERM twice: the second waits for the close
// the first began, so the state is saved every time.
TEST(QuitSignals, ADoubledSigtermStillFinishesTheClose)
{
    constexpr int kStations = 50;
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        const quint16 hubPort = testing::FreeTcpPort();
        ASSERT_NE(hubPort, 0);
        testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
        program.process().setChildProcessModifier([] { std::signal(SIGTERM, SIG_DFL); });
        program.setOutputCaptured(true);
        const QString log = program.homeFile(QStringLiteral("log.txt"));
        const QString state = program.homeFile(QStringLiteral("state.txt"));
        ASSERT_TRUE(program.start({{QStringLiteral("server/logfilename"), log},
                                   {QStringLiteral("server/savestatefilename"), state},
                                   {QStringLiteral("hub/port"), hubPort}},
                                  {QStringLiteral("--headless"), QStringLiteral("hub"), QStringLiteral("log"),
                                   QStringLiteral("autosave")}));
        FeedStations(hubPort, log, kStations);
        if (::testing::Test::HasFatalFailure())
            return;

        // The second comes once the first has started the close, as timeout's does.
        const auto pid = static_cast<pid_t>(program.process().processId());
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        QByteArray errors;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return (errors += program.process().readAllStandardError()).contains("stopping on signal");
            },
            20000));
        ::kill(pid, SIGTERM); // the program may be gone already
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return program.process().state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
        EXPECT_EQ(ReadAll(state).count("\r\n"), kStations);
    }
}

} // namespace
} // namespace kepaprs
