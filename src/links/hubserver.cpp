#include "links/hubserver.h"

#include "links/serveruplink.h"
#include "recording/logfile.h"
#include "stations/stationtable.h"

#include <QTcpSocket>

#include <utility>

namespace kepaprs {

namespace {

bool StartsWith(std::string_view text, std::string_view head)
{
    return text.substr(0, head.size()) == head;
}

// The ID after a tracker's "#CONNECT," or "#NID,": up to the next comma, or the whole rest.
std::string_view TrackerId(std::string_view line, std::size_t headSize)
{
    const std::string_view rest = line.substr(headSize);
    return rest.substr(0, rest.find(','));
}

} // namespace

HubServer::HubServer(const StationTable &table, LogFile &log, Processor processline, QObject *parent)
    : QObject(parent), m_table(table), m_log(log), m_processline(std::move(processline)),
      m_pool(log, [this](int index, QByteArray &line) { clientLine(index, line); }),
      m_hubAction(QStringLiteral("&Hub Listening")), m_gprsAction(QStringLiteral("&Gprs Listening"))
{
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
    connect(&m_pool, &ClientPool::clientDropped, this, &HubServer::setStatus);
}

bool HubServer::listen(QTcpServer &server, quint16 port, const char *what)
{
    server.close();
    if (server.listen(QHostAddress::Any, port)) {
        setStatus(QString());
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
    setStatus(QStringLiteral("%1 cannot listen on port %2: %3").arg(QLatin1String(what)).arg(port).arg(why));
    return false;
}

void HubServer::StartHubListener()
{
    listen(m_hub, m_hubPort, "Hub");
}

void HubServer::StopHubListener()
{
    m_hub.close();
}

void HubServer::StartGprsListener()
{
    listen(m_tracker, m_trackerPort, "Gprs");
}

void HubServer::StopGprsListener()
{
    m_tracker.close();
}

void HubServer::setStatus(const QString &text)
{
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged(m_status);
}

void HubServer::accept(QTcpServer &server, bool tracker)
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        const int index = m_pool.accept(socket, tracker);
        // Trackers get no history; the dump goes whether or not its item is checked.
        if (index >= 0 && !tracker)
            m_pool.startDump(index, m_table);
    }
}

void HubServer::clientLine(int k, QByteArray &bytes)
{
    std::string line = bytes.toStdString();
    if (StartsWith(line, "#GP"))
        line.replace(0, 3, "$GP");
    else if (StartsWith(line, "##"))
        line.replace(0, 2, "$");
    // The record has no line end of its own: the next log write continues it.
    if (StartsWith(line, "#") && m_log.isOpen()) {
        m_log.text("wsArray Client");
        m_log.flush();
    }
    if (m_pool.isTracker(k)) {
        std::string_view id;
        bool announced = true;
        if (StartsWith(line, "#CONNECT,"))
            id = TrackerId(line, 9);
        else if (StartsWith(line, "#NID,"))
            id = TrackerId(line, 5);
        else
            announced = false;
        if (announced) {
            const QByteArray tag(id.data(), static_cast<qsizetype>(id.size()));
            m_pool.setTag(k, tag);
            // A reconnecting tracker replaces its older connections. An empty ID matches the
            // hub clients' empty tags, so it replaces nothing.
            if (!tag.isEmpty())
                for (int j = 0; j < m_pool.size(); ++j)
                    if (j != k && m_pool.isConnected(j) && m_pool.tag(j) == tag)
                        m_pool.close(j);
        }
        const QByteArray &tag = m_pool.tag(k);
        if (!tag.isEmpty() && !StartsWith(line, "#")) {
            const std::string trackerLine = tag.toStdString() + ">APRS:" + line;
            std::string processed = trackerLine;
            if (m_processline(processed, "GPRS Tracker"))
                ForwardLine(trackerLine, 3, k);
        }
    }
    std::string processed = line;
    if (m_processline(processed, "wsArray Client"))
        ForwardLine(line, 3, k);
}

void HubServer::ForwardLine(std::string_view line, int mode, int skipIndex)
{
    if ((mode == 1 || mode == 3) && m_uplink != nullptr)
        m_uplink->SendToServer(line);
    if (mode != 2 && mode != 3)
        return;
    QByteArray data;
    data.reserve(static_cast<qsizetype>(line.size()) + 2);
    data.append(line.data(), static_cast<qsizetype>(line.size()));
    data.append("\r\n");
    for (int i = 0; i < m_pool.size(); ++i)
        if (i != skipIndex && !m_pool.isTracker(i) && m_pool.isConnected(i))
            m_pool.send(i, data);
}

} // namespace kepaprs
