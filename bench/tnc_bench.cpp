// KISS frames from a pseudo-terminal through the TNC link into the station table: the simulated
// TNC writes a stream of frames, and the program reads, decodes, stores and forwards every one on
// the same thread. Reported as frames per second. The first pass fills the table; the timed ones
// update the stations it holds, as a channel that keeps hearing the same stations does.
#include "app/appcore.h"
#include "aprscorpus.h"
#include "countingforwarder.h"
#include "fixedclock.h"
#include "pseudoterminal.h"
#include "scriptedprompts.h"
#include "stations/lineforwarder.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

namespace {

using kepaprs::bench::CountingForwarder;

void BM_KissFramesIntoTheTable(benchmark::State &state)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    kepaprs::testing::ScriptedPrompts prompts;
    kepaprs::testing::FixedClock clock;
    kepaprs::AppCore core(settings, prompts, clock);
    kepaprs::testing::PseudoTerminal pty;
    settings.setValue(QStringLiteral("ports/COM1"), pty.name());
    core.Start(QString(), QStringLiteral("kepaprs"));
    CountingForwarder forwarder;
    core.setForwarder(&forwarder);
    core.ProcessCommandLine(QStringLiteral("KISS TNC"));

    kepaprs::bench::CorpusOptions options;
    options.lines = 50000;
    const std::string stream = kepaprs::bench::MakeKissStream(kepaprs::bench::MakeAprsCorpus(options));
    const QByteArrayView bytes(stream.data(), static_cast<qsizetype>(stream.size()));
    // One pass to learn how many frames are long enough to be packets and so are forwarded.
    pty.write(bytes);
    if (!QTest::qWaitFor(
            [&] {
                return pty.bytesToWrite() == 0 && pty.unreadByPort() == 0 &&
                       core.tnc().MSComm1().bytesAvailable() == 0;
            },
            60000)) {
        state.SkipWithError("the stream did not drain within a minute");
        return;
    }
    const long perPass = forwarder.lines;
    // The timed passes wait in a plain event loop: polling would add its own sleeps.
    QEventLoop loop;
    forwarder.done = [&] { loop.quit(); };
    QTimer limit;
    limit.setSingleShot(true);
    limit.setInterval(60000);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    long frames = 0;
    for (auto _ : state) {
        forwarder.target = forwarder.lines + perPass;
        const auto start = std::chrono::steady_clock::now();
        pty.write(bytes);
        limit.start();
        if (loop.exec() != 0) {
            state.SkipWithError("the stream did not drain within a minute");
            break;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        frames += perPass;
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KissFramesIntoTheTable)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
