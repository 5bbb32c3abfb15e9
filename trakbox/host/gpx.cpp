#include "gpx.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace trakboxhost {

bool ReadGpx(const QString &fileName, QList<GpxWaypoint> &waypoints, QString &error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    QXmlStreamReader xml(&file);
    GpxWaypoint current;
    bool inWaypoint = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("wpt")) {
                current = {};
                bool latOk = false;
                bool lonOk = false;
                current.latitude = xml.attributes().value(QLatin1String("lat")).toDouble(&latOk);
                current.longitude = xml.attributes().value(QLatin1String("lon")).toDouble(&lonOk);
                // The ranges of the format itself; further out is a damaged file, not a place.
                if (!latOk || !lonOk || !(std::fabs(current.latitude) <= 90) ||
                    !(std::fabs(current.longitude) <= 180)) {
                    error = QStringLiteral("%1, line %2: a waypoint without a valid lat and lon")
                                .arg(fileName)
                                .arg(xml.lineNumber());
                    return false;
                }
                inWaypoint = true;
            } else if (inWaypoint && name == QLatin1String("ele")) {
                bool ok = false;
                const double metres = xml.readElementText().trimmed().toDouble(&ok);
                if (ok && std::isfinite(metres))
                    current.elevationMetres = metres;
            } else if (inWaypoint && name == QLatin1String("name")) {
                current.name = xml.readElementText().trimmed();
            } else if (inWaypoint && (name == QLatin1String("cmt") || name == QLatin1String("desc"))) {
                const QString text = xml.readElementText().trimmed();
                if (current.comment.isEmpty() || name == QLatin1String("cmt"))
                    current.comment = text;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("wpt")) {
            waypoints.append(current);
            inWaypoint = false;
        }
    }
    if (xml.hasError()) {
        error = QStringLiteral("%1, line %2: %3").arg(fileName).arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    return true;
}

bool WriteGpx(const QString &fileName, const QList<GpxWaypoint> &waypoints, QString &error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("gpx"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("trakbox"));
    for (const GpxWaypoint &w : waypoints) {
        xml.writeStartElement(QStringLiteral("wpt"));
        xml.writeAttribute(QStringLiteral("lat"), QString::number(w.latitude, 'f', 6));
        xml.writeAttribute(QStringLiteral("lon"), QString::number(w.longitude, 'f', 6));
        if (w.elevationMetres)
            xml.writeTextElement(QStringLiteral("ele"), QString::number(*w.elevationMetres, 'f', 2));
        xml.writeTextElement(QStringLiteral("name"), w.name);
        if (!w.comment.isEmpty())
            xml.writeTextElement(QStringLiteral("cmt"), w.comment);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (!file.commit()) {
        error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

} // namespace trakboxhost
