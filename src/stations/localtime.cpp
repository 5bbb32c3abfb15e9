#include "stations/localtime.h"

#include "base/clock.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kepaprs {

namespace {

// Long time formats may name the zone ("t"); the stored text is a plain local reading.
QString WithoutZone(QString format)
{
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    return format.trimmed();
}

// The text goes into station descriptions, which are bytes shown as Latin-1. A locale that spells
// dates beyond Latin-1 (other scripts, other digits) gets a plain numeric reading there instead of
// question marks; the table's own column shows the locale's text as it is.
std::string DescriptionDate(const QString &general, double local)
{
    const bool latin1 =
        std::all_of(general.cbegin(), general.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (latin1)
        return general.toLatin1().toStdString();
    return QLocale::c()
        .toString(FromDateNumber(local), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toLatin1()
        .toStdString();
}

} // namespace

LocalTime::LocalTime(const Clock &clock)
    : m_clock(clock), m_zone(clock.timeZone()),
      m_format(QLocale().dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
               WithoutZone(QLocale().timeFormat(QLocale::LongFormat)))
{
}

const LocalTime::Now &LocalTime::now()
{
    const qint64 msecs = m_clock.currentMSecsSinceEpoch();
    const qint64 second = msecs / 1000;
    if (second != m_cachedSecond) {
        m_cachedSecond = second;
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::UTC);
        const int offsetSeconds = m_zone.offsetFromUtc(utc);
        m_now.utcBias = -offsetSeconds / 60;
        m_now.local = DateNumberOfMSecs((second + offsetSeconds) * 1000);
        m_now.text = DescriptionDate(GeneralDate(m_now.local), m_now.local);
    }
    return m_now;
}

int LocalTime::UtcBiasAt(double utc) const
{
    // Every stored station asks, so the span between the zone's two transitions around the last
    // instant asked about is kept: nearly every question falls inside it.
    if (utc >= m_spanStart && utc < m_spanEnd)
        return m_spanBias;
    const QDateTime instant = FromDateNumber(utc); // a UTC reading is the instant itself
    m_spanBias = -m_zone.offsetFromUtc(instant) / 60;
    const QTimeZone::OffsetData before = m_zone.previousTransition(instant.addMSecs(1));
    const QTimeZone::OffsetData after = m_zone.nextTransition(instant);
    m_spanStart = before.atUtc.isValid() ? ToDateNumber(before.atUtc) : -1e9;
    m_spanEnd = after.atUtc.isValid() ? ToDateNumber(after.atUtc) : 1e9;
    if (utc < m_spanStart || utc >= m_spanEnd) // a zone without transition data: no span to keep
        m_spanStart = m_spanEnd = 0;
    return m_spanBias;
}

double LocalTime::UtcToLocal(double utc) const
{
    return utc - UtcBiasAt(utc) / 1440.0;
}

double LocalTime::LocalToUtc(double local) const
{
    // The offset at the local reading taken as UTC is right except within a change's span; one
    // more round settles it (the offset in force once the reading is placed).
    double utc = local + UtcBiasAt(local) / 1440.0;
    utc = local + UtcBiasAt(utc) / 1440.0;
    return utc;
}

QString LocalTime::GeneralDate(double local) const
{
    return QLocale().toString(FromDateNumber(local), m_format);
}

} // namespace kepaprs
