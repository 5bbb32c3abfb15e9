/*
 * Maps COM numbers to device names through the settings store, and opens serial devices with the
 * program's fixed line settings. Opening sets every parameter before the open call; on failure a
 * private helper turns the port's error code into a sentence before the error is cleared.
 */
#include "base/serialport.h"

namespace kepaprs {

namespace {

QString PortKey(int comNumber)
{
    return QStringLiteral("ports/COM%1").arg(comNumber);
}

QString OpenFailure(const QSerialPort &port, qint32 speed)
{
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("there is no such device");
    case QSerialPort::PermissionError:
        // The system says the same for a port another program holds and for one the user may
        // not open.
        return QStringLiteral(
            "access was refused: another program has it open, or your user is not in the dialout group");
    case QSerialPort::OpenError:
        return QStringLiteral("it is already open");
    case QSerialPort::UnsupportedOperationError:
        // Carries the requested speed and Qt's own error text, since a refused baud rate shows up
        // here.
        return QStringLiteral("it cannot be used as a serial port at %1 baud (%2)")
            .arg(speed)
            .arg(port.errorString());
    default:
        return port.errorString();
    }
}

} // namespace

QString SerialDeviceName(const QSettings &store, int comNumber)
{
    const QString chosen = store.value(PortKey(comNumber)).toString().trimmed();
    if (!chosen.isEmpty())
        return chosen;
    // COM1 maps to /dev/ttyS0, COM3 to /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
}

void SetSerialDeviceName(QSettings &store, int comNumber, const QString &device)
{
    const QString name = device.trimmed();
    if (name.isEmpty())
        store.remove(PortKey(comNumber));
    else
        store.setValue(PortKey(comNumber), name);
    // Written out at once rather than when the store is destroyed.
    store.sync();
}

bool OpenSerialPort(QSerialPort &port, const QString &device, qint32 speed, QString *reason,
                    QIODevice::OpenMode mode)
{
    port.setPortName(device);
    port.setBaudRate(speed);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (port.open(mode))
        return true;
    if (reason)
        *reason = OpenFailure(port, speed);
    // Clearing keeps a later check of port.error() from seeing this failure.
    port.clearError();
    return false;
}

} // namespace kepaprs
