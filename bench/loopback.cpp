/*
 * Plain-socket helpers the benchmarks use to play peers on loopback: an address for a port, a
 * write that loops until every byte is out, and a reader that splits a stream into LF-ended lines,
 * from which NumberAtEnd takes the "#N" tag the sender appended.
 */
#include "loopback.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kepaprs::bench {

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool SendAll(int fd, const std::string &bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE, so the loop
        // returns false.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadLines(
    int fd, const std::atomic<bool> &stop,
    const std::function<void(const char *, const char *, std::chrono::steady_clock::time_point)> &line)
{
    std::vector<char> text(256 * 1024);
    std::size_t held = 0;
    pollfd wait{fd, POLLIN, 0};
    while (!stop) {
        if (poll(&wait, 1, 50) <= 0)
            continue;
        // Once 256 KiB are held with no LF, this read asks for zero bytes and gets 0, ending like
        // a gone peer.
        const ssize_t n = read(fd, text.data() + held, text.size() - held);
        if (n <= 0)
            return false;
        const auto now = std::chrono::steady_clock::now();
        const char *begin = text.data();
        const char *end = begin + held + n;
        for (const char *lf; (lf = static_cast<const char *>(std::memchr(begin, '\n', end - begin)));
             begin = lf + 1)
            line(begin, lf, now);
        // The cut line's start moves to the front so the next read appends to it.
        held = static_cast<std::size_t>(end - begin);
        std::memmove(text.data(), begin, held);
    }
    return true;
}

long NumberAtEnd(const char *begin, const char *lf)
{
    // The number ends just before the CR.
    const char *digit = lf - 1;
    // For "x #42\r\n", digit starts at the CR and steps back onto '4'.
    while (digit > begin && digit[-1] >= '0' && digit[-1] <= '9')
        --digit;
    // A line with no digits, no '#' before them, or digits up to its start gives -1.
    if (digit == begin || digit[-1] != '#' || digit == lf - 1)
        return -1;
    return std::strtol(digit, nullptr, 10);
}

} // namespace kepaprs::bench
