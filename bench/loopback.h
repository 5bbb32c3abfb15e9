#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <netinet/in.h>

namespace kepaprs::bench {

// The address of a port on this machine, for the plain sockets benchmarks play peers with.
sockaddr_in Loopback(std::uint16_t port);

// Writes all of `bytes` to a blocking socket; false when the peer went.
bool SendAll(int fd, const std::string &bytes);

// Reads lines from a socket, calling `line` with each one (from `begin` to its LF at `lf`) and the
// moment the read that completed it returned, until `stop` is set (true) or the peer goes
// (false). A line longer than 256 KiB counts as the peer going.
bool ReadLines(int fd, const std::atomic<bool> &stop,
               const std::function<void(const char *begin, const char *lf,
                                        std::chrono::steady_clock::time_point arrival)> &line);

// The number a benchmark put at the end of a line ("... #N" CR LF) that ends at `lf`, or -1.
long NumberAtEnd(const char *begin, const char *lf);

} // namespace kepaprs::bench
