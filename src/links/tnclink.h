#pragma once

#include "links/connectfailures.h"
#include "links/link.h"
#include "stations/linepath.h"
#include "wire/kiss.h"
#include "wire/linebuffer.h"

#include <QAction>
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <string>
#include <string_view>

namespace kepaprs {

class LogFile;

// The terminal node controller, over one of three transports (Transport): a serial port that
// delivers monitor lines (text mode), a serial port that delivers KISS frames decoded here, or a
// software TNC reached over TCP (a device given as "tcp:HOST:PORT"), which always speaks KISS.
//
// Wire format, text mode: after opening, the link sends CR, "mon on" CR, "mcom off" CR,
// "header off" CR; the TNC answers with one monitor line per packet, cut at the first CR or LF.
// Lines of 10 characters or fewer (a NUL in them counting as one) are prompts and echoes, not
// packets; a longer one goes on up to its first NUL. KISS mode: nothing is sent;
// frames as in Kiss.
//
// `mnuTncConnect` is the switch and shows whether the link is open; `mnuTNCKiss` chooses the mode
// for the next connect and for the bytes that arrive while it is set.
class TncLink : public QObject, public Link {
    Q_OBJECT
public:
    // Where to connect: the serial device (or "tcp:HOST:PORT") and the speed in bit/s.
    struct Port {
        QString device;
        int speed = 9600;
    };
    using PortSource = std::function<Port()>;
    // How the bytes are brought in and read.
    enum class Transport {
        SerialText, // monitor lines from a serial port
        SerialKiss, // KISS frames from a serial port
        TcpKiss,    // KISS frames over TCP
    };
    // Tells the user something went wrong with the link.
    using Report = std::function<void(const QString &text)>;

    static constexpr const char *kTextSource = "TNC";
    static constexpr const char *kKissSource = "KISS TNC";
    // Text without a line end past this is no monitor line: it is dropped and logged.
    static constexpr qsizetype kBufferLimit = kTncMonitorLines.limit;

    TncLink(LogFile &log, LineSink &sink, PortSource port, Report report, QObject *parent = nullptr);

    QAction *mnuTncConnect() { return &m_connectAction; }
    QAction *mnuTNCKiss() { return &m_kissAction; }
    QSerialPort &MSComm1() { return m_serial; }
    // The connection to a TNC given as "tcp:HOST:PORT".
    QTcpSocket &tcpSocket() { return m_socket; }

    // Where accepted lines go on to (the internet server and the hub clients); none by default.
    void setForwarder(LineForwarder *forwarder) override { m_path.setForwarder(forwarder); }

    bool isOpen() const;
    // The transport of the open link, or of the next bytes a serial port brings: `mnuTNCKiss`
    // decides between text and KISS as they arrive.
    Transport transport() const;
    // One tick of the reconnect watchdog: a lost TCP connection is opened again while the switch
    // is on. A serial port is not: one that went away tells the user and stays off.
    void watchdog() override;
    // Its status: the last failed TCP connect, with the address and the reason.
    QString linkName() const override { return QStringLiteral("TNC"); }
    QAction *linkSwitch() override { return &m_connectAction; }

private:
    void Tcp_Connect();
    void Tcp_Error();
    void mnuTncConnect_Click(bool checked);
    void connectTnc();
    void disconnectTnc();
    void connectTcp();
    void MSComm1_OnComm();
    void Tcp_DataArrival();
    void serialError(QSerialPort::SerialPortError error);
    void receive(QByteArrayView bytes);
    void takeTextLines();
    void takeKissFrames();
    void accept(std::string_view line, const char *source);
    void logDropped(qsizetype bytes);

    LogFile &m_log;
    LinePath m_path;
    PortSource m_port;
    Report m_report;
    QAction m_connectAction;
    QAction m_kissAction;
    QSerialPort m_serial;
    QTcpSocket m_socket;
    bool m_tcp = false; // the link is a TCP connection, not a serial port
    QString m_device;   // the serial device as the settings name it
    QString m_tcpHost;
    quint16 m_tcpPort = 0;
    ConnectFailures m_failures; // of the TCP connection
    // Text not yet cut into lines; in KISS mode it passes through on its way to m_kiss.
    LineBuffer m_lines{kTncMonitorLines};
    QByteArray m_line;
    Kiss m_kiss;
    std::string m_received; // the line as it came, for forwarding
};

} // namespace kepaprs
