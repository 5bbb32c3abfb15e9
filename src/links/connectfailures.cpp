/*
 * Reports a failed connect once, as status text and a log line, unless the attempt had connected
 * or the text repeats the last one told.
 */
#include "links/connectfailures.h"

#include "recording/logfile.h"

namespace kepaprs {

QString ConnectFailures::failed(LogFile &log, std::string_view label, const QString &what,
                                const QString &where, const QString &reason)
{
    if (m_connected)
        return {};
    const QString text = QStringLiteral("Cannot connect to the %1 at %2: %3").arg(what, where, reason);
    // A watchdog retry that meets the same address and reason builds an identical text, so it
    // stays quiet.
    if (text == m_last)
        return {};
    m_last = text;
    if (log.isOpen())
        log.text(label)
            .text(" cannot connect to ")
            .text(where.toLatin1().toStdString())
            .text(": ")
            .text(reason.toLatin1().toStdString())
            .endLine();
    return text;
}

} // namespace kepaprs
