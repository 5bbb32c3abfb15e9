// makecorpus: writes the benchmark traffic as monitor lines, one per line, to standard output, so
// whole-process runs of aprsdecode read the same traffic the benches decode.
#include "aprscorpus.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("Usage: makecorpus LINES [SEED]\n", stderr);
        return 2;
    }
    const auto lines = std::strtoull(argv[1], nullptr, 10);
    const auto seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : kepaprs::bench::CorpusOptions{}.seed;
    return kepaprs::bench::WriteAprsCorpus(stdout, lines, seed) ? 0 : 1;
}
