// makecorpus: writes the benchmark traffic as monitor lines, one per line, to standard output, so
// whole-process runs of aprsdecode (under hyperfine) read the same traffic the benches decode.
#include "aprscorpus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("Usage: makecorpus LINES [SEED]\n", stderr);
        return 2;
    }
    kepaprs::bench::CorpusOptions options;
    options.lines = std::strtoull(argv[1], nullptr, 10);
    if (argc == 3)
        options.seed = std::strtoull(argv[2], nullptr, 10);
    // Blocks of lines keep the memory small for corpora of millions of lines.
    constexpr std::size_t kBlock = 100000;
    const std::size_t total = options.lines;
    for (std::size_t done = 0; done < total; done += kBlock) {
        options.lines = std::min(kBlock, total - done);
        options.seed += done == 0 ? 0 : 1;
        std::string text;
        for (const auto &line : kepaprs::bench::MakeAprsCorpus(options))
            text.append(line).append("\n");
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
