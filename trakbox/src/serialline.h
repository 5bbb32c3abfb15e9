#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSerialPort>
#include <QString>

#include <algorithm>
#include <cstddef>

namespace trakbox {

// The receiver's serial port: 8 data bits, no parity, one stop bit, raw, no flow control, DTR and
// RTS off. Every read is preceded by a wait for exactly the bytes it takes, so a read never
// blocks; a wait gives up after 21 periods (about 2.1 s with the usual 100 ms), so a silent port
// is abandoned within seconds. A port that never falls silent is bounded by a Deadline instead.
class SerialLine {
public:
    static constexpr int kPolls = 21;

    // For as long as it lives, waits on the line end by `periods` periods from its making, however
    // many bytes keep coming: a device that streams without ever finishing a sentence or a packet
    // cannot hold the thread. Deadlines nest; the earliest one holds.
    class Deadline {
    public:
        Deadline(SerialLine &line, int periods)
            : m_line(line), m_saved(line.m_deadline),
              m_deadline(std::min(line.m_deadline, QDeadlineTimer(qint64(periods) * line.m_periodMs)))
        {
            m_line.m_deadline = m_deadline;
        }
        ~Deadline() { m_line.m_deadline = m_saved; }
        Deadline(const Deadline &) = delete;
        Deadline &operator=(const Deadline &) = delete;

    private:
        SerialLine &m_line;
        QDeadlineTimer m_saved;
        QDeadlineTimer m_deadline;
    };

    explicit SerialLine(int periodMs) : m_periodMs(periodMs) {}
    ~SerialLine() { close(); }
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    bool open(const QString &device, int baud);
    // Why the last open failed, in the system's words.
    QString errorString() const { return m_openError; }
    void close();
    bool isOpen() const { return m_port.isOpen(); }

    // True once `count` received bytes are waiting; false when they did not come in time, or when
    // the deadline in force has passed, bytes or not.
    bool waitFor(std::size_t count);
    // Takes `count` bytes that waitFor reported.
    QByteArray read(std::size_t count);
    // One byte after waiting for it; -1 when none came.
    int readByte();
    bool write(const QByteArray &bytes);
    // Drops what is waiting and what keeps arriving until the line has been quiet for a period:
    // the rest of a damaged frame, so that the next read starts with the next frame. Gives up on a
    // line that is still talking after the length of a wait.
    void discardInput();

private:
    // Far more than a packet or a sentence; what a device sends beyond it waits in the system's
    // own queue.
    static constexpr qint64 kReadBuffer = 4096;
    int m_periodMs;
    QSerialPort m_port;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    QString m_openError;
};

} // namespace trakbox
