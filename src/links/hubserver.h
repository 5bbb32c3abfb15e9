#pragma once

#include "links/clientpool.h"
#include "stations/lineforwarder.h"

#include <QAction>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <string>
#include <string_view>

namespace kepaprs {

class LogFile;
class ServerUplink;
class StationTable;

// The hub: other programs connect to `wsListen` and get the last line of every station, then
// every line any source delivers; GPS trackers connect to `GPRSlisten`, announce an ID and send
// NMEA sentences, which become APRS lines under that ID. What clients send is processed and
// passed on to the internet server and to the other clients. Both listeners are switched by their
// check items; switching one off closes only the listener, not the clients.
class HubServer : public QObject, public LineForwarder {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultHubPort = 7000;
    static constexpr quint16 kDefaultTrackerPort = 8001;

    using Processor = std::function<bool(std::string &line, std::string_view source)>;

    HubServer(const StationTable &table, LogFile &log, Processor processline, QObject *parent = nullptr);

    QAction *mnuHubListening() { return &m_hubAction; }
    QAction *mnuGPRSlistening() { return &m_gprsAction; }

    // Where modes 1 and 3 send; none until the internet link exists.
    void setUplink(ServerUplink *uplink) { m_uplink = uplink; }
    // Take effect at the next start of the listener; 0 lets the system choose.
    void setHubPort(quint16 port) { m_hubPort = port; }
    void setTrackerPort(quint16 port) { m_trackerPort = port; }
    // The port each listener listens on (the chosen one for 0), or the one it will use.
    quint16 hubPort() const { return m_hub.isListening() ? m_hub.serverPort() : m_hubPort; }
    quint16 trackerPort() const { return m_tracker.isListening() ? m_tracker.serverPort() : m_trackerPort; }
    bool hubListening() const { return m_hub.isListening(); }
    bool trackerListening() const { return m_tracker.isListening(); }

    void StartHubListener();
    void StopHubListener();
    void StartGprsListener();
    void StopGprsListener();

    void ForwardLine(std::string_view line, int mode, int skipIndex) override;

    ClientPool &pool() { return m_pool; }
    // The last thing worth telling the user: a listener that could not listen, a client refused
    // or cut off. Empty while all is well.
    QString statusText() const { return m_status; }

signals:
    void statusChanged(const QString &text);

private:
    void accept(QTcpServer &server, bool tracker);
    void clientLine(int index, QByteArray &line);
    bool listen(QTcpServer &server, quint16 port, const char *what);
    void setStatus(const QString &text);

    const StationTable &m_table;
    LogFile &m_log;
    Processor m_processline;
    ServerUplink *m_uplink = nullptr;
    quint16 m_hubPort = kDefaultHubPort;
    quint16 m_trackerPort = kDefaultTrackerPort;
    QTcpServer m_hub;     // wsListen
    QTcpServer m_tracker; // GPRSlisten
    ClientPool m_pool;    // wsArray
    QAction m_hubAction;
    QAction m_gprsAction;
    QString m_status;
};

} // namespace kepaprs
