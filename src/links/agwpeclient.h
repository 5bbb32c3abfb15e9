#pragma once

#include "links/connectfailures.h"
#include "links/link.h"
#include "stations/linepath.h"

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

class LogFile;
class Settings;

// The packet engine's application port: the engine decodes what the radio hears and hands every
// monitored packet to its clients over TCP. The link only listens; it never sends a packet. After
// connecting it asks for monitored frames, and it turns each "U" frame into a monitor line; the
// frames and their texts are in wire/agwpeframe.h.
//
// `mnuServerAGWPE` is the switch; while it is on, the watchdog tick connects again whenever the
// connection was lost.
class AgwpeClient : public QObject, public Link {
    Q_OBJECT
public:
    static constexpr const char *kSource = "AGWPE";
    static constexpr const char *kLogLabel = "AGWPE Client";
    static constexpr const char *kDefaultHost = "127.0.0.1";
    static constexpr quint16 kDefaultPort = 8000;

    AgwpeClient(LogFile &log, LineSink &sink, QObject *parent = nullptr);

    QAction *mnuServerAGWPE() { return &m_connectAction; }
    QTcpSocket &wsAGWPE() { return m_socket; }

    // Where accepted lines go on to (the internet server and the hub clients); none by default.
    void setForwarder(LineForwarder *forwarder) override { m_path.setForwarder(forwarder); }
    // The engine to connect to, from the next connection on.
    void setEngine(const QString &host, quint16 port);
    // The engine from section "agwpe"; a port that cannot be used is said in `refused`, and the
    // default is used.
    void readSettings(const Settings &settings, QStringList &refused) override;
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // The bytes of a frame that waits for its rest.
    qsizetype pendingBytes() const { return m_buffer.size(); }
    // "U" frames that could not be read as a monitor line, since the start.
    long droppedFrames() const { return m_droppedFrames; }
    // One tick of the reconnect watchdog: a lost connection is opened again while the switch is on.
    void watchdog() override;
    // Its status: the last failed connect, with the address and the reason.
    QString linkName() const override { return QStringLiteral("AGWPE"); }
    QAction *linkSwitch() override { return &m_connectAction; }

private:
    void mnuServerAGWPE_Click(bool checked);
    void connectToEngine();
    void wsAGWPE_Connect();
    void wsAGWPE_Error();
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
    std::string m_received; // the line as built, for forwarding
};

} // namespace kepaprs
