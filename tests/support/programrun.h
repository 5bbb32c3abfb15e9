#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <utility>
#include <vector>

namespace kepaprs::testing {

// The built program started as a user starts it: in a home folder of its own that holds only the
// settings the test gives, offscreen, with its output on the test's. The user's settings and
// files are never seen, because every XDG_ folder variable is dropped and HOME points here; its
// runtime folder (XDG_RUNTIME_DIR) is a private one in that home. The program is killed when the
// run goes out of scope.
class ProgramRun {
public:
    // "group/key" and value, as the program reads its settings.
    using Settings = std::vector<std::pair<QString, QVariant>>;

    explicit ProgramRun(QString program);
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    // A file in the program's home, for settings that name one (its log file, say).
    QString homeFile(const QString &name) const { return m_home.filePath(name); }

    // An environment variable for the program, set last (a runtime folder shared with another
    // program the test starts, say).
    void setEnvironment(const QString &name, const QString &value)
    {
        m_environment.emplace_back(name, value);
    }

    // An environment variable the program does not get (DISPLAY, say), dropped after all others.
    void unsetEnvironment(const QString &name) { m_unset << name; }

    // The program's standard output and error kept for the test to read (process()) instead of
    // going to the test's. Call before start.
    void setOutputCaptured(bool captured) { m_captured = captured; }

    // Writes the settings file and starts the program with these command-line keywords. False
    // when the settings could not be written or the program did not start.
    bool start(const Settings &settings, const QStringList &keywords);

    // Run as a user without privileges, as most users are: under root the program is started as
    // "nobody" (its home handed over to it); otherwise it runs as the test does. Call before start.
    void setUnprivileged(bool unprivileged) { m_unprivileged = unprivileged; }

    QProcess &process() { return m_process; }

private:
    QString m_program;
    std::vector<std::pair<QString, QString>> m_environment;
    QStringList m_unset;
    bool m_captured = false;
    QTemporaryDir m_home;
    QProcess m_process;
    bool m_unprivileged = false;
};

} // namespace kepaprs::testing
