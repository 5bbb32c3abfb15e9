#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace trakboxhost {

// The waypoints of a GPX 1.1 file: position, elevation in metres, name and comment.
struct GpxWaypoint {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> elevationMetres;
    QString name;
    QString comment;
};

// False with a message naming the file and the problem.
bool ReadGpx(const QString &fileName, QList<GpxWaypoint> &waypoints, QString &error);
bool WriteGpx(const QString &fileName, const QList<GpxWaypoint> &waypoints, QString &error);

} // namespace trakboxhost
