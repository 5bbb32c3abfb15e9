#pragma once

#include "links/serveruplink.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kepaprs::testing {

// A program on the other end of a hub or tracker connection: collects the lines it receives.
class HubClient {
public:
    // `from`, when given, is the loopback address the connection comes from (127.0.0.2, say), as
    // if from another machine.
    explicit HubClient(quint16 port, qint64 readBuffer = 0, const QHostAddress &from = {})
    {
        socket.setReadBufferSize(readBuffer);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { collect(); });
        if (!from.isNull())
            socket.bind(from);
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    bool waitConnected() { return socket.waitForConnected(10000); }
    void send(const QByteArray &text) { socket.write(text); }
    void sendLine(std::string_view line)
    {
        socket.write(QByteArray(line.data(), static_cast<qsizetype>(line.size())) + "\r\n");
    }
    bool waitLines(std::size_t count, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return lines.size() >= count; }, timeoutMs);
    }
    bool waitClosed(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                               timeoutMs);
    }

    // The hub's greeting and keep-alives start so; they are kept apart from the traffic.
    static constexpr std::string_view kHubComment = "# KepAPRS ";

    QTcpSocket socket;
    std::vector<std::string> lines;
    std::vector<std::string> hubComments;
    qint64 received = 0;

private:
    void collect()
    {
        const QByteArray bytes = socket.readAll();
        received += bytes.size();
        m_pending.append(bytes);
        // Lines are taken from the front and the rest moved once: a client that reads megabytes
        // at a time keeps up with the hub.
        qsizetype start = 0;
        qsizetype end;
        while ((end = m_pending.indexOf("\r\n", start)) >= 0) {
            std::string line(m_pending.constData() + start, static_cast<std::size_t>(end - start));
            (line.starts_with(kHubComment) ? hubComments : lines).push_back(std::move(line));
            start = end + 2;
        }
        m_pending.remove(0, start);
    }

    QByteArray m_pending;
};

// A client of a program that may still be starting: tries again until its port answers.
inline std::unique_ptr<HubClient> ConnectWhenListening(quint16 port, int timeoutMs = 30000)
{
    std::unique_ptr<HubClient> client;
    const bool answered = QTest::qWaitFor(
        [&] {
            client = std::make_unique<HubClient>(port);
            return client->socket.waitForConnected(500);
        },
        timeoutMs);
    if (!answered)
        client.reset();
    return client;
}

// The internet server's side, as the hub sees it.
class RecordingUplink : public ServerUplink {
public:
    void SendToServer(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

} // namespace kepaprs::testing
