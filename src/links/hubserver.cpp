#include "links/hubserver.h"

#include "base/settings.h"
#include "links/listenaddress.h"
#include "links/serveruplink.h"
#include "recording/logfile.h"
#include "stations/stationtable.h"
#include "wire/trackerline.h"

#include <QDateTime>
#include <QLocale>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace kepaprs {

namespace {

bool StartsWith(std::string_view text, std::string_view head)
{
    return text.substr(0, head.size()) == head;
}

} // namespace

HubServer::HubServer(const StationTable &table, LogFile &log, LineSink &sink, QObject *parent)
    : QObject(parent), m_table(table), m_log(log), m_path(sink, log),
      m_clients(log, [this](int index, QByteArray &line) { clientLine(index, line); }),
      m_trackers(log, [this](int index, QByteArray &line) { trackerLine(index, line); }),
      m_hubAction(QStringLiteral("&Hub Listening")), m_gprsAction(QStringLiteral("&Gprs Listening")),
      m_historyAction(QStringLiteral("&Dump History on Connect"))
{
    m_historyAction.setObjectName(QStringLiteral("mnuHubHistory"));
    m_historyAction.setCheckable(true);
    m_historyAction.setChecked(true);
    m_path.setForwarder(this);
    m_hubAction.setObjectName(QStringLiteral("mnuHubListening"));
    m_gprsAction.setObjectName(QStringLiteral("mnuGPRSlistening"));
    m_hubAction.setCheckable(true);
    m_gprsAction.setCheckable(true);
    // The item has already turned its mark when triggered: the mark is the wanted state.
    connect(&m_hubAction, &QAction::triggered, this, [this](bool on) {
        if (on)
            StartHubListener();
        else
            StopHubListener();
    });
    connect(&m_gprsAction, &QAction::triggered, this, [this](bool on) {
        if (on)
            StartGprsListener();
        else
            StopGprsListener();
    });
    connect(&m_hub, &QTcpServer::newConnection, this, [this] { accept(m_hub, false); });
    connect(&m_tracker, &QTcpServer::newConnection, this, [this] { accept(m_tracker, true); });
    connect(&m_keepAlive, &QTimer::timeout, this, &HubServer::sendKeepAlives);
    setKeepAliveInterval(kDefaultKeepAliveMs);
    connect(&m_clients, &ClientPool::clientDropped, &status(), &LinkStatus::set);
    connect(&m_trackers, &ClientPool::clientDropped, &status(), &LinkStatus::set);
}

bool HubServer::listen(QTcpServer &server, quint16 port, const char *what, ListenerState &state)
{
    server.close();
    if (server.listen(m_address, port)) {
        status().set(QString());
        state.setListening(server.serverPort());
        return true;
    }
    // The item stays checked; switching it off and on tries again.
    const QString why = server.errorString();
    if (m_log.isOpen())
        m_log.text(what)
            .text(" cannot listen on port")
            .number(port)
            .text(": ")
            .text(why.toLatin1().toStdString())
            .endLine();
    status().set(
        QStringLiteral("%1 cannot listen on port %2: %3").arg(QLatin1String(what)).arg(port).arg(why));
    state.setFailed(QStringLiteral("port %1, %2").arg(port).arg(why));
    return false;
}

void HubServer::StartHubListener()
{
    listen(m_hub, m_hubPort, "Hub", m_hubState);
    m_keepAlive.start();
}

void HubServer::setKeepAliveInterval(qint64 ms)
{
    m_keepAliveMs = ms;
    // Looked at four times an interval, so no client waits much longer than the interval.
    m_keepAlive.setInterval(static_cast<int>(std::max<qint64>(ms / 4, 1)));
}

void HubServer::sendKeepAlives()
{
    QByteArray line;
    for (int i = 0; i < m_clients.size(); ++i) {
        if (!m_clients.isConnected(i) || m_clients.idleMs(i) < m_keepAliveMs)
            continue;
        if (line.isEmpty())
            line = "# " + m_program + ' ' +
                   QLocale::c()
                       .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("d MMM yyyy HH:mm:ss"))
                       .toLatin1() +
                   " GMT KEPAPRS\r\n";
        m_clients.send(i, line);
    }
}

void HubServer::StopHubListener()
{
    m_hub.close();
    m_hubState.setOff();
}

void HubServer::StartGprsListener()
{
    listen(m_tracker, m_trackerPort, "Gprs", m_trackerState);
}

void HubServer::StopGprsListener()
{
    m_tracker.close();
    m_trackerState.setOff();
}

void HubServer::setTrackers(const QString &ids)
{
    m_listedTrackers.clear();
    for (const QString &id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QByteArray trimmed = id.trimmed().toLatin1(); !trimmed.isEmpty())
            m_listedTrackers.push_back(trimmed);
}

namespace {

// All optional: the ports for a machine where the usual ones are taken (0 lets the system
// choose), the address for one where the listeners must not serve every interface, and the
// trackers whose lines may go up.
constexpr const char *kSection = "hub";
constexpr const char *kPortKey = "port";
constexpr const char *kTrackerPortKey = "trackerport";
constexpr const char *kTrackersKey = "trackers";
constexpr const char *kLoginTimeoutKey = "logintimeout"; // seconds
constexpr const char *kPerAddressKey = "peraddress";
constexpr const char *kHistoryBytesKey = "historybytes";
constexpr const char *kKeepAliveKey = "keepalive"; // seconds

} // namespace

void HubServer::readSettings(const Settings &settings, QStringList &refused)
{
    const QString section = QString::fromLatin1(kSection);
    setHubPort(settings.readPort(section, QString::fromLatin1(kPortKey), kDefaultHubPort, true, refused));
    setTrackerPort(
        settings.readPort(section, QString::fromLatin1(kTrackerPortKey), kDefaultTrackerPort, true, refused));
    setAddress(ReadListenAddress(settings, section, refused));
    setTrackers(settings.read(section, QString::fromLatin1(kTrackersKey), QString()));
    setLoginTimeout(settings.readWhole(section, QString::fromLatin1(kLoginTimeoutKey),
                                       ClientPool::kDefaultLoginTimeoutMs / 1000, 1, 24 * 3600, refused) *
                    1000);
    setPerAddressLimit(static_cast<int>(settings.readWhole(section, QString::fromLatin1(kPerAddressKey),
                                                           ClientPool::kDefaultPerAddress, 1,
                                                           ClientPool::kMaxClients, refused)));
    setKeepAliveInterval(settings.readWhole(section, QString::fromLatin1(kKeepAliveKey),
                                            kDefaultKeepAliveMs / 1000, 10, 120, refused) *
                         1000);
    m_clients.setDumpBytes(settings.readWhole(section, QString::fromLatin1(kHistoryBytesKey),
                                              ClientPool::kDefaultDumpBytes, 0, qint64{1} << 30, refused));
}

void HubServer::setLoginTimeout(qint64 ms)
{
    m_clients.setLoginTimeout(ms);
    m_trackers.setLoginTimeout(ms);
}

void HubServer::setPerAddressLimit(int connections)
{
    m_clients.setPerAddressLimit(connections);
    m_trackers.setPerAddressLimit(connections);
}

void HubServer::setStallTimeout(qint64 ms)
{
    m_clients.setStallTimeout(ms);
    m_trackers.setStallTimeout(ms);
}

void HubServer::accept(QTcpServer &server, bool tracker)
{
    ClientPool &pool = tracker ? m_trackers : m_clients;
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        const int index = pool.accept(socket);
        // Trackers get neither greeting nor history. The greeting is what a client that logs in
        // waits for; the history goes while its item is ticked.
        if (index >= 0 && !tracker) {
            pool.send(index, "# " + m_program + "\r\n");
            if (m_historyAction.isChecked())
                pool.startDump(index, m_table);
        }
    }
}

void HubServer::takeLine(const std::string &line, std::string_view source, Sender sender, int skipIndex)
{
    m_path.Take(line, source, sender, PassOn::IfPacket, skipIndex);
}

void HubServer::logComment(std::string_view line)
{
    // The record has no line end of its own: the next log write continues it.
    if (StartsWith(line, "#") && m_log.isOpen()) {
        m_log.text("wsArray Client");
        m_log.flush();
    }
}

void HubServer::clientLine(int k, QByteArray &bytes)
{
    std::string line = bytes.toStdString();
    if (IsLoginLine(line)) {
        login(k, line);
        return;
    }
    RestoreSentence(line);
    logComment(line);
    takeLine(line, "wsArray Client", m_clients.isVerified(k) ? Sender::Verified : Sender::Unverified, k);
}

void HubServer::login(int k, std::string_view line)
{
    // user CALL pass PASSCODE [vers NAME VERSION] [filter ...]; the words after the passcode are
    // taken and ignored.
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    // The callsign is echoed back and logged: keep it to what a callsign can be.
    const std::string_view call = words.size() > 1 ? words[1].substr(0, 16) : std::string_view();
    std::string_view passcode;
    for (std::size_t i = 2; i + 1 < words.size(); ++i)
        if (words[i] == "pass" || words[i] == "PASS" || words[i] == "Pass") {
            passcode = words[i + 1];
            break;
        }
    const bool verified = PasscodeMatches(call, passcode);
    m_clients.setVerified(k, verified);
    m_clients.setLoggedIn(k);
    const std::string_view verdict = verified ? " verified" : " unverified";
    if (m_log.isOpen())
        m_log.text("wsArray Client ").number(k).text("login ").text(call).text(verdict).endLine();
    QByteArray reply("# logresp ");
    reply.append(call.data(), static_cast<qsizetype>(call.size()))
        .append(verdict.data(), static_cast<qsizetype>(verdict.size()))
        .append(", server KEPAPRS\r\n");
    m_clients.send(k, reply);
}

void HubServer::trackerLine(int k, QByteArray &bytes)
{
    const TrackerLine read =
        ReadTrackerLine(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    logComment(read.text);
    if (read.announces) {
        const QByteArray tag = QByteArray::fromStdString(read.id);
        m_trackers.setTag(k, tag);
        m_trackers.setLoggedIn(k);
        m_trackers.setVerified(k, std::find(m_listedTrackers.begin(), m_listedTrackers.end(), tag) !=
                                      m_listedTrackers.end());
        // A reconnecting tracker replaces its older connections. Whoever knows an ID can do
        // that, which is why only listed IDs send up, and why the README says so.
        if (!tag.isEmpty())
            for (int j = 0; j < m_trackers.size(); ++j)
                if (j != k && m_trackers.isConnected(j) && m_trackers.tag(j) == tag)
                    m_trackers.close(j);
    }
    const QByteArray &tag = m_trackers.tag(k);
    const Sender sender = !tag.isEmpty() && m_trackers.isVerified(k) ? Sender::Verified : Sender::Unverified;
    if (const std::string line = TrackerAprsLine(
            std::string_view(tag.constData(), static_cast<std::size_t>(tag.size())), read.text);
        !line.empty())
        takeLine(line, "GPRS Tracker", sender, -1);
    // A tracker's own line is shown here and goes nowhere: a tracker sends sentences, and anything
    // else on its port is nobody else's business.
    m_path.Take(read.text, "wsArray Client", Sender::Unverified, PassOn::Never);
}

void HubServer::forwardLine(std::string_view line, ForwardMode mode, int skipIndex)
{
    // Every link cuts its lines; this is the last guard before the bytes leave.
    line = line.substr(0, LineBreakAt(line));
    // Only packets go up, whoever asks.
    if ((mode == ForwardMode::ServerOnly || mode == ForwardMode::Both) && m_uplink != nullptr &&
        IsPacket(line))
        m_uplink->SendToServer(line);
    if (mode != ForwardMode::ClientsOnly && mode != ForwardMode::Both)
        return;
    QByteArray data;
    data.reserve(static_cast<qsizetype>(line.size()) + 2);
    data.append(line.data(), static_cast<qsizetype>(line.size()));
    data.append("\r\n");
    for (int i = 0; i < m_clients.size(); ++i)
        if (i != skipIndex && m_clients.isConnected(i))
            m_clients.send(i, data);
}

} // namespace kepaprs
