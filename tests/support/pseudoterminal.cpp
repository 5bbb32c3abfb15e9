#include "pseudoterminal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace kepaprs::testing {

namespace {

[[noreturn]] void ThrowErrno(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

PseudoTerminal::PseudoTerminal(QObject *parent) : QObject(parent)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0)
        ThrowErrno("posix_openpt");
    try {
        char name[128];
        if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0)
            ThrowErrno("pseudo-terminal setup");
        m_name = QString::fromLocal8Bit(name);
        m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_slave < 0)
            ThrowErrno("open pseudo-terminal");
        // Without raw mode the line discipline would echo bytes back and rewrite CR and LF before
        // the port under test has set its own mode.
        termios settings{};
        if (tcgetattr(m_slave, &settings) != 0)
            ThrowErrno("tcgetattr");
        cfmakeraw(&settings);
        if (tcsetattr(m_slave, TCSANOW, &settings) != 0)
            ThrowErrno("tcsetattr");
    } catch (...) {
        if (m_slave >= 0)
            ::close(m_slave);
        ::close(m_master);
        throw;
    }
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::flushOutgoing);
}

PseudoTerminal::~PseudoTerminal()
{
    closeMaster();
    ::close(m_slave);
}

void PseudoTerminal::write(QByteArrayView bytes)
{
    if (m_master < 0)
        return;
    m_outgoing.append(bytes);
    flushOutgoing();
}

void PseudoTerminal::flushOutgoing()
{
    while (!m_outgoing.isEmpty()) {
        const ssize_t n = ::write(m_master, m_outgoing.constData(), static_cast<size_t>(m_outgoing.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            m_outgoing.clear(); // nobody can take it; keeping it would wake us forever
        if (n <= 0)
            break;
        m_outgoing.remove(0, n);
    }
    // The terminal is full: the rest goes when the port has read some.
    m_writeNotifier->setEnabled(!m_outgoing.isEmpty());
}

void PseudoTerminal::readMaster()
{
    char chunk[4096];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            m_readNotifier->setEnabled(false); // a terminal in error would otherwise wake us forever
        if (n <= 0)
            break;
        m_received.append(chunk, n);
        if (m_received.size() > kReceiveLimit)
            m_received.remove(0, m_received.size() - kReceiveLimit);
        any = true;
    }
    if (any)
        emit received();
}

qsizetype PseudoTerminal::unreadByPort() const
{
    int count = 0;
    return ::ioctl(m_slave, FIONREAD, &count) == 0 ? count : -1;
}

QByteArray PseudoTerminal::takeReceived()
{
    return std::exchange(m_received, {});
}

void PseudoTerminal::hangUp()
{
    closeMaster();
}

void PseudoTerminal::closeMaster()
{
    if (m_master < 0)
        return;
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    m_outgoing.clear();
    ::close(m_master);
    m_master = -1;
}

} // namespace kepaprs::testing
