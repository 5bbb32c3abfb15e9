#include "loopback.h"

#include <cstdlib>

#include <arpa/inet.h>
#include <sys/socket.h>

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
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

long NumberAtEnd(const char *begin, const char *lf)
{
    // The number ends just before the CR.
    const char *digit = lf - 1;
    while (digit > begin && digit[-1] >= '0' && digit[-1] <= '9')
        --digit;
    if (digit == begin || digit[-1] != '#' || digit == lf - 1)
        return -1;
    return std::strtol(digit, nullptr, 10);
}

} // namespace kepaprs::bench
