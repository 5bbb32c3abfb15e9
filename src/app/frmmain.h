#pragma once

#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>

namespace kepaprs {

class AppCore;
class Prompts;
struct MenuNode;

// The main window: the menus built from the core's actions, the station grid, the monitor box
// (where a line may be typed for upload) and the last callsign heard. Everything it does is
// forwarded to the core.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    frmMain(AppCore &core, Prompts &prompts, QWidget *parent = nullptr);

    QTableView *vaSpread1;
    QPlainTextEdit *Text2; // monitor box
    QLineEdit *Text1;      // last callsign heard

    // The two pop-up menus of the map, by name ("mnuPopup", "mnuPopupObject").
    QMenu *popupMenu(const QString &name) const { return m_popups.value(name); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QMenu *buildMenu(const MenuNode &node, QWidget *parent);
    void showText2();
    void applyFrenchLayout();
    void showStats();
    void showAbout();

    AppCore &m_core;
    Prompts &m_prompts;
    QHash<QString, QMenu *> m_popups;
    QPointer<QWidget> m_stats;
    QPointer<QWidget> m_about;
    bool m_text2Pending = false;
};

} // namespace kepaprs
