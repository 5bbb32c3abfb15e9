// Lines from the internet server fanned out by the hub to 100 clients on loopback: each line is
// processed and forwarded with mode 2, as the server link does, and the clients' side (another
// thread, plain sockets, so the program's thread carries only its own work) stamps every line's
// arrival. Reports lines per second through to the last client and the 99th percentile of the
// delay from processing to arrival.
#include "app/appcore.h"
#include "aprscorpus.h"
#include "fixedclock.h"
#include "links/hubserver.h"
#include "scriptedprompts.h"

#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kClients = 100;

// Reads every client socket, counting lines; each line carries its number after the last '#'.
struct Receivers {
    std::vector<int> fds;
    std::vector<std::vector<Clock::time_point>> arrival; // per client, per line number
    std::atomic<long> received{0};
    std::atomic<bool> stop{false};

    void run()
    {
        std::vector<pollfd> polls;
        for (int fd : fds)
            polls.push_back({fd, POLLIN, 0});
        std::vector<std::string> pending(fds.size());
        std::vector<char> buffer(256 * 1024);
        while (!stop) {
            if (poll(polls.data(), polls.size(), 50) <= 0)
                continue;
            const auto now = Clock::now();
            for (std::size_t c = 0; c < polls.size(); ++c) {
                if ((polls[c].revents & POLLIN) == 0)
                    continue;
                const ssize_t n = read(fds[c], buffer.data(), buffer.size());
                if (n <= 0)
                    continue;
                pending[c].append(buffer.data(), static_cast<std::size_t>(n));
                std::size_t start = 0, end;
                while ((end = pending[c].find("\r\n", start)) != std::string::npos) {
                    const std::size_t hash = pending[c].rfind('#', end);
                    if (hash != std::string::npos && hash >= start) {
                        const auto number = std::stoul(pending[c].substr(hash + 1, end - hash - 1));
                        if (number < arrival[c].size())
                            arrival[c][number] = now;
                    }
                    ++received;
                    start = end + 2;
                }
                pending[c].erase(0, start);
            }
        }
    }
};

void BM_HubFanOut(benchmark::State &state)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    kepaprs::testing::ScriptedPrompts prompts;
    kepaprs::testing::FixedClock clock;
    kepaprs::AppCore core(settings, prompts, clock);
    core.Start(QString(), QStringLiteral("kepaprs"));
    core.hub().setHubPort(0);
    core.ProcessCommandLine(QStringLiteral("HUB NODUMP"));
    const quint16 port = core.hub().hubPort();

    kepaprs::bench::CorpusOptions options;
    options.lines = 20000;
    const auto corpus = kepaprs::bench::MakeAprsCorpus(options);
    const long lines = static_cast<long>(corpus.size());

    Receivers receivers;
    for (int c = 0; c < kClients; ++c) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        receivers.fds.push_back(fd);
    }
    if (!QTest::qWaitFor([&] { return core.hub().pool().openCount() == kClients; }, 20000))
        state.SkipWithError("the clients did not connect");
    receivers.arrival.assign(kClients, std::vector<Clock::time_point>(static_cast<std::size_t>(lines)));
    std::thread reader([&] { receivers.run(); });

    std::vector<Clock::time_point> sent(static_cast<std::size_t>(lines));
    std::vector<double> delays;
    double seconds = 0;
    for (auto _ : state) {
        receivers.received = 0;
        const auto begin = Clock::now();
        // Batches as a busy server delivers them: process what arrived, then back to the loop.
        constexpr long kBatch = 200;
        for (long i = 0; i < lines; ++i) {
            std::string line = corpus[static_cast<std::size_t>(i)] + " #" + std::to_string(i);
            const std::string out = line;
            sent[static_cast<std::size_t>(i)] = Clock::now();
            if (core.Processline(line, "TCP Client"))
                core.hub().ForwardLine(out, 2, -1);
            if (i % kBatch == kBatch - 1)
                QCoreApplication::processEvents();
        }
        if (!QTest::qWaitFor([&] { return receivers.received == lines * kClients; }, 60000))
            state.SkipWithError("lines were lost");
        seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        delays.clear();
        for (const auto &perClient : receivers.arrival)
            for (long i = 0; i < lines; ++i)
                delays.push_back(
                    std::chrono::duration<double, std::milli>(perClient[static_cast<std::size_t>(i)] -
                                                              sent[static_cast<std::size_t>(i)])
                        .count());
        state.SetIterationTime(seconds);
    }
    receivers.stop = true;
    reader.join();
    for (int fd : receivers.fds)
        close(fd);

    std::sort(delays.begin(), delays.end());
    state.counters["lines_per_s"] = static_cast<double>(lines) / seconds;
    state.counters["p99_ms"] = delays[delays.size() * 99 / 100];
    state.counters["lost"] = static_cast<double>(lines * kClients - receivers.received);
}
BENCHMARK(BM_HubFanOut)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
