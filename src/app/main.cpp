#include "app/appcore.h"
#include "app/frmmain.h"
#include "app/quitsignals.h"
#include "app/widgetprompts.h"
#include "base/clock.h"
#include "platform/kepexplorer/kepexplorer.h"
#include "platform/kepexplorer/kepexplorerwindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>

#include <csignal>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KepAPRS"));
    QApplication::setApplicationName(QStringLiteral("KepAPRS"));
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

    QStringList words = QApplication::arguments();
    words.removeFirst();
    core.Start(words.join(QLatin1Char(' ')), QFileInfo(QApplication::applicationFilePath()).fileName());
    window.show();
    return QApplication::exec();
}
