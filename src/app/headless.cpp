#include "app/headless.h"

#include "app/appcore.h"
#include "app/commandline.h"
#include "app/consolelog.h"
#include "app/consoleprompts.h"
#include "app/quitsignals.h"
#include "base/clock.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>

#include <array>
#include <csignal>
#include <cstdio>
#include <vector>

namespace kepaprs {

namespace {

using Level = ConsoleLog::Level;

// Qt's own words (a runtime folder it cannot use, say) go out as ours do, with their level. Only
// the environment is read here: a message handler is given nothing else.
void QtMessageToLog(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    Level level = Level::Info;
    if (type == QtWarningMsg)
        level = Level::Warning;
    else if (type == QtCriticalMsg || type == QtFatalMsg)
        level = Level::Error;
    const QByteArray bytes = ConsoleLog::format(level, text, ConsoleLog::JournalFromEnvironment()) + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
}

// Puts Qt's own handler back when the run ends.
class QtMessagesToLog {
public:
    QtMessagesToLog() : m_previous(qInstallMessageHandler(QtMessageToLog)) {}
    ~QtMessagesToLog() { qInstallMessageHandler(m_previous); }
    QtMessagesToLog(const QtMessagesToLog &) = delete;
    QtMessagesToLog &operator=(const QtMessagesToLog &) = delete;

private:
    QtMessageHandler m_previous;
};

// What the window keeps in its status bar, said once per change of each source. An empty status
// (the link works again) is not said; it only lets the same failure be said again when it comes
// back.
class StatusReport : public QObject {
public:
    StatusReport(ConsoleLog &log, AppCore &core) : m_log(log)
    {
        // A link's status says each change once; an empty one (it works again) is not said.
        for (Link *link : core.links()) {
            // The HTTP listener also says where it listens, and unchecks its item when it cannot.
            const bool saysWhereItListens = link == &core.positionListener();
            connect(&link->status(), &LinkStatus::changed, this,
                    [this, link, saysWhereItListens](const QString &text) {
                        if (text.isEmpty())
                            return;
                        m_log.write(saysWhereItListens && link->linkSwitch()->isChecked() ? Level::Info
                                                                                          : Level::Warning,
                                    text);
                    });
        }
        PositionDatabase *database = &core.database();
        connect(database, &PositionDatabase::statusChanged, this, [this, database](const QString &text) {
            say(Database, database->serverAway() ? Level::Warning : Level::Info, text);
        });
        connect(&core, &AppCore::compressedPositionsSkipped, this,
                [this](const QString &text) { m_log.write(Level::Info, text); });
        // Without a desktop no viewer opens: the document's place is news, not a fault.
        connect(&core.pushpins(), &KmlPushpins::statusChanged, this,
                [this](const QString &text) { say(Pushpins, Level::Info, text); });
        // The server's lasting word asks the user to act on the login or the filter.
        connect(&core.serverClient(), &ServerClient::answerChanged, this,
                [this](const QString &text, bool lasting) {
                    say(Answer, lasting ? Level::Warning : Level::Info, text);
                });
        for (ListenerState *state :
             {&core.hub().hubState(), &core.hub().trackerState(), &core.positionListener().state()})
            connect(state, &ListenerState::changed, this, [this, state](const QString &text) {
                const bool off = text == state->name() + QStringLiteral(": off");
                m_log.write(state->listening() || off ? Level::Info : Level::Warning, text);
            });
    }

private:
    enum Source { Database, Pushpins, Answer, kSources };

    void say(Source source, Level level, const QString &text)
    {
        QString &last = m_last[source];
        if (text == last)
            return;
        last = text;
        if (!text.isEmpty())
            m_log.write(level, text);
    }

    ConsoleLog &m_log;
    std::array<QString, kSources> m_last;
};

} // namespace

int RunHeadless(int argc, char **argv)
{
    const QtMessagesToLog qtMessages;
    // The offscreen platform needs no display; given on the command line, it wins over
    // QT_QPA_PLATFORM. Qt takes both words out of the arguments again.
    char platformOption[] = "-platform";
    char platformName[] = "offscreen";
    // Right after the program's name, where no option of the user's can take it for its value.
    std::vector<char *> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), {platformOption, platformName});
    arguments.push_back(nullptr);
    int count = argc + 2;
    QGuiApplication app(count, arguments.data());
    QGuiApplication::setOrganizationName(QStringLiteral("KepAPRS"));
    QGuiApplication::setApplicationName(QStringLiteral("KepAPRS"));
    // Made before everything else, so a signal that arrives while the program starts already waits
    // for the event loop.
    QuitSignals quitSignals({SIGTERM, SIGINT, SIGHUP});

    QSettings settings;
    SystemClock clock;
    ConsoleLog log(stderr, ConsoleLog::JournalFromEnvironment());
    ConsolePrompts prompts(log);
    AppCore core(settings, prompts, clock);
    // No desktop to open a KML viewer on; the document is written all the same.
    core.pushpins().setOpener([](const QUrl &) { return false; });
    StatusReport status(log, core);
    // Without a window, the log is where the user reads what was said to them.
    QObject::connect(&core.messages(), &MessageCenter::messageArrived, &core,
                     [&log](const QString &peer, const QString &text) {
                         log.write(Level::Info, QStringLiteral("message from %1: %2").arg(peer, text));
                     });
    QObject::connect(&core.beacon(), &OwnBeacon::sent, &core, [&log](const QString &line) {
        log.write(Level::Info, QStringLiteral("your station's position went up: %1").arg(line));
    });

    QObject::connect(&quitSignals, &QuitSignals::received, &core, [&core, &log](int signalNumber) {
        log.write(Level::Info, QStringLiteral("stopping on signal %1").arg(signalNumber));
        core.Shutdown();
        QCoreApplication::quit();
    });
    QObject::connect(&quitSignals, &QuitSignals::repeated, &core, [&log](int signalNumber) {
        log.write(Level::Info, QStringLiteral("signal %1 again: still stopping").arg(signalNumber));
    });

    QStringList words = QCoreApplication::arguments();
    words.removeFirst();
    prompts.beginStart();
    core.Start(ParseCommandLine(words).keywords.join(QLatin1Char(' ')),
               QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    prompts.endStart();
    if (prompts.startFailed()) {
        log.write(Level::Error,
                  QStringLiteral("not started: the start needed an answer from a person (see above)"));
        return kExitStartFailed;
    }
    log.write(Level::Info, QStringLiteral("running without windows, version %1").arg(AppCore::kVersion));
    return QCoreApplication::exec();
}

} // namespace kepaprs
