#pragma once

#include <QSettings>
#include <QString>

namespace kepaprs {

// The stored ports and speeds of the serial links: the TNC ("serial"), the Rino ("rino") and the
// GPS modem ("modem"). Reads clean up what a hand-edited store may hold so that a link always
// gets a port from 1 to 4 and a speed that a TNC or radio offers; writes take effect at once.
// Headless, so the links read it without the dialog that writes it.
class SerialSettings {
public:
    static constexpr int kMaxPort = 4;
    static constexpr int kSpeedStep = 1200;

    explicit SerialSettings(QSettings &store) : m_store(store) {}

    int getSerialPort() const { return readPort(QStringLiteral("serial/port")); }
    void setSerialPort(int port) { writePort(QStringLiteral("serial/port"), port); }
    int getSerialSpeed() const { return readSpeed(QStringLiteral("serial/speed")); }
    // The speed is given as its option index, the speed divided by 1200.
    void setSerialSpeed(int index) { writeSpeed(QStringLiteral("serial/speed"), index); }

    int getRinoPort() const { return readPort(QStringLiteral("rino/port")); }
    void setRinoPort(int port) { writePort(QStringLiteral("rino/port"), port); }
    int getrinoSpeed() const { return readSpeed(QStringLiteral("rino/speed")); }
    void setrinoSpeed(int index) { writeSpeed(QStringLiteral("rino/speed"), index); }

    int getModemPort() const { return readPort(QStringLiteral("modem/port")); }
    void setModemPort(int port) { writePort(QStringLiteral("modem/port"), port); }
    // The modem's speed is matched as text: " 4800" or "4800.0" is not a speed it knows.
    QString getModemSpeed() const;
    void setModemSpeed(int index) { writeSpeed(QStringLiteral("modem/speed"), index); }

    // Whether a speed is one of those every serial link offers, 1200 to 19200 baud.
    static bool isKnownSpeed(int speed);

private:
    int readPort(const QString &key) const;
    void writePort(const QString &key, int port);
    int readSpeed(const QString &key) const;
    void writeSpeed(const QString &key, int index);

    QSettings &m_store;
};

} // namespace kepaprs
