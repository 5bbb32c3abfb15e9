// The main window's menu tree: every item under its own name and caption. Items whose unit owns
// them are adopted from it; the menus and the core's own items are made here.
#include "app/appcore.h"

namespace kepaprs {

void AppCore::buildMenus()
{
    MenuTree &t = m_menus;
    const auto make = [&t](const char *name, const char *caption, bool checkable = false) {
        return t.make(QString::fromLatin1(name), QString::fromUtf8(caption), checkable);
    };
    const auto item = [](QAction *action) { return MenuTree::item(action); };
    const auto separator = MenuTree::separator;
    const auto menu = MenuTree::submenu;

    QAction *myCall = make("mnuFileMyCall", "&Set Station ID");
    QAction *serverSet = make("mnuServerSet", "&Set Server");
    QAction *serverUser = make("mnuServerUser", "Set &User Login Details");
    QAction *serverOnConnect = make("mnuServerOnConnect", "Set &OnConnect String");
    QAction *serverFilterMap = make("mnuServerFilterMap", "Filter to Map &View");
    QAction *upload = make("mnuTollsUpload", "&Upload text line as if from TNC");
    QAction *playback = make("mnuDatabaseMenu", "Database &Playback");
    QAction *myStation = make("mnuMyStation", "M&y Station…");
    // The Options menu has no letter left that the words hold.
    QAction *ports = make("mnuPorts", "Listener &Ports…");
    QAction *newMessage = make("mnuMessageNew", "&New Message…");
    newMessage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction *showMessages = make("mnuMessagesShow", "Show &Messages…");
    showMessages->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    QAction *notify = make("mnuMessagesNotify", "Noti&fy of New Messages", true);
    QAction *stationHere = make("mnuPopupMyStation", "Set My Station &Here");
    QAction *startAsLeft = make("mnuStartAsLeft", "Start as I &Left It", true);
    QAction *quit = make("mnuFileQuit", "&Quit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    connect(myCall, &QAction::triggered, this, &AppCore::mnuFileMyCall);
    connect(serverSet, &QAction::triggered, this, &AppCore::mnuServerSet);
    connect(serverUser, &QAction::triggered, this, &AppCore::mnuServerUser);
    connect(serverOnConnect, &QAction::triggered, this, &AppCore::mnuServerOnConnect);
    connect(serverFilterMap, &QAction::triggered, this, &AppCore::mnuServerFilterMap);
    connect(upload, &QAction::triggered, this, &AppCore::mnuTollsUpload);
    connect(playback, &QAction::triggered, this, &AppCore::mnuDatabaseMenu);
    connect(notify, &QAction::triggered, this, [this](bool on) {
        m_settings.write(QStringLiteral("messages"), QStringLiteral("notify"),
                         on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(stationHere, &QAction::triggered, this, &AppCore::mnuPopupMyStation);
    connect(startAsLeft, &QAction::triggered, this, [this](bool on) {
        m_settings.write(QStringLiteral("startup"), QStringLiteral("asleft"),
                         on ? QStringLiteral("1") : QStringLiteral("0"));
    });

    t.menus = {
        menu(make("mnuFile", "&File"),
             {item(myCall), item(ports), item(startAsLeft), separator(), item(quit)}),
        menu(make("mnuOptions", "&Options"),
             {
                 item(serverSet),
                 item(serverUser),
                 item(serverOnConnect),
                 item(serverFilterMap),
                 item(myStation),
                 item(t.adopt(m_agwpe.mnuServerAGWPE())),
                 item(t.adopt(m_server.mnuServerConnect())),
                 separator(),
                 item(t.adopt(m_hub.mnuHubHistory())),
                 item(t.adopt(m_hub.mnuHubListening())),
                 item(t.adopt(m_hub.mnuGPRSlistening())),
                 item(t.adopt(m_positionListener.mnuZerERO())),
                 separator(),
                 item(t.adopt(m_log.mnuLogFilename())),
                 item(t.adopt(m_log.mnuLogOpen())),
                 separator(),
                 item(t.adopt(m_core.interaction().mnuNMEAOpen())),
                 separator(),
                 item(t.adopt(m_core.output().mnuMonitorUpload())),
                 item(t.adopt(m_core.output().mnuMonitorFilter())),
                 separator(),
                 item(make("mnuTncCom", "Set TNC Com &Port")),
                 item(t.adopt(m_tnc.mnuTncConnect())),
                 item(t.adopt(m_tnc.mnuTNCKiss())),
                 // Only a check mark: no dialling sequence exists for the GPS modem.
                 item(make("mnuDialup", "D&ial Into GPS Modem", true)),
                 separator(),
                 menu(make("mnuUnits", "Units (&wind, rain, distance)"),
                      {item(t.adopt(m_core.mnuUnitsMetric())), item(t.adopt(m_core.mnuUnitsImperial()))}),
                 separator(),
                 item(t.adopt(m_core.store().mnuDecay())),
                 separator(),
                 item(t.adopt(m_core.mnuDecodeCompressed())),
             }),
        menu(make("mnuTest", "&Tools"),
             {
                 item(t.adopt(m_core.interaction().mnuTestClear())),
                 item(t.adopt(m_core.interaction().mnuTestSync())),
                 separator(),
                 item(upload),
             }),
        menu(make("mnuState", "&State"),
             {
                 item(t.adopt(m_stateFile.mnuStateSave())),
                 item(t.adopt(m_stateFile.mnuStateSaveFilename())),
                 item(t.adopt(m_stateFile.mnuStateLoad())),
                 item(t.adopt(m_stateFile.mnuStateLoadFilename())),
                 separator(),
                 item(t.adopt(m_stateFile.mnuStateFilename())),
                 item(t.adopt(m_stateFile.mnuStateAutoSave())),
                 separator(),
                 item(t.adopt(m_stateFile.mnuStatePos())),
             }),
        menu(make("mnuDatabase", "&Database"),
             {
                 item(t.adopt(m_database.mnuDatabaseFilename())),
                 item(t.adopt(m_database.mnuDatabaseServer())),
                 item(t.adopt(m_database.mnuDatabaseConnect())),
                 separator(),
                 item(playback),
             }),
        menu(make("mnuInterfaces", "&Interfaces"),
             {
                 item(t.adopt(m_core.interaction().mnuKep())),
                 separator(),
                 item(t.adopt(m_pushpins.mnuInterfacesMapPoint())),
                 item(t.adopt(m_pushpins.mnuInterfacesMappointDelay())),
             }),
        menu(make("mnuRino", "&Rino"),
             {
                 item(t.adopt(m_rino.mnuRinoDownload())),
                 item(t.adopt(m_rino.mnuRinoDownloadNow())),
                 item(make("mnuRinoCOM", "&Set COM Port")),
                 separator(),
             }),
        menu(make("mnuMessages", "&Messages"),
             {
                 item(newMessage),
                 item(showMessages),
                 separator(),
                 item(notify),
             }),
        menu(make("mnuHelp", "&Help"),
             {
                 item(make("frmHelpStats", "&Stats")),
                 separator(),
                 item(make("mnuHelpAbout", "&About")),
             }),
        // The two pop-up menus of the map: not on the menu bar.
        menu(make("mnuPopup", "PopupMenu"),
             {
                 item(make("mnuJunk", "&KepAPRS")),
                 separator(),
                 menu(make("mnuPopUpAdd", "&Add"), {item(t.adopt(m_core.interaction().mnuAddWaypoint()))}),
                 item(t.adopt(m_core.interaction().mnuMoveWaypoint())),
                 item(stationHere),
                 separator(),
                 item(t.adopt(m_core.interaction().mnuFilter(0))),
                 item(t.adopt(m_core.interaction().mnuFilter(1))),
                 separator(),
                 item(make("mnuPopupCancel", "&Cancel")),
             }),
        menu(make("mnuPopupObject", "ObjectPopupMenu"),
             {
                 item(t.adopt(m_core.interaction().mnuPopupCallsign())),
                 separator(),
                 item(t.adopt(m_core.interaction().mnuLookupCallbook())),
                 item(t.adopt(m_core.interaction().mnuLookupTracker())),
                 item(t.adopt(m_core.interaction().mnuPopupObjectDisplay())),
                 separator(),
                 item(make("mnuPopupObjectCancel", "&Cancel")),
             }),
    };
    t.action(QStringLiteral("mnuPopup"))->setVisible(false);
    t.action(QStringLiteral("mnuPopupObject"))->setVisible(false);
}

} // namespace kepaprs
