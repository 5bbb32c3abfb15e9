#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kepaprs::testing {

// A D-Bus session bus of the test's own, as a desktop login has one: programs the test starts get
// its address instead of the user's. The bus starts the services it knows on first request, among
// them the accessibility bus launcher, which in turn starts the accessibility bus and its registry.
// They keep their sockets in a runtime folder of this session, so sessions run side by side, and
// they all end with the bus: when the object goes, or when the test program dies.
class SessionBus {
public:
    // `display` is the X display (":N") the session's services are told about.
    explicit SessionBus(const QString &display);
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    // The programs a session with an accessibility bus needs that are not installed; empty when
    // all are.
    static QStringList missingTools();

    bool running() const { return !m_address.isEmpty(); }
    // What DBUS_SESSION_BUS_ADDRESS says to the programs of this session.
    QString address() const { return m_address; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_runtime;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};

} // namespace kepaprs::testing
