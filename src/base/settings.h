#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

namespace kepaprs {

// The per-user settings store: string values addressed by section and key under the application
// "KepAPRS". A read names the default returned for a missing key; a write takes effect at once.
// Tests hand in a store of their own, never the user's.
class Settings {
public:
    explicit Settings(QSettings &store) : m_store(store) {}

    QString read(const QString &section, const QString &key, const QString &defaultValue) const;
    void write(const QString &section, const QString &key, const QString &value);

    // A number as it was saved (with a full stop or the locale's decimal point), or the default
    // when the stored text is not a number within the range of a 16-bit whole number.
    double readNumber(const QString &section, const QString &key, double defaultValue) const;

    // A TCP port as stored: a whole number from 1 to 65535, or 0 where `zeroChooses` (the system
    // picks the port). Anything else gives the default, and `refused` gets a sentence naming the
    // setting, its value and the port used instead.
    quint16 readPort(const QString &section, const QString &key, quint16 defaultValue, bool zeroChooses,
                     QStringList &refused) const;

    // A whole number from `minimum` to `maximum` as stored (a limit, a size). Anything else gives
    // the default, and `refused` gets a sentence naming the setting, its value and what is used.
    qint64 readWhole(const QString &section, const QString &key, qint64 defaultValue, qint64 minimum,
                     qint64 maximum, QStringList &refused) const;

    // The store itself, for the units that keep settings of their own (the serial links').
    QSettings &store() const { return m_store; }

private:
    QSettings &m_store;
};

} // namespace kepaprs
