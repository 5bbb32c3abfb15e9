#include "serialline.h"

#include <algorithm>

namespace trakbox {

bool SerialLine::open(const QString &device, int baud)
{
    close();
    m_port.setPortName(device);
    m_openError.clear();
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_openError = m_port.errorString();
        return false;
    }
    const bool configured = m_port.setBaudRate(baud) && m_port.setDataBits(QSerialPort::Data8) &&
                            m_port.setParity(QSerialPort::NoParity) &&
                            m_port.setStopBits(QSerialPort::OneStop) &&
                            m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        m_openError = m_port.errorString();
        m_port.close();
        return false;
    }
    // Lines that a port has no modem control for (a pseudo-terminal, some adapters) refuse these;
    // the receiver needs neither, so a refusal is not a failure.
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    m_port.setReadBufferSize(kReadBuffer);
    m_port.clearError();
    m_port.clear();
    return true;
}

void SerialLine::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool SerialLine::waitFor(std::size_t count)
{
    if (!m_port.isOpen())
        return false;
    if (m_deadline.hasExpired())
        return false;
    const QDeadlineTimer limit =
        std::min(m_deadline, QDeadlineTimer(static_cast<qint64>(kPolls) * m_periodMs));
    while (static_cast<std::size_t>(m_port.bytesAvailable()) < count) {
        const qint64 left = limit.remainingTime();
        if (left <= 0)
            return false;
        // Returns as soon as bytes arrive, so a transfer runs at the receiver's pace.
        if (!m_port.waitForReadyRead(static_cast<int>(std::min<qint64>(left, m_periodMs)))) {
            if (m_port.error() != QSerialPort::TimeoutError && m_port.error() != QSerialPort::NoError)
                return false;
            m_port.clearError();
        }
    }
    return true;
}

QByteArray SerialLine::read(std::size_t count)
{
    return m_port.read(static_cast<qint64>(count));
}

int SerialLine::readByte()
{
    if (!waitFor(1))
        return -1;
    char byte = 0;
    if (m_port.read(&byte, 1) != 1)
        return -1;
    return static_cast<unsigned char>(byte);
}

bool SerialLine::write(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return false;
    if (m_port.write(bytes) != bytes.size())
        return false;
    // The receiver is spoken to synchronously: the bytes are out before the reply is awaited.
    while (m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(m_periodMs * 10))
            return false;
    }
    return true;
}

} // namespace trakbox

namespace trakbox {

void SerialLine::discardInput()
{
    if (!m_port.isOpen())
        return;
    const QDeadlineTimer limit =
        std::min(m_deadline, QDeadlineTimer(static_cast<qint64>(kPolls) * m_periodMs));
    do {
        m_port.readAll();
    } while (!limit.hasExpired() &&
             m_port.waitForReadyRead(static_cast<int>(std::min<qint64>(limit.remainingTime(), m_periodMs))));
    m_port.clearError();
}

} // namespace trakbox
