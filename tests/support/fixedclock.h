#pragma once

#include "base/clock.h"

#include <QDateTime>
#include <QTimeZone>

namespace kepaprs::testing {

// 14 July 2024, 12:34:56.789 UTC; 14:34:56 in Paris, where summer time is in force.
inline const QDateTime kNowUtc(QDate(2024, 7, 14), QTime(12, 34, 56, 789), Qt::UTC);

// "Now" where a test puts it, in a zone of its choosing.
class FixedClock : public Clock {
public:
    qint64 msecs = kNowUtc.toMSecsSinceEpoch();
    QTimeZone zone{"Europe/Paris"};

    qint64 currentMSecsSinceEpoch() const override { return msecs; }
    QTimeZone timeZone() const override { return zone; }
};

} // namespace kepaprs::testing
