#pragma once

#include "base/datenumber.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <string>

namespace kepaprs {

class Clock;

// Date-time numbers as the program stores them: days since 30 December 1899 as a double, the
// fraction being the time of day. `UtcBias` is UTC minus local time in minutes, as in force at the
// moment asked about (summer time included).
class LocalTime {
public:
    struct Now {
        double local = 0; // local date-time number
        int utcBias = 0;  // minutes, UTC minus local
        std::string text; // the local date and time in the general date format
    };

    // The general date format is the locale's short date and long time, taken once here.
    explicit LocalTime(const Clock &clock);

    // Cached per second: heavy traffic asks for it on every line.
    const Now &now();
    // UTC minus local time in minutes, in force now.
    int UtcBias() { return now().utcBias; }

    // Between local and UTC date-time numbers with the offset in force at that instant, so a July
    // time seen in December keeps its summer offset. A local reading inside a summer-time gap
    // counts with the offset before the change.
    double LocalToUtc(double local) const;
    double UtcToLocal(double utc) const;
    // UTC minus local in minutes at a UTC instant.
    int UtcBiasAt(double utc) const;

    // A local date-time number in the general date format.
    QString GeneralDate(double local) const;

private:
    const Clock &m_clock;
    QTimeZone m_zone;
    QString m_format;
    qint64 m_cachedSecond = -1;
    Now m_now;
    // The UTC span (date numbers) in which the zone's offset is m_spanBias.
    mutable double m_spanStart = 0;
    mutable double m_spanEnd = 0;
    mutable int m_spanBias = 0;
};

} // namespace kepaprs
