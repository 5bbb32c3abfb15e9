#include "app/appcore.h"
#include "app/frmmain.h"
#include "app/widgetprompts.h"
#include "stations/clock.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KepAPRS"));
    QApplication::setApplicationName(QStringLiteral("KepAPRS"));

    QSettings settings;
    kepaprs::SystemClock clock;
    kepaprs::WidgetPrompts prompts;
    kepaprs::AppCore core(settings, prompts, clock);
    kepaprs::frmMain window(core, prompts);
    prompts.setParentWidget(&window);

    QStringList words = QApplication::arguments();
    words.removeFirst();
    core.Start(words.join(QLatin1Char(' ')), QFileInfo(QApplication::applicationFilePath()).fileName());
    window.show();
    return QApplication::exec();
}
