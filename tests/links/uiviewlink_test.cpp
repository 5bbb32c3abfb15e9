// The UI-View link: item texts rebuilt into monitor lines, the link inside the program's core fed
// by the real `uiview-publish` and by a publisher of the test's own, the publisher on its own, and
// the built program fed through a pipe. Every test gives the programs a runtime folder of its own.
#include "appfixture.h"
#include "links/uiviewlink.h"
#include "programrun.h"
#include "recording/logfile.h"
#include "recordingforwarder.h"
#include "recordingsink.h"
#include "scriptedprompts.h"
#include "stations/stationrow.h"
#include "wire/uiviewtext.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::Forwarded;
using testing::RecordingForwarder;

struct TextCase {
    const char *what;
    QByteArray text;                 // without its NUL
    std::optional<std::string> line; // none: the text is no packet
    ForwardMode mode = ForwardMode::Both;
};

const QByteArray kFormA = " 1:fm N0CALL-3 to APRS via WIDE2-2 UI pid=F0\r\n!4903.50N/07201.75W-\r\n";
const std::string kFormALine = "N0CALL-3>APRS,WIDE2-2:!4903.50N/07201.75W-";

const std::vector<TextCase> &TextCases()
{
    static const std::vector<TextCase> cases = {
        {"form A keeps its path", kFormA, kFormALine},
        {"form A heard via NOGATE stays off the internet",
         " 1:fm N9CCC to APRS via WIDE1-1,NOGATE UI pid=F0\r\n>stay\r\n", "N9CCC>APRS,WIDE1-1,NOGATE:>stay",
         ForwardMode::ClientsOnly},
        {"form A without a path", " 1:fm N9DDD to APRS UI pid=F0\r\n>direct\r\n", "N9DDD>APRS:>direct"},
        {"form B after a time prefix gets its colon",
         " 12:34:56> K1ABC-7>APDR15,WIDE1-1,WIDE2-1 <UI pid=F0 Len=28>\r\n=4903.50N/07202.75W>second\r\n",
         "K1ABC-7>APDR15,WIDE1-1,WIDE2-1:=4903.50N/07202.75W>second"},
        {"form B already ending in a colon gets no second one",
         " W1AW-9>APRS,TCPIP*: <UI>\r\n!4104.50N/07244.00W>colon\r\n",
         "W1AW-9>APRS,TCPIP*:!4104.50N/07244.00W>colon", ForwardMode::ClientsOnly},
        {"a CR inside the payload ends the line", " N0CALL>APRS:\r\nx\rEVIL>APRS:>forged\r\n",
         "N0CALL>APRS:x"},
        // One line is one packet, 8-bit bytes and all.
        {"a payload with 8-bit bytes goes on whole",
         " 1:fm KB2XYZ to APRS via WIDE1-1 UI pid=F0\r\n!4102.00N/07300.00W-seen\xb0tail\r\n",
         "KB2XYZ>APRS,WIDE1-1:!4102.00N/07300.00W-seen\xb0tail"},
        {"10 characters are a packet", " A>B:\r\nx\r\n", "A>B:x"},
        {"9 characters are not", " A>B\r\nx\r\n", std::nullopt},
        {"a comment", "# W1AW>APRS:\r\n!4104.50N/07244.00W>\r\n", std::nullopt},
        {"no CR", " N0CALL>APRS:!4903.50N/07201.75W-", std::nullopt},
        {"form A without the spaces", " 1:fm N0CALL-3\r\n!4903.50N/07201.75W-\r\n", std::nullopt},
        {"no closing line end", " N0CALL>APRS:\r\n", std::nullopt},
    };
    return cases;
}

// What a feed of every case's text must forward, in order.
std::vector<Forwarded> ExpectedForwards()
{
    std::vector<Forwarded> out;
    for (const TextCase &c : TextCases())
        if (c.line)
            out.push_back({*c.line, c.mode, -1});
    return out;
}

QByteArray EveryText()
{
    QByteArray out;
    for (const TextCase &c : TextCases())
        out += c.text + '\0';
    return out;
}

// XDG_RUNTIME_DIR pointing at a folder of the test's own, mode 0700 as a session's is, for as
// long as it lives; the publishers the test starts inherit it.
class RuntimeFolder {
public:
    RuntimeFolder() : m_saved(qgetenv("XDG_RUNTIME_DIR")), m_had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~RuntimeFolder()
    {
        if (m_had)
            qputenv("XDG_RUNTIME_DIR", m_saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_had;
};

QString UniqueName()
{
    return QStringLiteral("kepaprs-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

QByteArray ReadFile(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(UiViewText, RebuildsBothHeaderFormsAndRefusesWhatIsNoPacket)
{
    for (const TextCase &c : TextCases()) {
        SCOPED_TRACE(c.what);
        std::string line = "left over";
        const bool taken = UiViewMonitorLine(c.text, line);
        ASSERT_EQ(taken, c.line.has_value());
        if (taken) {
            EXPECT_EQ(line, *c.line);
        }
    }
}

TEST(UiViewText, ATextEndsAtItsNulWithinTheBound)
{
    using Status = FrameStatus;
    const qsizetype max = kUiViewMaxText;
    const struct {
        const char *what;
        QByteArray bytes;
        Status status;
        qsizetype size;
    } cases[] = {
        {"empty", QByteArray(), Status::Incomplete, 0},
        {"no NUL yet", QByteArray("abc"), Status::Incomplete, 0},
        {"one text and the next begun", QByteArray("abc\0de", 6), Status::Complete, 4},
        {"an empty text", QByteArray("\0abc", 4), Status::Complete, 1},
        {"the longest text, waiting", QByteArray(max, 'x'), Status::Incomplete, 0},
        {"the longest text, whole", QByteArray(max, 'x') + '\0', Status::Complete, max + 1},
        {"one byte more", QByteArray(max + 1, 'x'), Status::Bad, 0},
        {"one byte more, then its NUL", QByteArray(max + 1, 'x') + '\0', Status::Bad, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const UiViewText text = CheckUiViewText(c.bytes);
        EXPECT_EQ(text.status, c.status);
        EXPECT_EQ(text.size, c.size);
    }
}

// The real publisher, fed by the test through its standard input.
class PublisherRun {
public:
    explicit PublisherRun(QString name, QStringList options = {})
        : m_name(std::move(name)), m_options(std::move(options))
    {
    }
    ~PublisherRun()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
        // Killed, it cannot remove its socket file itself.
        QLocalServer::removeServer(UiViewSocketPath(m_name));
    }
    PublisherRun(const PublisherRun &) = delete;
    PublisherRun &operator=(const PublisherRun &) = delete;

    // Starts it and waits until it serves its socket.
    bool start()
    {
        m_process.start(QStringLiteral(UIVIEW_PUBLISH_PROGRAM),
                        QStringList{QStringLiteral("--name"), m_name} + m_options);
        return m_process.waitForStarted(10000) && said("serving ");
    }
    // Waits until its standard error holds `text`.
    bool said(const char *text)
    {
        return QTest::qWaitFor(
            [&] {
                m_said += m_process.readAllStandardError();
                return m_said.contains(text);
            },
            10000);
    }
    void write(QByteArrayView bytes)
    {
        m_process.write(bytes.data(), bytes.size());
        m_process.waitForBytesWritten(10000);
    }
    void endInput() { m_process.closeWriteChannel(); }
    // The exit status once it ended by itself; -1 when it did not end.
    int exitCode()
    {
        if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, 10000))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QProcess &process() { return m_process; }
    QByteArray saidSoFar() { return m_said += m_process.readAllStandardError(); }

private:
    QString m_name;
    QStringList m_options;
    QProcess m_process;
    QByteArray m_said;
};

class UiViewLinkTest : public ::testing::Test {
protected:
    UiViewLinkTest()
    {
        name = fixture.settings->value(QStringLiteral("uiview/name")).toString();
        logName = fixture.dir.filePath(QStringLiteral("log.txt"));
        fixture.settings->setValue(QStringLiteral("server/logfilename"), logName);
    }

    void start()
    {
        fixture.start();
        core().setForwarder(&forwarder);
        core().action(QStringLiteral("mnuLogOpen"))->trigger();
    }
    AppCore &core() { return *fixture.core; }
    UiViewLink &link() { return core().uiview(); }

    bool waitForwarded(std::size_t count)
    {
        return QTest::qWaitFor([&] { return forwarder.lines.size() >= count; }, 10000);
    }
    std::string sourceOf(const char *call)
    {
        const int row = core().table().FindStationRow(call);
        return row > 0 ? core().table().row(row).dataSource : std::string("(absent)");
    }
    void expectStationsFromUiView()
    {
        for (const char *call : {"N0CALL-3", "K1ABC-7", "W1AW-9", "KB2XYZ"})
            EXPECT_EQ(sourceOf(call), "UI-View") << call;
    }

    RuntimeFolder runtime; // before the core and the publishers, which look there
    AppFixture fixture;
    RecordingForwarder forwarder;
    QString name;
    QString logName;
};

TEST_F(UiViewLinkTest, APublisherThatStartsLaterIsFoundByTheWatchdogAndEveryTextIsLogged)
{
    start();
    EXPECT_EQ(link().name(), name);
    EXPECT_FALSE(link().isConnected());

    PublisherRun publisher(name);
    ASSERT_TRUE(publisher.start());
    publisher.write(EveryText());
    publisher.endInput();
    // Nobody has connected yet: the texts wait in the publisher.
    ASSERT_TRUE(publisher.said("end of input")) << publisher.saidSoFar().toStdString();
    EXPECT_TRUE(forwarder.lines.empty());

    core().watchdogTick();
    ASSERT_TRUE(waitForwarded(ExpectedForwards().size()));
    EXPECT_EQ(forwarder.lines, ExpectedForwards());
    expectStationsFromUiView();
    // Everything waiting was handed over: the publisher is done.
    EXPECT_EQ(publisher.exitCode(), 0);

    // Every text is logged as it came, packets or not, before it is looked at.
    const QByteArray log = ReadFile(logName);
    for (const TextCase &c : TextCases())
        EXPECT_TRUE(log.contains("xxx" + c.text + "\r\n")) << c.what;
    EXPECT_TRUE(log.contains("UI-View,N0CALL-3,")) << log.toStdString();

    // The publisher has gone; the watchdog keeps looking for the next one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link().isConnected(); }, 10000));
    PublisherRun next(name);
    ASSERT_TRUE(next.start());
    core().watchdogTick();
    next.write(kFormA + '\0');
    next.endInput();
    ASSERT_TRUE(waitForwarded(ExpectedForwards().size() + 1));
    EXPECT_EQ(forwarder.lines.back().line, kFormALine);
    EXPECT_EQ(next.exitCode(), 0);
}

TEST_F(UiViewLinkTest, TextsWrittenToThePublisherInPiecesArriveWhole)
{
    PublisherRun publisher(name);
    ASSERT_TRUE(publisher.start());
    // The link connects at start-up when the publisher is there.
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link().isConnected(); }, 10000));
    const QByteArray all = EveryText();
    for (const qsizetype piece : {qsizetype{1}, qsizetype{7}, qsizetype{64}}) {
        SCOPED_TRACE(piece);
        forwarder.lines.clear();
        for (qsizetype at = 0; at < all.size(); at += piece)
            publisher.write(QByteArrayView(all).sliced(at, std::min(piece, all.size() - at)));
        ASSERT_TRUE(waitForwarded(ExpectedForwards().size()));
        EXPECT_EQ(forwarder.lines, ExpectedForwards());
    }
    expectStationsFromUiView();
}

TEST_F(UiViewLinkTest, TheLinkJoinsPiecesOfATextAndDropsATextWithoutEnd)
{
    // A publisher of the test's own, so the pieces reach the link as written.
    QLocalServer server;
    ASSERT_TRUE(server.listen(runtime.filePath(name)));
    start();
    ASSERT_TRUE(server.waitForNewConnection(10000));
    std::unique_ptr<QLocalSocket> peer(server.nextPendingConnection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return link().isConnected(); }, 10000));

    const qsizetype half = kFormA.size() / 2;
    peer->write(kFormA.first(half));
    ASSERT_TRUE(QTest::qWaitFor([&] { return link().pendingBytes() == half; }, 10000));
    EXPECT_TRUE(forwarder.lines.empty());
    peer->write(kFormA.sliced(half) + '\0');
    ASSERT_TRUE(waitForwarded(1));
    EXPECT_EQ(forwarder.lines.back().line, kFormALine);

    // Three times the bound without a NUL, then its end and a good text.
    qsizetype mostHeld = 0;
    const QByteArray endless(kUiViewMaxText, 'x');
    for (int i = 0; i < 3; ++i) {
        peer->write(endless);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                mostHeld = std::max(mostHeld, link().pendingBytes());
                return peer->bytesToWrite() == 0;
            },
            10000));
    }
    peer->write(QByteArray("tail of it\0", 11) + kFormA + '\0');
    ASSERT_TRUE(waitForwarded(2));
    EXPECT_EQ(forwarder.lines.size(), 2U);
    EXPECT_EQ(forwarder.lines.back().line, kFormALine);
    EXPECT_LE(mostHeld, kUiViewMaxText);
    EXPECT_EQ(link().pendingBytes(), 0);

    const QByteArray log = ReadFile(logName);
    EXPECT_EQ(log.count("UI-View dropped a text longer than 65536 bytes\r\n"), 1)
        << log.right(200).toStdString();
    // Nothing of the dropped text is taken for a text of its own.
    EXPECT_FALSE(log.contains("xxxtail of it"));
    EXPECT_FALSE(log.contains("xxxxx"));
}

// The link alone, with a processLine that rewrites what it is given.
TEST(UiViewLinkAlone, ForwardsEveryLineAsBuiltNotAsTheProcessorRewroteIt)
{
    const RuntimeFolder runtime;
    const QString name = UniqueName();
    QLocalServer server;
    ASSERT_TRUE(server.listen(runtime.filePath(name)));
    testing::ScriptedPrompts prompts;
    LogFile log(prompts, '.');
    testing::RecordingSink sink;
    sink.rewrite = "rewritten";
    UiViewLink link(log, sink);
    RecordingForwarder forwarder;
    link.setForwarder(&forwarder);
    link.setName(name);
    link.Open();
    ASSERT_TRUE(server.waitForNewConnection(10000));
    std::unique_ptr<QLocalSocket> peer(server.nextPendingConnection());
    peer->write(EveryText());
    ASSERT_TRUE(QTest::qWaitFor([&] { return forwarder.lines.size() >= ExpectedForwards().size(); }, 10000));
    EXPECT_EQ(forwarder.lines, ExpectedForwards());
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_EQ(sink.lines.front() + " from " + sink.sources.front(), kFormALine + " from UI-View");
}

// The link looks where only the user can create the socket, not for the bare name in the shared
// temporary folder, where any local user can make one first.
TEST(UiViewLinkAlone, LooksForItsPublicationInTheUsersRuntimeFolderOnly)
{
    const RuntimeFolder runtime;
    const QString name = UniqueName();
    EXPECT_EQ(UiViewSocketPath(name), runtime.filePath(name));
    const QString absolute = runtime.filePath(QStringLiteral("elsewhere/socket"));
    EXPECT_EQ(UiViewSocketPath(absolute), absolute);

    QLocalServer planted;
    ASSERT_TRUE(planted.listen(QDir::temp().filePath(name)));
    QLocalServer real;
    ASSERT_TRUE(real.listen(runtime.filePath(name)));
    testing::ScriptedPrompts prompts;
    LogFile log(prompts, '.');
    testing::RecordingSink sink;
    UiViewLink link(log, sink);
    link.setName(name);
    link.Open();
    ASSERT_TRUE(real.waitForNewConnection(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.isConnected(); }, 10000));
    EXPECT_FALSE(planted.hasPendingConnections());
}

TEST(UiViewPublisher, KeepsTheNewest1000TextsForTheFirstProgramThatConnects)
{
    const RuntimeFolder runtime;
    const QString name = UniqueName();
    PublisherRun publisher(name);
    ASSERT_TRUE(publisher.start());
    QByteArray input;
    for (int i = 0; i < 1005; ++i)
        input += " N" + QByteArray::number(i) + ">APRS:\r\n!4903.50N/07201.75W-\r\n" + '\0';
    publisher.write(input);
    publisher.endInput();
    ASSERT_TRUE(publisher.said("1000 texts wait")) << publisher.saidSoFar().toStdString();
    EXPECT_TRUE(publisher.saidSoFar().contains("newest 1000"));

    QLocalSocket client;
    client.connectToServer(runtime.filePath(name));
    ASSERT_TRUE(client.waitForConnected(10000));
    QByteArray received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += client.readAll();
            return client.state() == QLocalSocket::UnconnectedState;
        },
        10000));
    received += client.readAll();
    const QList<QByteArray> texts = received.split('\0');
    ASSERT_EQ(texts.size(), 1001); // the last NUL leaves an empty piece
    EXPECT_EQ(texts.front(), " N5>APRS:\r\n!4903.50N/07201.75W-\r\n");
    EXPECT_EQ(texts[999], " N1004>APRS:\r\n!4903.50N/07201.75W-\r\n");
    EXPECT_EQ(publisher.exitCode(), 0);
}

TEST(UiViewPublisher, StaysServingAfterItsInputWhenAskedTo)
{
    const RuntimeFolder runtime;
    const QString name = UniqueName();
    PublisherRun publisher(name, {QStringLiteral("--stay")});
    ASSERT_TRUE(publisher.start());
    publisher.write(kFormA + '\0');
    publisher.endInput();
    ASSERT_TRUE(publisher.said("end of input"));
    QByteArray received;
    {
        QLocalSocket first;
        first.connectToServer(runtime.filePath(name));
        ASSERT_TRUE(first.waitForConnected(10000));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (received += first.readAll()).size() > kFormA.size(); }, 10000));
    }
    EXPECT_EQ(received, kFormA + '\0');
    // Everything is handed over, and it still serves the next program.
    QLocalSocket second;
    second.connectToServer(runtime.filePath(name));
    EXPECT_TRUE(second.waitForConnected(10000));
    EXPECT_EQ(publisher.process().state(), QProcess::Running);
}

// Reads what has arrived at `client` until it holds `count` bytes.
bool Receive(QLocalSocket &client, QByteArray &into, qsizetype count)
{
    return QTest::qWaitFor(
        [&] {
            into += client.readAll();
            return into.size() >= count;
        },
        10000);
}

TEST(UiViewPublisher, ASecondPublisherRefusesAndTheFirstKeepsServingItsClient)
{
    const RuntimeFolder runtime;
    const QString name = UniqueName();
    PublisherRun first(name);
    ASSERT_TRUE(first.start());
    const QByteArray serving = ("serving " + runtime.filePath(name)).toUtf8();
    EXPECT_TRUE(first.said(serving.constData())) << first.saidSoFar().toStdString();
    // The socket is in the runtime folder, and nothing under its name in the shared one.
    EXPECT_TRUE(QFile::exists(runtime.filePath(name)));
    EXPECT_FALSE(QFile::exists(QDir::temp().filePath(name)));
    QLocalSocket client;
    client.connectToServer(runtime.filePath(name));
    ASSERT_TRUE(client.waitForConnected(10000));

    PublisherRun second(name);
    second.process().start(QStringLiteral(UIVIEW_PUBLISH_PROGRAM), {QStringLiteral("--name"), name});
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.saidSoFar().contains("another publisher already serves"))
        << second.saidSoFar().toStdString();

    // The first still serves its client.
    EXPECT_EQ(first.process().state(), QProcess::Running);
    first.write(kFormA + '\0');
    QByteArray received;
    ASSERT_TRUE(Receive(client, received, kFormA.size() + 1));
    EXPECT_EQ(received, kFormA + '\0');
    // And its socket file: with the second gone, only the first can answer there.
    QLocalSocket later;
    later.connectToServer(runtime.filePath(name));
    EXPECT_TRUE(later.waitForConnected(10000));
}

TEST(UiViewPublisher, TakesOverTheSocketOfOneThatDied)
{
    const RuntimeFolder runtime;
    const QString name = UniqueName();
    PublisherRun first(name);
    ASSERT_TRUE(first.start());
    // Killed, it leaves its socket and its lock behind.
    first.process().kill();
    ASSERT_TRUE(first.process().waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(runtime.filePath(name)));
    PublisherRun second(name);
    ASSERT_TRUE(second.start()) << second.saidSoFar().toStdString();
    QLocalSocket client;
    client.connectToServer(runtime.filePath(name));
    ASSERT_TRUE(client.waitForConnected(10000));
    second.write(kFormA + '\0');
    QByteArray received;
    ASSERT_TRUE(Receive(client, received, kFormA.size() + 1));
    EXPECT_EQ(received, kFormA + '\0');
}

// The built program, its settings naming the publication, fed through a pipe into uiview-publish.
// Given the same runtime folder, the program and the publisher meet there under the bare name.
TEST(UiViewProgram, ATextPipedIntoThePublisherIsLoggedAsAStationFromUiView)
{
    const RuntimeFolder runtime;
    const QString name = UniqueName();
    PublisherRun publisher(name);
    ASSERT_TRUE(publisher.start());
    publisher.write(kFormA + '\0');
    publisher.endInput();
    ASSERT_TRUE(publisher.said("end of input"));

    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    program.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const QString logName = program.homeFile(QStringLiteral("kepaprs-log.txt"));
    ASSERT_TRUE(program.start(
        {{QStringLiteral("uiview/name"), name}, {QStringLiteral("server/logfilename"), logName}},
        {QStringLiteral("log")}));
    const auto logged = [&] {
        const QByteArray log = ReadFile(logName);
        return log.contains("xxx" + kFormA) && log.contains("UI-View,N0CALL-3,");
    };
    EXPECT_TRUE(QTest::qWaitFor(logged, 20000)) << ReadFile(logName).toStdString();
    EXPECT_EQ(publisher.exitCode(), 0);
}

} // namespace
} // namespace kepaprs
