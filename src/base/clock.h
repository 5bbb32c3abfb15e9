#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace kepaprs {

// The program's one source of "now", so tests can fix the time and the zone.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 currentMSecsSinceEpoch() const = 0;
    virtual QTimeZone timeZone() const = 0;
};

class SystemClock : public Clock {
public:
    // Asked for on every line under heavy traffic, where a reading to the tick of the system clock
    // (a few milliseconds) is plenty: times are stored to the second.
    qint64 currentMSecsSinceEpoch() const override;
    QTimeZone timeZone() const override { return QTimeZone::systemTimeZone(); }
};

} // namespace kepaprs
