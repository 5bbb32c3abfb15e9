#pragma once

#include <QString>

#include <string_view>

namespace kepaprs {

class LogFile;

// How an outgoing link tells the user that it cannot connect: once, with the address and the
// reason, in the log and as the text for the status bar, however often the watchdog meets the same
// failure again. A connection lost after it was made is the watchdog's business and is not told.
class ConnectFailures {
public:
    // A new attempt starts.
    void attempting() { m_connected = false; }
    // The attempt got as far as a connection: the next failure is news again.
    void connected()
    {
        m_connected = true;
        m_last.clear();
    }
    // The link was switched off: the next failure is news again.
    void reset() { m_last.clear(); }
    // A socket error of the current attempt to reach `what` at `where`: the text for the status
    // bar, logged under `label`, or empty when there is nothing new to tell.
    QString failed(LogFile &log, std::string_view label, const QString &what, const QString &where,
                   const QString &reason);

private:
    bool m_connected = false; // the current attempt got as far as a connection
    QString m_last;           // told once, however often the watchdog meets it again
};

} // namespace kepaprs
