#include "links/serverclient.h"

#include "recording/logfile.h"
#include "wire/serveranswer.h"
#include "wire/uplinkrules.h"

#include <utility>

namespace kepaprs {

namespace {

constexpr QByteArrayView kLineEnd("\r\n");
// Login and on-connect lines end so; servers take either half as the end of a line, and the
// empty line between does no harm.
constexpr QByteArrayView kLoginEnd("\n\r\n");

// The login details as sent: without details of the user's own the link logs in receive-only.
QByteArray LoginDetails(const QByteArray &user)
{
    const QByteArray details = user.trimmed();
    return details.isEmpty() ? QByteArray("N0CALL -1") : details;
}

bool IsReceiveOnly(const QByteArray &details)
{
    const qsizetype space = details.indexOf(' ');
    return space > 0 && details.left(space).toUpper() == "N0CALL" && details.mid(space).trimmed() == "-1";
}

} // namespace

ServerClient::ServerClient(LogFile &log, LineSink &sink, QByteArray version, QObject *parent)
    : QObject(parent), m_log(log), m_path(sink, log), m_version(std::move(version))
{
    m_connectAction.setObjectName(QStringLiteral("mnuServerConnect"));
    m_connectAction.setText(QStringLiteral("&Connect to APRS Server"));
    m_connectAction.setCheckable(true);
    connect(&m_connectAction, &QAction::triggered, this, &ServerClient::mnuServerConnect_Click);

    // Qt keeps no more than one piece of the stream; the rest waits in the system's buffer.
    m_socket.setReadBufferSize(LineBuffer::kLimit);
    connect(&m_socket, &QTcpSocket::connected, this, &ServerClient::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &ServerClient::readLines);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &ServerClient::onSocketError);
    connect(&m_socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState now) {
        if (now == QAbstractSocket::ConnectedState)
            return;
        setVerified(false);
        // Said at once, not only when the next try fails; what the server said of the login and
        // the filter ended with the connection. A drop of the link's own says why instead.
        if (now == QAbstractSocket::UnconnectedState && std::exchange(m_wasConnected, false) &&
            m_connectAction.isChecked()) {
            clearAnswers();
            status().set(QStringLiteral("Server: connection lost — reconnecting"));
        }
    });
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, &ServerClient::silenceCheck);
}

ServerClient::~ServerClient()
{
    disconnect(&m_socket, nullptr, this, nullptr);
}

void ServerClient::setUser(const QString &user)
{
    m_user = user.toLatin1();
    // A connection keeps the login it made; one not yet made will use the new details.
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        takeLoginDetails();
}

void ServerClient::SetServerAddress(const QString &address)
{
    m_address = kepaprs::SetServerAddress(address);
    m_connectAction.setText(ServerConnectCaption(address));
}

void ServerClient::takeLoginDetails()
{
    const QByteArray details = LoginDetails(m_user);
    m_receiveOnly = IsReceiveOnly(details);
    m_loginCallsign =
        m_receiveOnly ? std::string() : details.left(details.indexOf(' ')).toUpper().toStdString();
}

void ServerClient::setVerified(bool verified)
{
    if (std::exchange(m_verified, verified) != verified)
        emit verifiedChanged(verified);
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
        m_silence.stop();
        m_failed = false;
        m_failures.reset();
        status().set(QString());
        clearAnswers();
    }
}

void ServerClient::connectToServer()
{
    m_socket.abort();
    m_silence.stop();
    m_failed = false;
    m_failures.attempting();
    m_loginSent = false;
    m_loginAnswered = false;
    takeLoginDetails();
    // A line the last stream left half-sent would otherwise be glued to the first line of this one.
    m_buffer.clear();
    m_socket.connectToHost(m_address.host, static_cast<quint16>(m_address.port));
}

QString ServerClient::where() const
{
    return QStringLiteral("%1:%2").arg(m_address.host).arg(m_address.port);
}

void ServerClient::onConnected()
{
    m_wasConnected = true;
    m_failures.connected();
    status().set(QString());
    // The system's probes keep a quiet connection open through routers that forget idle ones, and
    // find a peer machine that went away without a word.
    m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_heard.start();
    m_silence.start(m_silenceMs);
}

void ServerClient::onSocketError()
{
    m_failed = true;
    const QString text =
        m_failures.failed(m_log, kSource, QStringLiteral("APRS server"), where(), m_socket.errorString());
    if (!text.isEmpty())
        status().set(text);
}

void ServerClient::silenceCheck()
{
    if (!m_connectAction.isChecked() || m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    // The clock is restarted per read and looked at only here: a timer restarted for every
    // piece of a full feed would cost more than the feed's lines.
    const qint64 left = m_silenceMs - m_heard.elapsed();
    if (left > 0) {
        m_silence.start(static_cast<int>(left));
        return;
    }
    drop(QStringLiteral("sent nothing for %1 s; connecting again").arg(m_silenceMs / 1000.0));
    connectToServer();
}

void ServerClient::drop(const QString &why)
{
    // Dropped by the link itself: `why` says more than that the connection was lost.
    m_wasConnected = false;
    m_socket.abort();
    m_silence.stop();
    if (m_log.isOpen())
        m_log.text(kSource)
            .text(" server ")
            .text(where().toLatin1().toStdString())
            .text(" ")
            .text(why.toLatin1().toStdString())
            .endLine();
    status().set(QStringLiteral("The APRS server at %1 %2").arg(where(), why));
}

void ServerClient::readLines()
{
    if (!m_connectAction.isChecked()) {
        m_socket.abort();
        return;
    }
    m_heard.restart();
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
        if (!m_buffer.takeLine(m_line))
            return;
        if (m_line.isEmpty())
            continue; // the second half of CR LF
        const std::string_view line(m_line.constData(), static_cast<std::size_t>(m_line.size()));
        // A comment no server would send (too long, control bytes) is neither logged nor read;
        // the line path refuses and counts it like any other.
        const bool usable = FaultOf(line) == LineFault::None;
        if (usable && m_line.startsWith('#') && m_log.isOpen())
            m_log.text(kSource).text(line).endLine();
        if (m_line.startsWith("# ")) {
            // The comment that sets the login going comes before the login: it answers nothing.
            const bool loggedIn = m_loginSent;
            sendLogin();
            if (loggedIn && usable)
                takeAnswer(m_line);
        }
        // The server's own comments (its greeting, login answer, keep-alives) are its talk with
        // this program, not traffic for the hub's clients.
        m_path.Take(line, kSource, Sender::Server, PassOn::IfPacket);
    }
}

void ServerClient::sendLogin()
{
    // Once per connection: a server that wants the login again closes the connection, and
    // answering every comment of a burst would send the login thousands of times.
    if (std::exchange(m_loginSent, true))
        return;
    clearAnswers();
    const QByteArray details = LoginDetails(m_user);
    const qsizetype space = details.indexOf(' ');
    if (space >= 0) {
        m_out.clear();
        m_out.append("user ")
            .append(details.left(space))
            .append(" pass ")
            .append(details.mid(space).trimmed())
            .append(" VERS KepAPRS ")
            .append(m_version)
            .append(kLoginEnd);
        write(m_out);
    }
    m_out.clear();
    m_out.append(m_onConnect).append(kLoginEnd);
    write(m_out);
    if (m_receiveOnly)
        status().set(QStringLiteral("Logged in to the APRS server receive-only as N0CALL: nothing is sent up "
                                    "until you set your callsign and passcode (Options, Set User Login "
                                    "Details) and connect again"));
}

QString ServerClient::answerText() const
{
    if (m_loginAnswer.isEmpty() || m_filterAnswer.isEmpty())
        return m_loginAnswer + m_filterAnswer;
    return m_loginAnswer + QStringLiteral("; ") + m_filterAnswer;
}

void ServerClient::setLasting(QString &slot, const QString &text)
{
    if (slot == text)
        return;
    slot = text;
    emit answerChanged(answerText(), true);
}

void ServerClient::clearAnswers()
{
    m_refusedParts.clear();
    const bool shown = !answerText().isEmpty();
    m_loginAnswer.clear();
    m_filterAnswer.clear();
    if (shown)
        emit answerChanged(QString(), true);
}

void ServerClient::takeAnswer(QByteArrayView line)
{
    const ServerAnswer answer = ReadServerAnswer(line);
    if (answer.kind == ServerAnswer::Kind::None)
        return; // the server's own notes: most comment lines
    // The login is answered once per connection; a later "logresp" is somebody's packet text
    // relayed as a comment, not the server speaking.
    const bool aboutLogin =
        answer.kind == ServerAnswer::Kind::Verified || answer.kind == ServerAnswer::Kind::Unverified;
    if (aboutLogin && std::exchange(m_loginAnswered, true))
        return;
    const QString text = QString::fromLatin1(answer.text);
    switch (answer.kind) {
    case ServerAnswer::Kind::None:
        return;
    case ServerAnswer::Kind::Verified:
        setLasting(m_loginAnswer, QString());
        // A receive-only login is never taken as the user's, whatever the server says of it.
        setVerified(!m_receiveOnly);
        emit answerChanged(QStringLiteral("Server: logged in as %1, verified").arg(text), false);
        return;
    case ServerAnswer::Kind::Unverified:
        // Without a passcode the server cannot verify anyone: that is the receive-only login the
        // link chose, not a mistake.
        setLasting(m_loginAnswer, m_receiveOnly
                                      ? QStringLiteral("Server: logged in as %1, receive-only").arg(text)
                                      : QStringLiteral("Server: logged in as %1, unverified — check the "
                                                       "passcode under Options → Set User Login Details")
                                            .arg(text));
        return;
    case ServerAnswer::Kind::FilterActive:
        // A filter the server took replaces the one it refused.
        m_refusedParts.clear();
        setLasting(m_filterAnswer, QString());
        emit answerChanged(QStringLiteral("Server: filter %1 active").arg(text), false);
        return;
    case ServerAnswer::Kind::FilterRefused:
        // A line for each part the server could not read; the status bar has room for a few.
        if (m_refusedParts.isEmpty())
            m_refusedParts = answer.text;
        else if (m_refusedParts.size() + answer.text.size() < ServerAnswer::kFilterLimit)
            m_refusedParts.append(' ').append(answer.text);
        setLasting(m_filterAnswer,
                   QStringLiteral("Server: the filter was refused (parse errors%1) — check Options → Set "
                                  "OnConnect String")
                       .arg(m_refusedParts.isEmpty()
                                ? QString()
                                : QStringLiteral(" in ") + QString::fromLatin1(m_refusedParts)));
        return;
    }
}

bool ServerClient::SendCommand(QByteArrayView line)
{
    if (!m_loginSent || m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    m_out.clear();
    m_out.append(line).append(kLineEnd);
    write(m_out);
    return true;
}

void ServerClient::write(QByteArrayView bytes)
{
    // A stream that is not up takes nothing; the watchdog brings it back.
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    // Qt queues without limit what the system will not take: a server that stops reading would
    // have everything meant for it pile up here.
    if (const qint64 waiting = m_socket.bytesToWrite(); waiting + bytes.size() > kSendCap) {
        drop(QStringLiteral("stopped reading (%1 bytes waiting); connection closed").arg(waiting));
        return;
    }
    m_socket.write(bytes.data(), bytes.size());
}

void ServerClient::SendToServer(std::string_view line)
{
    // The server takes nothing from a receive-only login; sending would only fill its log.
    if (m_receiveOnly || m_socket.state() != QAbstractSocket::ConnectedState)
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

void ServerClient::watchdog()
{
    if (!m_connectAction.isChecked())
        return;
    const State now = state();
    if (now == State::Closed || now == State::Error)
        connectToServer();
}

} // namespace kepaprs
