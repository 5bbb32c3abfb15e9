/*
 * Shows a top-level window listing station names. A click passes the name to
 * MapInteraction::MoveWaypoint, writes the returned line back into the item and closes the window,
 * which then deletes itself.
 */
#include "app/movewaypoint.h"

#include "stations/mapinteraction.h"

#include <QLabel>
#include <QVBoxLayout>

#include <string>

namespace kepaprs {

MoveWaypoint::MoveWaypoint(const QStringList &names, MapInteraction &interaction, QWidget *parent)
    : QWidget(parent, Qt::Window), List1(new QListWidget(this)), m_interaction(interaction)
{
    setObjectName(QStringLiteral("MoveWaypoint"));
    setWindowTitle(QStringLiteral("Move Waypoint"));
    // The window is freed on close, so no pointer to it or to List1 may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("Stations to move"));
    List1->addItems(names);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Click the station to move to the point clicked on the map")));
    layout->addWidget(List1);

    connect(List1, &QListWidget::itemClicked, this, &MoveWaypoint::List1_Click);
}

void MoveWaypoint::List1_Click(QListWidgetItem *item)
{
    // The name crosses as Latin-1 bytes; QString::toLatin1 turns characters outside Latin-1 into
    // '?'.
    const std::string line = m_interaction.MoveWaypoint(item->text().toLatin1().toStdString());
    item->setText(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
    close();
}

} // namespace kepaprs
