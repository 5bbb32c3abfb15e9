// The state files inside the whole core (the keywords, the setting, the timer), and the built
// program loading its state file at start as a user starts it.
#include "appfixture.h"
#include "freeport.h"
#include "hubclient.h"
#include "programrun.h"

#include "stations/lineforwarder.h"

#include <QFile>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;

// Two packets in the state file's form, each in double quotes and ended by CRLF; loading keeps
// file order, so K1AAA becomes row 1 and K1BBB row 2.
const QByteArray kTwoStations = "\"K1AAA>APRS,WIDE1-1:!4903.50N/07201.75W-Station A\"\r\n"
                                "\"K1BBB>APRS:!4904.50N/07201.75W>Station B\"\r\n";

// Records each line the core forwards, so a test can show that loading saved state sends nothing
// on.
class CountingForwarder : public LineForwarder {
public:
    std::vector<std::string> lines;
    void forwardLine(std::string_view line, ForwardMode, int) override { lines.emplace_back(line); }
};

// True only when the file opened and every byte was written.
bool WriteAll(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file gives "<missing>", so an expected empty file (QByteArray()) never matches a
// file that is not there.
QByteArray ReadAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The keyword loads the file at start but leaves mnuStateLoad unchecked. Triggering the action
// again with a forwarder attached keeps the count at 2 and forwards no line.
TEST(StateFiles, TheStateloadKeywordLoadsTheStateFileOfTheSettingsAndForwardsNothing)
{
    AppFixture fixture;
    const QString name = fixture.dir.filePath(QStringLiteral("saved.txt"));
    ASSERT_TRUE(WriteAll(name, kTwoStations));
    fixture.settings->setValue(QStringLiteral("server/savestatefilename"), name);
    AppCore &core = fixture.start(QStringLiteral("stateload"));
    ASSERT_EQ(core.table().count(), 2);
    EXPECT_EQ(core.table().row(1).name, "K1AAA");
    EXPECT_EQ(core.table().row(2).name, "K1BBB");
    // Rows from the state file carry "Save State" as their source, the same text later seen in the
    // log lines.
    EXPECT_EQ(core.table().row(2).dataSource, "Save State");
    EXPECT_FALSE(fixture.checked("mnuStateLoad"));

    CountingForwarder forwarder;
    core.setForwarder(&forwarder);
    core.action(QStringLiteral("mnuStateLoad"))->trigger();
    EXPECT_EQ(core.table().count(), 2);
    EXPECT_TRUE(forwarder.lines.empty());
}

TEST(StateFiles, WithoutTheKeywordNothingIsLoaded)
{
    AppFixture fixture;
    const QString name = fixture.dir.filePath(QStringLiteral("saved.txt"));
    ASSERT_TRUE(WriteAll(name, kTwoStations));
    fixture.settings->setValue(QStringLiteral("server/savestatefilename"), name);
    // The file name in the settings alone loads nothing; with no keyword the table stays empty.
    EXPECT_EQ(fixture.start().table().count(), 0);
}

TEST(StateFiles, TheAutosaveKeywordSavesTheTableOnEveryTickOfTheTimer)
{
    AppFixture fixture;
    const QString name = fixture.dir.filePath(QStringLiteral("auto.txt"));
    fixture.settings->setValue(QStringLiteral("server/savestatefilename"), name);
    AppCore &core = fixture.start(QStringLiteral("autosave"));
    EXPECT_TRUE(fixture.checked("mnuStateAutoSave"));
    EXPECT_TRUE(core.stateFile().stateTimer().isActive());
    std::string line = "K1AAA>APRS:!4903.50N/07201.75W-";
    core.processLine(line, "TNC");
    // Processing a line does not write the file; the tick does, saving the packet quoted and
    // CRLF-ended.
    EXPECT_FALSE(QFile::exists(name));
    core.stateFile().autoSaveTick();
    EXPECT_EQ(ReadAll(name), QByteArray("\"K1AAA>APRS:!4903.50N/07201.75W-\"\r\n"));

    // The upper-case NOAUTOSAVE command undoes the keyword: the menu item is unchecked and the
    // timer stops.
    core.ProcessCommandLine(QStringLiteral("NOAUTOSAVE"));
    EXPECT_FALSE(fixture.checked("mnuStateAutoSave"));
    EXPECT_FALSE(core.stateFile().stateTimer().isActive());
}

TEST(StateFiles, TheChosenStateFileIsKeptForTheNextRun)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    EXPECT_EQ(core.stateFile().StateFilename(), core.stateFileName());
    const QString name = fixture.dir.filePath(QStringLiteral("chosen.txt"));
    // The queued answer is what the mnuStateFilename prompt returns as the chosen file.
    fixture.prompts.answers = {name};
    core.action(QStringLiteral("mnuStateFilename"))->trigger();
    EXPECT_EQ(core.stateFileName(), name);
    core.action(QStringLiteral("mnuStateSave"))->trigger();
    // Saving an empty table creates an empty file, which differs from "<missing>".
    EXPECT_EQ(ReadAll(name), QByteArray());

    // The restarted core reads the chosen name back from the settings, and so does its state file
    // object.
    AppCore &next = fixture.restart();
    EXPECT_EQ(next.stateFileName(), name);
    EXPECT_EQ(next.stateFile().StateFilename(), name);
}

TEST(StateFiles, TheProgramStartedWithStateloadAndLogShowsTheSavedStationsInItsLog)
{
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const QString state = program.homeFile(QStringLiteral("stations.txt"));
    const QString log = program.homeFile(QStringLiteral("kepaprs-log.txt"));
    ASSERT_TRUE(WriteAll(state, kTwoStations));
    ASSERT_TRUE(program.start(
        {{QStringLiteral("server/savestatefilename"), state}, {QStringLiteral("server/logfilename"), log}},
        {QStringLiteral("stateload"), QStringLiteral("log")}));
    // The log writes the source before the callsign, so "Save State,K1AAA," shows the station came
    // from the state file.
    const auto logged = [&] {
        const QByteArray text = ReadAll(log);
        return text.contains("Save State,K1AAA,") && text.contains("Save State,K1BBB,");
    };
    EXPECT_TRUE(QTest::qWaitFor(logged, 20000)) << ReadAll(log).toStdString();
}

// The built program with its hub on a free port and its state file and log in its home, ended
// by SIGTERM as a shutdown ends it.
struct ProgramWithHub {
    // FreeTcpPort gives 0 when it finds no port, and start() then refuses to run.
    quint16 hubPort = testing::FreeTcpPort();
    testing::ProgramRun program{QStringLiteral(KEPAPRS_PROGRAM)};
    // Members start in declaration order, so program exists before homeFile() is called for the
    // state file and log.
    QString state = program.homeFile(QStringLiteral("stations.txt"));
    QString log = program.homeFile(QStringLiteral("kepaprs-log.txt"));

    bool start(const QStringList &keywords, testing::ProgramRun::Settings more = {})
    {
        // Runs in the child before the program starts, so a SIGTERM ignored in the test runner is
        // not ignored in the program.
        program.process().setChildProcessModifier([] { std::signal(SIGTERM, SIG_DFL); });
        testing::ProgramRun::Settings settings = {{QStringLiteral("server/savestatefilename"), state},
                                                  {QStringLiteral("server/logfilename"), log},
                                                  {QStringLiteral("hub/port"), hubPort}};
        // Extra settings go after the defaults, so the list holds both.
        settings.insert(settings.end(), more.begin(), more.end());
        return hubPort != 0 && program.start(settings, keywords);
    }
    bool stop()
    {
        // True only if the signal is sent, the program ends within 20 s and exits with code 0,
        // meaning it handled SIGTERM and shut down on its own.
        return ::kill(static_cast<pid_t>(program.process().processId()), SIGTERM) == 0 &&
               program.process().waitForFinished(20000) && program.process().exitCode() == 0;
    }
};

// Closed with the hub, the log and the automatic save on, the program started again without
// keywords listens, logs and has the stations it had.
TEST(StateFiles, StartedAgainWithoutKeywordsTheProgramIsAsItWasLeft)
{
    ProgramWithHub first;
    ASSERT_TRUE(first.start({QStringLiteral("hub"), QStringLiteral("log"), QStringLiteral("autosave")}));
    const std::string heard = "K1NEW>APRS,WIDE1-1:!4903.50N/07201.75W-first station";
    {
        const auto client = testing::ConnectWhenListening(first.hubPort);
        ASSERT_TRUE(client);
        client->sendLine(heard);
        ASSERT_TRUE(client->socket.waitForBytesWritten(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(first.log).contains("K1NEW,"); }, 20000));
    }
    ASSERT_TRUE(first.stop());
    QSettings left(first.program.homeFile(QStringLiteral(".config/KepAPRS/KepAPRS.conf")),
                   QSettings::IniFormat);
    const QString switches = left.value(QStringLiteral("startup/switches")).toString();
    // The three switches the first run had on, in the order the program stores them.
    EXPECT_EQ(switches, QStringLiteral("mnuStateAutoSave mnuLogOpen mnuHubListening"));

    // The same files and port, in a home of its own with what the first run remembered.
    ProgramWithHub second;
    // The second run has its own home, so its port and file names are overwritten with the first
    // run's before start() reads them.
    second.hubPort = first.hubPort;
    second.state = first.state;
    second.log = first.log;
    // No keywords: only the remembered startup/switches setting can turn the hub, log and autosave
    // back on.
    ASSERT_TRUE(second.start({}, {{QStringLiteral("startup/switches"), switches}}));
    const auto client = testing::ConnectWhenListening(second.hubPort);
    ASSERT_TRUE(client) << "the hub is not listening";
    // The saved station is back: the hub's history hands it to the new client.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::find(client->lines.begin(), client->lines.end(), heard) != client->lines.end(); },
        20000));
    client->sendLine("K1TWO>APRS,WIDE1-1:!4903.50N/07201.75W-second run");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(second.log).contains("K1TWO,"); }, 20000))
        << "the log is not open";
    ASSERT_TRUE(second.stop());
}

// A first run: the state file to load is not there yet, and the program is ended well within the
// minute of the first automatic save. The station heard is in the state file all the same.
TEST(StateFiles, TheProgramEndedBeforeItsFirstAutomaticSaveSavesOnItsWayOut)
{
    ProgramWithHub run;
    ASSERT_TRUE(run.start({QStringLiteral("hub"), QStringLiteral("log"), QStringLiteral("stateload"),
                           QStringLiteral("autosave")}));
    // References to the four members, in declaration order.
    auto &[hubPort, program, state, log] = run;
    const auto client = testing::ConnectWhenListening(hubPort);
    ASSERT_TRUE(client);
    client->sendLine("K1NEW>APRS,WIDE1-1:!4903.50N/07201.75W-first station");
    ASSERT_TRUE(client->socket.waitForBytesWritten(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(log).contains("K1NEW,"); }, 20000))
        << ReadAll(log).toStdString();

    // The signal comes before the timer's first save, so the file can hold the station only if the
    // program saves while shutting down.
    ASSERT_EQ(::kill(static_cast<pid_t>(program.process().processId()), SIGTERM), 0);
    ASSERT_TRUE(program.process().waitForFinished(20000));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    // The state file was absent at start, so this single quoted line is all the shutdown wrote.
    EXPECT_EQ(ReadAll(state), QByteArray("\"K1NEW>APRS,WIDE1-1:!4903.50N/07201.75W-first station\"\r\n"));
}

// A weather station that stands still: its second report, from the same place, is what the next
// hub client's history and the saved state hand out, not the first.
TEST(StateFiles, AStandingStationsLatestReportIsWhatTheHubAndTheStateHandOut)
{
    ProgramWithHub run;
    ASSERT_TRUE(run.start({QStringLiteral("hub"), QStringLiteral("log"), QStringLiteral("autosave")}));
    auto &[hubPort, program, state, log] = run;
    const auto sender = testing::ConnectWhenListening(hubPort);
    ASSERT_TRUE(sender);
    const std::string second = "K1WX>APRS,WIDE1-1:!4903.50N/07201.75W_230/006g009t075second report";
    sender->sendLine("K1WX>APRS,WIDE1-1:!4903.50N/07201.75W_220/004g005t072first report");
    sender->sendLine(second);
    ASSERT_TRUE(sender->socket.waitForBytesWritten(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(log).contains("second report"); }, 20000))
        << ReadAll(log).toStdString();

    // A client joining after both reports gets the hub's history; waitLines(1) then expects
    // exactly the second report.
    const auto next = testing::ConnectWhenListening(hubPort);
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->waitLines(1));
    EXPECT_EQ(next->lines, std::vector<std::string>{second});

    ASSERT_EQ(::kill(static_cast<pid_t>(program.process().processId()), SIGTERM), 0);
    ASSERT_TRUE(program.process().waitForFinished(20000));
    // The saved state likewise holds only the second report for K1WX.
    EXPECT_EQ(ReadAll(state), QByteArray::fromStdString('"' + second + "\"\r\n"));
}

} // namespace
} // namespace kepaprs
