#pragma once

#include "links/connectfailures.h"
#include "links/linepath.h"

#include <QAction>
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <string>
#include <string_view>

namespace kepaprs {

class LineForwarder;
class LineSink;
class LogFile;
class Settings;

// The packet engine's application port: the engine decodes what the radio hears and hands every
// monitored packet to its clients over TCP. The link only listens; it never sends a packet.
//
// Wire format, both ways: frames of a 36-byte header and the data it announces.
//   offset  0  radio port (0 = first)          offset 18  to call, 10 bytes NUL-padded
//   offset  4  data kind, one ASCII letter     offset 28  data length, 32-bit little-endian
//   offset  6  PID                             offset 32  user field
//   offset  8  from call, 10 bytes NUL-padded  offset 36  the data
// After connecting the link sends one "m" frame (every header byte 0 but the kind, no data), which
// asks for monitored frames. The engine then sends a "U" frame per unproto frame heard, whose data
// is text ending in a NUL:
//   " 1:Fm SRC To DEST[ Via DIGI1,DIGI2] <UI pid=F0 Len=20 PF=0 >[12:34:56]" CR payload CR NUL
// (the payload's own trailing CR, as Mic-E radios send it, gives CR CR). That becomes the monitor
// line SRC>DEST,DIGI1,DIGI2:payload. Frames of other kinds are skipped by their length.
//
// `mnuServerAGWPE` is the switch; while it is on, the watchdog tick connects again whenever the
// connection was lost.
class AgwpeClient : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kSource = "AGWPE";
    static constexpr const char *kLogLabel = "AGWPE Client";
    static constexpr const char *kDefaultHost = "127.0.0.1";
    static constexpr quint16 kDefaultPort = 8000;
    static constexpr qsizetype kHeaderSize = 36;
    // The most data one frame may announce; a monitored packet is a few hundred bytes at most,
    // so a larger length means the stream is not what the link expects.
    static constexpr qsizetype kMaxData = 64 * 1024;

    // What the framing makes of the head of a buffer.
    struct Frame {
        enum class Status { Complete, Incomplete, Bad };
        Status status = Status::Incomplete;
        qsizetype size = 0;       // the whole frame, header and data, when complete
        qsizetype dataLength = 0; // what the header announces, once the header is in
    };
    // Looks at the frame at the head of `bytes`; bad when it announces more than kMaxData.
    static Frame CheckFrame(QByteArrayView bytes);
    // Turns the data of a "U" frame into its monitor line, ending at the payload's first line
    // end; false when the text lacks its NUL, ":Fm ", " To ", " <" or the "]" after it, or when
    // its address is broken by a line end.
    static bool MonitorLine(QByteArrayView data, std::string &line);

    AgwpeClient(LogFile &log, LineSink &sink, QObject *parent = nullptr);

    QAction *mnuServerAGWPE() { return &m_connectAction; }
    QTcpSocket &wsAGWPE() { return m_socket; }

    // Where accepted lines go on to (the internet server and the hub clients); none by default.
    void setForwarder(LineForwarder *forwarder) { m_path.setForwarder(forwarder); }
    // The engine to connect to, from the next connection on.
    void setEngine(const QString &host, quint16 port);
    // The engine from section "agwpe"; a port that cannot be used is said in `refused`, and the
    // default is used.
    void readSettings(const Settings &settings, QStringList &refused);
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // The bytes of a frame that waits for its rest.
    qsizetype pendingBytes() const { return m_buffer.size(); }
    // "U" frames that could not be read as a monitor line, since the start.
    long droppedFrames() const { return m_droppedFrames; }
    // One tick of the reconnect watchdog: a lost connection is opened again while the switch is on.
    void Watchdog();
    // The last failed connect, with the address and the reason; empty while all is well.
    QString statusText() const { return m_status; }

signals:
    void statusChanged(const QString &text);

private:
    void mnuServerAGWPE_Click(bool checked);
    void connectToEngine();
    void wsAGWPE_Connect();
    void wsAGWPE_Error();
    void setStatus(const QString &text);
    void wsAGWPE_DataArrival();
    // Takes every complete frame; false when the stream was closed or handed to a new connection.
    bool takeFrames();
    void refuse(qsizetype dataLength);
    void takeMonitorFrame(QByteArrayView data);

    LogFile &m_log;
    LinePath m_path;
    QString m_host = QString::fromLatin1(kDefaultHost);
    quint16 m_port = kDefaultPort;
    QAction m_connectAction;
    QTcpSocket m_socket;
    QByteArray m_buffer;      // frames not yet taken, at most one incomplete one
    quint64 m_connection = 0; // counts connections, so a handler knows its buffer is still its own
    long m_droppedFrames = 0;
    ConnectFailures m_failures;
    QString m_status;
    std::string m_received; // the line as built, for forwarding
};

} // namespace kepaprs
