#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <string>

namespace kepaprs::testing {

// The shared peer scripts beside the repository (Dire Wolf, aprx); empty when they are absent.
inline QString PeerScriptsDir()
{
    const QString dir = QStringLiteral(KEPAPRS_PEERS_DIR);
    return QFileInfo::exists(dir + QStringLiteral("/direwolf-peer.sh")) ? dir : QString();
}

// Runs a peer script while the event loop goes on, so the link under test keeps serving the
// peer the script waits for. Returns its exit code (-1 when it could not run or was stopped).
inline int RunPeerScript(const QString &script, const QStringList &args, int timeoutMs, std::string &output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), QStringList{PeerScriptsDir() + QLatin1Char('/') + script} + args);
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
