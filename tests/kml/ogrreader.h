#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace kepaprs::testing {

// A placemark as GDAL's ogrinfo, a consumer of our own choosing, reads it from a KML file.
struct OgrPlacemark {
    QString name;
    QString description;
    double longitude = 0;
    double latitude = 0;
    double altitude = 0;
};

// Whether ogrinfo is installed (scripts/install-deps installs it).
bool OgrAvailable();
// Every placemark of the file, in its order; nothing when ogrinfo refuses the file.
std::optional<std::vector<OgrPlacemark>> ReadWithOgr(const QString &file);

} // namespace kepaprs::testing
