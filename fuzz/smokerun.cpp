// A main for a fuzz target outside libFuzzer, so that CTest can run every target on each build:
// each seed once, then a fixed number of inputs made from the seeds by a few random edits (bytes
// changed, inserted, removed, pieces copied, inputs cut and joined), from a fixed start, so a run
// always tries the same inputs. It searches nothing; fuzz/run-fuzzers does that. A target's
// failed check aborts, which fails the test.
//   NAME_smoke [-runs=N] [-lines] SEED...
// A SEED is a file or a folder of files; with -lines each line of a file is a seed of its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

constexpr std::size_t kMaxLength = 4096;

using Input = std::string;

bool ReadSeeds(const std::filesystem::path &path, bool lines, std::vector<Input> &seeds)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        for (const auto &entry : std::filesystem::directory_iterator(path, error))
            if (entry.is_regular_file() && !ReadSeeds(entry.path(), lines, seeds))
                return false;
        return !error;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const Input all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!lines) {
        seeds.push_back(all);
        return true;
    }
    std::size_t start = 0;
    for (std::size_t end = all.find('\n'); end != Input::npos; end = all.find('\n', start)) {
        seeds.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (start < all.size())
        seeds.push_back(all.substr(start));
    return true;
}

void Run(const Input &input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.data()), input.size());
}

Input Mutate(const std::vector<Input> &seeds, std::mt19937 &random)
{
    const auto below = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    Input input = seeds[below(seeds.size())];
    for (std::size_t edits = 1 + below(4); edits > 0; --edits) {
        const auto byte = static_cast<char>(below(256));
        switch (below(6)) {
        case 0:
            if (!input.empty())
                input[below(input.size())] = byte;
            break;
        case 1:
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(below(input.size() + 1)), byte);
            break;
        case 2:
            if (!input.empty())
                input.erase(below(input.size()), 1 + below(8));
            break;
        case 3:
            if (!input.empty()) {
                const std::size_t from = below(input.size());
                input.insert(below(input.size() + 1), input.substr(from, 1 + below(32)));
            }
            break;
        case 4:
            input.resize(below(input.size() + 1));
            break;
        default:
            input += seeds[below(seeds.size())];
            break;
        }
    }
    if (input.size() > kMaxLength)
        input.resize(kMaxLength);
    return input;
}

} // namespace

int main(int argc, char **argv)
{
    long runs = 10000;
    bool lines = false;
    std::vector<Input> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with("-runs=")) {
            runs = std::strtol(argv[i] + 6, nullptr, 10);
        } else if (argument == "-lines") {
            lines = true;
        } else if (!ReadSeeds(argv[i], lines, seeds)) {
            std::fprintf(stderr, "cannot read the seeds in %s\n", argv[i]);
            return 2;
        }
    }
    seeds.emplace_back();
    for (const Input &seed : seeds)
        Run(seed);
    std::mt19937 random(20240601);
    for (long run = 0; run < runs; ++run)
        Run(Mutate(seeds, random));
    std::printf("%zu seeds and %ld edited inputs passed\n", seeds.size(), runs);
    return 0;
}
