#pragma once

#include <cstdint>
#include <string>

#include <netinet/in.h>

namespace kepaprs::bench {

// The address of a port on this machine, for the plain sockets benchmarks play peers with.
sockaddr_in Loopback(std::uint16_t port);

// Writes all of `bytes` to a blocking socket; false when the peer went.
bool SendAll(int fd, const std::string &bytes);

// The number a benchmark put at the end of a line ("... #N" CR LF) that ends at `lf`, or -1.
long NumberAtEnd(const char *begin, const char *lf);

} // namespace kepaprs::bench
