#pragma once

#include "links/link.h"
#include "links/listenerstate.h"
#include "stations/linepath.h"

#include <QAction>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class QTcpSocket;

namespace kepaprs {

class Clock;
class LogFile;
class Settings;

// The HTTP position listener ("ZerERO"): a phone or tracker reports a position with one HTTP
// request (the format is in positionrequest.h); the monitor line it carries is processed under the
// label "ZerERO", passed on to the internet server and the hub clients, and answered with a
// complete HTTP/1.0 response whose body is "<html>GPSOK</html>" or "<html>GPSERROR:</html>", each
// ended by CR LF. It answers nothing else: a request that is neither GET nor POST gets no answer.
//
// Every accepted connection is numbered by the count of connection requests since the start, and
// at most kMaxConnections - 2 are open at once; the clean-up tick closes those older than
// kMaxAgeMs; one address may hold no more than kMaxPerAddress of them, so one host cannot crowd
// out the others. A request line not complete within kRequestTimeoutMs is closed, and when every
// place is taken a newcomer gets the place of the oldest connection whose request is unfinished. A report
// goes on to the internet server only with the passcode of its callsign. The listener tries kPortAttempts
// ports from the start port up (and from kUnprivilegedPort when the first is refused for lack of permission)
// and says where it listens, or why it could not, in which case the item is left unchecked.
class PositionListener : public QObject, public Link {
    Q_OBJECT
public:
    // Tells the user something went wrong.
    using Report = std::function<void(const QString &text)>;

    static constexpr const char *kSource = "ZerERO";
    static constexpr quint16 kDefaultPort = 80;
    static constexpr quint16 kUnprivilegedPort = 8080;
    static constexpr int kMaxPerAddress = 8;
    static constexpr int kPortAttempts = 100;
    // A connection is taken while those open, counting it, stay below kMaxConnections - 1.
    static constexpr int kMaxConnections = 100;
    // The request line must be complete within this many bytes.
    static constexpr qsizetype kRequestLimit = 8 * 1024;
    static constexpr qint64 kMaxAgeMs = 10000;
    // A request line must be complete within this long after the connection.
    static constexpr int kRequestTimeoutMs = 5000;

    // A report is answered with success when `sink` says its line gave a position.
    PositionListener(LogFile &log, const Clock &clock, LineSink &sink, Report report,
                     QObject *parent = nullptr);
    ~PositionListener() override;

    QAction *mnuZerERO() { return &m_action; }
    // Where reported lines go on to (the internet server and the hub clients); none by default.
    void setForwarder(LineForwarder *forwarder) override { m_path.setForwarder(forwarder); }
    // The first port tried at the next start; 0 lets the system choose.
    void setStartPort(quint16 port) { m_startPort = port; }
    // The address listened on, from the next start: any by default.
    void setAddress(const QHostAddress &address) { m_address = address; }
    quint16 startPort() const { return m_startPort; }
    // The address and the first port from section "zerero"; one that cannot be used is said in
    // `refused`, and what stands in for it is used.
    void readSettings(const Settings &settings, QStringList &refused) override;

    bool isListening() const { return m_server.isListening(); }
    // The port listened on; 0 while stopped.
    quint16 port() const { return m_server.isListening() ? m_server.serverPort() : 0; }
    // Connection requests since the start, and the connections open now.
    qint64 connectionCount() const { return m_counter; }
    int openConnections() const { return m_open; }
    // Bytes of request lines not yet complete, over all connections.
    qsizetype bufferedBytes() const;
    // Its status: where it listens, or why it cannot; empty while stopped.
    QString linkName() const override { return QStringLiteral("HTTP"); }
    QAction *linkSwitch() override { return &m_action; }
    // Its port, or why it could not listen, for as long as that lasts: a failure unchecks the item
    // but is still shown until the item is used again.
    ListenerState &state() { return m_state; }

    void StartListener();
    void StopListener();
    // The clean-up of the 15 s tick: connections older than kMaxAgeMs are closed.
    void CleanupWebSockets();

private:
    enum class Stage {
        Reading,  // the request line is being gathered
        Ignored,  // not a request: left for the clean-up
        Replying, // the reply is on its way out
        Closing,  // the reply is out and our side is shut; waiting for the client to close
    };
    struct Connection {
        QTcpSocket *socket = nullptr;
        qint64 acceptedMs = 0;
        Stage stage = Stage::Reading;
        QByteArray request;
        QHostAddress peer;
    };

    void sckWS_ConnectionRequest();
    void sckWS_DataArrival(qint64 index);
    void sckWS_SendComplete(qint64 index);
    void sckWS_Close(qint64 index);
    void answer(qint64 index, QByteArrayView request);
    void reply(Connection &connection, bool success);
    void release(qint64 index);
    void closeOldestUnfinished();
    void requestTimedOut(qint64 index);
    // Closes a connection the listener gives up on, logging `why`, its number and the counts.
    void closeAndLog(qint64 index, std::string_view why);
    void releaseAll();
    bool listenFrom(int first, int &last);
    void logCounts(std::string_view text);

    LogFile &m_log;
    const Clock &m_clock;
    LinePath m_path;
    Report m_report;
    quint16 m_startPort = kDefaultPort;
    QHostAddress m_address = QHostAddress::Any;
    QHash<QHostAddress, int> m_perAddress; // open connections of each peer address
    QAction m_action;
    QTcpServer m_server; // sckWS(0)
    std::map<qint64, Connection> m_connections;
    qint64 m_counter = 0;
    int m_open = 0;
    ListenerState m_state{QStringLiteral("HTTP")};
};

} // namespace kepaprs
