#include "programrun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QUuid>

#include <optional>

#include <unistd.h>

namespace kepaprs::testing {

namespace {

// A copy of `program` in `folder`, with the libraries it loads from outside the system's folders
// (the build tree's) beside it; none when that cannot be made.
std::optional<QString> CopyWithBuildLibraries(const QString &program, const QString &folder)
{
    if (!QDir().mkpath(folder))
        return std::nullopt;
    QStringList files{program};
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
        return std::nullopt;
    for (const QByteArray &line : ldd.readAllStandardOutput().split('\n')) {
        const qsizetype arrow = line.indexOf(" => /");
        if (arrow < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(arrow + 4).split(' ').front());
        if (!path.startsWith(QStringLiteral("/lib")) && !path.startsWith(QStringLiteral("/usr/")))
            files << path;
    }
    for (const QString &file : files) {
        const QString copy = QDir(folder).filePath(QFileInfo(file).fileName());
        QFile::remove(copy);
        if (!QFile::copy(file, copy))
            return std::nullopt;
    }
    return QDir(folder).filePath(QFileInfo(program).fileName());
}

} // namespace

ProgramRun::ProgramRun(QString program) : m_program(std::move(program)) {}

ProgramRun::~ProgramRun()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

bool ProgramRun::start(const Settings &settings, const QStringList &keywords)
{
    // Where QSettings looks for the organisation's file on this platform when HOME is all it has.
    const QString folder = QStringLiteral(".config/KepAPRS");
    if (!m_home.isValid() || !QDir(m_home.path()).mkpath(folder))
        return false;
    {
        QSettings store(m_home.filePath(folder + QStringLiteral("/KepAPRS.conf")), QSettings::IniFormat);
        // A publisher of the user's own under the usual name is never read by a test's program.
        store.setValue(QStringLiteral("uiview/name"),
                       QStringLiteral("kepaprs-test-") + QUuid::createUuid().toString(QUuid::Id128));
        // The tests' hub clients watch without logging in, as a plain reader may; the hub closes
        // such a client after this many seconds, which the tests that are about it set shorter.
        store.setValue(QStringLiteral("hub/logintimeout"), 3600);
        for (const auto &[key, value] : settings)
            store.setValue(key, value);
        store.sync();
        if (store.status() != QSettings::NoError)
            return false;
    }

    // A session's runtime folder of its own, private as a login's is.
    const QString runtime = m_home.filePath(QStringLiteral("runtime"));
    if (!QDir(m_home.path()).mkpath(QStringLiteral("runtime")) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys())
        if (name.startsWith(QLatin1StringView("XDG_")))
            environment.remove(name);
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto &[name, value] : m_environment)
        environment.insert(name, value);
    for (const QString &name : m_unset)
        environment.remove(name);
    const bool asNobody = m_unprivileged && ::geteuid() == 0;
    QString program = m_program;
    // Run as another user, the program may not reach the build tree (a clone in a folder only its
    // owner enters): it runs from a copy in its home, the build tree's libraries beside it.
    if (asNobody) {
        const QString copies = m_home.filePath(QStringLiteral("bin"));
        const std::optional<QString> copy = CopyWithBuildLibraries(m_program, copies);
        if (!copy)
            return false;
        program = *copy;
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), copies);
    }
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(m_captured ? QProcess::SeparateChannels : QProcess::ForwardedChannels);
    if (asNobody) {
        constexpr uid_t kNobody = 65534;
        QDirIterator files(m_home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        bool handedOver = ::chown(QFile::encodeName(m_home.path()).constData(), kNobody, kNobody) == 0;
        while (files.hasNext())
            handedOver =
                ::chown(QFile::encodeName(files.next()).constData(), kNobody, kNobody) == 0 && handedOver;
        if (!handedOver)
            return false;
        m_process.start(QStringLiteral("setpriv"),
                        QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                    QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
                            keywords);
    } else {
        m_process.start(m_program, keywords);
    }
    return m_process.waitForStarted(10000);
}

} // namespace kepaprs::testing
