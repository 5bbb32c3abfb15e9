#include "links/tnclink.h"

#include "base/serialport.h"
#include "recording/logfile.h"
#include "wire/uplinkrules.h"

#include <string_view>
#include <utility>

namespace kepaprs {

namespace {

// Echoes, prompts and the TNC's own short replies are no packets.
constexpr qsizetype kShortestLine = 11;
constexpr QLatin1StringView kTcpPrefix("tcp:");

} // namespace

TncLink::TncLink(LogFile &log, LineSink &sink, PortSource port, Report report, QObject *parent)
    : QObject(parent), m_log(log), m_path(sink, log), m_port(std::move(port)), m_report(std::move(report))
{
    m_connectAction.setObjectName(QStringLiteral("mnuTncConnect"));
    m_connectAction.setText(QStringLiteral("Connect &to TNC"));
    m_connectAction.setCheckable(true);
    connect(&m_connectAction, &QAction::triggered, this, &TncLink::mnuTncConnect_Click);
    m_kissAction.setObjectName(QStringLiteral("mnuTNCKiss"));
    m_kissAction.setText(QStringLiteral("&Kiss Mode"));
    m_kissAction.setCheckable(true);

    // Qt keeps no more than one piece of the stream; the rest waits in the system's buffer.
    m_serial.setReadBufferSize(kBufferLimit);
    m_socket.setReadBufferSize(kBufferLimit);
    connect(&m_serial, &QSerialPort::readyRead, this, &TncLink::MSComm1_OnComm);
    connect(&m_serial, &QSerialPort::errorOccurred, this, &TncLink::serialError);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TncLink::Tcp_DataArrival);
    connect(&m_socket, &QTcpSocket::connected, this, &TncLink::Tcp_Connect);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TncLink::Tcp_Error);
}

TncLink::Transport TncLink::transport() const
{
    if (m_tcp)
        return Transport::TcpKiss;
    return m_kissAction.isChecked() ? Transport::SerialKiss : Transport::SerialText;
}

bool TncLink::isOpen() const
{
    return m_tcp ? m_socket.state() == QAbstractSocket::ConnectedState : m_serial.isOpen();
}

void TncLink::mnuTncConnect_Click(bool checked)
{
    // The action has already flipped its mark: it now says what the user wants.
    if (checked) {
        connectTnc();
    } else {
        disconnectTnc();
        m_failures.reset();
        status().set(QString());
    }
}

void TncLink::connectTnc()
{
    disconnectTnc();
    m_connectAction.setChecked(true);
    const Port port = m_port();
    if (port.device.startsWith(kTcpPrefix, Qt::CaseInsensitive)) {
        const QString where = port.device.mid(kTcpPrefix.size());
        const qsizetype colon = where.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const uint number = colon > 0 ? where.mid(colon + 1).toUInt(&ok) : 0;
        if (!ok || number == 0 || number > 65535) {
            m_connectAction.setChecked(false);
            m_report(
                QStringLiteral("Cannot connect to the TNC at %1: give it as tcp:HOST:PORT").arg(port.device));
            return;
        }
        m_tcp = true;
        m_tcpHost = where.left(colon);
        m_tcpPort = static_cast<quint16>(number);
        connectTcp();
        return;
    }

    m_tcp = false;
    m_device = port.device;
    if (QString reason; !OpenSerialPort(m_serial, port.device, port.speed, &reason)) {
        m_connectAction.setChecked(false);
        m_report(QStringLiteral("Cannot open the TNC port %1: %2").arg(port.device, reason));
        return;
    }
    if (!m_kissAction.isChecked())
        m_serial.write("\rmon on\rmcom off\rheader off\r");
}

void TncLink::connectTcp()
{
    m_socket.abort();
    m_failures.attempting();
    m_socket.connectToHost(m_tcpHost, m_tcpPort);
}

void TncLink::Tcp_Connect()
{
    m_failures.connected();
    status().set(QString());
    // The system's probes keep a quiet connection open through routers that forget idle ones, and
    // find a peer machine that went away without a word.
    m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
}

void TncLink::Tcp_Error()
{
    const QString text =
        m_failures.failed(m_log, kKissSource, QStringLiteral("KISS TNC"),
                          QStringLiteral("%1:%2").arg(m_tcpHost).arg(m_tcpPort), m_socket.errorString());
    if (!text.isEmpty())
        status().set(text);
}

void TncLink::disconnectTnc()
{
    // The receive buffer stays: a reconnect goes on where the stream stopped.
    m_connectAction.setChecked(false);
    if (m_serial.isOpen())
        m_serial.close();
    m_socket.abort();
}

void TncLink::watchdog()
{
    if (m_tcp && m_connectAction.isChecked() && m_socket.state() == QAbstractSocket::UnconnectedState)
        connectTcp();
}

void TncLink::serialError(QSerialPort::SerialPortError error)
{
    // Only a port that was open and went away is told here; a failed open is told by connect.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) || !m_serial.isOpen())
        return;
    const QString device = m_device;
    // Closed once the port's own signal has returned, so it is not torn down under itself.
    QMetaObject::invokeMethod(
        this,
        [this, device] {
            if (!m_serial.isOpen())
                return;
            m_serial.close();
            m_serial.clearError();
            m_connectAction.setChecked(false);
            if (m_log.isOpen())
                m_log.text(kTextSource).text(" port went away").endLine();
            // The system's own text is left out: after a hang-up it is whatever failed last.
            m_report(QStringLiteral("The TNC on %1 stopped working; the device may have been unplugged. "
                                    "The link is closed.")
                         .arg(device));
        },
        Qt::QueuedConnection);
}

void TncLink::MSComm1_OnComm()
{
    while (m_serial.isOpen() && m_serial.bytesAvailable() > 0) {
        const QByteArray piece = m_serial.read(kBufferLimit);
        if (piece.isEmpty())
            break;
        receive(piece);
    }
}

void TncLink::Tcp_DataArrival()
{
    while (m_socket.state() == QAbstractSocket::ConnectedState && m_socket.bytesAvailable() > 0) {
        const QByteArray piece = m_socket.read(kBufferLimit);
        if (piece.isEmpty())
            break;
        receive(piece);
    }
}

void TncLink::receive(QByteArrayView bytes)
{
    if (!m_connectAction.isChecked())
        return;
    m_lines.append(bytes);
    switch (transport()) {
    case Transport::SerialText:
        takeTextLines();
        break;
    case Transport::SerialKiss:
    case Transport::TcpKiss:
        takeKissFrames();
        break;
    }
}

void TncLink::takeTextLines()
{
    for (;;) {
        const LineBuffer::Piece piece = m_lines.take(m_line);
        if (piece.status == FrameStatus::Incomplete)
            return;
        // Both the start of a line too long to keep and, once it comes, its end.
        if (piece.status == FrameStatus::Bad) {
            logDropped(piece.dropped);
            continue;
        }
        if (m_line.size() >= kShortestLine)
            accept(std::string_view(m_line.constData(), static_cast<std::size_t>(m_line.size())),
                   kTextSource);
        // Switched off by whatever the line set going: the rest is not wanted.
        if (!m_connectAction.isChecked())
            break;
    }
    if (const LineBuffer::Piece piece = m_lines.dropIfOverlong(); piece.status == FrameStatus::Bad)
        logDropped(piece.dropped);
}

void TncLink::takeKissFrames()
{
    const QByteArray bytes = m_lines.takeAll();
    m_kiss.KissAppend(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    while (m_kiss.KissFrameStatus() == FrameStatus::Complete) {
        const std::string &line = m_kiss.KissNextFrame();
        if (line.size() >= static_cast<std::size_t>(kShortestLine))
            accept(line, kKissSource);
    }
}

void TncLink::accept(std::string_view line, const char *source)
{
    // What goes on is the line as it came, up to a NUL or a CR inside a frame, which would make a
    // second packet of what follows, whatever processLine made of it.
    m_received.assign(line);
    CutAtLineBreak(m_received);
    m_path.Take(m_received, source, Sender::Radio, PassOn::Always);
}

void TncLink::logDropped(qsizetype bytes)
{
    if (m_log.isOpen())
        m_log.text(kTextSource)
            .text(" dropped")
            .number(static_cast<double>(bytes))
            .text("bytes without a line end")
            .endLine();
}

} // namespace kepaprs
