#pragma once

#include <QMainWindow>

class QLabel;

namespace kepaprs {

class KepExplorer;
class MapWidget;

// The top-level "KepExplorer" window: the map, a row of buttons above it and a line for messages
// (such as a GPS that cannot be read) below. A main window, so a screen reader announces it as a
// window of its own (a plain widget window reads as a "filler").
class KepExplorerWindow : public QMainWindow {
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
