#include "links/rinolink.h"

#include "base/serialport.h"
#include "decode/coordinates.h"
#include "links/serialsettings.h"
#include "stations/localtime.h"
#include "stations/stationstore.h"
#include "stations/textbox.h"
#include "wire/uplinkrules.h"

#include <string>

namespace kepaprs {

namespace {

constexpr char kDle = 0x10;
constexpr int kGarComSpeed = 9600;
// Command 2, "transfer position".
constexpr char kPositionRequest[] = {0x10, 0x0A, 0x02, 0x02, 0x00, char(0xF2), 0x10, 0x03};
// The radio's acknowledgment of a command packet (id 0x0A).
constexpr char kRadioAck[] = {0x10, 0x06, 0x02, 0x0A, 0x00, char(0xEE), 0x10, 0x03};
// What the link answers to it: an acknowledgment of id 0x1B, with the checksum the framing asks
// for (0 - (6 + 2 + 0x1B)); a radio answers a frame whose sum is off with a NAK.
constexpr char kLinkAck[] = {0x10, 0x06, 0x02, 0x1B, 0x00, char(0xDD), 0x10, 0x03};
// Every station from a radio is stored in this colour ("none given").
constexpr std::uint32_t kNoColor = 0xFFFFFFFF;

QByteArray Bytes(const char (&bytes)[8])
{
    return QByteArray(bytes, sizeof bytes);
}

} // namespace

RinoLink::RinoLink(StationStore &stations, LocalTime &localTime, TextBox &text2, QSettings &store,
                   LineSink &sink, LogFile &log, int controlPeriodMs, QObject *parent)
    : QObject(parent), m_stations(stations), m_localTime(localTime), m_text2(text2), m_store(store),
      m_path(sink, log), m_control(controlPeriodMs, nullptr)
{
    m_downloadAction.setObjectName(QStringLiteral("mnuRinoDownload"));
    m_downloadAction.setText(QStringLiteral("&Automatic Download"));
    m_downloadAction.setCheckable(true);
    connect(&m_downloadAction, &QAction::triggered, this, &RinoLink::mnuRinoDownload_Click);
    m_downloadNowAction.setObjectName(QStringLiteral("mnuRinoDownloadNow"));
    m_downloadNowAction.setText(QStringLiteral("&Download Now"));
    connect(&m_downloadNowAction, &QAction::triggered, this, &RinoLink::RinoTimer_Timer);

    // The control's persistent properties as the main window stores them: download, and every
    // port from COM1 to COM4 until automatic download names the Rino's.
    m_control.loadFromPropertyBag({{QStringLiteral("Mode"), 0}, {QStringLiteral("ComMask"), 15}});
    m_control.setPortNameResolver([&store](int comNumber) { return SerialDeviceName(store, comNumber); });
    connect(&m_control, &trakbox::Trakbox::WaypointStatus, this, &RinoLink::showStatus);

    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RinoLink::RinoTimer_Timer);
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setInterval(kReplyTimeoutMs);
    connect(&m_replyTimer, &QTimer::timeout, this, &RinoLink::endExchange);
    connect(&m_garCom, &QSerialPort::readyRead, this, &RinoLink::GarCom_OnComm);
    // A radio pulled off the port mid-exchange ends the exchange like one that went quiet. Queued:
    // the port reports from inside its own calls, closing among them.
    connect(
        &m_garCom, &QSerialPort::errorOccurred, this,
        [this](QSerialPort::SerialPortError error) {
            if (error == QSerialPort::ResourceError && m_garCom.isOpen())
                endExchange();
        },
        Qt::QueuedConnection);
}

RinoLink::~RinoLink() = default;

bool RinoLink::busy() const
{
    return m_garCom.isOpen() || m_control.Busy();
}

void RinoLink::mnuRinoDownload_Click(bool checked)
{
    // The action has already flipped its mark: it now says what the user wants.
    if (!checked) {
        m_timer.stop();
        return;
    }
    const int port = SerialSettings(m_store).getRinoPort();
    m_control.setComMask(1 << (port - 1));
    m_timer.setInterval(kIntervalMs);
    m_timer.start();
}

void RinoLink::RinoTimer_Timer()
{
    // The control lets events run inside its transfer; a cycle then would read the list it is
    // filling and take the port it holds.
    if (busy())
        return;
    storeWaypoints();
    requestPosition();
}

void RinoLink::storeWaypoints()
{
    // The list is what the last download that succeeded brought; a failed one left it as it was,
    // so unchanged positions come round again and are not passed on.
    const int count = m_control.WaypointCount();
    for (int i = 0; i < count; ++i) {
        m_control.setWaypointIndex(i);
        const std::string name = m_control.WayName().toLatin1().toStdString();
        // A nameless waypoint would make a line without a sender.
        if (name.empty())
            continue;
        const double latitude = m_control.WayLatitude();
        const double longitude = m_control.WayLongitude();
        const LocalTime::Now &now = m_localTime.now();
        const std::int32_t row = m_stations.storePosition(
            name, 0,
            {latitude, longitude, static_cast<double>(m_control.WayAltitude()), 0, 0, now.local, now.utcBias},
            name, kSource, name, kNoColor);
        if (row == -1)
            continue;
        std::string line = name;
        line += ">APRS:!";
        line += FormatCoordinate(latitude, true);
        line += '/';
        line += FormatCoordinate(longitude, false);
        line += '-';
        CutAtLineBreak(line);
        // A waypoint is a position heard on the radio: it goes up under the rules for the air.
        m_path.Announce(line, kSource, Sender::Radio);
    }
}

void RinoLink::requestPosition()
{
    m_garBuffer.clear();
    const int port = SerialSettings(m_store).getRinoPort();
    // A port that cannot be opened now will not open for the download either; the control says
    // so in its own words.
    if (!OpenSerialPort(m_garCom, SerialDeviceName(m_store, port), kGarComSpeed)) {
        endExchange();
        return;
    }
    m_garCom.write(Bytes(kPositionRequest));
    m_replyTimer.start();
}

void RinoLink::GarCom_OnComm()
{
    // Byte by byte, so the radio's acknowledgment is seen on its own even when its position
    // arrives in the same read.
    const QByteArray bytes = m_garCom.readAll();
    for (const char byte : bytes) {
        if (!m_garCom.isOpen())
            return;
        takeByte(byte);
    }
}

void RinoLink::takeByte(char byte)
{
    m_garBuffer.append(byte);
    const qsizetype start = m_garBuffer.indexOf(kDle);
    if (start < 0) {
        m_garBuffer.clear();
        return;
    }
    const bool ended = m_garBuffer.contains(QByteArrayView("\x10\x03", 2)) ||
                       m_garBuffer.contains(QByteArrayView("\x10\x04", 2));
    if (!ended) {
        if (m_garBuffer.size() > kBufferLimit)
            m_garBuffer.clear();
        return;
    }
    QByteArray frame;
    for (qsizetype i = start; i < m_garBuffer.size(); ++i) {
        frame.append(m_garBuffer.at(i));
        if (m_garBuffer.at(i) == kDle && i + 1 < m_garBuffer.size() && m_garBuffer.at(i + 1) == kDle)
            ++i;
    }
    if (frame == Bytes(kRadioAck)) {
        m_garBuffer.clear();
        m_garCom.write(Bytes(kLinkAck));
        return;
    }
    endExchange();
}

void RinoLink::endExchange()
{
    m_replyTimer.stop();
    m_garBuffer.clear();
    if (m_garCom.isOpen()) {
        // What the radio still sends is of no use; an acknowledgment written in the same read
        // still goes out before the port does, unless the port has failed.
        if (m_garCom.error() == QSerialPort::NoError)
            m_garCom.flush();
        m_garCom.close();
    }
    // The port is free: the control opens it at its next tick.
    m_portFailed = false;
    m_control.setMode(0);
    m_control.Go();
}

void RinoLink::showStatus(const QString &status)
{
    const bool portFailed = status.startsWith(QStringLiteral("Could not open"));
    // The control goes on to the ports outside its mask and ends with "No GPS Found", which would
    // hide why the Rino's own port failed; the reason stands until the next cycle's outcome.
    if (m_portFailed && status == QStringLiteral("No GPS Found"))
        return;
    m_portFailed = portFailed;
    QString text = status;
    // "Could not open COM3" alone does not say why; the device and the system's reason do.
    if (portFailed && !m_control.PortError().isEmpty())
        text += QStringLiteral(" (") + m_control.PortError() + QLatin1Char(')');
    m_text2.setText(text.toLatin1().toStdString());
}

} // namespace kepaprs
