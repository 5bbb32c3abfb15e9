// Messages and the user's own station against an internet server on loopback: what goes up in the
// user's name, when, and what never does; in the whole core and in the built program.
#include "appfixture.h"
#include "loopbackpeer.h"
#include "programrun.h"
#include "wire/uplinkrules.h"

#include <QFile>
#include <QFont>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::LoopbackPeer;

// The login callsign, SSID included. Received messages are matched against it in full, and every
// line the core sends carries it as the source.
const QString kCall = QStringLiteral("K1ME-7");
// The server's login answer naming the callsign as verified. The peer sends it to let the core
// transmit in the user's name.
const QByteArray kVerified = "# logresp K1ME-7 verified, server T2TEST\r\n";
// The header of every line the core sends in the user's name. An expected line adds the addressee
// padded to nine characters and a colon: "K2YOU" takes four spaces, giving "K2YOU    :ack12".
const QByteArray kAckPrefix = "K1ME-7>APZKEP,TCPIP*::";

QString Login(const QString &call)
{
    // The passcode comes from the same rules the core's uplink uses, so this login verifies. A
    // wrong number, as in the unverified case below, does not.
    return call + QStringLiteral(" %1").arg(Passcode(call.toLatin1().toStdString()));
}

// The lines the server received after the login, without their ends.
QList<QByteArray> LinesAfterLogin(const LoopbackPeer &peer)
{
    QList<QByteArray> lines;
    for (const QByteArray &line : peer.received.split('\n')) {
        const QByteArray text = line.trimmed();
        // Trimming drops the "\r" of each "\r\n". The login line and "#" lines such as the
        // "#filter" are skipped, leaving only what went up in the user's name and keep-alives like
        // PING.
        if (!text.isEmpty() && !text.startsWith("user ") && !text.startsWith('#'))
            lines << text;
    }
    return lines;
}

class MessagesInCore : public ::testing::Test {
protected:
    MessagesInCore()
    {
        // Every test in this fixture dials the peer on loopback.
        fixture.settings->setValue(QStringLiteral("server/servername"), peer.address());
        // connect() waits for this filter line to reach the server, which marks the point where
        // the login has been sent.
        fixture.settings->setValue(QStringLiteral("server/serveronconnect"), QStringLiteral("#filter m/50"));
    }
    // Connects with the login given and, when the server is to verify it, says so.
    AppCore &connect(const QString &login, const QByteArray &answer,
                     const QString &keywords = QStringLiteral("connect"))
    {
        fixture.settings->setValue(QStringLiteral("server/serveruser"), login);
        // One more than the connections accepted so far, so after a restart the wait is for the
        // new connection and not the one already counted.
        const int connection = peer.accepted + 1;
        // The first call starts the core and later calls restart it with the same settings, which
        // is how the tests check what survives a restart.
        AppCore &core = fixture.core ? fixture.restart(keywords) : fixture.start(keywords);
        EXPECT_TRUE(peer.waitForClient(connection));
        // The answer must not go out before the client has logged in. Waiting for the filter,
        // which follows the login, orders the two.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return peer.received.contains("#filter"); }, LoopbackPeer::kWaitMs));
        // An empty answer leaves the login unanswered, so the core stays unverified until the test
        // itself sends kVerified.
        if (!answer.isEmpty())
            peer.send(answer);
        return core;
    }
    // Waits until the server has `count` lines after the login.
    bool waitForLines(qsizetype count)
    {
        // Counts only lines after the login, so keep-alives and acks are counted, but the login
        // and filter lines are not.
        return QTest::qWaitFor([&] { return LinesAfterLogin(peer).size() >= count; }, LoopbackPeer::kWaitMs);
    }

    AppFixture fixture;
    LoopbackPeer peer;
};

TEST_F(MessagesInCore, MessagesToTheUserAreAcknowledgedAtOnceAndNoOthers)
{
    AppCore &core = connect(Login(kCall), kVerified);
    // Acks are only sent once the login is verified, so the batch must not arrive before this.
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.serverClient().verified(); }, LoopbackPeer::kWaitMs));
    // Of these, only lines addressed to exactly "K1ME-7" that carry a "{number}" are acked. For
    // "Reply-ack{AB}07" the number before "}" is acked, giving "ackAB". A different SSID, another
    // addressee, no number and the bulletin all get no ack.
    peer.send("K2YOU>APRS,WIDE1-1,qAR,N0GATE::K1ME-7   :Hello{12\r\n"
              "K2YOU>APRS,WIDE1-1,qAR,N0GATE::K1ME-7   :Hello{12\r\n" // a repeat: acknowledged again
              "K3HIM>APRS,TCPIP*,qAC,T2TEST::K1ME-7   :Reply-ack{AB}07\r\n"
              "K2YOU>APRS,TCPIP*,qAC,T2TEST::K9OTHER  :someone else's{13\r\n"
              "K2YOU>APRS,TCPIP*,qAC,T2TEST::K1ME     :another SSID{14\r\n"
              "K2YOU>APRS,TCPIP*,qAC,T2TEST::K1ME-7   :no number\r\n"
              "K2YOU>APRS,TCPIP*,qAC,T2TEST::BLN1     :Net tonight\r\n"
              "K4END>APRS,TCPIP*,qAC,T2TEST::K1ME-7   :last one{99\r\n");
    // The last message's ack shows that every line before it was read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received.contains(kAckPrefix + "K4END    :ack99"); },
                                LoopbackPeer::kWaitMs));
    // A repeat is acked again, so ack12 appears twice, in the order the messages arrived.
    EXPECT_EQ(LinesAfterLogin(peer),
              (QList<QByteArray>{kAckPrefix + "K2YOU    :ack12", kAckPrefix + "K2YOU    :ack12",
                                 kAckPrefix + "K3HIM    :ackAB", kAckPrefix + "K4END    :ack99"}));
    const auto &entries = core.messages().entries();
    // Four entries: the repeat is acked but listed once, and only lines to the user's exact
    // callsign are listed, which leaves Hello, the reply-ack, "no number" and "last one".
    ASSERT_EQ(entries.size(), 4U);
    // The "{12" is cut from the shown text.
    EXPECT_EQ(entries[0].text, "Hello");
    EXPECT_EQ(entries[2].text, "no number");
    EXPECT_EQ(core.messages().unreadCount(), 4);
    // The BLN1 line is kept as a bulletin, not as a message, and is not counted as unread.
    ASSERT_EQ(core.messages().bulletins().size(), 1U);
    // Everything still reaches the station's last packets.
    EXPECT_GT(core.stations().history().size(), 0U);
}

TEST_F(MessagesInCore, WithTheDatabaseConnectedItGetsACopy)
{
    const QString database = fixture.dir.filePath(QStringLiteral("positions.sqlite"));
    fixture.settings->setValue(QStringLiteral("server/databasefilename"), database);
    // The "database" keyword is needed besides "connect" for the database setting to be used.
    AppCore &core = connect(Login(kCall), kVerified, QStringLiteral("connect database"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.serverClient().verified(); }, LoopbackPeer::kWaitMs));
    ASSERT_TRUE(core.database().isConnected());
    // An empty string means the message was queued; otherwise the string is the reason it was
    // refused.
    ASSERT_EQ(core.messages().send("K2YOU", "Hi"), QString());
    // ack1 answers the message just sent as number 1; the second line is an incoming message
    // numbered 5.
    peer.send("K2YOU>APRS,TCPIP*::K1ME-7   :ack1\r\nK2YOU>APRS,TCPIP*::K1ME-7   :Hello{5\r\n");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return core.messages().entries().size() == 2; }, LoopbackPeer::kWaitMs));
    // The core is shut down first, so it is done with the file before a second connection reads
    // it.
    core.Shutdown();
    {
        // A named connection keeps the reader apart from any default connection in this process.
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        reader.setDatabaseName(database);
        QSqlQuery query(reader);
        ASSERT_TRUE(reader.open());
        ASSERT_TRUE(query.exec(QStringLiteral(
            R"(SELECT "Station", "Peer", "Direction", "Number", "State" FROM "tblMessages" ORDER BY "Time")")));
        QStringList rows;
        while (query.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                             query.value(3).toString(), query.value(4).toString());
        // Station is the user's callsign and Peer the other side. The outgoing message is stored
        // with its final state after the ack.
        EXPECT_EQ(rows, QStringList({QStringLiteral("K1ME-7 K2YOU out 1 acknowledged"),
                                     QStringLiteral("K1ME-7 K2YOU in 5 received")}));
    }
    // Removed only after the block has destroyed the database and query objects that still used
    // the connection.
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
}

TEST_F(MessagesInCore, WithoutAVerifiedLoginNothingGoesUp)
{
    const struct {
        QString login;
        QByteArray answer;
        bool shown;
    } cases[] = {
        {QString(), "# logresp N0CALL unverified, server T2TEST\r\n", false}, // receive-only
        {kCall + QStringLiteral(" 1"), "# logresp K1ME-7 unverified, server T2TEST\r\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.login.toStdString());
        fixture.settings->setValue(QStringLiteral("beacon/latitude"), 49.0583);
        fixture.settings->setValue(QStringLiteral("beacon/longitude"), -72.0292);
        AppCore &core = connect(c.login, c.answer);
        // A one-millisecond minute would send a beacon almost at once, if an unverified login
        // allowed it.
        core.beacon().setMinuteMs(1);
        // A station after the message shows that the message was read.
        peer.send("K2YOU>APRS,TCPIP*::K1ME-7   :Hello{12\r\nK5POS>APRS,TCPIP*:!4903.50N/07201.75W-\r\n");
        // Row numbers are 1-based here, so a found station has a row above zero.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return core.table().FindStationRow("K5POS") > 0; }, LoopbackPeer::kWaitMs));
        // Only the callsign-bearing but unverified login is shown the message addressed to it.
        EXPECT_EQ(core.messages().entries().size(), c.shown ? 1U : 0U);
        EXPECT_FALSE(core.messages().whyNotSending().isEmpty());
        // Sending is refused with a non-empty reason rather than queued.
        EXPECT_FALSE(core.messages().send("K2YOU", "Hi").isEmpty());
        // The server's keep-alive goes out after anything the core would have sent.
        core.serverClient().SendKeepAlive();
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received.contains("PING"); }, LoopbackPeer::kWaitMs));
        // PING is the only line after the login: no ack for {12, no beacon, and no "Hi".
        EXPECT_EQ(LinesAfterLogin(peer), QList<QByteArray>{"PING"});
    }
}

TEST_F(MessagesInCore, TheUsersMessageGoesOutAgainUntilItsAcknowledgement)
{
    AppCore &core = connect(Login(kCall), kVerified);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.serverClient().verified(); }, LoopbackPeer::kWaitMs));
    // The first resend comes 50 ms after a send, so the three sends below arrive within the wait.
    core.messages().setFirstRetry(std::chrono::milliseconds(50));
    // The addressee is typed in lower case, yet it goes up in upper case, as the expected line
    // shows.
    ASSERT_EQ(core.messages().send("k2you", "Are you on tonight"), QString());
    // The first message the user sends is numbered 1.
    const QByteArray line = kAckPrefix + "K2YOU    :Are you on tonight{1";
    ASSERT_TRUE(waitForLines(3));
    // The first send and two resends, all identical.
    EXPECT_EQ(LinesAfterLogin(peer).mid(0, 3), (QList<QByteArray>{line, line, line}));
    peer.send("K2YOU>APRS,TCPIP*::K1ME-7   :ack1\r\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return core.messages().entries().back().state == MessageCenter::State::Acknowledged; },
        LoopbackPeer::kWaitMs));
    // Lines already sent, so only what follows can be compared.
    const qsizetype sent = LinesAfterLogin(peer).size();
    // A rejection ends the next one; the first sends nothing more.
    ASSERT_EQ(core.messages().send("K2YOU", "Second"), QString());
    peer.send("K2YOU>APRS,TCPIP*::K1ME-7   :rej2\r\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return core.messages().entries().back().state == MessageCenter::State::Rejected; },
        LoopbackPeer::kWaitMs));
    // Numbering goes on after the rejected 2, so this is number 3.
    ASSERT_EQ(core.messages().send("K2YOU", "Third"), QString());
    ASSERT_TRUE(waitForLines(sent + 2));
    // Once acknowledged, the first message does not go up again, and after rej2 nothing more is
    // sent for Second.
    EXPECT_EQ(LinesAfterLogin(peer).mid(sent),
              (QList<QByteArray>{kAckPrefix + "K2YOU    :Second{2", kAckPrefix + "K2YOU    :Third{3"}));

    // Kept across a restart, and the numbers go on.
    core.Shutdown();
    // The core is started again through the fixture, reading what the first run kept.
    AppCore &next = connect(Login(kCall), kVerified);
    ASSERT_EQ(next.messages().entries().size(), 3U);
    EXPECT_EQ(next.messages().entries()[0].state, MessageCenter::State::Acknowledged);
    EXPECT_EQ(next.messages().entries()[1].state, MessageCenter::State::Rejected);
    // Three messages were numbered 1 to 3, so the next is 4.
    EXPECT_EQ(next.messages().nextNumber(), 4);
}

TEST_F(MessagesInCore, TheUsersStationGoesUpAfterTheLoginAndAtItsInterval)
{
    fixture.settings->setValue(QStringLiteral("beacon/latitude"), -33.8682);
    fixture.settings->setValue(QStringLiteral("beacon/longitude"), 151.2093);
    fixture.settings->setValue(QStringLiteral("beacon/symbol"), QStringLiteral("/y"));
    fixture.settings->setValue(QStringLiteral("beacon/comment"), QStringLiteral("Home station"));
    fixture.settings->setValue(QStringLiteral("beacon/minutes"), 10);
    // No answer yet, so the core is logged in but not verified; the station must already be shown.
    AppCore &core = connect(Login(kCall), QByteArray());
    // Known before the login, on the map and in the table.
    const int row = core.table().FindStationRow("K1ME-7");
    ASSERT_GT(row, 0);
    // The table's data source marks the row as the user's own station.
    EXPECT_EQ(core.table().row(row).dataSource, "My Station");
    // Marked as the user's, where a screen reader hears it too.
    const QModelIndex name = core.table().index(row - 1, ColName - 1);
    EXPECT_EQ(core.table().data(name, Qt::ToolTipRole).toString(), QStringLiteral("Your station"));
    EXPECT_EQ(core.table().data(name, Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("your station"));
    EXPECT_TRUE(core.table().data(name, Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(core.mapInteraction().DetailsOf(row).title.endsWith(QStringLiteral("(your station)")));
    // Only the name cell is bold; the description cell sets no font.
    EXPECT_FALSE(core.table().data(core.table().index(row - 1, ColDescription - 1), Qt::FontRole).isValid());
    // With a 20 ms minute, the 10-minute interval set above lasts 200 ms.
    core.beacon().setMinuteMs(20);
    // Only now is the login verified; the first beacon follows it.
    peer.send(kVerified);
    // -33.8682 gives 33 degrees and 0.8682 × 60 = 52.092 minutes, so "3352.09S". 151.2093 gives
    // 0.2093 × 60 = 12.558, so "15112.56E". The symbol "/y" splits into table "/" between the two
    // and code "y" after, followed by the comment.
    const QByteArray beacon = "K1ME-7>APZKEP,TCPIP*:=3352.09S/15112.56Ey" + QByteArray("Home station");
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(LinesAfterLogin(peer).front(), beacon);
    // Then at the interval (a short minute here).
    ASSERT_TRUE(waitForLines(3));
    // The beacon after the login and two more, one at each interval.
    EXPECT_EQ(LinesAfterLogin(peer).mid(0, 3), (QList<QByteArray>{beacon, beacon, beacon}));
}

// The built program without windows, as a service runs it: a message to the user is acknowledged
// and logged, the beacon goes up, and the message is in its file after the program ends.
TEST(MessagesInProgram, AcknowledgesLogsBeaconsAndKeeps)
{
    LoopbackPeer peer;
    // The built program, run as its own process.
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    // Standard error is captured so the logged message can be checked after the program ends.
    program.setOutputCaptured(true);
    // Without DISPLAY and with --headless, the program must run with no windows at all.
    program.unsetEnvironment(QStringLiteral("DISPLAY"));
    // An ignored SIGTERM is inherited across exec, so the child gets the default back and the kill
    // below takes effect.
    program.process().setChildProcessModifier([] { std::signal(SIGTERM, SIG_DFL); });
    // A path in the program's own home, read after the program has ended.
    const QString messages = program.homeFile(QStringLiteral("messages.txt"));
    ASSERT_TRUE(program.start({{QStringLiteral("server/servername"), peer.address()},
                               {QStringLiteral("server/serveruser"), Login(kCall)},
                               {QStringLiteral("messages/filename"), messages},
                               {QStringLiteral("beacon/latitude"), 49.0583},
                               {QStringLiteral("beacon/longitude"), -72.0292},
                               {QStringLiteral("beacon/comment"), QStringLiteral("on the air")}},
                              {QStringLiteral("--headless"), QStringLiteral("connect")}));
    ASSERT_TRUE(peer.waitForClient(1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return peer.received.contains("VERS KepAPRS"); }, LoopbackPeer::kWaitMs));
    peer.send(kVerified);
    // 49.0583 gives 0.0583 × 60 = 3.498 minutes, so "4903.50N". -72.0292 gives 0.0292 × 60 =
    // 1.752, so "07201.75W". With no symbol set, the table "/" and code "-" appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received.contains(":=4903.50N/07201.75W-on the air"); },
                                LoopbackPeer::kWaitMs))
        << program.process().readAllStandardError().toStdString();
    peer.send("K2YOU>APRS,TCPIP*,qAC,T2TEST::K1ME-7   :Hello from afar{42\r\n");
    // The "\r\n" checks that the ack line went out whole.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received.contains(kAckPrefix + "K2YOU    :ack42\r\n"); },
                                LoopbackPeer::kWaitMs));

    // SIGTERM is how a service is stopped; the program must still write its message file.
    ASSERT_EQ(::kill(static_cast<pid_t>(program.process().processId()), SIGTERM), 0);
    ASSERT_TRUE(program.process().waitForFinished(20000));
    const QByteArray err = program.process().readAllStandardError();
    EXPECT_TRUE(err.contains("message from K2YOU: Hello from afar")) << err.toStdString();
    QFile kept(messages);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The file keeps direction, sender and number as tab-separated fields.
    EXPECT_TRUE(kept.readAll().contains("in\tK2YOU\t42\t")) << messages.toStdString();
}

} // namespace
} // namespace kepaprs
