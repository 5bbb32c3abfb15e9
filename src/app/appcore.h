#pragma once

#include "app/menutree.h"
#include "base/settings.h"
#include "kml/kmlpushpins.h"
#include "links/agwpeclient.h"
#include "links/hubserver.h"
#include "links/positionlistener.h"
#include "links/rinolink.h"
#include "links/serveraddress.h"
#include "links/serverclient.h"
#include "links/tnclink.h"
#include "links/uiviewlink.h"
#include "recording/logfile.h"
#include "recording/positiondatabase.h"
#include "stations/databaseplayback.h"
#include "stations/databaserecorder.h"
#include "stations/messagecenter.h"
#include "stations/messagefile.h"
#include "stations/ownbeacon.h"
#include "stations/statefile.h"
#include "stations/stationcore.h"

#include <QObject>
#include <QSettings>
#include <QTimer>

#include <array>

namespace kepaprs {

class Clock;
class KepApi;
class LineForwarder;
class Prompts;

// The program without its window: the decoder, the station table and everything that feeds and
// shows it, the settings, the menus' actions, start-up and the command line. The main window is
// a skin over this; tests drive it headless.
class AppCore : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kTitle = "KepAPRS";
    // The build's version, as the login to the internet server and the About box give it.
    static const char *const kVersion;

    // `store` is the settings store (the user's, or a test's own).
    AppCore(QSettings &store, Prompts &prompts, const Clock &clock, QObject *parent = nullptr);
    ~AppCore() override;

    // The start-up sequence, ending with the command-line keywords. `executableName` decides the
    // French layout when it holds "FR".
    void Start(const QString &commandLine, const QString &executableName);
    // What closing the program does before it ends, however it is asked to: the records waiting
    // for the database are written, the log's unended line is handed to its file, and the state
    // file is saved when it is saved automatically.
    void Shutdown();
    // The desktop program starts as the user left it: the switches that were on when it last
    // closed are turned on again at a start without keywords, while File → Start as I Left It is
    // ticked (setting "startup/asleft", on by default). Off by default: a headless run takes only
    // its keywords, and never changes what the desktop remembers.
    void setStartsAsLeft(bool on) { m_startsAsLeft = on; }
    // Applies the keywords of an upper-cased command line, in table order.
    void ProcessCommandLine(const QString &commandLine);
    // Records the language; "French" (any case) also applies the French layout.
    void SetLanguage(const QString &name);
    QString language() const { return m_language; }
    bool frenchLayout() const { return m_frenchLayout; }
    // In French mode the window's close box does not close the program.
    bool closeBoxCloses() const { return m_language.toUpper() != QStringLiteral("FRENCH"); }

    void processLine(std::string &line, std::string_view source, double stamp = 0, int zoneMinutes = 0)
    {
        m_core.processLine(line, source, stamp, zoneMinutes);
    }
    // Where accepted lines are passed on: the hub, unless a test puts its own in its place.
    void setForwarder(LineForwarder *forwarder);
    // The map program. Set it before Start, which connects to it; without one the program stays
    // disconnected from the map.
    void setKepApi(KepApi *api) { m_core.setKepApi(api); }

    MenuTree &menus() { return m_menus; }
    QAction *action(const QString &name) const { return m_menus.action(name); }
    QSettings &settingsStore() const { return m_settings.store(); }
    StationCore &stations() { return m_core; }
    StationTable &table() { return m_core.table(); }
    StationStore &store() { return m_core.store(); }
    MapOutput &mapOutput() { return m_core.output(); }
    KmlPushpins &pushpins() { return m_pushpins; }
    MapInteraction &mapInteraction() { return m_core.interaction(); }
    LogFile &log() { return m_log; }
    PositionDatabase &database() { return m_database; }
    DatabasePlayback &playback() { return m_playback; }
    StateFile &stateFile() { return m_stateFile; }
    HubServer &hub() { return m_hub; }
    PositionListener &positionListener() { return m_positionListener; }
    PacketDecoder &decoder() { return m_core.decoder(); }
    LocalTime &localTime() { return m_core.localTime(); }
    TextBox &Text1() { return m_core.Text1(); }
    TextBox &Text2() { return m_core.Text2(); }

    QString mycall() const { return m_mycall; }
    QString serverUser() const { return m_serverUser; }
    QString serverName() const { return m_serverName; }
    QString serverOnConnect() const { return m_serverOnConnect; }
    const ServerAddress &serverAddress() const { return m_server.address(); }
    QString databaseFileName() const { return m_database.fileName(); }
    QString stateFileName() const { return m_stateFile.StateFilename(); }

    // Normalises the server address and makes it the one the internet link connects to.
    void ApplyServerAddress();

    ServerClient &serverClient() { return m_server; }
    // The user's messages, kept in the data folder (settings "messages", "filename").
    MessageCenter &messages() { return m_messages; }
    MessageFile &messageFile() { return m_messageFile; }
    // The user's own station (settings section "beacon").
    OwnBeacon &beacon() { return m_beacon; }
    // Keeps new ports for the hub, the trackers and the HTTP reports; a listener that is on moves
    // to its new port at once.
    void setListenerPorts(quint16 hub, quint16 tracker, quint16 http);
    // Keeps new settings of the user's station and puts them to use.
    void setBeaconSettings(const BeaconSettings &settings);
    AgwpeClient &agwpe() { return m_agwpe; }
    TncLink &tnc() { return m_tnc; }
    RinoLink &rino() { return m_rino; }
    UiViewLink &uiview() { return m_uiview; }
    // Every link. A new link is a member below and one more entry in this list.
    static constexpr std::size_t kLinkCount = 7;
    const std::array<Link *, kLinkCount> &links() const { return m_links; }
    // The ticks of the timers, callable directly so tests need not wait for them.
    // Every 30 s: the decay pass, then the server keep-alive while icons decay.
    void decayTick();
    // Every 30 s: each link's watchdog; those that connect out and lost their peer try again.
    void watchdogTick();
    // Every 15 s: the clean-up of stale HTTP position connections, then the delayed pushpin pass.
    void cleanupTick();

signals:
    // The French layout was applied: the window hides its columns and the Rino menu.
    void frenchLayoutApplied();
    // "Database &Playback" with the database connected: the window opens the playback form.
    void playbackRequested();
    // Lines were refused only because their positions are compressed and compressed positions are
    // off: said once a run, a moment after the first, with how many there were by then.
    void compressedPositionsSkipped(const QString &text);

private:
    void buildMenus();
    void readSettings();
    // Where the TNC is and how fast, from the stored serial settings.
    TncLink::Port tncPort() const;
    void click(QAction *action);
    // Asks for a setting with its current value as the default; a non-empty answer becomes the
    // value and is stored at once. True when it changed.
    bool askSetting(const QString &prompt, const QString &title, const QString &section, const QString &key,
                    QString &value);
    void mnuFileMyCall();
    void mnuServerSet();
    void mnuServerUser();
    void mnuServerOnConnect();
    // Options, Filter to Map View: the on-connect line becomes the area filter of the map's view.
    void mnuServerFilterMap();
    void mnuTollsUpload();
    void mnuDatabaseMenu();
    // The switches remembered at close, and turned on again at start.
    void rememberSwitches();
    void restoreSwitches();
    // The login's callsign and whether it may send, told to what sends in the user's name.
    void updateIdentity();
    // The user's station and where the station windows measure distances from.
    void useBeaconSettings(const BeaconSettings &settings);
    // A copy of a message, or of its new state, for the database while it is connected.
    void recordMessage(const MessageCenter::Entry &entry, bool isNew, bool bulletin);
    // The map's pop-up menu: the user's station goes where the map was double-clicked.
    void mnuPopupMyStation();

    Settings m_settings;
    Prompts &m_prompts;
    char m_decimalPoint;
    MenuTree m_menus;
    LogFile m_log;
    PositionDatabase m_database;
    DatabaseRecorder m_recorder{m_database};
    KmlPushpins m_pushpins;
    StationCore m_core;
    DatabasePlayback m_playback;
    StateFile m_stateFile; // owns the automatic save every 60 s
    ServerClient m_server;
    HubServer m_hub;
    PositionListener m_positionListener;
    AgwpeClient m_agwpe;
    TncLink m_tnc;
    RinoLink m_rino;
    UiViewLink m_uiview;
    // The settings are read, and the watchdog ticks, in this order.
    const std::array<Link *, kLinkCount> m_links{&m_hub, &m_positionListener, &m_server, &m_agwpe,
                                                 &m_tnc, &m_uiview,           &m_rino};
    MessageCenter m_messages;
    MessageFile m_messageFile{m_messages};
    OwnBeacon m_beacon;
    // Lines made at this station, the typed upload and the user's own station, come in as any
    // link's do.
    LinePath m_ownLines{m_core.processor(), m_log};
    QTimer m_compressedHint;
    qint64 m_compressedSkipped = 0;
    QTimer m_timer1; // the decay pass every 30 s
    QTimer m_timer2; // the reconnect watchdog every 30 s
    QTimer m_timer3; // the HTTP connection clean-up and the delayed pushpins every 15 s

    QString m_serverUser;
    QString m_serverName;
    QString m_serverOnConnect;
    QString m_mycall;
    QString m_language;
    bool m_frenchLayout = false;
    bool m_startsAsLeft = false;
};

} // namespace kepaprs
