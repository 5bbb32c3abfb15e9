#pragma once

#include <QSettings>
#include <QString>

namespace kepaprs {

// The per-user settings store: string values addressed by section and key under the application
// "KepAPRS". A read names the default returned for a missing key; a write takes effect at once.
// Tests hand in a store of their own, never the user's.
class Settings {
public:
    explicit Settings(QSettings &store) : m_store(store) {}

    QString read(const QString &section, const QString &key, const QString &defaultValue) const;
    void write(const QString &section, const QString &key, const QString &value);

    // A filter edge in whole degrees: the stored text read as a 16-bit whole number (halves to
    // even), or the default when it is not one.
    double readFilterEdge(const QString &key, double defaultValue) const;

private:
    QSettings &m_store;
};

} // namespace kepaprs
