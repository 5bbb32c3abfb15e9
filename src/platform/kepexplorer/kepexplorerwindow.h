#pragma once

#include <QWidget>

class QLabel;

namespace kepaprs {

class KepExplorer;
class MapWidget;

// The top-level "KepExplorer" window: the map, a row of buttons above it and a line for messages
// (such as a GPS that cannot be read) below.
class KepExplorerWindow : public QWidget {
    Q_OBJECT
public:
    explicit KepExplorerWindow(KepExplorer &explorer, QWidget *parent = nullptr);

    MapWidget *map() const { return m_map; }
    QLabel *status() const { return m_status; }

private:
    KepExplorer &m_explorer;
    MapWidget *m_map;
    QLabel *m_status;
};

} // namespace kepaprs
