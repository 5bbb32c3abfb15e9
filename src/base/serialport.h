#pragma once

#include <QSerialPort>
#include <QSettings>
#include <QString>

namespace kepaprs {

// The device a COM number opens. Ports are numbered as the serial links and their dialog number
// them; on this platform the number is only a name, mapped through "ports"/"COMn" when the user
// chose a device, otherwise to the n-th built-in serial port (/dev/ttyS(n-1)).
QString SerialDeviceName(const QSettings &store, int comNumber);
// Records the device a COM number opens; a blank name drops the choice, so the default applies.
void SetSerialDeviceName(QSettings &store, int comNumber, const QString &device);

// Opens a serial device (for reading and writing unless told otherwise) at `speed` baud, 8 data bits, no
// parity, one stop bit and no flow control, as every device the program talks to expects. On failure the port
// is closed, its error is cleared and `reason` says why in plain words.
bool OpenSerialPort(QSerialPort &port, const QString &device, qint32 speed, QString *reason = nullptr,
                    QIODevice::OpenMode mode = QIODevice::ReadWrite);

} // namespace kepaprs
