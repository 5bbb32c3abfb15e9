#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace kepaprs::testing {

// What a slowloris does to an HTTP listener: connections from `addresses` loopback addresses
// (127.0.0.2 on), `perAddress` from each, every one sending its request a byte a step and opened
// again once the listener has closed it.
class Slowloris {
public:
    Slowloris(quint16 port, int addresses, int perAddress)
        : m_port(port), m_addresses(addresses), m_slow(static_cast<std::size_t>(addresses * perAddress))
    {
        for (std::size_t n = 0; n < m_slow.size(); ++n)
            open(n);
    }

    // One more byte on each open connection; one the listener closed is opened again.
    void step()
    {
        static const QByteArray kRequest = "GET /GPS?UN=";
        for (std::size_t n = 0; n < m_slow.size(); ++n) {
            Slow &slow = m_slow[n];
            if (slow.socket->state() == QAbstractSocket::UnconnectedState) {
                m_closed += slow.sent > 0 ? 1 : 0;
                open(n);
            } else if (slow.socket->state() == QAbstractSocket::ConnectedState &&
                       slow.sent < kRequest.size()) {
                slow.socket->write(kRequest.mid(slow.sent++, 1));
            }
        }
    }

    // The listener has closed as many as there are: a whole wave timed out.
    bool waveClosed() const { return m_closed >= static_cast<int>(m_slow.size()); }

private:
    struct Slow {
        std::unique_ptr<QTcpSocket> socket;
        qsizetype sent = 0;
    };

    void open(std::size_t n)
    {
        m_slow[n].socket = std::make_unique<QTcpSocket>();
        m_slow[n].socket->bind(
            QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + static_cast<int>(n) % m_addresses)));
        m_slow[n].socket->connectToHost(QHostAddress::LocalHost, m_port);
        m_slow[n].sent = 0;
    }

    quint16 m_port;
    int m_addresses;
    std::vector<Slow> m_slow;
    int m_closed = 0;
};

} // namespace kepaprs::testing
