#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace kepaprs {

// The map's own position from an NMEA 0183 receiver on a serial port.
class GpsReceiver : public QObject {
    Q_OBJECT
public:
    explicit GpsReceiver(QObject *parent = nullptr);
    ~GpsReceiver() override;

    // Opens the port at `speed` baud and starts reading. False, with the reason in errorText(),
    // when the port cannot be opened.
    bool start(const QString &portName, qint32 speed);
    void stop();
    bool isRunning() const;
    QString errorText() const;

    // How long the receiver may go without a usable position before it counts as failed.
    void setSilenceLimit(int milliseconds);

signals:
    void position(double latitude, double longitude);
    // The port was lost, or nothing usable came within the silence limit; reading has stopped.
    void failed(const QString &message);

private:
    void readPort();
    void takeLine();
    void portError();
    void fail(const QString &message);

    struct Data;
    std::unique_ptr<Data> m_data;
};

} // namespace kepaprs
