#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

namespace kepaprs::testing {

inline bool HaveCurl()
{
    return !QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty();
}

// One HTTP position report, sent with curl as a phone would; curl runs beside the event loop,
// which the program's listener needs when it is in this process. The answer's body, or why
// there is none.
inline QByteArray HttpReport(quint16 port, const QString &query, int timeoutMs = 20000)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("-g"), QStringLiteral("--max-time"),
                QStringLiteral("15"), QStringLiteral("http://127.0.0.1:%1/GPS?%2").arg(port).arg(query)});
    if (!curl.waitForStarted(timeoutMs) ||
        !QTest::qWaitFor([&] { return curl.state() == QProcess::NotRunning; }, timeoutMs))
        return "curl did not run";
    return curl.readAllStandardOutput();
}

} // namespace kepaprs::testing
