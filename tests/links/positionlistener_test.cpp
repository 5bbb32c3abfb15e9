// The HTTP position listener in the program's core, met by real HTTP clients (curl, Qt's network
// access), by plain sockets that split, stretch or withhold their requests, and in the built
// program as a user starts it. Everything runs on loopback, on ports the system chooses.
#include "appfixture.h"
#include "freeport.h"
#include "links/positionlistener.h"
#include "listeningsockets.h"
#include "programrun.h"
#include "recordingforwarder.h"
#include "slowloris.h"
#include "stations/lineforwarder.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::Forwarded;
using testing::RecordingForwarder;

using testing::AppFixture;

constexpr int kWaitMs = 20000;
const QByteArray kOk = "<html>GPSOK</html>\r\n";
const QByteArray kError = "<html>GPSERROR:</html>\r\n";

QByteArray Response(const QByteArray &body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A core listening on a port the system chooses, with the log in the fixture's folder.
class PositionListenerTest : public ::testing::Test {
protected:
    PositionListenerTest()
    {
        fixture.settings->setValue(QStringLiteral("zerero/port"), 0);
        fixture.settings->setValue(QStringLiteral("server/logfilename"), logName());
        fixture.start(QStringLiteral("zerero"));
        core().setForwarder(&forwarder);
    }

    AppCore &core() { return *fixture.core; }
    PositionListener &listener() { return core().positionListener(); }
    QString url(const QByteArray &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(fixture.core->positionListener().port()) +
               QString::fromLatin1(path);
    }
    QString logName() const { return fixture.dir.filePath(QStringLiteral("kepaprs.txt")); }
    QByteArray logText() const
    {
        QFile log(logName());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    // Clients that connect and send nothing, each one seen by the listener. They come in waves
    // the listen queue takes whole: a burst beyond it would leave clients the system thinks
    // connected but the listener never sees, since they send nothing that would bring them back.
    std::vector<std::unique_ptr<QTcpSocket>> connectSilent(int count)
    {
        constexpr int kWave = 25;
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        const qint64 before = listener().connectionCount();
        while (static_cast<int>(clients.size()) < count) {
            for (int j = 0; j < kWave && static_cast<int>(clients.size()) < count; ++j) {
                // From as many loopback addresses as the cap for one address asks for.
                const int n = static_cast<int>(clients.size());
                clients.push_back(std::make_unique<QTcpSocket>());
                clients.back()->bind(
                    QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + n / PositionListener::kMaxPerAddress)));
                clients.back()->connectToHost(QHostAddress::LocalHost, listener().port());
            }
            const qint64 seen = before + static_cast<qint64>(clients.size());
            EXPECT_TRUE(QTest::qWaitFor([&] { return listener().connectionCount() == seen; }, kWaitMs));
        }
        return clients;
    }
    bool waitIdle()
    {
        return QTest::qWaitFor([&] { return listener().openConnections() == 0; }, kWaitMs);
    }

    AppFixture fixture;
    RecordingForwarder forwarder;
};

// What a report should come to. The paths hold nothing a URL parser would rewrite (QUrl encodes
// ">" and decodes escapes of letters), so that every client sends them as written.
struct Post {
    const char *name;
    QByteArray path;
    QByteArray body;                             // the reply's body
    std::string station;                         // the row it makes; empty for none
    std::string line;                            // what is passed on; empty for nothing
    ForwardMode mode = ForwardMode::ClientsOnly; // unless the passcode fits the callsign
};

const Post kPosts[] = {
    {"a position with its passcode", "/GPS?UN=N0CALL-5&PW=13023&CDS=!4903.50N/07201.75W-", kOk, "N0CALL-5",
     "N0CALL-5>APRS:!4903.50N/07201.75W-", ForwardMode::Both},
    {"another callsign's passcode", "/GPS?UN=N0CALM-5&PW=13023&CDS=!4903.50N/07201.75W-", kOk, "N0CALM-5",
     "N0CALM-5>APRS:!4903.50N/07201.75W-"},
    {"a position", "/GPS?UN=N0CALL-7&PW=x&CDS=!4903.50N/07201.75W-", kOk, "N0CALL-7",
     "N0CALL-7>APRS:!4903.50N/07201.75W-"},
    {"lower-case names", "/gps?un=N0CALL-8&pw=x&cds=!4903.50N/07201.75W-", kOk, "N0CALL-8",
     "N0CALL-8>APRS:!4903.50N/07201.75W-"},
    {"a percent escape kept", "/GPS?UN=N0CALL-9&PW=x&CDS=!4903.50N/07201.75W-on%20air", kOk, "N0CALL-9",
     "N0CALL-9>APRS:!4903.50N/07201.75W-on%20air"},
    // processLine adds the motion to its copy; what goes on is the line as posted.
    {"a moving station", "/GPS?UN=N0CALL-6&PW=x&CDS=!4903.50N/07201.75W-088/036", kOk, "N0CALL-6",
     "N0CALL-6>APRS:!4903.50N/07201.75W-088/036"},
    {"UN= last", "/GPS?PW=x&CDS=!4903.50N/07201.75W-&UN=N0CALL-1", kError, "", ""},
    {"the root", "/", kError, "", ""},
    {"a path without GPS", "/position?UN=N0CALL-2&PW=x&CDS=!4903.50N/07201.75W-", kError, "", ""},
    // A line that is taken but reports no position is no success.
    {"no position", "/GPS?UN=N0CALL-3&PW=x&CDS=>just%20a%20status", kError, "", ""},
};

// What the forwarder should have been given for a report: no hub client left out.
std::vector<Forwarded> ForwardedFor(const Post &post)
{
    if (post.line.empty())
        return {};
    return {{post.line, post.mode, -1}};
}

bool HaveCurl()
{
    return !QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty();
}

struct CurlRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// curl runs beside the event loop, which the listener needs to answer it.
CurlRun Curl(const QStringList &arguments)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("-g"),
                                                   QStringLiteral("--max-time"), QStringLiteral("15")} +
                                           arguments);
    if (!curl.waitForStarted(kWaitMs))
        return {};
    if (!QTest::qWaitFor([&] { return curl.state() == QProcess::NotRunning; }, kWaitMs))
        return {-1, {}, "curl did not finish"};
    return {curl.exitStatus() == QProcess::NormalExit ? curl.exitCode() : -1, curl.readAllStandardOutput(),
            curl.readAllStandardError()};
}

TEST_F(PositionListenerTest, CurlGetsACompleteHttpResponse)
{
    if (!HaveCurl())
        GTEST_SKIP() << "curl is not installed";
    for (const bool post : {false, true}) {
        for (const Post &p : kPosts) {
            SCOPED_TRACE(std::string(post ? "POST " : "GET ") + p.name);
            forwarder.lines.clear();
            QStringList arguments{QStringLiteral("-i"), url(p.path)};
            if (post)
                arguments << QStringLiteral("--data-binary") << QStringLiteral("lat=49.05&lon=-72.03");
            const CurlRun run = Curl(arguments);
            EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
            EXPECT_EQ(run.output, Response(p.body));
            EXPECT_EQ(forwarder.lines, ForwardedFor(p));
            if (!p.station.empty()) {
                EXPECT_GT(core().table().FindStationRow(p.station), 0);
            }
        }
    }
    EXPECT_TRUE(waitIdle());
    EXPECT_EQ(core().table().count(), 6);
}

TEST_F(PositionListenerTest, QtNetworkAccessReadsTheReplyAsHttp)
{
    QNetworkAccessManager manager;
    for (const bool post : {false, true}) {
        for (const Post &p : kPosts) {
            SCOPED_TRACE(std::string(post ? "POST " : "GET ") + p.name);
            forwarder.lines.clear();
            QNetworkRequest request(QUrl::fromEncoded(url(p.path).toLatin1(), QUrl::StrictMode));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
            std::unique_ptr<QNetworkReply> reply(post ? manager.post(request, QByteArray("position follows"))
                                                      : manager.get(request));
            ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, kWaitMs));
            EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
            EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                      QStringLiteral("text/html"));
            EXPECT_EQ(reply->readAll(), p.body);
            EXPECT_EQ(forwarder.lines, ForwardedFor(p));
        }
    }
}

// A plain client that sends its request in pieces, each once the listener holds the last.
QByteArray Exchange(PositionListener &listener, const std::vector<QByteArray> &pieces)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, listener.port());
    if (!socket.waitForConnected(kWaitMs))
        return "not connected";
    qsizetype sent = 0;
    for (const QByteArray &piece : pieces) {
        if (sent > 0 && !QTest::qWaitFor([&] { return listener.bufferedBytes() == sent; }, kWaitMs))
            return "the first pieces did not arrive";
        socket.write(piece);
        socket.flush();
        sent += piece.size();
    }
    QByteArray received;
    const bool closed = QTest::qWaitFor(
        [&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        kWaitMs);
    received += socket.readAll();
    return closed ? received : "not closed after: " + received;
}

TEST_F(PositionListenerTest, ARequestSplitOverReadsIsPutTogether)
{
    const QByteArray request =
        "GET /GPS?UN=N0CALL-7&PW=x&CDS=!4903.50N/07201.75W> HTTP/1.0\r\nHost: x\r\n\r\n";
    for (const qsizetype cut : {1, 3, 4, 12, 40, 49}) {
        SCOPED_TRACE(cut);
        forwarder.lines.clear();
        EXPECT_EQ(Exchange(listener(), {request.left(cut), request.mid(cut)}), Response(kOk));
        EXPECT_EQ(forwarder.lines, (std::vector<Forwarded>{{"N0CALL-7>APRS:!4903.50N/07201.75W>",
                                                            ForwardMode::ClientsOnly, -1}}));
    }
    // Three pieces, the method cut too.
    EXPECT_EQ(
        Exchange(listener(), {"PO", "ST /GPS?UN=N0CALL-7&CDS=!4903.", "50N/07201.75W> HTTP/1.1\r\n\r\n"}),
        Response(kOk));
}

TEST_F(PositionListenerTest, AMegabyteWithoutALineEndGetsTheFailureReplyAndIsClosed)
{
    const QByteArray request = "GET /GPS?UN=N0CALL-7&CDS=" + QByteArray(1024 * 1024, 'x');
    EXPECT_EQ(Exchange(listener(), {request}), Response(kError));
    EXPECT_TRUE(forwarder.lines.empty());
    EXPECT_EQ(listener().bufferedBytes(), 0);
    EXPECT_TRUE(waitIdle());
}

TEST_F(PositionListenerTest, WhatIsNotAGetOrPostIsNotAnsweredAndLeftToTheCleanup)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, listener().port());
    ASSERT_TRUE(socket.waitForConnected(kWaitMs));
    socket.write("HEAD /GPS?UN=N0CALL-7&CDS=!4903.50N/07201.75W> HTTP/1.0\r\n\r\n");
    socket.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener().openConnections() == 1; }, kWaitMs));
    core().cleanupTick();
    EXPECT_EQ(listener().openConnections(), 1);
    fixture.clock.msecs += PositionListener::kMaxAgeMs + 1000;
    core().cleanupTick();
    EXPECT_EQ(listener().openConnections(), 0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    EXPECT_TRUE(socket.readAll().isEmpty());
    EXPECT_TRUE(forwarder.lines.empty());
}

// Requests one after another, each sent when the last was answered and closed, all driven by the
// sockets' own signals.
class SequentialClient : public QObject {
public:
    SequentialClient(quint16 port, int count) : m_port(port), m_left(count) {}

    void run()
    {
        QTimer::singleShot(120000, &m_loop, &QEventLoop::quit);
        next();
        m_loop.exec();
    }

    int answered = 0;
    int wrong = 0;

private:
    void next()
    {
        if (m_left-- == 0) {
            m_loop.quit();
            return;
        }
        m_received.clear();
        m_socket = std::make_unique<QTcpSocket>();
        const QByteArray request = "GET /GPS?UN=N0CALL-" + QByteArray::number(m_left % 16) +
                                   "&PW=x&CDS=!4903.50N/07201.75W>" + QByteArray::number(m_left) +
                                   " HTTP/1.0\r\n\r\n";
        connect(m_socket.get(), &QTcpSocket::connected, this, [this, request] { m_socket->write(request); });
        connect(m_socket.get(), &QTcpSocket::readyRead, this, [this] { m_received += m_socket->readAll(); });
        connect(m_socket.get(), &QTcpSocket::disconnected, this, [this] {
            m_received += m_socket->readAll();
            if (m_received == Response(kOk))
                ++answered;
            else
                ++wrong;
            m_socket.release()->deleteLater();
            next();
        });
        m_socket->connectToHost(QHostAddress::LocalHost, m_port);
    }

    quint16 m_port;
    int m_left;
    QEventLoop m_loop;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
};

TEST_F(PositionListenerTest, TenThousandRequestsInARowAreAllAnswered)
{
    constexpr int kRequests = 10000;
    SequentialClient client(listener().port(), kRequests);
    client.run();
    EXPECT_EQ(client.answered, kRequests);
    EXPECT_EQ(client.wrong, 0);
    EXPECT_EQ(forwarder.lines.size(), static_cast<std::size_t>(kRequests));
    EXPECT_EQ(listener().connectionCount(), kRequests);
    EXPECT_TRUE(waitIdle());
}

TEST_F(PositionListenerTest, SilentConnectionsAreCappedAndClosedByTheCleanup)
{
    constexpr int kClients = 200;
    constexpr int kOpenAtMost = PositionListener::kMaxConnections - 2;
    const auto clients = connectSilent(kClients);
    const auto closedClients = [&] {
        int closed = 0;
        for (const auto &client : clients)
            closed += client->state() == QAbstractSocket::UnconnectedState ? 1 : 0;
        return closed;
    };
    EXPECT_EQ(listener().openConnections(), kOpenAtMost);
    // Those beyond the cap are closed at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedClients() == kClients - kOpenAtMost; }, kWaitMs));

    // Not old enough yet.
    core().cleanupTick();
    EXPECT_EQ(listener().openConnections(), kOpenAtMost);
    fixture.clock.msecs += PositionListener::kMaxAgeMs + 1;
    core().cleanupTick();
    EXPECT_EQ(listener().openConnections(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedClients() == kClients; }, kWaitMs));

    // Room again for a report.
    EXPECT_EQ(Exchange(listener(), {"GET /GPS?UN=N0CALL-7&CDS=!4903.50N/07201.75W> HTTP/1.0\r\n\r\n"}),
              Response(kOk));
}

TEST_F(PositionListenerTest, OneAddressCannotCrowdOutTheOthers)
{
    // Idle connections from one address, up to its cap and one more.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i <= PositionListener::kMaxPerAddress; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, listener().port());
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener().connectionCount() == i + 1; }, kWaitMs));
    }
    EXPECT_EQ(listener().openConnections(), PositionListener::kMaxPerAddress);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return idle.back()->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    // Another address still reports.
    QTcpSocket other;
    other.bind(QHostAddress(QStringLiteral("127.0.0.2")));
    other.connectToHost(QHostAddress::LocalHost, listener().port());
    ASSERT_TRUE(other.waitForConnected(kWaitMs));
    other.write("GET /GPS?UN=N0CALL-7&PW=x&CDS=!4903.50N/07201.75W> HTTP/1.0\r\n\r\n");
    QByteArray reply;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            reply += other.readAll();
            return reply.endsWith(kOk);
        },
        kWaitMs));
    other.abort();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listener().openConnections() == PositionListener::kMaxPerAddress; }, kWaitMs));
    // When one of the idle ones goes, its address has room again.
    idle.front()->abort();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listener().openConnections() == PositionListener::kMaxPerAddress - 1; }, kWaitMs));
    QTcpSocket again;
    again.connectToHost(QHostAddress::LocalHost, listener().port());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listener().openConnections() == PositionListener::kMaxPerAddress; }, kWaitMs));
}

TEST_F(PositionListenerTest, TheLogFollowsEveryConnection)
{
    core().action(QStringLiteral("mnuLogOpen"))->trigger();
    ASSERT_TRUE(fixture.checked("mnuLogOpen"));
    EXPECT_EQ(Exchange(listener(), {"GET /GPS?UN=N0CALL-7&PW=x&CDS=!4903.50N/07201.75W> HTTP/1.0\r\n\r\n"}),
              Response(kOk));
    ASSERT_TRUE(waitIdle());
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, listener().port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener().openConnections() == 1; }, kWaitMs));
    fixture.clock.msecs += PositionListener::kMaxAgeMs + 1;
    core().cleanupTick();

    const QByteArray log = logText();
    const QByteArray expected = "sckWS_connectrequest 0 0\r\n"
                                "sckWS_connectrequest 1 1\r\n"
                                "ZerERO,N0CALL-7,";
    ASSERT_TRUE(log.contains(expected)) << log.toStdString();
    const QByteArray after = log.mid(log.indexOf(expected));
    const qsizetype station = after.indexOf("\r\n", expected.size());
    EXPECT_EQ(after.mid(station + 2), "sckWS_SendComplete Close 1 1\r\n"
                                      "sckWS_SendComplete 1 1\r\n"
                                      "sckWS_close Closed1 1\r\n"
                                      "sckWS_connectrequest 1 0\r\n"
                                      "sckWS_connectrequest 2 1\r\n"
                                      "sckWScleanup  2 2 0\r\n");
}

// Silent connections holding every place cannot keep a reporter out: the oldest of them makes
// room, and says so in the log.
TEST_F(PositionListenerTest, AFullHouseClosesTheOldestUnfinishedRequest)
{
    core().action(QStringLiteral("mnuLogOpen"))->trigger();
    const auto clients = connectSilent(PositionListener::kMaxConnections - 1);
    EXPECT_TRUE(logText().endsWith("sckWS_connectrequest 98 98\r\n"
                                   "sckWS_connectrequest 99 99\r\n"
                                   "sckWS_full closed 1 99 97\r\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clients.front()->state() == QAbstractSocket::UnconnectedState; },
                                kWaitMs));
    EXPECT_EQ(listener().openConnections(), PositionListener::kMaxConnections - 2);
}

// What a slowloris does: connections from many addresses sending a request a byte at a time,
// reopened as they are closed. A request not complete in time is closed, and a real report from
// another address is answered all the while.
TEST_F(PositionListenerTest, SlowRequestsAreClosedAndNeverKeepAReportOut)
{
    if (!HaveCurl())
        GTEST_SKIP() << "curl is not installed";
    testing::Slowloris slow(listener().port(), 13, PositionListener::kMaxPerAddress);
    int reports = 0;
    // Every round each slow connection sends one more byte of its request, and one that was
    // closed is opened again; a report from another address is answered every round, until the
    // listener has closed a whole wave of slow connections for taking too long.
    while (!slow.waveClosed()) {
        slow.step();
        const CurlRun report = Curl({url("/GPS?UN=N0CALL-7&CDS=!4903.50N/07201.75W>")});
        ASSERT_EQ(report.output, kOk) << "round " << reports << ": " << report.errors.toStdString();
        ++reports;
        // The pace of a slow client: a byte every few hundred milliseconds.
        QTest::qWait(300);
    }
    EXPECT_GT(reports, 10);
}

TEST_F(PositionListenerTest, TheItemStopsAndStartsTheListener)
{
    EXPECT_TRUE(fixture.checked("mnuZerERO"));
    EXPECT_TRUE(listener().isListening());
    EXPECT_EQ(listener().status().text(),
              QStringLiteral("ZerERO listening on port %1").arg(listener().port()));
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, listener().port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener().openConnections() == 1; }, kWaitMs));

    core().ProcessCommandLine(QStringLiteral("NOZERERO"));
    EXPECT_FALSE(fixture.checked("mnuZerERO"));
    EXPECT_FALSE(listener().isListening());
    EXPECT_EQ(listener().port(), 0);
    EXPECT_EQ(listener().openConnections(), 0);
    EXPECT_EQ(listener().connectionCount(), 0);
    EXPECT_TRUE(listener().status().text().isEmpty());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return silent.state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
}

// Listeners holding every port of a run of `count` from some base, all interfaces.
struct TakenPorts {
    explicit TakenPorts(int count)
    {
        for (quint16 base = 20000; base < 60000; base += 1000) {
            servers.clear();
            for (int i = 0; i < count; ++i) {
                servers.push_back(std::make_unique<QTcpServer>());
                if (!servers.back()->listen(QHostAddress::Any, static_cast<quint16>(base + i)))
                    break;
            }
            if (servers.size() == static_cast<std::size_t>(count) && servers.back()->isListening()) {
                first = base;
                return;
            }
        }
        servers.clear();
    }
    quint16 first = 0;
    std::vector<std::unique_ptr<QTcpServer>> servers;
};

TEST(PositionListenerPorts, ATakenStartPortMovesTheListenerToTheNextFreeOne)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    const TakenPorts taken(1);
    ASSERT_NE(taken.first, 0);
    core.positionListener().setStartPort(taken.first);
    core.ProcessCommandLine(QStringLiteral("ZERERO"));
    EXPECT_TRUE(fixture.checked("mnuZerERO"));
    EXPECT_GT(core.positionListener().port(), taken.first);
    EXPECT_LT(core.positionListener().port(), taken.first + PositionListener::kPortAttempts);
    EXPECT_TRUE(fixture.prompts.messages.empty());
}

TEST(PositionListenerPorts, TheSearchEndsAndSaysSoWhenNoPortCanBeHad)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    const TakenPorts taken(PositionListener::kPortAttempts);
    ASSERT_NE(taken.first, 0);
    core.positionListener().setStartPort(taken.first);
    core.ProcessCommandLine(QStringLiteral("ZERERO"));
    EXPECT_FALSE(fixture.checked("mnuZerERO"));
    EXPECT_FALSE(core.positionListener().isListening());
    ASSERT_EQ(fixture.prompts.messages.size(), 1u);
    const QString &message = fixture.prompts.messages.front();
    EXPECT_TRUE(message.startsWith(QStringLiteral("ZerERO cannot listen on ports %1 to %2: ")
                                       .arg(taken.first)
                                       .arg(taken.first + PositionListener::kPortAttempts - 1)))
        << message.toStdString();
    EXPECT_EQ(core.positionListener().status().text(), message);
}

TEST(PositionListenerPorts, ItsStateSaysWhereItListensOrWhyNotUntilTheItemIsUsedAgain)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    const ListenerState &state = core.positionListener().state();
    EXPECT_EQ(state.text(), QStringLiteral("HTTP: off"));
    auto taken = std::make_unique<TakenPorts>(PositionListener::kPortAttempts);
    ASSERT_NE(taken->first, 0);
    const quint16 first = taken->first;
    core.positionListener().setStartPort(first);
    core.ProcessCommandLine(QStringLiteral("ZERERO"));
    // The item is left unchecked, but why stays in view.
    EXPECT_FALSE(fixture.checked("mnuZerERO"));
    const QString failed = QStringLiteral("HTTP: not listening: ports %1 to %2, ")
                               .arg(first)
                               .arg(first + PositionListener::kPortAttempts - 1);
    EXPECT_TRUE(state.text().startsWith(failed)) << state.text().toStdString();
    EXPECT_GT(state.text().size(), failed.size());

    taken.reset();
    core.ProcessCommandLine(QStringLiteral("ZERERO"));
    EXPECT_EQ(state.text(), QStringLiteral("HTTP: port %1").arg(first));
    core.ProcessCommandLine(QStringLiteral("NOZERERO"));
    EXPECT_EQ(state.text(), QStringLiteral("HTTP: off"));
}

TEST(PositionListenerPorts, TheStartPortIsASetting)
{
    AppFixture fixture;
    EXPECT_EQ(fixture.start().positionListener().startPort(), PositionListener::kDefaultPort);
    struct Case {
        const char *stored;
        quint16 port;
    };
    const Case cases[] = {{"8080", 8080}, {"0", 0},     {"65535", 65535},
                          {"65536", 80},  {"http", 80}, {"-1", 80}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        fixture.settings->setValue(QStringLiteral("zerero/port"), QString::fromLatin1(c.stored));
        EXPECT_EQ(fixture.restart().positionListener().startPort(), c.port);
    }
}

// The built program, started as a user would with the keywords and a settings file.
TEST(PositionListenerInProgram, APostedPositionIsAnsweredAndLogged)
{
    if (!HaveCurl())
        GTEST_SKIP() << "curl is not installed";
    const quint16 port = testing::FreeTcpPort();
    ASSERT_NE(port, 0);
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const QString logName = program.homeFile(QStringLiteral("kepaprs-log.txt"));
    ASSERT_TRUE(program.start(
        {{QStringLiteral("zerero/port"), port}, {QStringLiteral("server/logfilename"), logName}},
        {QStringLiteral("zerero"), QStringLiteral("log")}));
    // Listening once the log says so.
    const auto logText = [&] {
        QFile log(logName);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(1000);
        },
        kWaitMs));

    const CurlRun run =
        Curl({QStringLiteral("-i"), QStringLiteral("-d"), QStringLiteral("x"),
              QStringLiteral("http://127.0.0.1:%1/GPS?UN=N0CALL-7&PW=x&CDS=!4903.50N/07201.75W>").arg(port)});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.output, Response(kOk));
    EXPECT_TRUE(QTest::qWaitFor([&] { return logText().contains("ZerERO,N0CALL-7,"); }, kWaitMs))
        << logText().toStdString();
}

// A user who may not listen on port 80 still gets a listener: the search goes on from 8080.
TEST(PositionListenerInProgram, WithoutPrivilegeTheListenerMovesToTheUsualUnprivilegedPort)
{
    if (!HaveCurl())
        GTEST_SKIP() << "curl is not installed";
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    program.setUnprivileged(true);
    ASSERT_TRUE(program.start({{QStringLiteral("zerero/port"), 80}}, {QStringLiteral("zerero")}));
    std::vector<testing::ListeningSocket> sockets;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sockets = testing::ListeningSockets(program.process().processId());
            return !sockets.empty();
        },
        kWaitMs));
    ASSERT_EQ(sockets.size(), 1u);
    const int port = sockets.front().port;
    EXPECT_GE(port, PositionListener::kUnprivilegedPort);
    EXPECT_LT(port, PositionListener::kUnprivilegedPort + PositionListener::kPortAttempts);
    const CurlRun run =
        Curl({QStringLiteral("http://127.0.0.1:%1/GPS?UN=N0CALL-7&PW=x&CDS=!4903.50N/07201.75W>").arg(port)});
    EXPECT_EQ(run.output, kOk) << run.errors.toStdString();
}

} // namespace
} // namespace kepaprs
