#include "links/positionlistener.h"

#include "base/clock.h"
#include "base/settings.h"
#include "links/listenaddress.h"
#include "recording/logfile.h"
#include "wire/positionrequest.h"
#include "wire/uplinkrules.h"

#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kepaprs {

namespace {

// A complete response, so that any HTTP client takes it; the body is what trackers look for.
QByteArray Response(std::string_view body)
{
    QByteArray response("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: ");
    response.append(QByteArray::number(static_cast<qsizetype>(body.size())))
        .append("\r\nConnection: close\r\n\r\n")
        .append(body.data(), static_cast<qsizetype>(body.size()));
    return response;
}

const QByteArray kSuccess = Response("<html>GPSOK</html>\r\n");
const QByteArray kFailure = Response("<html>GPSERROR:</html>\r\n");

} // namespace

PositionListener::PositionListener(LogFile &log, const Clock &clock, LineSink &sink, Report report,
                                   QObject *parent)
    : QObject(parent), m_log(log), m_clock(clock), m_path(sink, log), m_report(std::move(report)),
      m_action(QStringLiteral("&ZerERO Listening"))
{
    m_action.setObjectName(QStringLiteral("mnuZerERO"));
    m_action.setCheckable(true);
    // The item has already turned its mark when triggered: the mark is the wanted state.
    connect(&m_action, &QAction::triggered, this, [this](bool on) {
        if (on)
            StartListener();
        else
            StopListener();
    });
    connect(&m_server, &QTcpServer::newConnection, this, &PositionListener::sckWS_ConnectionRequest);
}

PositionListener::~PositionListener()
{
    releaseAll();
}

qsizetype PositionListener::bufferedBytes() const
{
    qsizetype bytes = 0;
    for (const auto &[index, connection] : m_connections)
        bytes += connection.request.size();
    return bytes;
}

bool PositionListener::listenFrom(int first, int &last)
{
    last = first == 0 ? 0 : std::min(first + kPortAttempts - 1, 65535);
    for (int port = first; port <= last; ++port) {
        if (m_server.listen(m_address, static_cast<quint16>(port)))
            return true;
        // Without the privilege for low ports none of them will do; the usual unprivileged
        // stand-in for HTTP is the next place to look.
        if (m_server.serverError() == QAbstractSocket::SocketAccessError && first < kUnprivilegedPort)
            return listenFrom(kUnprivilegedPort, last);
    }
    return false;
}

void PositionListener::StartListener()
{
    m_server.close();
    releaseAll();
    m_counter = 0;
    m_open = 0;
    const int first = m_startPort;
    int last = first;
    if (listenFrom(first, last)) {
        if (m_log.isOpen())
            m_log.text("ZerERO listening on port").number(m_server.serverPort()).endLine();
        status().set(QStringLiteral("ZerERO listening on port %1").arg(m_server.serverPort()));
        m_state.setListening(m_server.serverPort());
        return;
    }
    const int tried = last < kUnprivilegedPort || first >= kUnprivilegedPort ? first : kUnprivilegedPort;
    const QString why = m_server.errorString();
    if (m_log.isOpen())
        m_log.text("ZerERO cannot listen on ports")
            .number(tried)
            .text("to")
            .number(last)
            .text(": ")
            .text(why.toLatin1().toStdString())
            .endLine();
    const QString text = QStringLiteral("ZerERO cannot listen on ports %1 to %2: %3. Set another first port "
                                        "as \"port\" in the section \"zerero\".")
                             .arg(tried)
                             .arg(last)
                             .arg(why);
    m_action.setChecked(false);
    status().set(text);
    m_state.setFailed(tried == last ? QStringLiteral("port %1, %2").arg(last).arg(why)
                                    : QStringLiteral("ports %1 to %2, %3").arg(tried).arg(last).arg(why));
    m_report(text);
}

void PositionListener::StopListener()
{
    m_server.close();
    releaseAll();
    m_counter = 0;
    m_open = 0;
    status().set(QString());
    m_state.setOff();
}

namespace {

// Optional: the address for a machine where the listener must not serve every interface, and the
// first port, for one where the usual one is taken (0 lets the system choose).
constexpr const char *kSection = "zerero";
constexpr const char *kPortKey = "port";

} // namespace

void PositionListener::readSettings(const Settings &settings, QStringList &refused)
{
    const QString section = QString::fromLatin1(kSection);
    setAddress(ReadListenAddress(settings, section, refused));
    setStartPort(settings.readPort(section, QString::fromLatin1(kPortKey), kDefaultPort, true, refused));
}

void PositionListener::logCounts(std::string_view text)
{
    if (m_log.isOpen())
        m_log.text(text).text(std::to_string(m_counter)).text(" ").text(std::to_string(m_open)).endLine();
}

void PositionListener::sckWS_ConnectionRequest()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        logCounts("sckWS_connectrequest ");
        ++m_counter;
        if (m_log.isOpen())
            m_log.text("sckWS_connectrequest ")
                .text(std::to_string(m_counter))
                .text(" ")
                .text(std::to_string(m_open + 1))
                .endLine();
        const QHostAddress peer = socket->peerAddress();
        // A full house makes room by closing the oldest connection that has not finished its
        // request: slow or idle connections cannot keep a reporter from another address out.
        if (m_open + 1 >= kMaxConnections - 1 && m_perAddress.value(peer) < kMaxPerAddress)
            closeOldestUnfinished();
        if (m_open + 1 >= kMaxConnections - 1 || m_perAddress.value(peer) >= kMaxPerAddress) {
            socket->abort();
            socket->deleteLater();
            logCounts("sckWS_connectrequest Closed");
            continue;
        }
        ++m_open;
        ++m_perAddress[peer];
        const qint64 index = m_counter;
        socket->setParent(this);
        // Qt holds no more of a request than may make up its request line.
        socket->setReadBufferSize(kRequestLimit);
        m_connections[index] = Connection{socket, m_clock.currentMSecsSinceEpoch(), Stage::Reading, {}, peer};
        connect(socket, &QTcpSocket::readyRead, this, [this, index] { sckWS_DataArrival(index); });
        QTimer::singleShot(kRequestTimeoutMs, this, [this, index] { requestTimedOut(index); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, index] { sckWS_SendComplete(index); });
        connect(socket, &QTcpSocket::disconnected, this, [this, index] { sckWS_Close(index); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, index](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                sckWS_Close(index);
        });
    }
}

void PositionListener::closeOldestUnfinished()
{
    // Connections are numbered as they came: the first unfinished one in the map is the oldest.
    for (const auto &[index, connection] : m_connections)
        if (connection.stage == Stage::Reading || connection.stage == Stage::Ignored) {
            closeAndLog(index, "sckWS_full closed ");
            return;
        }
}

void PositionListener::requestTimedOut(qint64 index)
{
    const auto found = m_connections.find(index);
    if (found != m_connections.end() &&
        (found->second.stage == Stage::Reading || found->second.stage == Stage::Ignored))
        closeAndLog(index, "sckWS_timeout closed ");
}

void PositionListener::closeAndLog(qint64 index, std::string_view why)
{
    release(index);
    --m_open;
    if (m_log.isOpen())
        m_log.text(why)
            .text(std::to_string(index))
            .text(" ")
            .text(std::to_string(m_counter))
            .text(" ")
            .text(std::to_string(m_open))
            .endLine();
}

void PositionListener::sckWS_DataArrival(qint64 index)
{
    const auto found = m_connections.find(index);
    if (found == m_connections.end())
        return;
    Connection &c = found->second;
    if (c.stage != Stage::Reading) {
        // Headers, a body, or whatever else follows is not wanted; taking it keeps the client
        // from stalling on a full window, and a later close from resetting the connection.
        c.socket->skip(c.socket->bytesAvailable());
        return;
    }
    while (c.request.size() < kRequestLimit && c.socket->bytesAvailable() > 0)
        c.request.append(c.socket->read(kRequestLimit - c.request.size()));
    answer(index, c.request);
}

void PositionListener::answer(qint64 index, QByteArrayView request)
{
    Connection &c = m_connections[index];
    const RequestLine frame = FrameRequestLine(
        std::string_view(request.data(), static_cast<std::size_t>(request.size())), kRequestLimit);
    switch (frame.status) {
    case FrameStatus::Incomplete:
        return;
    case FrameStatus::Foreign: // not a request: no answer is owed
        c.stage = Stage::Ignored;
        c.request = QByteArray();
        c.socket->skip(c.socket->bytesAvailable());
        return;
    case FrameStatus::Bad: // no end of the path within the limit
        reply(c, false);
        return;
    case FrameStatus::Complete:
        break;
    }
    const std::string line = PositionLine(frame.path);
    // The path lives in the request, which the reply lets go.
    const Sender sender = ReportIsVerified(frame.path) ? Sender::Verified : Sender::Unverified;
    // What goes on is the line as it came, not the copy processLine rewrote; it goes up only
    // with the passcode of its callsign.
    const bool success = !line.empty() && m_path.Take(line, kSource, sender, PassOn::IfPosition);
    // Neither the processing nor the forwarding touched this listener's sockets: the connection
    // is where it was.
    reply(m_connections[index], success);
}

void PositionListener::reply(Connection &c, bool success)
{
    c.stage = Stage::Replying;
    c.request = QByteArray();
    c.socket->skip(c.socket->bytesAvailable());
    c.socket->write(success ? kSuccess : kFailure);
}

void PositionListener::sckWS_SendComplete(qint64 index)
{
    const auto found = m_connections.find(index);
    if (found == m_connections.end())
        return;
    Connection &c = found->second;
    if (c.stage != Stage::Replying || c.socket->bytesToWrite() > 0)
        return;
    c.stage = Stage::Closing;
    // Only our half is closed: a full close with request bytes still coming (a late POST body)
    // would reset the connection, and a reset can destroy the reply before the client reads it.
    // The client closes once it has read the reply; the clean-up closes one that does not.
    if (const qintptr descriptor = c.socket->socketDescriptor(); descriptor != -1)
        ::shutdown(static_cast<int>(descriptor), SHUT_WR);
    logCounts("sckWS_SendComplete Close ");
    logCounts("sckWS_SendComplete ");
}

void PositionListener::sckWS_Close(qint64 index)
{
    if (m_connections.find(index) == m_connections.end())
        return;
    logCounts("sckWS_close Closed");
    release(index);
    --m_open;
}

void PositionListener::CleanupWebSockets()
{
    const qint64 now = m_clock.currentMSecsSinceEpoch();
    std::vector<qint64> stale;
    for (const auto &[index, connection] : m_connections)
        if (now - connection.acceptedMs > kMaxAgeMs)
            stale.push_back(index);
    for (const qint64 index : stale)
        closeAndLog(index, "sckWScleanup  ");
}

void PositionListener::release(qint64 index)
{
    const auto found = m_connections.find(index);
    if (found == m_connections.end())
        return;
    QTcpSocket *socket = found->second.socket;
    if (const auto peer = m_perAddress.find(found->second.peer); peer != m_perAddress.end() && --*peer <= 0)
        m_perAddress.erase(peer);
    m_connections.erase(found);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void PositionListener::releaseAll()
{
    while (!m_connections.empty())
        release(m_connections.begin()->first);
}

} // namespace kepaprs
