#include "app/appcore.h"

#include "app/keywords.h"
#include "base/clock.h"
#include "base/prompts.h"
#include "base/serialport.h"
#include "links/serialsettings.h"
#include "stations/lineforwarder.h"
#include "wire/uplinkrules.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <string>
#include <utility>

namespace kepaprs {

const char *const AppCore::kVersion = KEPAPRS_VERSION;

namespace {

constexpr int kDecayIntervalMs = 30000;
constexpr int kWatchdogIntervalMs = 30000;
constexpr int kCleanupIntervalMs = 15000;
constexpr qint64 kMegabyte = 1024 * 1024;
constexpr const char *kBeaconSource = "My Station";
// What a start as the user left it turns on again, in this order: the saved stations first, so the
// links add to them.
constexpr const char *kRememberedSwitches[] = {
    "mnuStateAutoSave",      "mnuLogOpen",      "mnuDatabaseConnect", "mnuDecay",
    "mnuInterfacesMapPoint", "mnuHubListening", "mnuGPRSlistening",   "mnuZerERO",
    "mnuServerAGWPE",        "mnuTncConnect",   "mnuServerConnect",
};
const QString kStartup = QStringLiteral("startup");
// Long enough to count a few more, short enough to be said while the user wonders.
constexpr int kCompressedHintMs = 2000;

char LocaleDecimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point.at(0).unicode() < 0x80 ? point.at(0).toLatin1() : '.';
}

bool HoldsControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// Files the program keeps by default live in the user's application data folder.
QString DataFile(const QString &name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

} // namespace

AppCore::AppCore(QSettings &store, Prompts &prompts, const Clock &clock, QObject *parent)
    : QObject(parent), m_settings(store), m_prompts(prompts), m_decimalPoint(LocaleDecimalPoint()),
      m_log(prompts, m_decimalPoint), m_database(prompts, m_log), m_pushpins(prompts, store),
      m_core(clock, m_log, prompts,
             StationSwitches{*m_database.mnuDatabaseConnect(), *m_pushpins.mnuInterfacesMapPoint(),
                             *m_pushpins.mnuInterfacesMappointDelay()},
             m_decimalPoint),
      m_playback(
          m_database, m_core.localTime(), [this] { return m_core.output().kepApi(); }, m_core.processor()),
      m_stateFile(m_core.table(), prompts, m_core.processor()),
      m_server(m_log, m_core.processor(), QByteArray(kVersion)),
      m_hub(m_core.table(), m_log, m_core.processor()),
      m_positionListener(m_log, clock, m_core.processor(),
                         [this](const QString &text) { m_prompts.MsgBox(text, MessageKind::Warning); }),
      m_agwpe(m_log, m_core.processor()),
      m_tnc(
          m_log, m_core.processor(), [this] { return tncPort(); },
          [this](const QString &text) { m_prompts.MsgBox(text, MessageKind::Warning); }),
      m_rino(m_core.store(), m_core.localTime(), m_core.Text2(), store, m_core.processor(), m_log),
      m_uiview(m_log, m_core.processor())
{
    m_core.setMapPointOutput(&m_pushpins);
    m_pushpins.setStations(m_core.table(), m_core.output());
    m_core.interaction().setStationId([this] { return m_mycall.toLatin1().toStdString(); });
    connect(&m_core.interaction(), &MapInteraction::filterChanged, this,
            [this] { m_core.saveFilter(m_settings); });
    connect(m_core.mnuDecodeCompressed(), &QAction::triggered, this,
            [this] { m_core.saveDecodeCompressed(m_settings); });
    for (QAction *units : {m_core.mnuUnitsMetric(), m_core.mnuUnitsImperial()})
        connect(units, &QAction::triggered, this, [this] { m_core.saveUnits(m_settings); });
    // Lines from the other sources go up to the internet server through the hub's forwardLine.
    m_hub.setUplink(&m_server);
    m_hub.setProgram(QByteArray("KepAPRS ") + kVersion);
    setForwarder(&m_hub);
    buildMenus();
    m_core.setRecorder(&m_recorder);
    connect(&m_database, &PositionDatabase::fileNameChosen, this, [this](const QString &name) {
        m_settings.write(QStringLiteral("server"), QStringLiteral("databasefilename"), name);
    });
    connect(&m_stateFile, &StateFile::fileNameChosen, this, [this](const QString &name) {
        m_settings.write(QStringLiteral("server"), QStringLiteral("savestatefilename"), name);
    });
    // Where the KML document is goes to the log as well as the status bar: a user who missed the
    // message finds it there.
    connect(&m_pushpins, &KmlPushpins::statusChanged, this, [this](const QString &text) {
        if (m_log.isOpen() && !text.isEmpty())
            m_log.text(text.toLatin1().toStdString()).endLine();
    });
    connect(&m_log, &LogFile::fileNameChosen, this, [this](const QString &name) {
        m_settings.write(QStringLiteral("server"), QStringLiteral("logfilename"), name);
    });
    m_core.processor().setMessages(&m_messages);
    m_messages.setUplink([this](std::string_view line) { m_server.SendToServer(line); });
    m_messages.setClock([this] { return m_core.localTime().now().local; });
    connect(&m_messages, &MessageCenter::messageArrived, this,
            [this](const QString &peer, const QString &text) {
                if (m_log.isOpen())
                    m_log.text("Message from ")
                        .text(peer.toLatin1().toStdString())
                        .text(": ")
                        .text(text.toLatin1().toStdString())
                        .endLine();
            });
    connect(&m_messages, &MessageCenter::recorded, this, &AppCore::recordMessage);
    connect(&m_messageFile, &MessageFile::saveFailed, this,
            [this](const QString &why) { m_prompts.MsgBox(why, MessageKind::Warning); });
    m_beacon.setOutput([this](const std::string &line, bool up) {
        m_ownLines.Take(line, kBeaconSource, Sender::User, up ? PassOn::Always : PassOn::Never);
    });
    connect(&m_server, &ServerClient::verifiedChanged, this, &AppCore::updateIdentity);
    // Most trackers send compressed positions: a newcomer who has them off would only see them missing.
    m_compressedHint.setSingleShot(true);
    m_compressedHint.setInterval(kCompressedHintMs);
    m_core.processor().setCompressedSkipped([this] {
        if (m_compressedSkipped++ == 0)
            m_compressedHint.start();
    });
    connect(&m_compressedHint, &QTimer::timeout, this, [this] {
        // Said once a run: the skipped lines need no second reading any more.
        m_core.processor().setCompressedSkipped({});
        if (m_core.mnuDecodeCompressed()->isChecked())
            return;
        const QString text = QStringLiteral("Compressed positions are off: %1 skipped — Options → Decode "
                                            "Compressed Positions (Base-91)")
                                 .arg(m_compressedSkipped);
        // The log is Latin-1: its copy says the same in plain punctuation.
        if (m_log.isOpen())
            m_log
                .text(QString(text)
                          .replace(QStringLiteral(" — "), QStringLiteral("; "))
                          .replace(QStringLiteral(" → "), QStringLiteral(", "))
                          .toLatin1()
                          .toStdString())
                .endLine();
        emit compressedPositionsSkipped(text);
    });
    m_timer1.setInterval(kDecayIntervalMs);
    connect(&m_timer1, &QTimer::timeout, this, &AppCore::decayTick);
    m_timer2.setInterval(kWatchdogIntervalMs);
    connect(&m_timer2, &QTimer::timeout, this, &AppCore::watchdogTick);
    m_timer3.setInterval(kCleanupIntervalMs);
    connect(&m_timer3, &QTimer::timeout, this, &AppCore::cleanupTick);
}

AppCore::~AppCore() = default;

void AppCore::Start(const QString &commandLine, const QString &executableName)
{
    m_core.table().Clear();
    m_core.output().filter() = GeoFilter{};
    m_core.output().setKepConnected(false);
    m_core.interaction().mnuKep_Click();
    m_core.decoder().InitPacketDecoder();
    readSettings();
    // After the settings, which name the publication; a publisher that is not there yet is
    // looked for again by the watchdog.
    m_uiview.Open();
    ApplyServerAddress();
    action(QStringLiteral("mnuRino"))->setVisible(true);
    if (executableName.toUpper().contains(QStringLiteral("FR")))
        SetLanguage(QStringLiteral("French"));
    // Keywords given decide; without them the program starts as it was left.
    if (commandLine.trimmed().isEmpty())
        restoreSwitches();
    ProcessCommandLine(commandLine.toUpper());
    m_timer1.start();
    m_timer2.start();
    m_timer3.start();
}

void AppCore::Shutdown()
{
    rememberSwitches();
    if (const QString why = m_messageFile.save(); !why.isEmpty())
        m_prompts.MsgBox(why, MessageKind::Warning);
    m_database.commit();
    m_log.flush();
    // The minute's automatic save would otherwise lose whatever was heard since the last one.
    m_stateFile.autoSaveTick();
}

void AppCore::rememberSwitches()
{
    if (!m_startsAsLeft)
        return;
    QStringList on;
    for (const char *name : kRememberedSwitches)
        if (action(QString::fromLatin1(name))->isChecked())
            on << QString::fromLatin1(name);
    // Blank-separated: an INI file would read commas as a list.
    m_settings.write(kStartup, QStringLiteral("switches"), on.join(QLatin1Char(' ')));
}

void AppCore::restoreSwitches()
{
    if (!m_startsAsLeft || !action(QStringLiteral("mnuStartAsLeft"))->isChecked())
        return;
    const QStringList on = m_settings.read(kStartup, QStringLiteral("switches"), QString())
                               .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const char *name : kRememberedSwitches) {
        QAction *item = action(QString::fromLatin1(name));
        if (!on.contains(QString::fromLatin1(name)) || item->isChecked())
            continue;
        // Stations saved automatically were meant to come back with the program.
        if (item == m_stateFile.mnuStateAutoSave())
            m_stateFile.mnuStateLoad()->trigger();
        click(item);
    }
}

void AppCore::decayTick()
{
    m_core.store().DecayIcons();
    // The keep-alive rides on the decay pass and is only sent while icons decay.
    if (!m_core.store().mnuDecay()->isChecked())
        return;
    m_server.SendKeepAlive();
}

void AppCore::watchdogTick()
{
    for (Link *link : m_links)
        link->watchdog();
}

void AppCore::cleanupTick()
{
    m_positionListener.CleanupWebSockets();
    m_pushpins.RefreshDelayed(m_core.output());
}

void AppCore::readSettings()
{
    const QString server = QStringLiteral("server");
    // Empty: the server link logs in receive-only until the user gives their own details.
    m_serverUser = m_settings.read(server, QStringLiteral("serveruser"), QString());
    m_serverName = m_settings.read(server, QStringLiteral("servername"),
                                   QString::fromLatin1(ServerAddress::kDefaultHost));
    QStringList refused;
    for (Link *link : m_links)
        link->readSettings(m_settings, refused);
    m_mycall = m_settings.read(QStringLiteral("mycall"), QStringLiteral("mycall"), QStringLiteral("N0CALL"));
    m_log.setFileName(
        m_settings.read(server, QStringLiteral("logfilename"), DataFile(QStringLiteral("kepaprs.txt"))));
    m_core.store().setStationLimit(static_cast<std::int32_t>(
        m_settings.readWhole(QStringLiteral("stations"), QStringLiteral("limit"),
                             StationStore::kDefaultStationLimit, 100, 10 * 1000 * 1000, refused)));
    // Megabytes, so that a hand-edited value reads as it is meant.
    m_log.setSizeLimit(m_settings.readWhole(server, QStringLiteral("logmaxmb"),
                                            LogFile::kDefaultSizeLimit / kMegabyte, 1, 1024 * 1024, refused) *
                       kMegabyte);
    m_database.setFileName(m_settings.read(server, QStringLiteral("databasefilename"),
                                           DataFile(QStringLiteral("kepaprs.sqlite"))));
    m_serverOnConnect = m_settings.read(server, QStringLiteral("serveronconnect"), QString());
    // Each is sent as one line to the server: a line break in a hand-edited settings file would
    // send a second line of anyone's choosing.
    for (const auto &[key, value] :
         {std::pair{"serveruser", &m_serverUser}, std::pair{"serveronconnect", &m_serverOnConnect}})
        if (HoldsControlCharacter(*value)) {
            refused << QStringLiteral(
                           "The setting \"%1\" of the section \"server\" holds a control character "
                           "and is not used; set it again from the Options menu.")
                           .arg(QLatin1String(key));
            value->clear();
        }
    m_server.setUser(m_serverUser);
    m_server.setOnConnect(m_serverOnConnect);
    const BeaconSettings beacon = ReadBeaconSettings(m_settings, refused);
    m_messageFile.setFileName(m_settings.read(QStringLiteral("messages"), QStringLiteral("filename"),
                                              DataFile(QStringLiteral("messages.txt"))));
    if (const QString why = m_messageFile.load(); !why.isEmpty())
        refused << why;
    // Said at once: a listener on another port than the user meant would otherwise be a puzzle.
    if (!refused.isEmpty())
        m_prompts.MsgBox(refused.join(QLatin1Char('\n')), MessageKind::Warning);
    m_stateFile.setStateFilename(m_settings.read(server, QStringLiteral("savestatefilename"),
                                                 DataFile(QStringLiteral("kepstate.txt"))));
    m_core.readSettings(m_settings);
    // After the table is ready for the user's own station.
    updateIdentity();
    useBeaconSettings(beacon);
    action(QStringLiteral("mnuStartAsLeft"))
        ->setChecked(m_settings.read(kStartup, QStringLiteral("asleft"), QStringLiteral("1")) !=
                     QStringLiteral("0"));
    action(QStringLiteral("mnuMessagesNotify"))
        ->setChecked(m_settings.read(QStringLiteral("messages"), QStringLiteral("notify"),
                                     QStringLiteral("1")) != QStringLiteral("0"));
}

void AppCore::updateIdentity()
{
    m_messages.setIdentity(m_server.loginCallsign(), m_server.verified());
    m_beacon.setIdentity(m_server.loginCallsign(), m_server.verified());
    m_core.table().setOwnCallsign(m_server.loginCallsign());
}

void AppCore::setBeaconSettings(const BeaconSettings &settings)
{
    WriteBeaconSettings(m_settings, settings);
    useBeaconSettings(settings);
}

void AppCore::setListenerPorts(quint16 hub, quint16 tracker, quint16 http)
{
    m_settings.write(QStringLiteral("hub"), QStringLiteral("port"), QString::number(hub));
    m_settings.write(QStringLiteral("hub"), QStringLiteral("trackerport"), QString::number(tracker));
    m_settings.write(QStringLiteral("zerero"), QStringLiteral("port"), QString::number(http));
    m_hub.setHubPort(hub);
    m_hub.setTrackerPort(tracker);
    m_positionListener.setStartPort(http);
    for (QAction *listener :
         {m_hub.mnuHubListening(), m_hub.mnuGPRSlistening(), m_positionListener.mnuZerERO()}) {
        if (!listener->isChecked())
            continue;
        listener->trigger(); // off
        listener->trigger(); // and on, at the new port
    }
}

void AppCore::useBeaconSettings(const BeaconSettings &settings)
{
    m_beacon.setSettings(settings);
    std::optional<ReferencePlace> home;
    if (settings.hasPosition())
        home = ReferencePlace{*settings.latitude, *settings.longitude, QStringLiteral("your station")};
    m_core.interaction().setHomePlace(home);
}

void AppCore::recordMessage(const MessageCenter::Entry &entry, bool isNew, bool bulletin)
{
    if (!m_database.isConnected())
        return;
    const LocalTime &time = m_core.localTime();
    const char *direction = bulletin ? "bulletin" : entry.incoming ? "in" : "out";
    m_database.recordMessage({m_messages.callsign(), entry.peer, direction, entry.number, entry.text,
                              StateName(entry.state), time.LocalToUtc(entry.time),
                              entry.answered == 0 ? 0 : time.LocalToUtc(entry.answered)},
                             isNew);
}

void AppCore::mnuPopupMyStation()
{
    BeaconSettings settings = m_beacon.settings();
    settings.latitude = m_core.interaction().ClickLatitude();
    settings.longitude = m_core.interaction().ClickLongitude();
    if (const QString problem = settings.problem(); !problem.isEmpty()) {
        m_prompts.MsgBox(problem, MessageKind::Warning);
        return;
    }
    setBeaconSettings(settings);
}

void AppCore::setForwarder(LineForwarder *forwarder)
{
    for (Link *link : m_links)
        link->setForwarder(forwarder);
    m_core.interaction().setForwarder(forwarder);
    m_ownLines.setForwarder(forwarder);
}

TncLink::Port AppCore::tncPort() const
{
    const SerialSettings serial(m_settings.store());
    const int port = serial.getSerialPort();
    return TncLink::Port{SerialDeviceName(m_settings.store(), port), serial.getSerialSpeed()};
}

void AppCore::mnuDatabaseMenu()
{
    if (!m_database.isConnected()) {
        m_prompts.MsgBox(
            QStringLiteral("Please connect to the database before using this function. Please also "
                           "ensure you have data in the database"));
        return;
    }
    emit playbackRequested();
}

void AppCore::ApplyServerAddress()
{
    m_serverName = NormaliseServerAddress(m_serverName);
    m_server.SetServerAddress(m_serverName);
}

void AppCore::click(QAction *item)
{
    // A keyword runs the item's click action even where the item is disabled, as a click handler
    // called by name would; QAction::trigger() would refuse it.
    if (item->isCheckable())
        item->setChecked(!item->isChecked());
    emit item->triggered(item->isChecked());
}

void AppCore::ProcessCommandLine(const QString &commandLine)
{
    for (const Keyword &keyword : kKeywords) {
        const QString word = QString::fromLatin1(keyword.word);
        // The "NO" form is tested first, so "NOHUB" does not also count as "HUB".
        const bool off = keyword.hasNoForm && commandLine.contains(QStringLiteral("NO") + word);
        const bool on = !off && commandLine.contains(word);
        if (!off && !on)
            continue;
        if (keyword.kind == KeywordKind::Language) {
            SetLanguage(QString::fromLatin1(keyword.target));
            continue;
        }
        QAction *item = action(QString::fromLatin1(keyword.target));
        // The item toggles the connection, which start-up has already tried: a plain click would
        // drop a working one.
        if (keyword.kind == KeywordKind::Connect) {
            if (!m_core.interaction().KepConnected())
                click(item);
            continue;
        }
        if (keyword.kind == KeywordKind::PositionDelay && on) {
            item->setEnabled(false);
            click(item);
            continue;
        }
        // The mark is set to the opposite of the wanted state; the click then turns the feature.
        item->setChecked(off);
        click(item);
    }
}

void AppCore::SetLanguage(const QString &name)
{
    m_language = name;
    if (name.toUpper() != QStringLiteral("FRENCH"))
        return;
    action(QStringLiteral("mnuDatabase"))->setText(QStringLiteral("&Base de Données"));
    action(QStringLiteral("mnuDatabaseFilename"))->setText(QStringLiteral("&Nom fichier BD ?"));
    action(QStringLiteral("mnuDatabaseConnect"))->setText(QStringLiteral("&Connection a BD"));
    action(QStringLiteral("mnuDatabaseMenu"))->setText(QStringLiteral("Base de Données &Playback"));
    action(QStringLiteral("mnuRino"))->setVisible(false);
    m_frenchLayout = true;
    emit frenchLayoutApplied();
    click(action(QStringLiteral("mnuServerAGWPE")));
}

bool AppCore::askSetting(const QString &prompt, const QString &title, const QString &section,
                         const QString &key, QString &value)
{
    const auto answer = m_prompts.InputBox(prompt, title, value);
    if (!answer || answer->isEmpty())
        return false; // cancelled or left empty: nothing changes
    // These go out on a line of their own: a line break in one would send a second line.
    if (HoldsControlCharacter(*answer)) {
        m_prompts.MsgBox(QStringLiteral("That holds a control character (a line break or a tab, say) and was "
                                        "not saved; type it again on one line."),
                         MessageKind::Warning);
        return false;
    }
    value = *answer;
    m_settings.write(section, key, value);
    return true;
}

void AppCore::mnuFileMyCall()
{
    askSetting(
        QStringLiteral("Please enter the Station Identifier\n\nThe name the positions of the map's GPS are "
                       "reported under, usually your callsign with an SSID (VK2ABC-9)."),
        QStringLiteral("Setting StationIdentifier"), QStringLiteral("mycall"), QStringLiteral("mycall"),
        m_mycall);
}

void AppCore::mnuServerSet()
{
    if (action(QStringLiteral("mnuServerConnect"))->isChecked()) {
        m_prompts.MsgBox(
            QStringLiteral("Please disconnect from the server before attempting to change the server"));
        return;
    }
    askSetting(
        QStringLiteral("Please enter the Server:PORT that you wish to connect to\n\nAn APRS internet "
                       "server, for example aprs.example.net:14580; without a port, port 10151 is used."),
        QStringLiteral("Setting Server: Address"), QStringLiteral("server"), QStringLiteral("servername"),
        m_serverName);
    ApplyServerAddress();
}

void AppCore::mnuServerUser()
{
    askSetting(QStringLiteral(
                   "Please enter the login details for the internet server - Callsign followed with a "
                   "space and authentication number\n\nFor example VK2ABC-7 12345. The authentication number "
                   "is your passcode: the number the APRS internet servers compute from your callsign "
                   "(without its SSID), which your club or any APRS client can give you. Without it the "
                   "program logs in receive-only and sends nothing in your name."),
               QStringLiteral("Setting Server: Login Details"), QStringLiteral("server"),
               QStringLiteral("serveruser"), m_serverUser);
    m_server.setUser(m_serverUser);
    updateIdentity();
}

void AppCore::mnuServerOnConnect()
{
    QString line = m_serverOnConnect;
    if (!askSetting(
            QStringLiteral("Please enter the Line to be sent on logon to the server. Enter a # for an "
                           "empty line\n\nUsually a filter that chooses what the server sends, such as "
                           "#filter r/-33.9/151.2/100 (the stations within 100 km of a place)."),
            QStringLiteral("Setting Server: On-Connect Line"), QStringLiteral("server"),
            QStringLiteral("serveronconnect"), line))
        return;
    // "#" stands for an empty line, which an input box cannot return.
    if (line == QStringLiteral("#")) {
        line.clear();
        m_settings.write(QStringLiteral("server"), QStringLiteral("serveronconnect"), line);
    }
    m_serverOnConnect = line;
    m_server.setOnConnect(m_serverOnConnect);
}

void AppCore::mnuTollsUpload()
{
    // A pasted text may hold more than one line: only the first is a packet.
    std::string line = m_core.Text2().text();
    CutAtLineBreak(line);
    m_ownLines.Take(line, "mnuTollsUpload", Sender::User, PassOn::Always);
}

} // namespace kepaprs
