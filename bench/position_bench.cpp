// HTTP position reports end to end on loopback: 8 client threads post one report per connection,
// as phones do, and the program accepts, parses, runs processLine, answers and closes, all on its
// one thread. Clients are plain sockets on other threads, so the program's thread carries only its
// own work. Run it under `taskset -c 0` to keep everything on one core.
#include "app/appcore.h"
#include "fixedclock.h"
#include "links/positionlistener.h"
#include "scriptedprompts.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 8;
constexpr long kRequests = 20000;
constexpr int kStations = 1000;
const std::string kOk = "<html>GPSOK</html>\r\n";

// One report of station `n`, its position moved a little with every report.
std::string Request(long n)
{
    char text[160];
    const long station = n % kStations;
    std::snprintf(text, sizeof text,
                  "GET /GPS?UN=N%ldABC-%ld&PW=x&CDS=!49%02ld.%02ldN/072%02ld.%02ldW>088/%03ld HTTP/1.0\r\n"
                  "Host: kepaprs\r\n\r\n",
                  station / 16, station % 16, station % 60, n % 100, (station / 60) % 60, (n / 100) % 100,
                  n % 200);
    return text;
}

// Connects, sends, reads to the end; true when the answer was the success reply.
bool Post(quint16 port, const std::string &request)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
              send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    std::string reply;
    char buffer[1024];
    for (ssize_t n; ok && (n = read(fd, buffer, sizeof buffer)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return ok && reply.size() >= kOk.size() && reply.compare(reply.size() - kOk.size(), kOk.size(), kOk) == 0;
}

void BM_HttpPositionPosts(benchmark::State &state)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("zerero/port"), 0);
    kepaprs::testing::ScriptedPrompts prompts;
    kepaprs::testing::FixedClock clock;
    kepaprs::AppCore core(settings, prompts, clock);
    core.Start(QStringLiteral("zerero"), QStringLiteral("kepaprs"));
    const quint16 port = core.positionListener().port();
    if (port == 0) {
        state.SkipWithError("the listener did not start");
        return;
    }
    std::vector<std::string> requests;
    for (long n = 0; n < kRequests; ++n)
        requests.push_back(Request(n));

    double seconds = 0;
    long posts = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        std::atomic<long> next{0};
        std::atomic<long> answered{0};
        std::atomic<int> running{kClients};
        const auto begin = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&] {
                for (long n; (n = next++) < kRequests;)
                    if (Post(port, requests[static_cast<std::size_t>(n)]))
                        ++answered;
                if (--running == 0)
                    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
        loop.exec();
        for (std::thread &client : clients)
            client.join();
        const double iteration =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(iteration);
        seconds += iteration;
        posts += kRequests;
        if (answered != kRequests) {
            state.SkipWithError("not every post was answered GPSOK");
            break;
        }
        // The clean-up of the next tick finds nothing left.
        core.cleanupTick();
    }
    if (seconds > 0)
        state.counters["posts_per_s"] = static_cast<double>(posts) / seconds;
    state.counters["stations"] = core.table().count();
}
BENCHMARK(BM_HttpPositionPosts)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
