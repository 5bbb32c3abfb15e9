#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace kepaprs::testing {

// The device end of a pseudo-terminal, for testing serial links against a simulated device: the
// code under test opens name() as its serial port, and the test writes what the device sends and
// reads what it was sent, all on the event loop. The terminal is raw, and one descriptor of the
// port side stays open here, so a port that closes and opens again never hangs the device up.
// Throws std::system_error when no pseudo-terminal can be had.
class PseudoTerminal : public QObject {
    Q_OBJECT
public:
    explicit PseudoTerminal(QObject *parent = nullptr);
    ~PseudoTerminal() override;

    // The device name the port under test opens.
    QString name() const { return m_name; }

    // Sends bytes to the port. What the terminal cannot take now goes out as the port reads, so
    // a test can send more than the terminal buffers without blocking the loop that reads it.
    void write(QByteArrayView bytes);
    qsizetype bytesToWrite() const { return m_outgoing.size(); }
    // Bytes that reached the port's side and nobody there has read yet.
    qsizetype unreadByPort() const;

    // What the port has sent so far and not been taken; only the newest bytes beyond
    // kReceiveLimit are kept.
    QByteArray takeReceived();
    static constexpr qsizetype kReceiveLimit = 1 << 20;

    // Closes the device end, as when a device is unplugged: the port sees the line hang up.
    void hangUp();

signals:
    void received();

private:
    void readMaster();
    void flushOutgoing();
    void closeMaster();

    int m_master = -1;
    int m_slave = -1;
    QString m_name;
    QByteArray m_outgoing;
    QByteArray m_received;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
};

} // namespace kepaprs::testing
