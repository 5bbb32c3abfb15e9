#pragma once

#include "app/stationgrid.h"
#include "stations/framepacer.h"
#include "stations/mapinteraction.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <array>

namespace kepaprs {

class AppCore;
class ElidedLabel;
class GridColumns;
class MoveWaypoint;
class Prompts;
class FindStation;
class MessagesWindow;
class MyStation;
class NewMessage;
class frmDetails;
class frmSplash;
struct MenuNode;

// The main window: the menus built from the core's actions, the station grid, the monitor box
// (where a line may be typed for upload) and the last callsign heard or position sent. Everything
// it does is forwarded to the core. It also shows what the map interaction asks for: the status
// window, the map's pop-up menus, the move form and the details windows.
class frmMain : public QMainWindow, public MapInteractionView {
    Q_OBJECT
public:
    frmMain(AppCore &core, Prompts &prompts, QWidget *parent = nullptr);
    ~frmMain() override;

    StationGrid *vaSpread1;
    QPlainTextEdit *Text2; // monitor box
    QLineEdit *Text1;      // last callsign heard, or the position line last sent
    QPushButton *Command3; // hidden: registers the map's object click again

    // A top-level window that closes with this one (the map), so that closing the main window
    // ends the program. Both windows go where the user left them, or the first time where neither
    // covers the other.
    void setCompanion(QWidget *window);

    // The two pop-up menus of the map, by name ("mnuPopup", "mnuPopupObject").
    QMenu *popupMenu(const QString &name) const { return m_popups.value(name); }
    frmSplash *splash() const;
    MoveWaypoint *moveWaypoint() const;
    frmDetails *detailsWindow(std::int32_t detail) const;
    MessagesWindow *messagesWindow() const;
    NewMessage *newMessageForm() const;
    MyStation *myStationForm() const;

    // The status bar's message: the latest word of a link, the server or the program, in full.
    QString statusMessage() const;
    void showStatus(const QString &text);

    // The New Message form, with `to` filled in when given.
    void writeMessage(const QString &to);
    void showMessages();
    void showMyStation();

    void SplashStatus(const QString &status) override;
    void SplashFinished() override;
    void ShowPopup(const QString &menuName) override;
    void BringToFront() override;
    bool LaunchUrl(const QString &url) override;
    void ShowMoveWaypoint(const QStringList &names) override;
    void OpenDetails(std::int32_t detail, const QString &callsign, bool activate) override;
    void ShowDetails(std::int32_t detail, const StationInfo &info) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *buildMenu(const MenuNode &node, QWidget *parent);
    void setUpGrid();
    // Opens the station's details window, or brings it to the front when it is open.
    void openStation(std::int32_t row);
    void showTexts();
    // The "Find station" box above the grid, and the one Ctrl+F opens over the map window.
    void setUpFind();
    void showFindOnMap();
    // The station named (or the first whose name starts so): its row selected, the map centred on
    // it and its window open.
    void findStation(const QString &callsign);
    void placeWindows();
    // Puts the information window number `detail` where it covers the main window least.
    void placeBeside(QWidget *window, std::int32_t detail);
    void savePlaces();
    void applyFrenchLayout();
    void showStats();
    void showPlayback();
    void showAbout();
    // The COM port dialog, for the TNC (mode 0) or the Rino (mode 1).
    void showCommView(int mode);
    // The unread count in the status bar, and a word to the user when a message arrives.
    void setUpMessages();
    void messageArrived(const QString &peer, const QString &text);

    AppCore &m_core;
    Prompts &m_prompts;
    QHash<QString, QMenu *> m_popups;
    GridColumns *m_columns = nullptr;
    QPointer<QWidget> m_stats;
    QPointer<QWidget> m_playback;
    QPointer<QWidget> m_about;
    QPointer<MessagesWindow> m_messages;
    QPointer<NewMessage> m_newMessage;
    QPointer<MyStation> m_myStation;
    QPointer<frmSplash> m_splash;
    QPointer<MoveWaypoint> m_move;
    QPointer<QWidget> m_companion;
    FindStation *m_find = nullptr;
    ElidedLabel *m_status = nullptr;
    QPointer<QWidget> m_findOnMap;
    std::array<QPointer<frmDetails>, MapInteraction::kMaxDetailWindows> m_details;
    FramePacer *m_textFrame;
    static constexpr qint64 kBellPauseMs = 5000;
    QElapsedTimer m_lastBell; // since the bell last rang for a message
    bool m_closing = false;   // the map closes with this window, connected as it was
    bool m_text1Pending = false;
    bool m_text2Pending = false;
};

} // namespace kepaprs
