#pragma once

#include <QListWidget>
#include <QWidget>

namespace kepaprs {

class MapInteraction;

// Every station by name; a click on one moves it to the point clicked on the map, and the form
// closes.
class MoveWaypoint : public QWidget {
    Q_OBJECT
public:
    MoveWaypoint(const QStringList &names, MapInteraction &interaction, QWidget *parent = nullptr);

    QListWidget *List1;

private:
    void List1_Click(QListWidgetItem *item);

    MapInteraction &m_interaction;
};

} // namespace kepaprs
