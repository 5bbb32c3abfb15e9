#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace trakbox {

class SerialLine;

// The receiver's binary link, on a port opened at 9600 baud:
//
//   DLE id size data... checksum DLE ETX
//
// DLE is 0x10, ETX 0x03; the checksum makes id + size + data + checksum 0 modulo 256. Size, data
// and checksum bytes of value 0x10 are sent twice. Every packet is answered with an ACK (id 6) or
// a NAK (id 21) carrying the id of the packet answered. A received packet is kept as DLE, id,
// size, then the data without doubling.
class GarminProtocol {
public:
    enum Receive { Ok = 0, Timeout = -1, NoLeadingDle = -2, BadDle = -3, BadChecksum = -4 };
    enum Id : unsigned char {
        Ack = 6,
        CommandData = 10,
        TransferComplete = 12,
        Nak = 21,
        Records = 27,
        WaypointData = 35,
        ExtendedProductData = 248,
        ProtocolArray = 253,
        ProductRequest = 254,
        ProductData = 255,
    };
    static constexpr unsigned char kTransferWaypoints = 7;

    GarminProtocol(SerialLine &line, std::function<void()> progress)
        : m_line(line), m_progress(std::move(progress))
    {
    }

    static QByteArray Frame(unsigned char id, const QByteArray &data);
    void send(unsigned char id, const QByteArray &data);
    // ACK and NAK carry the id of the packet answered and a zero byte.
    void sendAck(unsigned char id) { send(Ack, Answer(id)); }
    void sendNak(unsigned char id) { send(Nak, Answer(id)); }
    int receive(QByteArray &packet);

    // 0: nothing answered; 1: a unit whose waypoints are not supported; 2: supported, `kind` is
    // its waypoint data type.
    int detect(int &kind, QString &description);
    // 0 or an error code.
    int upload(const QList<QByteArray> &texts, int kind);
    int download(QList<QByteArray> &records, int maxRecords);

private:
    static QByteArray Answer(unsigned char id)
    {
        return QByteArray(1, static_cast<char>(id)) + QByteArray(1, '\0');
    }
    static int tableType(int product, int version);

    SerialLine &m_line;
    std::function<void()> m_progress;
};

} // namespace trakbox
