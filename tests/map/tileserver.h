/*
 * Serves map tiles to tests over real TCP on 127.0.0.1. Each connection's bytes gather in their
 * own buffer until the blank line that ends the request head. serve then records the path and
 * User-Agent in requests, writes the one reply chosen by answer and closes the connection. answer
 * and requests are public members: a test sets the first before fetching and reads the second
 * afterwards.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <utility>
#include <vector>

namespace kepaprs::testing {

inline QRgb tileColour(int z, int x, int y)
{
    // Tile 1/0/1, for example, is qRgb(90, 30, 80), so a pixel's colour tells which tile was drawn
    // there.
    return qRgb(50 + 40 * z, 30 + 50 * x, 30 + 50 * y);
}

// A small HTTP/1.1 tile server on loopback: one request per connection, answered with a tile in
// the colour of its z/x/y, a 404, or bytes that are no image.
class TileServer {
public:
    enum class Answer { Tile, NotFound, Garbage };
    struct Request {
        QByteArray path;
        QByteArray userAgent;
    };

    TileServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }
    // Port 0 lets the system pick a free port, which port() then reports.
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    void close() { m_server.close(); }
    quint16 port() const { return m_server.serverPort(); }
    QString urlTemplate() const { return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(port()); }

    Answer answer = Answer::Tile;
    std::vector<Request> requests;

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // Each connection gets its own buffer, owned by the readyRead lambda so it lasts as
            // long as that connection's handler.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // A head past 65536 bytes without its end is cut off. std::exchange empties the
                // buffer as it hands the head to serve.
                if (buffer->size() > 65536)
                    socket->abort();
                else if (buffer->contains("\r\n\r\n"))
                    serve(socket, std::exchange(*buffer, {}));
            });
        }
    }

    void serve(QTcpSocket *socket, const QByteArray &head)
    {
        // Lines are split on '\n' alone, so each keeps its '\r'. The path is the second word of
        // the request line, and trimmed() strips the '\r' from the agent.
        const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
        Request request{lines.first().split(' ').value(1), {}};
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("user-agent:"))
                request.userAgent = line.mid(11).trimmed();
        }
        requests.push_back(request);
        socket->write(reply(request.path));
        socket->disconnectFromHost();
    }

    QByteArray reply(const QByteArray &path) const
    {
        if (answer == Answer::NotFound)
            return "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
        QByteArray body = "this is not a picture of anything";
        if (answer == Answer::Tile) {
            // chopped(4) drops ".png", so "/1/0/1.png" splits into "", "1", "0", "1".
            const QList<QByteArray> parts = path.chopped(4).split('/'); // "", z, x, y
            QImage tile(256, 256, QImage::Format_RGB32);
            tile.fill(tileColour(parts.value(1).toInt(), parts.value(2).toInt(), parts.value(3).toInt()));
            body.clear();
            QBuffer buffer(&body);
            buffer.open(QIODevice::WriteOnly);
            tile.save(&buffer, "PNG");
        }
        return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    QTcpServer m_server;
};

} // namespace kepaprs::testing
