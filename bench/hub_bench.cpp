// Lines from an internet server fanned out by the hub to 100 clients, all on loopback: a feeder
// thread plays the server, the program reads its connection, processes every line and forwards
// it with mode 2, and a reader thread stamps each line's arrival at every client (plain sockets
// on other threads, so the program's thread carries only its own work). Argument 0 sends as fast
// as the program takes it, for lines per second; a rate sends that many lines a second, for the
// delay from the server's send to the last client's receipt (p99 in milliseconds).
#include "app/appcore.h"
#include "aprscorpus.h"
#include "fixedclock.h"
#include "links/hubserver.h"
#include "links/serverclient.h"
#include "loopback.h"
#include "scriptedprompts.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kClients = 100;
constexpr long kLines = 20000;

using kepaprs::bench::Loopback;
using kepaprs::bench::SendAll;

// Reads every client socket; each line carries its number after its last '#'.
struct Receivers {
    std::vector<int> fds;
    std::vector<std::vector<Clock::time_point>> arrival; // per client, per line number
    std::atomic<long> received{0};
    std::atomic<bool> stop{false};
    // Told, from the reader's thread, once every line has arrived everywhere.
    std::atomic<long> target{0};
    QEventLoop *done = nullptr;

    void run()
    {
        std::vector<pollfd> polls;
        for (int fd : fds)
            polls.push_back({fd, POLLIN, 0});
        // Per client: what waits of a line cut by a read.
        std::vector<std::vector<char>> pending(fds.size(), std::vector<char>(64 * 1024));
        std::vector<std::size_t> held(fds.size(), 0);
        while (!stop) {
            if (poll(polls.data(), polls.size(), 50) <= 0)
                continue;
            const auto now = Clock::now();
            for (std::size_t c = 0; c < polls.size(); ++c) {
                if ((polls[c].revents & POLLIN) == 0)
                    continue;
                std::vector<char> &text = pending[c];
                const ssize_t n = read(fds[c], text.data() + held[c], text.size() - held[c]);
                if (n <= 0)
                    continue;
                const char *begin = text.data();
                const char *end = begin + held[c] + n;
                long lines = 0;
                for (const char *lf; (lf = static_cast<const char *>(std::memchr(begin, '\n', end - begin)));
                     begin = lf + 1) {
                    const long number = kepaprs::bench::NumberAtEnd(begin, lf);
                    if (number >= 0 && static_cast<std::size_t>(number) < arrival[c].size())
                        arrival[c][static_cast<std::size_t>(number)] = now;
                    ++lines;
                }
                held[c] = static_cast<std::size_t>(end - begin);
                std::memmove(text.data(), begin, held[c]);
                if (lines > 0 && (received += lines) == target)
                    QMetaObject::invokeMethod(done, &QEventLoop::quit, Qt::QueuedConnection);
            }
        }
    }
};

void BM_ServerLinesFannedOutByTheHub(benchmark::State &state)
{
    const long rate = state.range(0); // lines a second; 0: as fast as they are taken
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    kepaprs::testing::ScriptedPrompts prompts;
    kepaprs::testing::FixedClock clock;
    kepaprs::AppCore core(settings, prompts, clock);

    // The internet server: a listening socket the feeder thread serves.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    settings.setValue(QStringLiteral("server/servername"),
                      QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port)));

    core.Start(QString(), QStringLiteral("kepaprs"));
    core.hub().setHubPort(0);
    core.ProcessCommandLine(QStringLiteral("HUB NODUMP CONNECT"));
    const int server = accept(listener, nullptr, nullptr);

    Receivers receivers;
    std::thread connecting([&] {
        for (int c = 0; c < kClients; ++c) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in hub = Loopback(core.hub().hubPort());
            connect(fd, reinterpret_cast<const sockaddr *>(&hub), sizeof hub);
            receivers.fds.push_back(fd);
        }
    });
    const bool ready = QTest::qWaitFor(
        [&] {
            return core.hub().pool().openCount() == kClients &&
                   core.serverClient().state() == kepaprs::ServerClient::State::Connected;
        },
        30000);
    connecting.join();
    if (!ready) {
        state.SkipWithError("the clients or the server link did not connect");
        return;
    }

    kepaprs::bench::CorpusOptions options;
    options.lines = kLines;
    const auto corpus = kepaprs::bench::MakeAprsCorpus(options);
    std::vector<std::string> lines;
    for (long i = 0; i < kLines; ++i)
        lines.push_back(corpus[static_cast<std::size_t>(i)] + " #" + std::to_string(i) + "\r\n");
    receivers.arrival.assign(kClients, std::vector<Clock::time_point>(static_cast<std::size_t>(kLines)));
    std::thread reader([&] { receivers.run(); });

    std::vector<Clock::time_point> sent(static_cast<std::size_t>(kLines));
    std::vector<double> delays;
    double seconds = 0;
    for (auto _ : state) {
        receivers.received = 0;
        // A real event loop, as the program runs: waiting by polling would add its own sleeps to
        // every line's delay.
        QEventLoop loop;
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        receivers.done = &loop;
        receivers.target = kLines * kClients;
        const auto begin = Clock::now();
        std::thread feeder([&] {
            // Whole lines in batches as a server's stream brings them.
            constexpr long kBatch = 50;
            for (long i = 0; i < kLines; i += kBatch) {
                if (rate > 0)
                    std::this_thread::sleep_until(begin + std::chrono::microseconds(i * 1000000 / rate));
                std::string batch;
                const auto now = Clock::now();
                for (long j = i; j < std::min(kLines, i + kBatch); ++j) {
                    sent[static_cast<std::size_t>(j)] = now;
                    batch += lines[static_cast<std::size_t>(j)];
                }
                SendAll(server, batch);
            }
        });
        loop.exec();
        const bool all = receivers.received == kLines * kClients;
        feeder.join();
        if (!all) {
            state.SkipWithError("lines were lost");
            break;
        }
        seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);
        delays.clear();
        for (long i = 0; i < kLines; ++i) {
            Clock::time_point last = sent[static_cast<std::size_t>(i)];
            for (const auto &perClient : receivers.arrival)
                last = std::max(last, perClient[static_cast<std::size_t>(i)]);
            delays.push_back(
                std::chrono::duration<double, std::milli>(last - sent[static_cast<std::size_t>(i)]).count());
        }
    }
    receivers.stop = true;
    reader.join();
    for (int fd : receivers.fds)
        close(fd);
    close(server);
    close(listener);
    if (delays.empty())
        return;
    std::sort(delays.begin(), delays.end());
    state.counters["lines_per_s"] = static_cast<double>(kLines) / seconds;
    state.counters["p50_ms"] = delays[delays.size() / 2];
    state.counters["p99_ms"] = delays[delays.size() * 99 / 100];
}
BENCHMARK(BM_ServerLinesFannedOutByTheHub)
    ->ArgName("linesPerSecond")
    ->Arg(0)
    ->Arg(20000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
