#include "garminprotocol.h"
#include "magellanprotocol.h"
#include "trakboxprivate.h"

#include <QEventLoop>

namespace trakbox {

namespace {

constexpr int kGarminBaud = 9600;
constexpr int kMagellanBaud = 4800;
constexpr int kLastPortIndex = 7; // COM8
constexpr int kProgressLength = 23;

// One tick at a time in the whole process: a tick that blocks in a transfer lets the host's events
// run during its progress pauses, and a timer of any control firing then must not start a second
// transfer inside the first.
bool g_tickInProgress = false;

} // namespace

TrakboxPrivate::TrakboxPrivate(Trakbox &control, int period) : q(control), periodMs(period), line(period)
{
    // The timer runs for the control's whole life, transfer or not.
    timer.setInterval(periodMs);
    QObject::connect(&timer, &QTimer::timeout, &q, [this] { tick(); });
    timer.start();
}

void TrakboxPrivate::tick()
{
    if (g_tickInProgress)
        return;
    g_tickInProgress = true;
    if (!running) {
        line.close();
        if (stepNumber != 0) {
            stepNumber = 0;
            portIndex = 0;
        }
    } else {
        step();
    }
    g_tickInProgress = false;
}

QString TrakboxPrivate::portName(int comNumber) const
{
    if (const QString named = portNames.value(comNumber); !named.isEmpty())
        return named;
    if (resolver) {
        const QString name = resolver(comNumber);
        if (!name.isEmpty())
            return name;
    }
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(comNumber);
#else
    return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
#endif
}

bool TrakboxPrivate::openPort(int baud)
{
    const QString device = portName(portIndex + 1);
    if (line.open(device, baud)) {
        portError.clear();
        return true;
    }
    // Set before the status that announces it, so a host can read it from that event.
    portError = device + QStringLiteral(": ") + line.errorString();
    return false;
}

void TrakboxPrivate::setStatus(const QString &text)
{
    status = text;
    emit q.WaypointStatus(status);
}

void TrakboxPrivate::progress()
{
    status += QLatin1Char('.');
    if (status.size() > kProgressLength)
        status = mode != 0 ? QStringLiteral("Writing waypoints") : QStringLiteral("Reading waypoints");
    emit q.WaypointStatus(status);
    // The one place where the control lets the host's events run inside its own work: a transfer
    // takes seconds to minutes, and the host must stay alive meanwhile. Ticks arriving here return
    // at once (the guard above).
    QEventLoop pause;
    QTimer::singleShot(periodMs, &pause, &QEventLoop::quit);
    pause.exec();
}

void TrakboxPrivate::step()
{
    const int com = portIndex + 1;
    switch (stepNumber) {
    case 0:
        if ((portMask & (1 << portIndex)) == 0) {
            stepNumber = 100;
        } else if (!openPort(kGarminBaud)) {
            setStatus(QString::asprintf("Could not open COM%d", com));
            stepNumber = 90;
        } else {
            setStatus(QString::asprintf("Searching COM%d...", com));
            stepNumber = 1;
        }
        break;
    case 1: {
        GarminProtocol garmin(line, [this] { progress(); });
        switch (garmin.detect(receiverKind, receiverDescription)) {
        case 2:
            setStatus(receiverDescription);
            stepNumber = 10;
            break;
        case 1:
            setStatus(QStringLiteral("This Garmin GPS is not yet supported"));
            stepNumber = 101;
            break;
        default:
            stepNumber = 2;
            break;
        }
        break;
    }
    case 2: {
        line.close();
        if (!openPort(kMagellanBaud)) {
            setStatus(QString::asprintf("Could not open COM%d", com));
            stepNumber = 90;
            break;
        }
        MagellanProtocol magellan(line, [this] { progress(); });
        if (magellan.detect(receiverKind, receiverDescription) == 2) {
            setStatus(receiverDescription);
            stepNumber = 10;
        } else {
            stepNumber = 100;
        }
        break;
    }
    case 20:
        setStatus(mode != 0 ? QStringLiteral("Writing waypoints") : QStringLiteral("Reading waypoints"));
        stepNumber = 21;
        break;
    case 21:
        transfer();
        break;
    case 100:
        line.close();
        if (portIndex >= kLastPortIndex) {
            setStatus(QStringLiteral("No GPS Found"));
            stepNumber = 101;
        } else {
            ++portIndex;
            stepNumber = 0;
        }
        break;
    case 101:
        stepNumber = 102;
        if (mode != 0)
            emit q.WaypointsUploaded(-1);
        else
            emit q.WaypointsDownloaded(-1);
        break;
    case 130:
        running = false;
        break;
    default:
        ++stepNumber;
        break;
    }
}

void TrakboxPrivate::transfer()
{
    const bool magellan = receiverKind == MagellanProtocol::kKind;
    GarminProtocol garmin(line, [this] { progress(); });
    MagellanProtocol magellanLink(line, [this] { progress(); });
    if (mode != 0) {
        const int error = magellan ? magellanLink.upload(waypoints) : garmin.upload(waypoints, receiverKind);
        if (error != 0) {
            setStatus(QString::asprintf("Error writing waypoints (%d)", error));
            stepNumber = 101;
            return;
        }
        const int count = static_cast<int>(waypoints.size());
        setStatus(QString::asprintf("Done (%d written)", count));
        stepNumber = 102;
        emit q.WaypointsUploaded(count);
        return;
    }
    const int error = magellan ? magellanLink.download(waypoints, kMaxWaypoints)
                               : garmin.download(waypoints, kMaxWaypoints);
    if (error != 0) {
        setStatus(QString::asprintf("Error Reading waypoints (%d)", error));
        stepNumber = 101;
        return;
    }
    const int count = static_cast<int>(waypoints.size());
    setStatus(QString::asprintf("Done (%d found)", count));
    stepNumber = 102;
    waypointIndex = 0;
    emit q.WaypointsDownloaded(count);
}

} // namespace trakbox
