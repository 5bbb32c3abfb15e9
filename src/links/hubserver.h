#pragma once

#include "links/clientpool.h"
#include "links/link.h"
#include "links/listenerstate.h"
#include "stations/lineforwarder.h"
#include "stations/linepath.h"
#include "wire/uplinkrules.h"

#include <QAction>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

#include <string>
#include <string_view>
#include <vector>

namespace kepaprs {

class LogFile;
class ServerUplink;
class Settings;
class StationTable;

// The hub: other programs connect to it and get the last line of every station, then
// every line any source delivers; GPS trackers connect to `GPRSlisten`, announce an ID and send
// NMEA sentences, which become APRS lines under that ID. What clients send is processed and
// passed on to the other clients; it goes on to the internet server only where its sender proved
// who it is (uplinkrules.h). Both listeners are switched by their check items; switching one off
// closes only the listener, not the clients. Hub clients and trackers have pools of their own, so
// idle connections to one port never lock out the other.
//
// The hub speaks as an internet server does: a new hub client is greeted with one comment line
//   # KepAPRS 1.0.109
// and a client that has been sent nothing for the keep-alive interval (20 s) gets
//   # KepAPRS 1.0.109 13 Dec 2026 18:31:24 GMT KEPAPRS
// so programs that count on a server's comments (to log in, to know the link is alive) work.
//
// A hub client may log in as it would to an internet server, with a line
//   user CALL pass PASSCODE [vers NAME VERSION] [filter ...]
// which the hub takes itself (not processed, not passed on, its passcode never logged) and answers
//   # logresp CALL verified, server KEPAPRS        (or "unverified")
// Only a verified client's packets go up. Comment lines ("#...") and whatever is no packet go to
// nobody. A tracker's sentences go up only when its ID is listed in the settings; anything else a
// tracker sends is shown here only. A connection that has not logged in (a "user" line, a
// tracker's announcement) within the login timeout is closed; see ClientPool for the places.
class HubServer : public QObject, public Link, public LineForwarder {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultHubPort = 7000;
    static constexpr quint16 kDefaultTrackerPort = 8001;

    HubServer(const StationTable &table, LogFile &log, LineSink &sink, QObject *parent = nullptr);

    QAction *mnuHubListening() { return &m_hubAction; }
    QAction *mnuGPRSlistening() { return &m_gprsAction; }
    // Ticked (as it starts), a new hub client is first handed the last line of every station.
    QAction *mnuHubHistory() { return &m_historyAction; }

    // Where ServerOnly and Both send; none until the internet link exists.
    void setUplink(ServerUplink *uplink) { m_uplink = uplink; }
    // Take effect at the next start of the listener; 0 lets the system choose.
    void setHubPort(quint16 port) { m_hubPort = port; }
    // The address both listeners listen on, from their next start: any by default.
    void setAddress(const QHostAddress &address) { m_address = address; }
    QHostAddress address() const { return m_address; }
    // The tracker IDs whose lines may go up, separated by commas; none by default.
    void setTrackers(const QString &ids);
    void setTrackerPort(quint16 port) { m_trackerPort = port; }
    // The ports, the address, the trackers, the login timeout, the places per address and the
    // history's size from section "hub"; a value that cannot be used is said in `refused`, and what
    // stands in for it is used.
    void readSettings(const Settings &settings, QStringList &refused) override;
    // The port each listener listens on (the chosen one for 0), or the one it will use.
    quint16 hubPort() const { return m_hub.isListening() ? m_hub.serverPort() : m_hubPort; }
    quint16 trackerPort() const { return m_tracker.isListening() ? m_tracker.serverPort() : m_trackerPort; }
    bool hubListening() const { return m_hub.isListening(); }
    bool trackerListening() const { return m_tracker.isListening(); }

    void StartHubListener();
    void StopHubListener();
    void StartGprsListener();
    void StopGprsListener();

    void forwardLine(std::string_view line, ForwardMode mode, int skipIndex) override;

    ClientPool &pool() { return m_clients; }
    ClientPool &trackers() { return m_trackers; }
    // How long a client at its send cap may take nothing before it is closed.
    void setStallTimeout(qint64 ms);
    // The program and version its comment lines name ("KepAPRS 1.0.109").
    void setProgram(const QByteArray &nameAndVersion) { m_program = nameAndVersion; }
    // How long a hub client may be sent nothing before a keep-alive comment goes to it.
    static constexpr qint64 kDefaultKeepAliveMs = 20000;
    void setKeepAliveInterval(qint64 ms);
    // For both pools, from the next connection: how long a connection may go without logging in,
    // and how many one address may hold.
    void setLoginTimeout(qint64 ms);
    void setPerAddressLimit(int connections);
    // Its status: the last thing worth telling the user, a listener that could not listen, a
    // client refused or cut off. Its switch is the hub's listener; the trackers' has a state of
    // its own.
    QString linkName() const override { return QStringLiteral("Hub"); }
    QAction *linkSwitch() override { return &m_hubAction; }
    // It is the forwarder: its clients' lines go on through itself.
    void setForwarder(LineForwarder *) override {}
    // Each listener's port, or why it is not listening, for as long as that lasts.
    ListenerState &hubState() { return m_hubState; }
    ListenerState &trackerState() { return m_trackerState; }

private:
    void accept(QTcpServer &server, bool tracker);
    void clientLine(int index, QByteArray &line);
    void trackerLine(int index, QByteArray &line);
    void login(int index, std::string_view line);
    // A comment line from a client or tracker opens a log record labelled "wsArray Client".
    void logComment(std::string_view line);
    // Processes a client's line and passes it on to the other clients, and up when `sender` may.
    void takeLine(const std::string &line, std::string_view source, Sender sender, int skipIndex);
    bool listen(QTcpServer &server, quint16 port, const char *what, ListenerState &state);
    void sendKeepAlives();

    const StationTable &m_table;
    LogFile &m_log;
    LinePath m_path; // forwards to this hub
    ServerUplink *m_uplink = nullptr;
    quint16 m_hubPort = kDefaultHubPort;
    quint16 m_trackerPort = kDefaultTrackerPort;
    QHostAddress m_address = QHostAddress::Any;
    std::vector<QByteArray> m_listedTrackers;
    QTcpServer m_hub;
    QTcpServer m_tracker;  // GPRSlisten
    ClientPool m_clients;  // the hub's clients
    ClientPool m_trackers; // the trackers
    QAction m_hubAction;
    QAction m_gprsAction;
    QAction m_historyAction;
    QByteArray m_program = "KepAPRS";
    qint64 m_keepAliveMs = kDefaultKeepAliveMs;
    QTimer m_keepAlive;
    ListenerState m_hubState{QStringLiteral("Hub")};
    ListenerState m_trackerState{QStringLiteral("Trackers")};
};

} // namespace kepaprs
