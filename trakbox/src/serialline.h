#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>

#include <cstddef>

namespace trakbox {

// The receiver's serial port: 8 data bits, no parity, one stop bit, raw, no flow control, DTR and
// RTS off. Every read is preceded by a wait for exactly the bytes it takes, so a read never
// blocks; a wait gives up after 21 periods (about 2.1 s with the usual 100 ms), so a silent port
// is abandoned within seconds.
class SerialLine {
public:
    explicit SerialLine(int periodMs) : m_periodMs(periodMs) {}
    ~SerialLine() { close(); }
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    bool open(const QString &device, int baud);
    void close();
    bool isOpen() const { return m_port.isOpen(); }

    // True once `count` received bytes are waiting; false when they did not come in time.
    bool waitFor(std::size_t count);
    // Takes `count` bytes that waitFor reported.
    QByteArray read(std::size_t count);
    // One byte after waiting for it; -1 when none came.
    int readByte();
    bool write(const QByteArray &bytes);
    // Drops what is waiting and what keeps arriving until the line has been quiet for a period:
    // the rest of a damaged frame, so that the next read starts with the next frame.
    void discardInput();

private:
    static constexpr int kPolls = 21;
    int m_periodMs;
    QSerialPort m_port;
};

} // namespace trakbox
