#pragma once

#include "serialline.h"

#include <trakbox/trakbox.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>

namespace trakbox {

// The control's state and its transfer: one step of the sequence per tick of its timer.
//
//   0    open COM(n+1) at 9600 (or skip the port)         20   "Writing/Reading waypoints"
//   1    Garmin detection                                  21   the transfer itself
//   2    reopen at 4800, Magellan detection               100  close, next port or "No GPS Found"
//   10-19, 90-99, 102-129: one-tick pauses                 101  completion event with -1
//   130  the sequence ends; the next tick closes the port and rewinds
class TrakboxPrivate {
public:
    static constexpr int kMaxWaypoints = 65535;
    static constexpr int kMaxText = 511;

    TrakboxPrivate(Trakbox &control, int periodMs);

    void tick();
    void step();
    void transfer();
    bool openPort(int baud);
    QString portName(int comNumber) const;
    void setStatus(const QString &text);
    // A transfer's sign of life: a dot more, then the host's events for one period.
    void progress();

    // The record at the waypoint index, read as a waypoint of the connected receiver's kind.
    struct Reading {
        QByteArray name;
        QByteArray comment;
        double latitude = 0;
        double longitude = 0;
        int altitude = 0;
        bool hasAltitude = false;
    };
    Reading read() const;

    Trakbox &q;
    int periodMs;
    int mode = 0;
    int portMask = 15;
    int waypointIndex = 0;
    QList<QByteArray> waypoints;
    int receiverKind = 0;

    bool running = false;
    int stepNumber = 0;
    int portIndex = 0;
    SerialLine line;
    QString status;
    QString portError; // device and reason of the last port that would not open
    QString receiverDescription;
    QHash<int, QString> portNames; // named by the host, before the resolver is asked
    std::function<QString(int)> resolver;
    QTimer timer;
};

} // namespace trakbox
