#include "links/serverclient.h"

#include "recording/logfile.h"
#include "stations/lineforwarder.h"

#include <utility>

namespace kepaprs {

namespace {

constexpr QByteArrayView kLineEnd("\r\n");
// Login and on-connect lines end so; servers take either half as the end of a line, and the
// empty line between does no harm.
constexpr QByteArrayView kLoginEnd("\n\r\n");

} // namespace

ServerClient::ServerClient(LogFile &log, LineSink processline, QByteArray version, QObject *parent)
    : QObject(parent), m_log(log), m_processline(std::move(processline)), m_version(std::move(version))
{
    m_connectAction.setObjectName(QStringLiteral("mnuServerConnect"));
    m_connectAction.setText(QStringLiteral("&Connect to APRS Server"));
    m_connectAction.setCheckable(true);
    connect(&m_connectAction, &QAction::triggered, this, &ServerClient::mnuServerConnect_Click);

    // Qt keeps no more than one piece of the stream; the rest waits in the system's buffer.
    m_socket.setReadBufferSize(LineBuffer::kLimit);
    connect(&m_socket, &QTcpSocket::readyRead, this, &ServerClient::Winsock1_DataArrival);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { m_failed = true; });
}

void ServerClient::SetServerAddress(const QString &address)
{
    m_address = kepaprs::SetServerAddress(address);
    m_connectAction.setText(ServerConnectCaption(address));
}

ServerClient::State ServerClient::state() const
{
    switch (m_socket.state()) {
    case QAbstractSocket::ConnectedState:
        return State::Connected;
    case QAbstractSocket::UnconnectedState:
        return m_failed ? State::Error : State::Closed;
    default:
        return State::Other;
    }
}

void ServerClient::mnuServerConnect_Click(bool checked)
{
    // The action has already flipped its mark: it now says what the user wants.
    if (checked) {
        connectToServer();
    } else {
        m_socket.abort();
        m_failed = false;
    }
}

void ServerClient::connectToServer()
{
    m_socket.abort();
    m_failed = false;
    // A line the last stream left half-sent would otherwise be glued to the first line of this one.
    m_buffer.clear();
    m_socket.connectToHost(m_address.host, static_cast<quint16>(m_address.port));
}

void ServerClient::Winsock1_DataArrival()
{
    if (!m_connectAction.isChecked()) {
        m_socket.abort();
        return;
    }
    while (m_socket.state() == QAbstractSocket::ConnectedState && m_socket.bytesAvailable() > 0) {
        const QByteArray piece = m_socket.read(LineBuffer::kLimit);
        if (piece.isEmpty())
            break;
        m_buffer.append(piece);
        takeLines();
    }
    if (const qsizetype dropped = m_buffer.takeDropped(); dropped > 0 && m_log.isOpen()) {
        m_log.text(kSource)
            .text(" dropped")
            .number(static_cast<double>(dropped))
            .text("bytes without a line end")
            .endLine();
    }
}

void ServerClient::takeLines()
{
    for (;;) {
        // Switched off by whatever a line set going: the rest of the stream is not wanted.
        if (!m_connectAction.isChecked()) {
            m_buffer.clear();
            return;
        }
        // The log gets the buffer as it stands when a comment line is at its head; the view stays
        // valid through a successful take, which only moves the start.
        const QByteArrayView pending = m_buffer.pending();
        if (!m_buffer.takeLine(m_line))
            return;
        if (m_line.isEmpty())
            continue; // the second half of CR LF
        if (m_line.startsWith('#') && m_log.isOpen())
            m_log.text(kSource)
                .text(std::string_view(pending.data(), static_cast<std::size_t>(pending.size())))
                .endLine();
        if (m_line.startsWith("# "))
            sendLogin();
        const std::string_view line(m_line.constData(), static_cast<std::size_t>(m_line.size()));
        m_work.assign(line);
        if (m_processline(m_work, kSource) && m_forwarder != nullptr)
            m_forwarder->ForwardLine(line, 2, -1);
    }
}

void ServerClient::sendLogin()
{
    // Sent again for every comment line: a server that dropped the login asks in a comment.
    const qsizetype space = m_user.indexOf(' ');
    if (space >= 0) {
        m_out.clear();
        m_out.append("user ")
            .append(m_user.left(space).trimmed())
            .append(" pass ")
            .append(m_user.mid(space).trimmed())
            .append(" VERS KepAPRS ")
            .append(m_version)
            .append(kLoginEnd);
        write(m_out);
    }
    m_out.clear();
    m_out.append(m_onConnect).append(kLoginEnd);
    write(m_out);
}

void ServerClient::write(QByteArrayView bytes)
{
    // A stream that is not up takes nothing; the watchdog brings it back.
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.write(bytes.data(), bytes.size());
}

void ServerClient::SendToServer(std::string_view line)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    m_out.clear();
    m_out.append(line.data(), static_cast<qsizetype>(line.size())).append(kLineEnd);
    write(m_out);
}

void ServerClient::SendKeepAlive()
{
    if (m_connectAction.isChecked())
        write("PING\r\n");
}

void ServerClient::Watchdog()
{
    if (!m_connectAction.isChecked())
        return;
    const State now = state();
    if (now == State::Closed || now == State::Error)
        connectToServer();
}

} // namespace kepaprs
