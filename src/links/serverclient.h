#pragma once

#include "links/connectfailures.h"
#include "links/link.h"
#include "links/serveraddress.h"
#include "links/serveruplink.h"
#include "stations/linepath.h"
#include "wire/linebuffer.h"

#include <QAction>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <string>
#include <string_view>

namespace kepaprs {

class LogFile;

// The connection to an APRS internet server: one outgoing TCP stream of text lines.
//
// Wire format, both ways plain bytes cut at CR/LF:
// - from the server: monitor lines, and comment lines that begin "# " (the banner on connect,
//   then the server's own notes every few seconds);
// - to the server: at the first comment line of a connection, the login "user CALL pass NUMBER
//   VERS KepAPRS x.y.z" and then the on-connect line (a server-side filter, say), each ended
//   LF CR LF; lines of other sources ended CR LF; "PING" CR LF as the keep-alive. Without login
//   details the login is "user N0CALL pass -1": servers then send their traffic but take nothing
//   from the connection, so nothing else is sent up on it.
//
// The server answers the login and a filter in comment lines of its own (wire/serveranswer.h):
// what the user must act on (an unverified login, a refused filter) or what explains the
// connection (receive-only) lasts until the next login; the rest is news.
//
// The check mark of `mnuServerConnect` is the switch; while it is on, the watchdog tick connects
// again whenever the stream was lost. A server that stops reading (more than kSendCap waiting for
// it) is dropped, and one that sends nothing for the silence limit is connected to again at once.
class ServerClient : public QObject, public Link, public ServerUplink {
    Q_OBJECT
public:
    // The link's own view of its socket. A socket on its way (looking up, connecting, closing)
    // is none of the three the link acts on: `Other`.
    enum class State { Closed, Connected, Error, Other };

    static constexpr const char *kSource = "TCP Client";
    // What may wait in the program for the server before it counts as not reading.
    static constexpr qint64 kSendCap = 1024 * 1024;
    // Servers send a comment line every 20 s or so; a stream this long without a byte is dead.
    static constexpr int kDefaultSilenceMs = 120000;

    // `version` goes into the login line.
    ServerClient(LogFile &log, LineSink &sink, QByteArray version, QObject *parent = nullptr);
    // The socket closes as it goes, after everything that listens to this link may have gone.
    ~ServerClient() override;

    QAction *mnuServerConnect() { return &m_connectAction; }
    QTcpSocket &socket() { return m_socket; }

    // Where accepted lines go on to (the hub clients); none by default.
    void setForwarder(LineForwarder *forwarder) override { m_path.setForwarder(forwarder); }
    // Login details "CALL NUMBER" (empty: receive-only as N0CALL) and the line sent after the
    // login; they take effect at the next connection.
    void setUser(const QString &user);
    void setOnConnect(const QString &line) { m_onConnect = line.toLatin1(); }

    // Takes "host" or "host:port" for the next connection and shows it in the item's caption.
    void SetServerAddress(const QString &address);
    const ServerAddress &address() const { return m_address; }

    State state() const;
    // True while the connection is (or will be) logged in as N0CALL with passcode -1.
    bool receiveOnly() const { return m_receiveOnly; }
    // The callsign the user logs in with, as written in the login details (with its SSID); empty
    // for a receive-only login.
    const std::string &loginCallsign() const { return m_loginCallsign; }
    // The server verified this connection's login: lines may go up in the user's name.
    bool verified() const { return m_verified; }
    // How long the server may send nothing before the link connects again.
    void setSilenceLimit(int milliseconds) { m_silenceMs = milliseconds; }
    int silenceLimit() const { return m_silenceMs; }
    // Its status: the last thing worth telling the user, a failed connect, a dropped server, a
    // receive-only login.
    QString linkName() const override { return QStringLiteral("Server"); }
    QAction *linkSwitch() override { return &m_connectAction; }
    // The server's lasting word on this connection (see answerChanged); empty when there is none.
    QString answerText() const;

    void SendToServer(std::string_view line) override;
    // A command for the server itself, such as a new "#filter": sent once the connection is logged
    // in, receive-only or not, since servers take commands from every login. False when there is
    // no such connection.
    bool SendCommand(QByteArrayView line);
    // The keep-alive, while the switch is on.
    void SendKeepAlive();
    // One tick of the reconnect watchdog: a lost stream is opened again while the switch is on.
    void watchdog() override;

signals:
    // The server answered the login or a filter. A `lasting` text is the new answerText() (empty:
    // the next login cleared it) and stays in view until the next login; any other is news that
    // the next message may replace.
    void answerChanged(const QString &text, bool lasting);
    // verified() changed: the server verified the login, or the verified connection ended.
    void verifiedChanged(bool verified);

private:
    void mnuServerConnect_Click(bool checked);
    void connectToServer();
    void onConnected();
    void onSocketError();
    void readLines();
    void silenceCheck();
    // Closes a stream that is no use any more; `why` goes to the log after the label and, with
    // the address, to the status.
    void drop(const QString &why);
    QString where() const;
    void takeLines();
    void sendLogin();
    void takeAnswer(QByteArrayView line);
    void setLasting(QString &slot, const QString &text);
    void clearAnswers();
    void write(QByteArrayView bytes);
    void setVerified(bool verified);
    // The details the next connection logs in with.
    void takeLoginDetails();

    LogFile &m_log;
    LinePath m_path;
    QByteArray m_version;
    QByteArray m_user;
    QByteArray m_onConnect;
    ServerAddress m_address;
    QAction m_connectAction;
    QTcpSocket m_socket;
    bool m_failed = false;        // the last connection ended in a socket error
    bool m_loginSent = false;     // on the current connection
    bool m_loginAnswered = false; // the server said verified or not on the current connection
    bool m_receiveOnly = true;    // no login details yet
    bool m_verified = false;      // the server said so on the current connection
    bool m_wasConnected = false;  // the current connection was made
    std::string m_loginCallsign;  // empty while receive-only
    int m_silenceMs = kDefaultSilenceMs;
    QTimer m_silence;
    QElapsedTimer m_heard; // since the last bytes from the server
    ConnectFailures m_failures;
    QString m_loginAnswer;     // lasting: the login was not verified, or is receive-only
    QString m_filterAnswer;    // lasting: the filter was refused
    QByteArray m_refusedParts; // of the filter, as the server named them, bounded
    LineBuffer m_buffer;
    QByteArray m_line;
    QByteArray m_out;
};

} // namespace kepaprs
