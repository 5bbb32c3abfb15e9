// The receiver talks NMEA 0183: printable ASCII sentences "$ttSSS,field,...*hh", each ended by
// CR LF, usually at 4800 baud (some receivers 9600 or more), 8 data bits, no parity, one stop
// bit. A receiver sends a burst of sentences about once a second; of them only RMC and GGA carry
// the position read here. Sentences are at most 82 characters, so anything much longer is noise.
#include "map/gpsreceiver.h"

#include "base/serialport.h"
#include "map/nmeafix.h"

#include <QSerialPort>
#include <QTimer>

#include <algorithm>
#include <string_view>

namespace kepaprs {

namespace {

// Several times the longest sentence, so a receiver that pads or runs sentences together is
// still read, while noise at a wrong speed cannot grow the line without end.
constexpr qsizetype kMaxLine = 512;
constexpr int kDefaultSilenceLimit = 10'000;

QString Seconds(int milliseconds)
{
    return QStringLiteral("%1 s").arg(QString::number(milliseconds / 1000.0, 'g', 6));
}

} // namespace

struct GpsReceiver::Data {
    QSerialPort port;
    QTimer silence;
    QString portName;
    QString errorText;
    QByteArray line;
    // An overlong line is being skipped up to its end.
    bool dropping = false;
    bool running = false;
    // Counts starts, so the rest of a read is not taken for the port a slot started meanwhile.
    quint64 session = 0;
};

GpsReceiver::GpsReceiver(QObject *parent) : QObject(parent), m_data(std::make_unique<Data>())
{
    m_data->line.reserve(kMaxLine);
    m_data->silence.setSingleShot(true);
    m_data->silence.setInterval(kDefaultSilenceLimit);
    connect(&m_data->port, &QSerialPort::readyRead, this, &GpsReceiver::readPort);
    connect(&m_data->port, &QSerialPort::errorOccurred, this, &GpsReceiver::portError);
    connect(&m_data->silence, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("The GPS on %1 sent no usable position for %2.")
                 .arg(m_data->portName, Seconds(m_data->silence.interval())));
    });
}

GpsReceiver::~GpsReceiver()
{
    stop();
}

bool GpsReceiver::start(const QString &portName, qint32 speed)
{
    stop();
    m_data->portName = portName;
    if (portName.isEmpty()) {
        m_data->errorText = QStringLiteral("No port is set for the GPS.");
        return false;
    }
    if (speed <= 0) {
        m_data->errorText =
            QStringLiteral("Cannot open the GPS port %1: %2 baud is not a speed.").arg(portName).arg(speed);
        return false;
    }
    QSerialPort &port = m_data->port;
    if (QString reason; !OpenSerialPort(port, portName, speed, &reason, QIODevice::ReadOnly)) {
        m_data->errorText = QStringLiteral("Cannot open the GPS port %1: %2.").arg(portName, reason);
        return false;
    }
    m_data->errorText.clear();
    m_data->running = true;
    ++m_data->session;
    m_data->silence.start();
    return true;
}

void GpsReceiver::stop()
{
    m_data->running = false;
    m_data->silence.stop();
    m_data->line.clear();
    m_data->dropping = false;
    if (m_data->port.isOpen())
        m_data->port.close();
}

bool GpsReceiver::isRunning() const
{
    return m_data->running;
}

QString GpsReceiver::errorText() const
{
    return m_data->errorText;
}

void GpsReceiver::setSilenceLimit(int milliseconds)
{
    // A running clock starts again with the new limit.
    m_data->silence.setInterval(std::max(1, milliseconds));
}

void GpsReceiver::readPort()
{
    // The port buffers one read of the device between signals and all of it is taken here, so
    // nothing piles up there; the line is what has a bound.
    const QByteArray bytes = m_data->port.readAll();
    QByteArrayView rest(bytes);
    const quint64 session = m_data->session;
    while (m_data->running && m_data->session == session && !rest.isEmpty()) {
        const auto end =
            std::find_if(rest.begin(), rest.end(), [](char c) { return c == '\r' || c == '\n'; });
        const QByteArrayView piece(rest.begin(), end);
        if (!m_data->dropping && m_data->line.size() + piece.size() > kMaxLine) {
            m_data->dropping = true;
            m_data->line.clear();
        }
        if (!m_data->dropping)
            m_data->line.append(piece);
        if (end == rest.end())
            return;
        rest = QByteArrayView(end + 1, rest.end());
        if (!m_data->dropping)
            takeLine();
        m_data->line.clear();
        m_data->dropping = false;
    }
}

void GpsReceiver::takeLine()
{
    const QByteArray &line = m_data->line;
    const auto fix = ParseNmeaFix(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    if (!fix || !fix->valid)
        return;
    m_data->silence.start();
    // A slot may stop or restart the receiver; readPort() looks before it takes the next line.
    emit position(fix->latitude, fix->longitude);
}

void GpsReceiver::portError()
{
    if (!m_data->running)
        return;
    // An unplugged device shows as a resource error, or as reads that fail without end; either
    // way the port will give nothing more.
    const auto error = m_data->port.error();
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    // The system's own text is left out: after a hang-up it is whatever failed last, often unrelated.
    fail(QStringLiteral("The GPS on %1 stopped working; the device may have been unplugged.")
             .arg(m_data->portName));
}

void GpsReceiver::fail(const QString &message)
{
    stop();
    m_data->errorText = message;
    emit failed(message);
}

} // namespace kepaprs
