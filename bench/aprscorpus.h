#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kepaprs::bench {

// Realistic mixed APRS traffic as monitor lines, the same for the same seed: uncompressed
// positions with and without course, speed and altitude, timestamped forms, weather, objects,
// Mic-E (some with altitude), raw NMEA, compressed positions, status, messages, telemetry and a
// few malformed lines, from `stations` distinct senders.
struct CorpusOptions {
    std::size_t lines = 100000;
    std::size_t stations = 5000;
    std::uint64_t seed = 20261212;
    // Senders join over this many lines, from one to all of them, as new stations are heard
    // throughout a long run; 0: all of them from the first line.
    std::size_t growOver = 0;
};

std::vector<std::string> MakeAprsCorpus(const CorpusOptions &options);

// Writes `lines` lines of that traffic to `file`, one per line, made in blocks so that millions
// of lines take little memory; false when writing failed.
bool WriteAprsCorpus(std::FILE *file, std::size_t lines, std::uint64_t seed = CorpusOptions{}.seed);

// The same kind of traffic as the byte stream a KISS TNC sends: every line that has a plain
// "SRC>DEST[,DIGI...]:info" form becomes one FEND-framed AX.25 UI frame.
std::string MakeKissStream(const std::vector<std::string> &lines);

} // namespace kepaprs::bench
