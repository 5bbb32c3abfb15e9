// aprsdecode against a reference decoder, both as whole processes reading the same file of
// monitor lines: Dire Wolf's decode_aprs, which takes the same lines on its standard input.
//
// AprsdecodeAgainstReference/lines:N writes N lines of the benchmark corpus (2 million by
// default), then runs the two in turn, a pair per repetition, on the core the benchmark started
// on, and reports each one's processor time (user and system, the kernel's accounting of the
// finished child), medians over the pairs, and how many times less time aprsdecode took: the
// median of the pairs' ratios, so a machine that drifts in speed moves both sides of a pair.
#include "aprscorpus.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace {

// Runs `argv` with standard input from `input` (or none), its output thrown away, and answers
// the processor seconds it took; a negative number when it could not be started or failed.
double ProcessorSeconds(std::vector<std::string> argv, const char *input)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input != nullptr ? input : "/dev/null", O_RDONLY,
                                     0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    for (std::string &arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto seconds = [](const timeval &time) {
        return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_AprsdecodeAgainstReference(benchmark::State &state)
{
    const auto lines = static_cast<std::size_t>(state.range(0));
    char corpus[] = "/tmp/aprsdecode-bench-XXXXXX";
    const int fd = mkstemp(corpus);
    std::FILE *file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (file == nullptr || !kepaprs::bench::WriteAprsCorpus(file, lines)) {
        state.SkipWithError("the corpus cannot be written");
        return;
    }
    std::fclose(file);
    // Both on one core, the same one, so neither shares it with the other's leftovers.
    cpu_set_t core;
    CPU_ZERO(&core);
    CPU_SET(static_cast<unsigned>(std::max(sched_getcpu(), 0)), &core);
    sched_setaffinity(0, sizeof core, &core);

    std::vector<double> ours;
    std::vector<double> reference;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double a = ProcessorSeconds({APRSDECODE_PROGRAM, corpus}, nullptr);
        const double b = ProcessorSeconds({"decode_aprs"}, corpus);
        if (a <= 0 || b <= 0) {
            state.SkipWithError(a <= 0
                                    ? "aprsdecode failed"
                                    : "the reference decoder (decode_aprs, from Dire Wolf) is not installed");
            break;
        }
        ours.push_back(a);
        reference.push_back(b);
        ratios.push_back(b / a);
        state.SetIterationTime(a + b);
    }
    std::remove(corpus);
    if (ratios.empty())
        return;
    state.counters["aprsdecode_cpu_s"] = Median(ours);
    state.counters["reference_cpu_s"] = Median(reference);
    state.counters["times_faster"] = Median(ratios);
    state.counters["lines_per_s"] = static_cast<double>(lines) / Median(ours);
}
BENCHMARK(BM_AprsdecodeAgainstReference)
    ->ArgName("lines")
    ->Arg(2000000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
