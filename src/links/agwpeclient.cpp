#include "links/agwpeclient.h"

#include "base/settings.h"
#include "recording/logfile.h"
#include "wire/agwpeframe.h"
#include "wire/uplinkrules.h"

#include <algorithm>
#include <utility>

namespace kepaprs {

AgwpeClient::AgwpeClient(LogFile &log, LineSink &sink, QObject *parent)
    : QObject(parent), m_log(log), m_path(sink, log)
{
    m_connectAction.setObjectName(QStringLiteral("mnuServerAGWPE"));
    m_connectAction.setText(QStringLiteral("Connect to &AGWPE"));
    m_connectAction.setCheckable(true);
    connect(&m_connectAction, &QAction::triggered, this, &AgwpeClient::mnuServerAGWPE_Click);

    // Qt keeps no more than one frame's worth; the rest waits in the system's buffer.
    m_socket.setReadBufferSize(kAgwpeHeaderSize + kAgwpeMaxData);
    connect(&m_socket, &QTcpSocket::connected, this, &AgwpeClient::wsAGWPE_Connect);
    connect(&m_socket, &QTcpSocket::readyRead, this, &AgwpeClient::wsAGWPE_DataArrival);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &AgwpeClient::wsAGWPE_Error);
}

void AgwpeClient::setEngine(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
}

namespace {

// Optional: a packet engine on another machine or port.
constexpr const char *kSection = "agwpe";
constexpr const char *kHostKey = "host";
constexpr const char *kPortKey = "port";

} // namespace

void AgwpeClient::readSettings(const Settings &settings, QStringList &refused)
{
    const QString section = QString::fromLatin1(kSection);
    setEngine(settings.read(section, QString::fromLatin1(kHostKey), QString::fromLatin1(kDefaultHost)),
              settings.readPort(section, QString::fromLatin1(kPortKey), kDefaultPort, false, refused));
}

void AgwpeClient::mnuServerAGWPE_Click(bool checked)
{
    // The action has already flipped its mark: it now says what the user wants.
    if (checked) {
        connectToEngine();
    } else {
        m_socket.abort();
        m_failures.reset();
        status().set(QString());
    }
}

void AgwpeClient::connectToEngine()
{
    m_socket.abort();
    m_failures.attempting();
    // Half a frame of the last connection would be read as the head of the first one of this.
    m_buffer.clear();
    ++m_connection;
    m_socket.connectToHost(m_host, m_port);
}

void AgwpeClient::watchdog()
{
    if (m_connectAction.isChecked() && m_socket.state() == QAbstractSocket::UnconnectedState)
        connectToEngine();
}

void AgwpeClient::wsAGWPE_Error()
{
    const QString text =
        m_failures.failed(m_log, kLogLabel, QStringLiteral("packet engine"),
                          QStringLiteral("%1:%2").arg(m_host).arg(m_port), m_socket.errorString());
    if (!text.isEmpty())
        status().set(text);
}

void AgwpeClient::wsAGWPE_Connect()
{
    m_failures.connected();
    status().set(QString());
    // The system's probes keep a quiet connection open through routers that forget idle ones, and
    // find a peer machine that went away without a word.
    m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // Every connection starts with monitoring off in the engine; this frame turns it on.
    m_socket.write(AgwpeMonitorRequest());
}

void AgwpeClient::wsAGWPE_DataArrival()
{
    if (!m_connectAction.isChecked()) {
        m_socket.abort();
        return;
    }
    while (m_socket.state() == QAbstractSocket::ConnectedState && m_socket.bytesAvailable() > 0) {
        // Read straight into the buffer's tail: a busy channel then costs no copy per read.
        const qsizetype had = m_buffer.size();
        const qsizetype wanted =
            std::min<qsizetype>(m_socket.bytesAvailable(), kAgwpeHeaderSize + kAgwpeMaxData);
        m_buffer.resize(had + wanted);
        const qint64 got = m_socket.read(m_buffer.data() + had, wanted);
        m_buffer.resize(had + std::max<qint64>(got, 0));
        if (got <= 0)
            break;
        if (!takeFrames())
            break;
    }
}

bool AgwpeClient::takeFrames()
{
    const quint64 connection = m_connection;
    qsizetype start = 0;
    for (;;) {
        const AgwpeFrame frame = CheckAgwpeFrame(QByteArrayView(m_buffer).sliced(start));
        if (frame.status == FrameStatus::Incomplete)
            break;
        if (frame.status == FrameStatus::Bad) {
            refuse(frame.dataLength);
            return false;
        }
        if (frame.kind == 'U')
            takeMonitorFrame(QByteArrayView(m_buffer).sliced(start + kAgwpeHeaderSize, frame.dataLength));
        start += frame.size;
        // Switched off, or off and on again, by whatever the line set going: the rest of this
        // stream is not wanted, and the buffer may belong to a new connection already.
        if (m_connection != connection)
            return false;
        if (!m_connectAction.isChecked()) {
            m_socket.abort();
            m_buffer.clear();
            return false;
        }
    }
    m_buffer.remove(0, start);
    return true;
}

void AgwpeClient::refuse(qsizetype dataLength)
{
    if (m_log.isOpen())
        m_log.text(kLogLabel)
            .text(" refused a frame announcing")
            .number(static_cast<double>(dataLength))
            .text("bytes; connection closed")
            .endLine();
    // Nothing after such a header can be trusted to start a frame; a new connection starts clean.
    m_socket.abort();
    m_buffer.clear();
}

void AgwpeClient::takeMonitorFrame(QByteArrayView data)
{
    if (!AgwpeMonitorLine(data, m_received)) {
        ++m_droppedFrames;
        if (m_log.isOpen())
            m_log.text(kLogLabel)
                .text(" dropped an unreadable U frame of")
                .number(static_cast<double>(data.size()))
                .text("bytes")
                .endLine();
        return;
    }
    if (m_log.isOpen())
        m_log.text(kLogLabel).text(m_received).endLine();
    // What goes on is the line as it was built.
    m_path.Take(m_received, kSource, Sender::Radio, PassOn::Always);
}

} // namespace kepaprs
