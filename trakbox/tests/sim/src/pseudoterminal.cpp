/*
 * Opens a pseudoterminal pair and keeps both ends open for its whole lifetime: the simulator side
 * reads and writes the master descriptor, while a host opens the slave by the name kept here.
 * Because the slave descriptor stays held, a host can close and reopen the port without the master
 * losing its peer. The master is non-blocking. read waits through poll with a timeout, and write
 * retries until all its bytes are taken or the queue stays full. writeSome and waitWritable let a
 * caller interleave its own work instead.
 */
#include "trakboxsim/pseudoterminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace trakboxsim {

namespace {

[[noreturn]] void throwErrno(const char *what)
{
    // errno is read at the throw, so this must follow the failing call with nothing in between
    // that could change it.
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    // O_NONBLOCK makes a full or empty queue return EAGAIN instead of blocking the calling thread.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0)
        throwErrno("posix_openpt");
    try {
        if (grantpt(master_) != 0)
            throwErrno("grantpt");
        if (unlockpt(master_) != 0)
            throwErrno("unlockpt");
        char name[128];
        if (ptsname_r(master_, name, sizeof name) != 0)
            throwErrno("ptsname_r");
        slaveName_ = name;
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0)
            throwErrno("open pty slave");
        // Without raw mode the line discipline echoes bytes back and rewrites CR and LF.
        termios settings{};
        if (tcgetattr(slave_, &settings) != 0)
            throwErrno("tcgetattr");
        cfmakeraw(&settings);
        if (tcsetattr(slave_, TCSANOW, &settings) != 0)
            throwErrno("tcsetattr");
    } catch (...) {
        // slave_ is checked because the failure may come before the slave was opened.
        if (slave_ >= 0)
            ::close(slave_);
        ::close(master_);
        // A constructor that throws gets no destructor call, so both descriptors are closed here
        // before the original exception goes on.
        throw;
    }
}

PseudoTerminal::~PseudoTerminal()
{
    ::close(slave_);
    ::close(master_);
}

std::vector<std::uint8_t> PseudoTerminal::read(std::chrono::milliseconds timeout)
{
    pollfd p{master_, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready <= 0)
        return {};
    // One call returns at most 4096 bytes; anything beyond stays queued for the next call.
    std::vector<std::uint8_t> bytes(4096);
    ssize_t n = ::read(master_, bytes.data(), bytes.size());
    if (n <= 0) {
        // EIO would mean no slave is open, which the descriptor kept here rules out; back off
        // anyway so an unexpected state cannot spin.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            ::poll(nullptr, 0, static_cast<int>(timeout.count()));
        return {};
    }
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}

bool PseudoTerminal::write(std::span<const std::uint8_t> bytes)
{
    // A host that stopped reading fills the slave's queue; give up rather than block forever.
    int stalledPolls = 0;
    while (!bytes.empty()) {
        ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                throwErrno("write to pty");
            pollfd p{master_, POLLOUT, 0};
            // Only polls that time out count, and a successful write does not reset the count. The
            // 21st 100 ms timeout, about two seconds of stall in all, ends the write with false,
            // and the bytes already written stay sent.
            if (::poll(&p, 1, 100) == 0 && ++stalledPolls > 20)
                return false;
            continue;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

bool PseudoTerminal::write(std::string_view text)
{
    return write(std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
}

// Makes one attempt and returns how many bytes the queue took, possibly fewer than asked, or 0
// when the queue is full.
std::size_t PseudoTerminal::writeSome(std::string_view text)
{
    for (;;) {
        const ssize_t n = ::write(master_, text.data(), text.size());
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            throwErrno("write to pty");
        return 0;
    }
}

bool PseudoTerminal::waitWritable(std::chrono::milliseconds timeout)
{
    pollfd p{master_, POLLOUT, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

} // namespace trakboxsim
