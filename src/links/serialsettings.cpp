/*
 * Reads and writes the serial links' stored ports and speeds as text in a QSettings store, syncing
 * each write at once. Reads fall back to port 1 or 9600 baud when a value does not parse, and keep
 * ports within 1 to kMaxPort and speeds within kSpeeds.
 */
#include "links/serialsettings.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace kepaprs {

namespace {

constexpr std::array<int, 5> kSpeeds = {1200, 2400, 4800, 9600, 19200};
constexpr int kDefaultSpeed = 9600;
constexpr int kDefaultPort = 1;

} // namespace

bool SerialSettings::isKnownSpeed(int speed)
{
    for (const int known : kSpeeds) {
        if (known == speed)
            return true;
    }
    return false;
}

int SerialSettings::readPort(const QString &key) const
{
    bool ok = false;
    const int port = m_store.value(key, QString::number(kDefaultPort)).toString().trimmed().toInt(&ok);
    // A port below 1 has no option in the dialog and no device: the first port stands in for it.
    if (!ok || port < 1)
        return kDefaultPort;
    // A port above the highest is brought down to it: a stored "7" reads as 4.
    return port > kMaxPort ? kMaxPort : port;
}

void SerialSettings::writePort(const QString &key, int port)
{
    m_store.setValue(key, QString::number(port));
    m_store.sync();
}

int SerialSettings::readSpeed(const QString &key) const
{
    bool ok = false;
    const double speed =
        QLocale::c().toDouble(m_store.value(key, QString::number(kDefaultSpeed)).toString().trimmed(), &ok);
    // Parsed as a C-locale number so "4800.0" still gives 4800; the 1e9 bound keeps the cast to
    // int in range.
    if (!ok || !std::isfinite(speed) || speed != std::floor(speed) || std::fabs(speed) > 1e9)
        return kDefaultSpeed;
    const int whole = static_cast<int>(speed);
    return isKnownSpeed(whole) ? whole : kDefaultSpeed;
}

void SerialSettings::writeSpeed(const QString &key, int index)
{
    // Index 4 is stored as "4800".
    m_store.setValue(key, QString::number(index * kSpeedStep));
    m_store.sync();
}

QString SerialSettings::getModemSpeed() const
{
    const QString speed =
        m_store.value(QStringLiteral("modem/speed"), QString::number(kDefaultSpeed)).toString();
    for (const int known : kSpeeds) {
        if (speed == QString::number(known))
            return speed;
    }
    return QString::number(kDefaultSpeed);
}

} // namespace kepaprs
