#pragma once

#include "app/appcore.h"
#include "fixedclock.h"
#include "scriptedprompts.h"

#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <string>

namespace kepaprs::testing {

// A core with a settings store of its own in a temporary folder; the user's store and files are
// never touched. A start that switches the packet engine's link on (its keyword, a French start)
// meets a listener of the fixture's own, never an engine that happens to run on this machine; the
// UI-View link looks for a publication no one else serves.
class AppFixture {
public:
    AppFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        settings =
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        engine.listen(QHostAddress::LocalHost);
        settings->setValue(QStringLiteral("agwpe/port"), engine.serverPort());
        settings->setValue(QStringLiteral("uiview/name"),
                           QStringLiteral("kepaprs-test-") + QUuid::createUuid().toString(QUuid::Id128));
        // The tests' hub clients watch without logging in, as a plain reader (aprx's reading
        // connection, say) may; the tests of the login timeout set it shorter.
        settings->setValue(QStringLiteral("hub/logintimeout"), 3600);
        // The pushpin document, written when the "mappoint" keyword connects it, stays in here.
        settings->setValue(QStringLiteral("mappoint/kmlfile"), dir.filePath(QStringLiteral("stations.kml")));
        // So are the user's messages, kept from one start to the next.
        settings->setValue(QStringLiteral("messages/filename"), dir.filePath(QStringLiteral("messages.txt")));
    }

    AppCore &start(const QString &commandLine = {}, const QString &executable = QStringLiteral("kepaprs"))
    {
        core = std::make_unique<AppCore>(*settings, prompts, clock);
        core->Start(commandLine, executable);
        return *core;
    }

    // A fresh start on the same store, as the next run of the program.
    AppCore &restart(const QString &commandLine = {})
    {
        core.reset();
        settings->sync();
        settings =
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        return start(commandLine);
    }

    bool checked(const char *name) const { return core->action(QString::fromLatin1(name))->isChecked(); }

    QTemporaryDir dir;
    QTcpServer engine;
    std::unique_ptr<QSettings> settings;
    ScriptedPrompts prompts;
    FixedClock clock;
    std::unique_ptr<AppCore> core;
};

} // namespace kepaprs::testing
