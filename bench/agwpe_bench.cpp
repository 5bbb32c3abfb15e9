// Monitored "U" frames from a packet engine through the AGWPE link into the station table, over
// loopback TCP: a thread plays the engine with a plain socket (it waits for the "m" frame, then
// writes a stream of frames), and the program reads, frames, decodes, stores and forwards every
// one on its own thread. Reported as frames per second. The first pass fills the table; the timed
// ones update the stations it holds, as a channel that keeps hearing the same stations does.
#include "agwpeframes.h"
#include "app/appcore.h"
#include "aprscorpus.h"
#include "countingforwarder.h"
#include "fixedclock.h"
#include "scriptedprompts.h"
#include "stations/lineforwarder.h"
#include "wire/agwpeframe.h"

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
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

using kepaprs::bench::CountingForwarder;

// The engine's end: one client, which must ask for monitoring first; then one stream per round.
class Engine {
public:
    explicit Engine(std::string stream) : m_stream(std::move(stream))
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(m_listen, reinterpret_cast<sockaddr *>(&address), size) != 0 || listen(m_listen, 1) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~Engine()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        shutdown(m_listen, SHUT_RDWR);
        if (m_client >= 0)
            shutdown(m_client, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_client >= 0)
            close(m_client);
        close(m_listen);
    }

    void sendRound()
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_requested;
        }
        m_wake.notify_all();
    }

    quint16 port = 0;
    std::atomic<bool> monitoring{false};

private:
    void run()
    {
        m_client = accept(m_listen, nullptr, nullptr);
        if (m_client < 0)
            return;
        char monitor[36];
        std::size_t got = 0;
        while (got < sizeof monitor) {
            const ssize_t n = recv(m_client, monitor + got, sizeof monitor - got, 0);
            if (n <= 0)
                return;
            got += static_cast<std::size_t>(n);
        }
        if (monitor[4] != 'm')
            return;
        monitoring = true;
        for (long sent = 0;;) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_quit || m_requested > sent; });
            if (m_quit)
                return;
            lock.unlock();
            for (std::size_t at = 0; at < m_stream.size();) {
                const ssize_t n = send(m_client, m_stream.data() + at, m_stream.size() - at, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                at += static_cast<std::size_t>(n);
            }
            ++sent;
        }
    }

    std::string m_stream;
    int m_listen = -1;
    std::atomic<int> m_client{-1};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    long m_requested = 0;
    bool m_quit = false;
};

void BM_MonitorFramesIntoTheTable(benchmark::State &state)
{
    kepaprs::bench::CorpusOptions options;
    options.lines = 50000;
    std::string stream;
    long perPass = 0;
    for (const std::string &line : kepaprs::bench::MakeAprsCorpus(options)) {
        const QByteArray frame = kepaprs::testing::MonitorFrame(line);
        std::string built;
        if (frame.isEmpty() || !kepaprs::AgwpeMonitorLine(frame.sliced(36), built))
            continue;
        stream.append(frame.constData(), static_cast<std::size_t>(frame.size()));
        ++perPass; // processLine takes every line, and each then goes on
    }
    Engine engine(stream);
    if (engine.port == 0) {
        state.SkipWithError("no loopback port for the engine");
        return;
    }

    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("agwpe/port"), engine.port);
    kepaprs::testing::ScriptedPrompts prompts;
    kepaprs::testing::FixedClock clock;
    kepaprs::AppCore core(settings, prompts, clock);
    core.Start(QString(), QStringLiteral("kepaprs"));
    CountingForwarder forwarder;
    core.setForwarder(&forwarder);
    core.ProcessCommandLine(QStringLiteral("AGWPE"));
    if (!QTest::qWaitFor([&] { return engine.monitoring.load(); }, 10000)) {
        state.SkipWithError("the link did not ask the engine for monitoring");
        return;
    }

    // Every pass waits in a plain event loop: polling would add its own sleeps.
    QEventLoop loop;
    forwarder.done = [&] { loop.quit(); };
    QTimer limit;
    limit.setSingleShot(true);
    limit.setInterval(60000);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    const auto pass = [&] {
        forwarder.target = forwarder.lines + perPass;
        engine.sendRound();
        limit.start();
        return loop.exec() == 0;
    };
    if (!pass()) {
        state.SkipWithError("the first pass did not arrive within a minute");
        return;
    }
    long frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!pass()) {
            state.SkipWithError("a pass did not arrive within a minute");
            break;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        frames += perPass;
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(perPass);
    state.counters["bytes"] = static_cast<double>(stream.size());
    state.counters["stations"] = static_cast<double>(core.table().count());
}
BENCHMARK(BM_MonitorFramesIntoTheTable)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
