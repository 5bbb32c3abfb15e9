/*
 * Reads and writes the store's values under "section/key" paths, with typed readers that check the
 * stored text and fall back to the given default. readNumber falls back without a word; readPort
 * and readWhole append a sentence to `refused`, so the caller can report every rejected setting
 * together.
 */
#include "base/settings.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace kepaprs {

QString Settings::read(const QString &section, const QString &key, const QString &defaultValue) const
{
    return m_store.value(section + QLatin1Char('/') + key, defaultValue).toString();
}

void Settings::write(const QString &section, const QString &key, const QString &value)
{
    m_store.setValue(section + QLatin1Char('/') + key, value);
    // Synced on each write so the value is stored even if the program ends abruptly.
    m_store.sync();
}

double Settings::readNumber(const QString &section, const QString &key, double defaultValue) const
{
    const QString text = read(section, key, QString()).trimmed();
    bool ok = false;
    // The C locale first, so "1.5" reads the same everywhere; then the user's locale, so "1,5"
    // saved under a comma locale still reads.
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        value = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return defaultValue;
    // Example: 40000 is above 32767 and gives the default; -32768 is kept.
    if (value < std::numeric_limits<short>::min() || value > std::numeric_limits<short>::max())
        return defaultValue;
    return value;
}

quint16 Settings::readPort(const QString &section, const QString &key, quint16 defaultValue, bool zeroChooses,
                           QStringList &refused) const
{
    // A missing key reads as the default's own text, which passes the check, so only bad stored
    // text is reported.
    const QString text = read(section, key, QString::number(defaultValue));
    bool ok = false;
    const uint number = text.trimmed().toUInt(&ok);
    // "65536" is refused, and so is "0" unless `zeroChooses`; text that is no whole number fails
    // `ok`.
    if (ok && number <= 65535 && (number > 0 || zeroChooses))
        return static_cast<quint16>(number);
    refused.append(
        QStringLiteral("The setting %1/%2 is \"%3\", which is no port (%4); port %5 is used instead.")
            .arg(section, key, text,
                 zeroChooses
                     ? QStringLiteral("a whole number from 1 to 65535, or 0 for one the system chooses")
                     : QStringLiteral("a whole number from 1 to 65535"))
            .arg(defaultValue));
    return defaultValue;
}

qint64 Settings::readWhole(const QString &section, const QString &key, qint64 defaultValue, qint64 minimum,
                           qint64 maximum, QStringList &refused) const
{
    // As with ports, a missing key reads as the default's text and is not reported.
    const QString text = read(section, key, QString::number(defaultValue));
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (ok && number >= minimum && number <= maximum)
        return number;
    refused.append(
        QStringLiteral("The setting %1/%2 is \"%3\", which is not a whole number from %4 to %5; %6 "
                       "is used instead.")
            .arg(section, key, text)
            .arg(minimum)
            .arg(maximum)
            .arg(defaultValue));
    return defaultValue;
}

} // namespace kepaprs
