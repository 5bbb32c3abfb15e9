#pragma once

#include <QObject>

#include <set>
#include <vector>

class QAction;
class QMenu;
class QSettings;
class QTableView;

namespace kepaprs {

// Which columns of a table view are shown, in which order and how wide. A right-click on the
// header (or the menu key in the table) offers every column by its caption with a check mark; a
// column shown or hidden that way is remembered at once, the order and widths when saveLayout is
// called. Columns are counted from 1 in the settings, as the rest of the program counts them.
class GridColumns : public QObject {
    Q_OBJECT
public:
    // The view's model is set. Columns in `hiddenByDefault` stay hidden until the user shows them.
    GridColumns(QTableView &view, QSettings &store, const std::set<int> &hiddenByDefault);

    QMenu *menu() const { return m_menu; }
    // Keeps the order and widths of the columns for the next window.
    void saveLayout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore(const std::set<int> &hiddenByDefault);
    void showMarks();
    void toggle(int column, bool shown);

    QTableView &m_view;
    QSettings &m_store;
    QMenu *m_menu;
    std::vector<QAction *> m_actions; // by column
    std::set<int> m_hidden;           // as chosen, whatever else hid a column since
};

} // namespace kepaprs
