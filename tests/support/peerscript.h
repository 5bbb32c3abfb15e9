#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

#include <string>

namespace kepaprs::testing {

// The names among programs that are not installed, joined; empty when all are. A daemon such
// as aprx may sit where only the administrator's path looks.
inline std::string MissingPrograms(const QStringList &programs)
{
    QStringList missing;
    for (const QString &program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty() &&
            QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                .isEmpty())
            missing << program;
    }
    return missing.join(QStringLiteral(", ")).toStdString();
}

// What tests/peers/direwolf-peer.sh and aprx-peer.sh run.
inline std::string MissingDireWolf()
{
    return MissingPrograms({QStringLiteral("direwolf"), QStringLiteral("gen_packets")});
}
inline std::string MissingAprx()
{
    return MissingPrograms({QStringLiteral("aprx")});
}

// Runs one of the peer scripts while the event loop goes on, so the link under test keeps
// serving the peer the script waits for. Returns its exit code (-1 when it could not run or was
// stopped).
inline int RunPeerScript(const QString &script, const QStringList &args, int timeoutMs, std::string &output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"),
                  QStringList{QStringLiteral(KEPAPRS_PEERS_DIR) + QLatin1Char('/') + script} + args);
    if (!process.waitForStarted(10000))
        return -1;
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
    output = process.readAll().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace kepaprs::testing
