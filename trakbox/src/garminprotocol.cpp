/*
 * Exchanges framed packets with a receiver over a SerialLine and builds three conversations on
 * them: detecting the unit, uploading waypoints and downloading waypoints. Frame and send write
 * packets, and receive rebuilds one as DLE, id, size and the undoubled data, then checks the
 * checksum. detect reads the product data and any protocol array to choose a waypoint data type,
 * and falls back to a table of product ids. upload and download wait for an ACK or send one for
 * every packet, and call the progress callback every fifth packet.
 */
#include "garminprotocol.h"

#include "garminrecords.h"
#include "serialline.h"

namespace trakbox {

namespace {

constexpr char kDle = 0x10;
constexpr char kEtx = 0x03;

// Reads a byte as 0 to 255 rather than a signed char, so ids above 127 such as 248 or 253 compare
// correctly.
unsigned char Byte(const QByteArray &bytes, int at)
{
    return static_cast<unsigned char>(bytes.at(at));
}

} // namespace

QByteArray GarminProtocol::Frame(unsigned char id, const QByteArray &data)
{
    QByteArray frame;
    // Worst case: every data byte doubled, plus DLE, id, size, checksum and DLE ETX.
    frame.reserve(data.size() * 2 + 8);
    unsigned sum = id + static_cast<unsigned>(data.size());
    const auto put = [&frame](char byte) {
        frame.append(byte);
        if (byte == kDle)
            frame.append(kDle);
    };
    // DLE and id go out as they are; only size, data and checksum pass through put and may be
    // doubled.
    frame.append(kDle);
    frame.append(static_cast<char>(id));
    put(static_cast<char>(data.size()));
    for (const char byte : data) {
        put(byte);
        sum += static_cast<unsigned char>(byte);
    }
    // Negated sum modulo 256: id 35, size 2 and data 1, 2 give sum 40 and checksum 216, and 40 +
    // 216 = 256. A sum of 0 gives 0, not 256.
    put(static_cast<char>((256 - (sum & 0xFF)) & 0xFF));
    frame.append(kDle);
    frame.append(kEtx);
    return frame;
}

void GarminProtocol::send(unsigned char id, const QByteArray &data)
{
    m_line.write(Frame(id, data));
}

int GarminProtocol::receive(QByteArray &packet)
{
    packet.clear();
    const int first = m_line.readByte();
    if (first < 0)
        return Timeout;
    // The first byte is kept even when it is not DLE, so a caller can see what arrived.
    packet.append(static_cast<char>(first));
    if (first != kDle)
        return NoLeadingDle;
    // Once begun, the whole packet (at most 518 bytes, half a second at 9600 baud) comes within a
    // wait.
    const SerialLine::Deadline whole(m_line, SerialLine::kPolls);
    // A byte that may be doubled: size, data and checksum.
    const auto undoubled = [this](int &value) {
        value = m_line.readByte();
        if (value < 0)
            return Timeout;
        if (value == kDle) {
            const int second = m_line.readByte();
            if (second < 0)
                return Timeout;
            if (second != kDle)
                return BadDle;
        }
        return Ok;
    };
    const int id = m_line.readByte();
    if (id < 0)
        return Timeout;
    packet.append(static_cast<char>(id));
    int size = 0;
    if (const int result = undoubled(size); result != Ok)
        return result;
    packet.append(static_cast<char>(size));
    // The checksum is added to this sum at the end, and the result must be 0 modulo 256.
    unsigned sum = static_cast<unsigned>(id + size);
    for (int i = 0; i < size; ++i) {
        int byte = 0;
        if (const int result = undoubled(byte); result != Ok)
            return result;
        packet.append(static_cast<char>(byte));
        sum += static_cast<unsigned>(byte);
    }
    int checksum = 0;
    if (const int result = undoubled(checksum); result != Ok)
        return result;
    // The closing DLE ETX carries nothing to check.
    if (m_line.readByte() < 0 || m_line.readByte() < 0)
        return Timeout;
    return ((sum + static_cast<unsigned>(checksum)) & 0xFF) == 0 ? Ok : BadChecksum;
}

// Used only when a unit sends no usable protocol array. It maps a product id, and for some ids the
// software version, to a waypoint type; 0 means unknown.
int GarminProtocol::tableType(int product, int version)
{
    switch (product) {
    case 7:
    case 13:
    case 14:
    case 18:
    case 23:
    case 24:
    case 25:
    case 31:
    case 35:
    case 41:
    case 42:
    case 47:
    case 55:
    case 56:
    case 59:
    case 61:
    case 62:
    case 74:
        return 100;
    case 44:
        return 101;
    case 29:
        return version < 400 ? 101 : 102;
    case 77:
        // Early software of this unit sends plain D100 records.
        return version < 301 ? 100 : 103;
    case 49:
    case 76:
    case 88:
        return 102;
    case 73:
    case 87:
    case 95:
    case 96:
    case 97:
    case 100:
    case 105:
    case 106:
        return 103;
    case 72:
        return 104;
    case 15:
    case 39:
        return 151;
    case 22:
    case 36:
    case 45:
    case 50:
    case 53:
    case 112:
        return 152;
    case 48:
        return 154;
    case 71:
        return 155;
    default:
        return 0;
    }
}

int GarminProtocol::detect(int &kind, QString &description)
{
    // A unit answers in a second; one that keeps sending (extended product data without end) is
    // given three waits in all.
    const SerialLine::Deadline whole(m_line, 3 * SerialLine::kPolls);
    send(ProductRequest, {});
    QByteArray packet;
    // The product request must first be ACKed, and the product data comes as a separate packet.
    if (receive(packet) != Ok || Byte(packet, 1) != Ack)
        return 0;
    if (receive(packet) != Ok)
        return 0;
    sendAck(Byte(packet, 1));
    const QByteArray data = packet.mid(3);
    // Product id is bytes 0 to 1 and the version a signed 16-bit value in bytes 2 to 3, both
    // little-endian. The description is the text from byte 4 to its first zero.
    const int product = data.size() >= 2 ? Byte(data, 0) | (Byte(data, 1) << 8) : 0;
    const int version =
        data.size() >= 4 ? static_cast<std::int16_t>(Byte(data, 2) | (Byte(data, 3) << 8)) : 0;
    const QByteArray text = data.mid(4);
    description = QString::fromLatin1(text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0')));
    if (description.isEmpty())
        description = QString::asprintf("Garmin GPS (id: %d, v: %d)", product, version);

    // Some units send extended product data before their protocol array.
    int result = receive(packet);
    while (result == Ok && Byte(packet, 1) == ExtendedProductData) {
        sendAck(ExtendedProductData);
        result = receive(packet);
    }
    // Without a protocol array, the product table decides: 2 if it knows the product, 1 if not.
    if (result != Ok) {
        kind = tableType(product, version);
        return kind != 0 ? 2 : 1;
    }
    sendAck(Byte(packet, 1));
    if (Byte(packet, 1) != ProtocolArray)
        return 1;

    const QByteArray array = packet.mid(3);
    const int n = static_cast<int>(array.size());
    // The array holds 3-byte entries, a tag letter and a little-endian number. find returns an
    // entry's offset, or -1.
    const auto find = [&](char tag, int number) {
        for (int at = 0; at + 3 <= n; at += 3) {
            if (array[at] == tag && (Byte(array, at + 1) | (Byte(array, at + 2) << 8)) == number)
                return at;
        }
        return -1;
    };
    // The unit must list link protocol L1 and command protocol A10.
    if (find('L', 1) < 0 || find('A', 10) < 0)
        return 1;
    const int k = find('A', 100);
    // The entry right after A100 must be a D entry naming the record type, e.g. A100 followed by
    // D108 gives kind 108.
    if (k < 0 || k > n - 6 || array[k + 3] != 'D')
        return 1;
    const int type = Byte(array, k + 4) | (Byte(array, k + 5) << 8);
    if (!((type >= 100 && type <= 109) || (type >= 150 && type <= 155)) || type == 153)
        return 1;
    kind = type;
    return 2;
}

int GarminProtocol::upload(const QList<QByteArray> &texts, int kind)
{
    // Every record is built before anything is sent, so a type without a layout fails cleanly.
    QList<QByteArray> records;
    for (const QByteArray &text : texts) {
        const auto record = EncodeGarminWaypoint(kind, ReadWaypointText(View(text)));
        if (!record)
            return 10;
        records.append(*record);
    }
    if (records.isEmpty())
        return 0;
    // Count sent as two little-endian bytes: 300 becomes 0x2C, 0x01.
    const auto count = static_cast<unsigned>(records.size());
    // The records packet announces how many waypoint packets follow.
    send(Records,
         QByteArray(1, static_cast<char>(count & 0xFF)) + QByteArray(1, static_cast<char>(count >> 8)));
    QByteArray reply;
    // Error codes mark the step: 1 and 2 the records packet, 3 and 4 a waypoint, 5 and 6 the
    // completion packet, 10 an encoding failure.
    if (receive(reply) != Ok)
        return 1;
    if (Byte(reply, 1) != Ack)
        return 2;
    for (int i = 0; i < records.size(); ++i) {
        send(WaypointData, records[i]);
        // The pause of a progress report runs while the receiver takes the packet in and answers.
        if (i % 5 == 0)
            m_progress();
        if (receive(reply) != Ok)
            return 3;
        if (Byte(reply, 1) != Ack)
            return 4;
    }
    // The completion packet carries kTransferWaypoints as a 16-bit value.
    send(TransferComplete, QByteArray("\x07\x00", 2));
    if (receive(reply) != Ok)
        return 5;
    if (Byte(reply, 1) != Ack)
        return 6;
    return 0;
}

int GarminProtocol::download(QList<QByteArray> &records, int maxRecords)
{
    records.clear();
    // The same command value asks the unit to send its waypoints.
    send(CommandData, QByteArray("\x07\x00", 2));
    QByteArray packet;
    if (receive(packet) != Ok)
        return 1;
    if (Byte(packet, 1) != Ack)
        return 2;
    if (receive(packet) != Ok)
        return 3;
    sendAck(Byte(packet, 1));
    if (Byte(packet, 1) != Records)
        return 4;
    for (;;) {
        int result = receive(packet);
        // A failed packet is retried up to four times; after four failures the download returns 5.
        for (int retry = 0; result != Ok && retry < 4; ++retry) {
            // What is left of a damaged frame would be taken for the next one.
            m_line.discardInput();
            // A packet that did not even start with DLE is simply read again the first time.
            if (!(retry == 0 && result == NoLeadingDle))
                sendNak(packet.size() > 1 ? Byte(packet, 1) : 0);
            result = receive(packet);
        }
        if (result != Ok)
            return 5;
        sendAck(Byte(packet, 1));
        // Any id other than WaypointData, such as the completion packet, ends the download with 0.
        // That packet has already been ACKed.
        if (Byte(packet, 1) != WaypointData)
            return 0;
        // Packets beyond maxRecords are still read and ACKed so the unit can finish, but they are
        // dropped.
        if (records.size() < maxRecords)
            records.append(packet);
        if (records.size() % 5 == 0)
            m_progress();
    }
}

} // namespace trakbox
