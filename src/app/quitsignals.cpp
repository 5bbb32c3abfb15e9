#include "app/quitsignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace kepaprs {

namespace {

// The only global state the program keeps, and why it cannot be anything else: a signal
// handler gets nothing but the signal's number, so the socket it writes to must be where it can
// find it without a pointer from anyone. It is set before any handler is installed and cleared
// after they are all removed; the handler only reads it.
volatile std::sig_atomic_t g_wakeSocket = -1;

extern "C" void WakeEventLoop(int signalNumber)
{
    // Only async-signal-safe calls here, and errno as the interrupted code left it.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    if (::write(g_wakeSocket, &byte, 1) < 0) {
        // A full socket already holds a wake-up; nothing more to do.
    }
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(std::initializer_list<int> signalNumbers, QObject *parent) : QObject(parent)
{
    if (g_wakeSocket != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_sockets) != 0)
        return;
    // The handler must never block: a wake-up that does not fit is not needed.
    ::fcntl(m_sockets[1], F_SETFL, ::fcntl(m_sockets[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(m_sockets[0], F_SETFL, ::fcntl(m_sockets[0], F_GETFL) | O_NONBLOCK);
    g_wakeSocket = m_sockets[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_sockets[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::readSignals);

    for (const int number : signalNumbers) {
        struct sigaction current = {};
        if (::sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = WakeEventLoop;
        sigemptyset(&action.sa_mask);
        // Restart interrupted system calls. The handler stays for every later signal too: the
        // default action would end a close half way.
        action.sa_flags = SA_RESTART;
        if (::sigaction(number, &action, nullptr) == 0)
            m_installed.push_back(number);
    }
}

QuitSignals::~QuitSignals()
{
    // Once a close began, a late signal must not turn the end of it into a death by signal.
    for (const int number : m_installed)
        ::signal(number, m_received ? SIG_IGN : SIG_DFL);
    if (m_notifier == nullptr)
        return;
    m_notifier.reset();
    g_wakeSocket = -1;
    ::close(m_sockets[0]);
    ::close(m_sockets[1]);
}

void QuitSignals::readSignals()
{
    unsigned char bytes[16];
    ssize_t got = 0;
    while ((got = ::read(m_sockets[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < got; ++i) {
            if (bytes[i] == 0)
                continue;
            if (std::exchange(m_received, true))
                emit repeated(bytes[i]);
            else
                emit received(bytes[i]);
        }
}

} // namespace kepaprs
