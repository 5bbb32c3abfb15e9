// The built program as a user watches it: its main window and its map shown on an X server of
// the benchmark's own (1600×1000), fed by a loopback internet server, with a hub client reading
// what it passes on. Plain sockets on threads of their own play the server and the client, so the
// program's figures are its own.
//
// ShownProgram/linesPerSecond:N feeds N lines a second for 30 s after a warm-up that puts a
// thousand stations on the map, and reports the program's share of one core, its CPU time per
// 1,000 lines, its share once the feed stops (idle), and the delay from the server's send to the
// hub client's receipt (p99). ShownProgramMemory feeds 300 lines a second for 10 minutes with the
// database and the hub on, the stations of the first three minutes over and over, and reports the
// resident size every minute.
#include "aprscorpus.h"
#include "freeport.h"
#include "loopback.h"
#include "processstats.h"
#include "programrun.h"
#include "wire/uplinkrules.h"
#include "xserver.h"

#include <QFile>

#include <benchmark/benchmark.h>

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
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using kepaprs::testing::ProgramRun;

using kepaprs::bench::CpuSeconds;
using kepaprs::bench::Loopback;
using kepaprs::bench::ResidentMegabytes;
using kepaprs::bench::SendAll;

// Every line carries its number after its last '#'; the reader stamps each one's arrival.
struct HubReader {
    int fd = -1;
    std::vector<Clock::time_point> arrival;
    std::atomic<bool> stop{false};

    void run()
    {
        kepaprs::bench::ReadLines(fd, stop, [this](const char *begin, const char *lf, Clock::time_point now) {
            const long number = kepaprs::bench::NumberAtEnd(begin, lf);
            if (number >= 0 && static_cast<std::size_t>(number) < arrival.size())
                arrival[static_cast<std::size_t>(number)] = now;
        });
    }
};

// The program, its X server, the internet server it logs in to and a hub client.
class ShownProgram {
public:
    explicit ShownProgram(const QStringList &extraKeywords) : m_program(QStringLiteral(KEPAPRS_PROGRAM))
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(m_listener, 1);
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        if (!m_x.running()) {
            m_error = "no X server: " + m_x.error().toStdString();
            return;
        }
        const quint16 hubPort = kepaprs::testing::FreeTcpPort();
        m_program.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_program.setEnvironment(QStringLiteral("DISPLAY"), m_x.display());
        m_program.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString server = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
        if (!m_program.start(
                {{QStringLiteral("server/servername"), server},
                 {QStringLiteral("server/serveruser"), QStringLiteral("N0CALL 13023")},
                 {QStringLiteral("hub/port"), hubPort}},
                QStringList{QStringLiteral("connect"), QStringLiteral("hub"), QStringLiteral("nodump")} +
                    extraKeywords)) {
            m_error = "the program did not start";
            return;
        }
        pollfd wait{m_listener, POLLIN, 0};
        if (poll(&wait, 1, 30000) <= 0) {
            m_error = "the program did not connect to the server";
            return;
        }
        m_server = accept(m_listener, nullptr, nullptr);
        const sockaddr_in hub = Loopback(hubPort);
        for (int attempt = 0; attempt < 100 && m_reader.fd < 0; ++attempt) {
            m_reader.fd = socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(m_reader.fd, reinterpret_cast<const sockaddr *>(&hub), sizeof hub) == 0)
                break;
            close(m_reader.fd);
            m_reader.fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (m_reader.fd < 0)
            m_error = "the hub did not answer";
    }

    ~ShownProgram()
    {
        m_reader.stop = true;
        if (m_readerThread.joinable())
            m_readerThread.join();
        for (int fd : {m_reader.fd, m_server, m_listener})
            if (fd >= 0)
                close(fd);
    }

    const std::string &error() const { return m_error; }
    qint64 pid() { return m_program.process().processId(); }

    // `count` numbered lines, the corpus's first `distinct` over and over, and room to stamp each
    // one's send and arrival.
    void prepare(std::size_t count, std::size_t distinct = 0)
    {
        kepaprs::bench::CorpusOptions options;
        options.lines = distinct > 0 ? distinct : count;
        const std::vector<std::string> corpus = kepaprs::bench::MakeAprsCorpus(options);
        m_lines.clear();
        for (std::size_t i = 0; i < count; ++i)
            m_lines.push_back(corpus[i % corpus.size()] + " #" + std::to_string(i) + "\r\n");
        // The hub passes on the server's packets only: its comments and malformed lines stay here.
        m_packet.clear();
        for (const std::string &line : m_lines)
            m_packet.push_back(kepaprs::IsPacket(std::string_view(line).substr(0, line.size() - 2)));
        m_sent.assign(m_lines.size(), {});
        m_reader.arrival.assign(m_lines.size(), {});
        m_readerThread = std::thread([this] { m_reader.run(); });
    }

    // Sends lines [first, last) at `rate` a second, in batches every 10 ms as a server's stream
    // brings them; `each` is called with every line sent.
    template <typename Each> std::size_t feed(std::size_t first, std::size_t last, long rate, Each each)
    {
        const auto begin = Clock::now();
        std::size_t next = first;
        for (long tick = 1; next < last; ++tick) {
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(10 * tick));
            const auto due = std::min(last, first + static_cast<std::size_t>(rate * tick / 100));
            std::string batch;
            const auto now = Clock::now();
            for (; next < due; ++next) {
                m_sent[next] = now;
                batch += m_lines[next];
                each(m_lines[next]);
            }
            if (!SendAll(m_server, batch))
                break;
        }
        return next;
    }
    std::size_t feed(std::size_t first, std::size_t last, long rate)
    {
        return feed(first, last, rate, [](const std::string &) {});
    }

    // The delay to the hub client of lines [first, last) in milliseconds, p99; and how many never came.
    std::pair<double, std::size_t> p99(std::size_t first, std::size_t last) const
    {
        std::vector<double> delays;
        std::size_t lost = 0;
        for (std::size_t i = first; i < last; ++i) {
            if (!m_packet[i])
                continue;
            if (m_reader.arrival[i] == Clock::time_point{}) {
                ++lost;
                continue;
            }
            delays.push_back(
                std::chrono::duration<double, std::milli>(m_reader.arrival[i] - m_sent[i]).count());
        }
        if (delays.empty())
            return {0, lost};
        std::sort(delays.begin(), delays.end());
        return {delays[delays.size() * 99 / 100], lost};
    }

private:
    kepaprs::testing::XServer m_x{1600, 1000};
    ProgramRun m_program;
    int m_listener = -1;
    int m_server = -1;
    HubReader m_reader;
    std::thread m_readerThread;
    std::vector<std::string> m_lines;
    std::vector<Clock::time_point> m_sent;
    std::vector<bool> m_packet; // which lines the hub passes on
    std::string m_error;
};

void BM_ShownProgram(benchmark::State &state)
{
    const long rate = state.range(0);
    constexpr int kSeconds = 30;
    constexpr std::size_t kWarmUp = 5000; // over a thousand of the corpus's stations
    ShownProgram program({});
    if (!program.error().empty()) {
        state.SkipWithError(program.error().c_str());
        return;
    }
    const std::size_t measured = static_cast<std::size_t>(rate) * kSeconds;
    program.prepare(kWarmUp + measured);
    program.feed(0, kWarmUp, 2500);
    std::this_thread::sleep_for(std::chrono::seconds(3));

    for (auto _ : state) {
        const double before = CpuSeconds(program.pid());
        const auto begin = Clock::now();
        const std::size_t sent = program.feed(kWarmUp, kWarmUp + measured, rate);
        const double busy = CpuSeconds(program.pid()) - before;
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);
        std::this_thread::sleep_for(std::chrono::seconds(2)); // the last lines arrive
        const double idleBefore = CpuSeconds(program.pid());
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double idle = CpuSeconds(program.pid()) - idleBefore;
        const auto [p99, lost] = program.p99(kWarmUp, sent);
        state.counters["core_share_pct"] = 100 * busy / seconds;
        state.counters["cpu_ms_per_1000_lines"] = 1000 * busy / (static_cast<double>(sent - kWarmUp) / 1000);
        state.counters["idle_share_pct"] = 100 * idle / 10;
        state.counters["p99_ms"] = p99;
        state.counters["lost"] = static_cast<double>(lost);
    }
}
BENCHMARK(BM_ShownProgram)
    ->ArgName("linesPerSecond")
    ->Arg(300)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_ShownProgramMemory(benchmark::State &state)
{
    constexpr long kRate = 300;
    constexpr int kMinutes = 10;
    ShownProgram program({QStringLiteral("database")});
    if (!program.error().empty()) {
        state.SkipWithError(program.error().c_str());
        return;
    }
    const std::size_t perMinute = kRate * 60;
    // The same stations over and over after the first three minutes: from then on the table
    // holds what it will hold, and so should the memory.
    program.prepare(perMinute * kMinutes, perMinute * 3);
    std::set<std::string> stations;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (int minute = 1; minute <= kMinutes; ++minute) {
            program.feed(perMinute * (minute - 1), perMinute * minute, kRate, [&](const std::string &line) {
                // Raw sentences carry no sender: they make no station.
                if (const auto arrow = line.find('>'); arrow != std::string::npos)
                    stations.insert(line.substr(0, arrow));
            });
            const double rss = ResidentMegabytes(program.pid());
            std::fprintf(stderr, "minute %2d: %6.1f MB resident, %zu stations heard\n", minute, rss,
                         stations.size());
            state.counters["rss_mb_minute_" + std::to_string(minute)] = rss;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
    state.counters["stations"] = static_cast<double>(stations.size());
}
BENCHMARK(BM_ShownProgramMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
