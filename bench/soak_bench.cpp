// The built program for a set time as a club's gateway runs it, day and night: both windows shown
// on an X server of the soak's own; a loopback internet server sending the full feed (300 lines a
// second from the corpus, new stations joining for the first quarter of the run); Dire Wolf as a
// KISS TNC on TCP, decoding packets off generated audio; aprx as an IGate and two plain clients on
// the hub; recording to SQLite, the log and the KML on.
//
//   soak_bench [--minutes N] [--rate LINES_PER_SECOND]
//
// Every minute it prints the program's resident memory, its share of a core, the lines in and out,
// the hub clients' delays (p50/p99) and the database's rows. At the end it says whether anything
// was lost: every packet the server sent must reach both hub clients, every packet Dire Wolf and
// aprx brought in must reach them too, and the database must hold every position it should
// (worked out here with the program's own decoder). Exit status 0 when nothing was lost, 1 when
// something was, 77 when a program it needs is missing.
#include "aprscorpus.h"
#include "decode/coordinates.h"
#include "decode/packetdecoder.h"
#include "freeport.h"
#include "loopback.h"
#include "peerscript.h"
#include "processstats.h"
#include "programrun.h"
#include "wire/uplinkrules.h"
#include "xserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using kepaprs::bench::CpuSeconds;
using kepaprs::bench::Loopback;
using kepaprs::bench::NumberAtEnd;
using kepaprs::bench::ReadLines;
using kepaprs::bench::ResidentMegabytes;
using kepaprs::bench::SendAll;

// Line numbers: the server's from 0, what aprx gates and what Dire Wolf decodes in ranges of
// their own, so a hub client tells every source apart.
constexpr long kIgateBase = 100000000;
constexpr long kRadioBase = 200000000;
constexpr int kSkipped = 77;

int ListenOnLoopback()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(fd, 4);
    return fd;
}

std::uint16_t PortOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

// A hub client that logs in receive-only, as plain APRS clients do, and stamps the arrival of
// every numbered line.
class HubReader {
public:
    explicit HubReader(std::size_t serverLines) : m_arrival(serverLines) {}
    ~HubReader() { stop(); }

    bool start(std::uint16_t port)
    {
        const sockaddr_in hub = Loopback(port);
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&hub), sizeof hub) != 0)
            return false;
        if (!SendAll(m_fd, "user N0CALL pass -1 vers soak 1\r\n"))
            return false;
        m_thread = std::thread([this] { run(); });
        return true;
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    bool connected() const { return !m_closed; }
    std::size_t lines() const { return m_lines; }
    Clock::time_point arrival(std::size_t number) const
    {
        std::lock_guard lock(m_mutex);
        return m_arrival[number];
    }
    std::size_t others(long base) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<std::size_t>(std::count_if(
            m_others.begin(), m_others.end(), [base](long n) { return n >= base && n < base + kIgateBase; }));
    }

private:
    void run()
    {
        const bool stopped =
            ReadLines(m_fd, m_stop, [this](const char *begin, const char *lf, Clock::time_point now) {
                std::lock_guard lock(m_mutex);
                ++m_lines;
                const long number = NumberAtEnd(begin, lf);
                if (number >= 0 && static_cast<std::size_t>(number) < m_arrival.size())
                    m_arrival[static_cast<std::size_t>(number)] = now;
                else if (number >= kIgateBase)
                    m_others.push_back(number);
            });
        m_closed = !stopped;
    }

    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closed{false};
    std::atomic<std::size_t> m_lines{0};
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_arrival;
    std::vector<long> m_others;
};

// A peer the program connects to: a listener on a loopback port the system picks, the one
// connection it takes, and a thread of its own that serves it. A derived peer calls stop() in its
// own destructor, before the members its thread uses go.
class PeerThread {
public:
    PeerThread() : m_listener(ListenOnLoopback()) {}
    virtual ~PeerThread()
    {
        stop();
        for (const int fd : {m_client, m_listener})
            if (fd >= 0)
                close(fd);
    }
    PeerThread(const PeerThread &) = delete;
    PeerThread &operator=(const PeerThread &) = delete;
    std::uint16_t port() const { return PortOf(m_listener); }

protected:
    // Takes the connection; false when none came within `timeoutMs` or the peer is stopping.
    bool acceptClient(int timeoutMs)
    {
        pollfd wait{m_listener, POLLIN, 0};
        for (int waited = 0; !m_stop && waited < timeoutMs; waited += 100)
            if (poll(&wait, 1, 100) > 0) {
                m_client = ::accept(m_listener, nullptr, nullptr);
                return m_client >= 0;
            }
        return false;
    }
    template <typename Run> void startThread(Run run) { m_thread = std::thread(std::move(run)); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    int m_client = -1;
    std::atomic<bool> m_stop{false};

private:
    int m_listener = -1;
    std::thread m_thread;
};

// The internet server: takes the program's connection, greets it, and sends the feed at its rate
// in batches every 10 ms as a server's stream brings them; what the program sends is read and
// dropped.
class FeedServer : public PeerThread {
public:
    explicit FeedServer(const std::vector<std::string> &lines) : m_lines(lines), m_sent(lines.size()) {}
    ~FeedServer() override { stop(); }
    bool accept(int timeoutMs)
    {
        return acceptClient(timeoutMs) && SendAll(m_client, "# soak server 1.0\r\n");
    }
    void start(long rate)
    {
        startThread([this, rate] { run(rate); });
    }
    std::size_t sent() const { return m_next; }
    Clock::time_point sentAt(std::size_t number) const { return m_sent[number]; }

private:
    void run(long rate)
    {
        const auto begin = Clock::now();
        std::vector<char> discard(64 * 1024);
        for (long tick = 1; !m_stop && m_next < m_lines.size(); ++tick) {
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(10 * tick));
            while (recv(m_client, discard.data(), discard.size(), MSG_DONTWAIT) > 0) {
            }
            const auto due = std::min(m_lines.size(), static_cast<std::size_t>(rate * tick / 100));
            std::string batch;
            const auto now = Clock::now();
            std::size_t next = m_next;
            for (; next < due; ++next) {
                m_sent[next] = now;
                batch += m_lines[next];
            }
            if (!SendAll(m_client, batch))
                return;
            m_next = next;
        }
    }

    const std::vector<std::string> &m_lines;
    std::vector<Clock::time_point> m_sent;
    std::atomic<std::size_t> m_next{0};
};

// What aprx hears "on the air": its TNC2 port, a line a second, each a new position.
class Tnc2Feeder : public PeerThread {
public:
    Tnc2Feeder()
    {
        startThread([this] { run(); });
    }
    ~Tnc2Feeder() override { stop(); }
    std::size_t sent() const { return m_sent; }

private:
    void run()
    {
        if (!acceptClient(24 * 3600 * 1000))
            return;
        for (long n = 0; !m_stop; ++n) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "AX%ld>APRS,WIDE1-1:!%02ld%02ld.%02ldN/00%03ld.00E-igate #%ld\r\n", n % 1000,
                          10 + n % 70, n % 60, n % 100, n % 180, kIgateBase + n);
            if (!SendAll(m_client, line))
                return;
            m_sent = static_cast<std::size_t>(n + 1);
            for (int i = 0; i < 10 && !m_stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::atomic<std::size_t> m_sent{0};
};

// The rows the database should hold for lines of one source, in the order heard: a position that
// differs from the station's last one makes a row, the same position none.
class ExpectedRows {
public:
    void heard(const std::string &line)
    {
        if (kepaprs::FaultOf(line) != kepaprs::LineFault::None)
            return;
        std::string copy = line;
        m_decoder.DecodePacketLine(copy);
        const kepaprs::DecodedPacket &packet = m_decoder.packet();
        if (!packet.PositionValid)
            return;
        std::string key = packet.Source;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
        const std::pair position{
            kepaprs::CoordinateToDecimal(packet.LatDegrees, packet.LatMinutes, packet.LatSeconds),
            kepaprs::CoordinateToDecimal(packet.LonDegrees, packet.LonMinutes, packet.LonSeconds)};
        auto [at, added] = m_last.try_emplace(key, position);
        if (added || at->second != position) {
            at->second = position;
            ++m_rows;
            ++m_rowsOf[key];
        }
    }
    std::size_t rows() const { return m_rows; }
    const std::unordered_map<std::string, std::size_t> &rowsOf() const { return m_rowsOf; }
    std::size_t stations() const { return m_last.size(); }

private:
    kepaprs::PacketDecoder m_decoder;
    std::unordered_map<std::string, std::pair<double, double>> m_last;
    std::size_t m_rows = 0;
    std::unordered_map<std::string, std::size_t> m_rowsOf;
};

// The rows of each callsign the database holds, the names in upper case.
std::unordered_map<std::string, std::size_t> RowsByCallsign(const QString &file)
{
    std::unordered_map<std::string, std::size_t> rows;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("soak"));
        reader.setDatabaseName(file);
        reader.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        QSqlQuery query(reader);
        if (reader.open() && query.exec(QStringLiteral(
                                 R"(SELECT UPPER("Callsign"), COUNT(*) FROM "tblPositions" GROUP BY 1)")))
            while (query.next())
                rows[query.value(0).toString().toStdString()] = query.value(1).toULongLong();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("soak"));
    return rows;
}

long DatabaseRows(const QString &file)
{
    long rows = -1;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("soak"));
        reader.setDatabaseName(file);
        reader.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        QSqlQuery query(reader);
        if (reader.open() && query.exec(QStringLiteral(R"(SELECT COUNT(*) FROM "tblPositions")")) &&
            query.next())
            rows = query.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("soak"));
    return rows;
}

// p50 and p99 of the delays from the server's send to a client's receipt, in milliseconds.
std::pair<double, double> Delays(const FeedServer &server, const HubReader &reader, std::size_t first,
                                 std::size_t last, const std::vector<bool> &served)
{
    std::vector<double> delays;
    for (std::size_t i = first; i < last; ++i) {
        if (!served[i] || reader.arrival(i) == Clock::time_point{})
            continue;
        delays.push_back(
            std::chrono::duration<double, std::milli>(reader.arrival(i) - server.sentAt(i)).count());
    }
    if (delays.empty())
        return {0, 0};
    std::sort(delays.begin(), delays.end());
    return {delays[delays.size() / 2], delays[delays.size() * 99 / 100]};
}

struct Options {
    int minutes = 60;
    long rate = 300;
};

Options ReadOptions(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--minutes"))
            options.minutes = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QStringLiteral("--rate"))
            options.rate = std::max(1L, arguments[i + 1].toLong());
    }
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = ReadOptions(QCoreApplication::arguments());
    QStringList notInstalled = kepaprs::testing::XServer::missingTools();
    const std::string missingPeers = kepaprs::testing::MissingPrograms(
        {QStringLiteral("direwolf"), QStringLiteral("gen_packets"), QStringLiteral("aprx")});
    if (!missingPeers.empty())
        notInstalled << QString::fromStdString(missingPeers);
    if (!notInstalled.isEmpty()) {
        std::fprintf(stderr, "soak: not installed: %s\n",
                     qPrintable(notInstalled.join(QStringLiteral(", "))));
        return kSkipped;
    }

    // The feed: the corpus's senders join over the first quarter of the run, then stay.
    const std::size_t total =
        static_cast<std::size_t>(options.rate) * 60 * static_cast<std::size_t>(options.minutes);
    kepaprs::bench::CorpusOptions corpus;
    corpus.lines = total;
    corpus.stations = 20000;
    corpus.growOver = total / 4;
    std::vector<std::string> lines = kepaprs::bench::MakeAprsCorpus(corpus);
    std::vector<bool> served(lines.size());
    ExpectedRows expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i] += " #" + std::to_string(i);
        // What the hub passes on from the server: packets a server would send.
        served[i] = kepaprs::IsPacket(lines[i]) && kepaprs::FaultOf(lines[i]) == kepaprs::LineFault::None;
        expected.heard(lines[i]);
        lines[i] += "\r\n";
    }

    kepaprs::testing::XServer x(1600, 1000);
    if (!x.running()) {
        std::fprintf(stderr, "soak: no X server: %s\n", qPrintable(x.error()));
        return kSkipped;
    }
    // The peers' configurations and logs, kept for a look afterwards when asked.
    QTemporaryDir peers;
    if (qEnvironmentVariableIsSet("KEPAPRS_SOAK_KEEP")) {
        peers.setAutoRemove(false);
        std::printf("soak: the peers' files are in %s\n", qPrintable(peers.path()));
    }
    FeedServer server(lines);
    const std::uint16_t serverPort = server.port();
    Tnc2Feeder heard;
    const std::uint16_t tnc2Port = heard.port();
    const quint16 hubPort = kepaprs::testing::FreeTcpPort();
    const quint16 kissPort = kepaprs::testing::FreeTcpPort();
    const QString direwolf = peers.filePath(QStringLiteral("direwolf"));
    std::string said;
    if (kepaprs::testing::RunPeerScript(QStringLiteral("direwolf-peer.sh"),
                                        {QStringLiteral("start"), QStringLiteral("--dir"), direwolf,
                                         QStringLiteral("--kiss"), QString::number(kissPort)},
                                        60000, said) != 0) {
        std::fprintf(stderr, "soak: Dire Wolf did not start:\n%s\n", said.c_str());
        return 1;
    }

    kepaprs::testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    program.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setEnvironment(QStringLiteral("DISPLAY"), x.display());
    program.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString database = program.homeFile(QStringLiteral("soak.sqlite"));
    const QString log = program.homeFile(QStringLiteral("soak-log.txt"));
    const QString kml = program.homeFile(QStringLiteral("soak.kml"));
    if (!program.start({{QStringLiteral("server/servername"), QStringLiteral("127.0.0.1:%1").arg(serverPort)},
                        {QStringLiteral("server/serveruser"), QStringLiteral("N0CALL 13023")},
                        {QStringLiteral("server/databasefilename"), database},
                        {QStringLiteral("server/logfilename"), log},
                        {QStringLiteral("mappoint/kmlfile"), kml},
                        {QStringLiteral("serial/port"), 3},
                        {QStringLiteral("ports/COM3"), QStringLiteral("tcp:127.0.0.1:%1").arg(kissPort)},
                        {QStringLiteral("hub/port"), hubPort},
                        {QStringLiteral("hub/address"), QStringLiteral("127.0.0.1")},
                        {QStringLiteral("hub/logintimeout"), 86400}},
                       {QStringLiteral("connect"), QStringLiteral("hub"), QStringLiteral("tnc"),
                        QStringLiteral("kiss"), QStringLiteral("database"), QStringLiteral("nodump")})) {
        std::fprintf(stderr, "soak: the program did not start\n");
        return 1;
    }
    if (!server.accept(30000)) {
        std::fprintf(stderr, "soak: the program did not connect to its server\n");
        return 1;
    }
    std::vector<std::unique_ptr<HubReader>> readers;
    for (int i = 0; i < 2; ++i) {
        auto reader = std::make_unique<HubReader>(lines.size());
        if (!QTest::qWaitFor([&] { return reader->start(hubPort); }, 30000)) {
            std::fprintf(stderr, "soak: the hub did not answer\n");
            return 1;
        }
        readers.push_back(std::move(reader));
    }
    if (kepaprs::testing::RunPeerScript(
            QStringLiteral("aprx-peer.sh"),
            {QStringLiteral("start"), QStringLiteral("--dir"), peers.filePath(QStringLiteral("aprx")),
             QStringLiteral("--is"), QStringLiteral("127.0.0.1:%1").arg(hubPort),
             QStringLiteral("--tnc2-tcp"), QStringLiteral("127.0.0.1:%1").arg(tnc2Port)},
            120000, said) != 0) {
        std::fprintf(stderr, "soak: aprx did not start:\n%s\n", said.c_str());
        return 1;
    }
    // The log and the KML, switched on from the menus as a user does: their keywords would also
    // keep unmonitored stations off the map and start the Rino download. Without a window manager
    // the keyboard follows the pointer's click.
    qputenv("DISPLAY", x.display().toLocal8Bit());
    const bool clicked = QTest::qWaitFor(
        [] {
            return kepaprs::testing::xdotool(
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                 QStringLiteral("^KepAPRS$"), QStringLiteral("mousemove"), QStringLiteral("--window"),
                 QStringLiteral("%1"), QStringLiteral("200"), QStringLiteral("300"), QStringLiteral("click"),
                 QStringLiteral("1")});
        },
        30000);
    if (!clicked)
        std::fprintf(stderr, "soak: the main window was not found; the log and the KML stay off\n");
    for (const auto &[menu, item] : {std::pair{"alt+o", "l"}, std::pair{"alt+i", "m"}}) {
        QTest::qWait(500);
        kepaprs::testing::xdotool({QStringLiteral("key"), QString::fromLatin1(menu)});
        QTest::qWait(500);
        kepaprs::testing::xdotool({QStringLiteral("key"), QString::fromLatin1(item)});
    }

    std::printf("soak: %d minutes at %ld lines a second, %zu stations in the feed; program %lld\n",
                options.minutes, options.rate, expected.stations(),
                static_cast<long long>(program.process().processId()));
    std::fflush(stdout);
    const qint64 pid = program.process().processId();
    server.start(options.rate);
    const auto begin = Clock::now();
    double cpuBefore = CpuSeconds(pid);
    std::size_t radioSent = 0;
    std::size_t firstOfMinute = 0;
    for (int minute = 1; minute <= options.minutes; ++minute) {
        const auto end = begin + std::chrono::minutes(minute);
        // A radio packet every ten seconds, each a new position.
        while (Clock::now() < end) {
            if (program.process().state() != QProcess::Running)
                break;
            char line[120];
            std::snprintf(line, sizeof line, "DW%zu>APRS,WIDE1-1:!%02zu%02zu.%02zuS/00%03zu.00W-radio #%ld",
                          radioSent % 100, 10 + radioSent % 70, radioSent % 60, radioSent % 100,
                          radioSent % 180, kRadioBase + static_cast<long>(radioSent));
            if (kepaprs::testing::RunPeerScript(
                    QStringLiteral("direwolf-peer.sh"),
                    {QStringLiteral("send"), QStringLiteral("--dir"), direwolf, QString::fromLatin1(line)},
                    30000, said) == 0) {
                ++radioSent;
                expected.heard(line);
            }
            const auto next = std::min(end, Clock::now() + std::chrono::seconds(10));
            QTest::qWait(static_cast<int>(std::max<long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count())));
        }
        const double cpu = CpuSeconds(pid);
        const std::size_t sent = server.sent();
        const auto [p50, p99] = Delays(server, *readers[0], firstOfMinute, sent, served);
        std::printf(
            "minute %3d: %6.1f MB resident, %4.1f%% of a core, in %zu lines (+%zu radio, +%zu igate), "
            "out %zu and %zu lines, delay p50 %.1f ms p99 %.1f ms, database %ld rows, log %.1f MB, KML %.1f "
            "MB\n",
            minute, ResidentMegabytes(pid), 100 * (cpu - cpuBefore) / 60, sent - firstOfMinute, radioSent,
            heard.sent(), readers[0]->lines(), readers[1]->lines(), p50, p99, DatabaseRows(database),
            static_cast<double>(QFile(log).size()) / (1024 * 1024),
            static_cast<double>(QFile(kml).size()) / (1024 * 1024));
        std::fflush(stdout);
        cpuBefore = cpu;
        firstOfMinute = sent;
        if (program.process().state() != QProcess::Running) {
            std::printf("soak: the program ended\n");
            return 1;
        }
    }

    // The last lines arrive, and the database takes what waits for it.
    QTest::qWait(5000);
    long rows = DatabaseRows(database);
    for (long before = -2; rows != before; QTest::qWait(3000)) {
        before = rows;
        rows = DatabaseRows(database);
    }
    // What aprx gated, as its own log says (it gates only while it is logged in, and not every
    // line it hears): each of those must have reached both clients.
    std::size_t igateSent = 0;
    {
        QFile out(peers.filePath(QStringLiteral("aprx/aprx.out")));
        if (out.open(QIODevice::ReadOnly))
            for (const QByteArray &line : out.readAll().split('\n'))
                if (line.contains(",qAR,N0TEST-11:") && line.contains(" #1")) {
                    ++igateSent;
                    // After the date and the time of the log line.
                    expected.heard(
                        line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1).trimmed().toStdString());
                }
    }
    std::size_t lost = 0;
    for (std::size_t r = 0; r < readers.size(); ++r) {
        std::size_t missing = 0;
        for (std::size_t i = 0; i < server.sent(); ++i)
            missing += served[i] && readers[r]->arrival(i) == Clock::time_point{} ? 1 : 0;
        const std::size_t igate = readers[r]->others(kIgateBase);
        const std::size_t radio = readers[r]->others(kRadioBase);
        std::printf(
            "client %zu: %s, %zu server packets missing, igate %zu of %zu that aprx gated, radio %zu of "
            "%zu\n",
            r + 1, readers[r]->connected() ? "connected" : "DROPPED", missing, igate, igateSent, radio,
            radioSent);
        lost += missing + (readers[r]->connected() ? 0 : 1) + (radio < radioSent ? radioSent - radio : 0) +
                (igate < igateSent ? igateSent - igate : 0);
    }
    // Positions from the server as worked out here, and every radio and igate position heard.
    // Every position heard from every source, as worked out here with the program's decoder.
    const auto shouldHold = static_cast<long>(expected.rows());
    std::printf("database: %ld rows of %ld\n", rows, shouldHold);
    if (rows != shouldHold) {
        lost += 1;
        // Which stations differ, for a look at what went wrong.
        const auto held = RowsByCallsign(database);
        int shown = 0;
        for (const auto &[call, count] : expected.rowsOf()) {
            const auto found = held.find(call);
            const std::size_t has = found == held.end() ? 0 : found->second;
            if (has != count && shown++ < 5)
                std::printf("  %s: %zu rows of %zu\n", call.c_str(), has, count);
        }
        std::size_t igateRows = 0;
        std::size_t radioRows = 0;
        for (const auto &[call, count] : held) {
            igateRows += call.starts_with("AX") ? count : 0;
            radioRows += call.starts_with("DW") ? count : 0;
        }
        std::printf("  igate stations %zu rows, radio stations %zu rows\n", igateRows, radioRows);
    }
    std::printf("soak: %s\n", lost == 0 ? "nothing lost" : "something was lost");
    kepaprs::testing::RunPeerScript(
        QStringLiteral("aprx-peer.sh"),
        {QStringLiteral("stop"), QStringLiteral("--dir"), peers.filePath(QStringLiteral("aprx"))}, 30000,
        said);
    kepaprs::testing::RunPeerScript(QStringLiteral("direwolf-peer.sh"),
                                    {QStringLiteral("stop"), QStringLiteral("--dir"), direwolf}, 30000, said);
    return lost == 0 ? 0 : 1;
}
