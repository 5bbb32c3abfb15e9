#include "sessionbus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace kepaprs::testing {

namespace {

constexpr int kStartTimeoutMs = 20000;

// The program the session bus starts for a service it knows by a service file, or an empty
// string when no installed file names one that exists. `kind` is the folder of such files under
// dbus-1/: "services" for the session bus, "accessibility-services" for the accessibility bus.
QString ServiceProgram(const QString &kind, const QString &service)
{
    QStringList folders = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (folders.isEmpty())
        folders = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    for (const QString &folder : folders) {
        QFile file(QStringLiteral("%1/dbus-1/%2/%3.service").arg(folder, kind, service));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("Exec=")))
                continue;
            const QString program = line.mid(5).section(QLatin1Char(' '), 0, 0);
            if (QFileInfo(program).isExecutable())
                return program;
        }
    }
    return {};
}

} // namespace

QStringList SessionBus::missingTools()
{
    QStringList missing;
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        missing << QStringLiteral("dbus-daemon");
    if (ServiceProgram(QStringLiteral("services"), QStringLiteral("org.a11y.Bus")).isEmpty())
        missing << QStringLiteral("at-spi-bus-launcher (the org.a11y.Bus service)");
    if (ServiceProgram(QStringLiteral("accessibility-services"), QStringLiteral("org.a11y.atspi.Registry"))
            .isEmpty())
        missing << QStringLiteral("at-spi2-registryd (the org.a11y.atspi.Registry service)");
    return missing;
}

SessionBus::SessionBus(const QString &display)
{
    if (!m_runtime.isValid()) {
        m_error = QStringLiteral("no runtime folder: ") + m_runtime.errorString();
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    // The accessibility bus launcher puts its bus's socket here; the user's session, or another
    // test's, is never met.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const pid_t parent = getpid();
    m_daemon.setChildProcessModifier([parent] {
        // The bus, and with it every service it started, must not outlive a test that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
    });
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1"),
                                                   QStringLiteral("--address=unix:dir=") + m_runtime.path()});
    if (!m_daemon.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running && !deadline.hasExpired())
        m_daemon.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon did not report its address");
        return;
    }
    m_address = address;
}

SessionBus::~SessionBus()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(10000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(10000);
    }
}

} // namespace kepaprs::testing
