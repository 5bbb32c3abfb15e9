#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace kepaprs::testing {

// The far end of a link on loopback: a listener on a port the system picks, the connection it
// accepted last and every byte that came in on it.
class LoopbackPeer {
public:
    LoopbackPeer()
    {
        QObject::connect(&server, &QTcpServer::newConnection, [this] { accept(); });
        listen(0);
    }
    ~LoopbackPeer() { dropClient(); }

    bool listen(quint16 port) { return server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return server.serverPort(); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    // Waits for the next connection after `count` were accepted.
    bool waitForClient(int count = 1)
    {
        return QTest::qWaitFor([&] { return accepted >= count && client; }, kWaitMs);
    }
    bool waitForReceived(qsizetype size)
    {
        return QTest::qWaitFor([&] { return received.size() >= size; }, kWaitMs);
    }
    bool waitForReceived(const QByteArray &bytes) { return waitForReceived(bytes.size()); }
    void send(const QByteArray &bytes)
    {
        client->write(bytes);
        client->flush();
    }
    // The connection goes and the port is freed; the client sees the stream end.
    void stop()
    {
        server.close();
        dropClient();
    }
    void dropClient()
    {
        if (client) {
            client->abort();
            delete client;
        }
    }

    static constexpr int kWaitMs = 10000;

    QTcpServer server;
    QPointer<QTcpSocket> client;
    QByteArray received; // on the latest connection
    int accepted = 0;
    // Sent to every new client, as an internet server greets it.
    QByteArray banner = "# aprsc 2.1.x\r\n";
    // False: new connections are not read, and once the system's buffers are full the client
    // cannot send any more, as with a server that hangs.
    bool reading = true;

private:
    void accept()
    {
        while (QTcpSocket *next = server.nextPendingConnection()) {
            dropClient();
            client = next;
            received.clear();
            ++accepted;
            if (!reading)
                next->setReadBufferSize(4096);
            QObject::connect(next, &QTcpSocket::readyRead, [this, next, reads = reading] {
                if (next == client && reads)
                    received += next->readAll();
            });
            if (!banner.isEmpty())
                send(banner);
        }
    }
};

} // namespace kepaprs::testing
