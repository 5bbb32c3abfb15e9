#include "ogrreader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace kepaprs::testing {

bool OgrAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ogrinfo")).isEmpty();
}

// ogrinfo prints a feature as "OGRFeature(layer):N", then one "  Field (Type) = value" line per
// field, a value's further lines as they are, and the geometry as "  POINT Z (lon lat alt)".
std::optional<std::vector<OgrPlacemark>> ReadWithOgr(const QString &file)
{
    QProcess ogr;
    ogr.start(QStringLiteral("ogrinfo"),
              {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q"), file});
    if (!ogr.waitForFinished(30000) || ogr.exitStatus() != QProcess::NormalExit || ogr.exitCode() != 0)
        return std::nullopt;
    static const QRegularExpression field(QStringLiteral(R"(^  (\w+) \((\w+)\) = (.*)$)"));
    static const QRegularExpression point(QStringLiteral(R"(^  POINT Z \((\S+) (\S+) (\S+)\)$)"));
    std::vector<OgrPlacemark> placemarks;
    QString *open = nullptr; // the field whose value may go on over further lines
    for (const QString &line : QString::fromUtf8(ogr.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("OGRFeature("))) {
            placemarks.emplace_back();
            open = nullptr;
            continue;
        }
        if (placemarks.empty())
            continue;
        OgrPlacemark &placemark = placemarks.back();
        if (const auto m = point.match(line); m.hasMatch()) {
            placemark.longitude = m.captured(1).toDouble();
            placemark.latitude = m.captured(2).toDouble();
            placemark.altitude = m.captured(3).toDouble();
            open = nullptr;
        } else if (const auto f = field.match(line); f.hasMatch()) {
            const QString key = f.captured(1).toLower();
            open = key == QStringLiteral("name")          ? &placemark.name
                   : key == QStringLiteral("description") ? &placemark.description
                                                          : nullptr;
            if (open != nullptr)
                *open = f.captured(3);
        } else if (open != nullptr && !line.isEmpty()) {
            *open += u'\n' + line;
        }
    }
    return placemarks;
}

} // namespace kepaprs::testing
