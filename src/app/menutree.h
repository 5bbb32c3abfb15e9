#pragma once

#include <QAction>
#include <QHash>
#include <QObject>
#include <QString>

#include <initializer_list>
#include <vector>

namespace kepaprs {

// One entry of the main window's menus: a menu (an action carrying its caption, with children),
// an item, or a separator (no action).
struct MenuNode {
    QAction *action = nullptr;
    std::vector<MenuNode> children;
    bool menu = false;
};

// Every menu and item of the main window by its object name, in menu order. Items whose unit
// owns them are registered; the others are made here. The window builds its menus from this, so
// the check mark a unit reads is the one the user sees.
class MenuTree : public QObject {
    Q_OBJECT
public:
    explicit MenuTree(QObject *parent = nullptr) : QObject(parent) {}

    // An action made and owned here: a menu, or an item whose work the core itself does.
    QAction *make(const QString &name, const QString &caption, bool checkable = false);
    // An action owned by a unit.
    QAction *adopt(QAction *action);

    QAction *action(const QString &name) const { return m_actions.value(name); }
    const QHash<QString, QAction *> &actions() const { return m_actions; }

    // The menus in order: the menu bar's, then the two pop-up menus (hidden).
    std::vector<MenuNode> menus;

    static MenuNode item(QAction *action) { return MenuNode{action, {}, false}; }
    static MenuNode separator() { return MenuNode{}; }
    static MenuNode submenu(QAction *action, std::initializer_list<MenuNode> children)
    {
        return MenuNode{action, children, true};
    }

private:
    QHash<QString, QAction *> m_actions;
};

} // namespace kepaprs
