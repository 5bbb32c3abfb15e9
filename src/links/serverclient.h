#pragma once

#include "links/linebuffer.h"
#include "links/serveraddress.h"
#include "links/serveruplink.h"

#include <QAction>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <string>
#include <string_view>

namespace kepaprs {

class LineForwarder;
class LogFile;

// The connection to an APRS internet server: one outgoing TCP stream of text lines.
//
// Wire format, both ways plain bytes cut at CR/LF:
// - from the server: monitor lines, and comment lines that begin "# " (the banner on connect,
//   then the server's own notes every few seconds);
// - to the server: after every comment line, the login "user CALL pass NUMBER VERS KepAPRS
//   x.y.z" and then the on-connect line (a server-side filter, say), each ended LF CR LF; lines
//   of other sources ended CR LF; "PING" CR LF as the keep-alive.
//
// The check mark of `mnuServerConnect` is the switch; while it is on, the watchdog tick connects
// again whenever the stream was lost.
class ServerClient : public QObject, public ServerUplink {
    Q_OBJECT
public:
    // What a link hands each received line to, with its data-source label; true when accepted.
    using LineSink = std::function<bool(std::string &line, std::string_view source)>;

    // The link's own view of its socket. A socket on its way (looking up, connecting, closing)
    // is none of the three the link acts on: `Other`.
    enum class State { Closed, Connected, Error, Other };

    static constexpr const char *kSource = "TCP Client";

    // `version` goes into the login line.
    ServerClient(LogFile &log, LineSink processline, QByteArray version, QObject *parent = nullptr);

    QAction *mnuServerConnect() { return &m_connectAction; }
    QTcpSocket &Winsock1() { return m_socket; }

    // Where accepted lines go on to (the hub clients); none by default.
    void setForwarder(LineForwarder *forwarder) { m_forwarder = forwarder; }
    // Login details "CALL NUMBER" and the line sent after the login; they take effect at the next
    // comment line from the server.
    void setUser(const QString &user) { m_user = user.toLatin1(); }
    void setOnConnect(const QString &line) { m_onConnect = line.toLatin1(); }

    // Takes "host" or "host:port" for the next connection and shows it in the item's caption.
    void SetServerAddress(const QString &address);
    const ServerAddress &address() const { return m_address; }

    State state() const;

    void SendToServer(std::string_view line) override;
    // The keep-alive, while the switch is on.
    void SendKeepAlive();
    // One tick of the reconnect watchdog: a lost stream is opened again while the switch is on.
    void Watchdog();

private:
    void mnuServerConnect_Click(bool checked);
    void connectToServer();
    void Winsock1_DataArrival();
    void takeLines();
    void sendLogin();
    void write(QByteArrayView bytes);

    LogFile &m_log;
    LineSink m_processline;
    QByteArray m_version;
    LineForwarder *m_forwarder = nullptr;
    QByteArray m_user;
    QByteArray m_onConnect;
    ServerAddress m_address;
    QAction m_connectAction;
    QTcpSocket m_socket;
    bool m_failed = false; // the last connection ended in a socket error
    LineBuffer m_buffer;
    QByteArray m_line;
    std::string m_work; // the copy Processline may rewrite
    QByteArray m_out;
};

} // namespace kepaprs
