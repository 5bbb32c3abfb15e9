#include "app/appcore.h"
#include "app/commandline.h"
#include "app/frmmain.h"
#include "app/headless.h"
#include "app/quitsignals.h"
#include "app/widgetprompts.h"
#include "base/clock.h"
#include "map/kepexplorer.h"
#include "map/kepexplorerwindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>

#include <csignal>
#include <cstdio>

namespace {

void Print(std::FILE *out, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), out);
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before any application object exists: no window, no display and no settings.
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    const kepaprs::CommandLine request = kepaprs::ParseCommandLine(given);
    switch (request.request) {
    case kepaprs::CommandLine::Request::UnknownOption:
        Print(stderr, kepaprs::UnknownOptionText(request.unknownOption));
        return kepaprs::kExitUsage;
    case kepaprs::CommandLine::Request::Help:
        Print(stdout, kepaprs::HelpText());
        return kepaprs::kExitOk;
    case kepaprs::CommandLine::Request::Version:
        Print(stdout, kepaprs::VersionText());
        return kepaprs::kExitOk;
    case kepaprs::CommandLine::Request::Run:
        break;
    }
    if (request.headless)
        return kepaprs::RunHeadless(argc, argv);
    // Said in words before Qt would say it in its own.
    if (!kepaprs::WindowsCanShow(given)) {
        Print(stderr, kepaprs::NoDisplayText());
        return kepaprs::kExitStartFailed;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KepAPRS"));
    QApplication::setApplicationName(QStringLiteral("KepAPRS"));
    // Lets the desktop match the windows to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kepaprs.KepAPRS"));
    // Made before everything else, so a signal that arrives while the program starts already waits
    // for the event loop.
    kepaprs::QuitSignals quitSignals({SIGTERM, SIGINT, SIGHUP});

    QSettings settings;
    kepaprs::SystemClock clock;
    kepaprs::WidgetPrompts prompts;
    // The map outlives the core: the core's click and position procedures stay registered with it.
    kepaprs::KepExplorer map(settings, clock);
    map.tiles().setUserAgent(QStringLiteral("KepAPRS/") + QString::fromLatin1(kepaprs::AppCore::kVersion));
    kepaprs::KepExplorerWindow mapWindow(map);
    kepaprs::AppCore core(settings, prompts, clock);
    core.setStartsAsLeft(true);
    core.setKepApi(&map);
    kepaprs::frmMain window(core, prompts);
    prompts.setParentWidget(&window);
    window.setCompanion(&mapWindow);

    // A shutdown, Ctrl-C or a closed terminal ends the program as closing its window does. Quitting
    // afterwards also leaves a message box's loop that would otherwise keep it running.
    QObject::connect(&quitSignals, &kepaprs::QuitSignals::received, &window, [&window] {
        if (window.close())
            QApplication::quit();
    });

    // The words Qt left after taking its own options (-style, say).
    QStringList words = QApplication::arguments();
    words.removeFirst();
    core.Start(kepaprs::ParseCommandLine(words).keywords.join(QLatin1Char(' ')),
               QFileInfo(QApplication::applicationFilePath()).fileName());
    window.show();
    return QApplication::exec();
}
