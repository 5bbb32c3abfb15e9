#pragma once

#include "fixedclock.h"
#include "map/kepexplorer.h"
#include "map/maprenderer.h"

#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace kepaprs::testing {

// Whether a pixel within `radius` of `point` has about the colour (lines are smoothed at their
// edges, so the exact colour is only certain at their middle).
inline bool NearColour(const QImage &image, QPointF point, QRgb colour, int radius = 1, int tolerance = 40)
{
    const QPoint centre = point.toPoint();
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = centre + QPoint(dx, dy);
            if (!image.rect().contains(p))
                continue;
            const QRgb pixel = image.pixel(p);
            if (std::abs(qRed(pixel) - qRed(colour)) + std::abs(qGreen(pixel) - qGreen(colour)) +
                    std::abs(qBlue(pixel) - qBlue(colour)) <=
                tolerance)
                return true;
        }
    return false;
}

// A map with a settings store of its own, and what a person would see of it.
class KepExplorerFixture {
public:
    KepExplorerFixture() { QStandardPaths::setTestModeEnabled(true); }

    // The whole map painted as the window would, at the explorer's view.
    QImage render(std::optional<QPointF> pointer = std::nullopt)
    {
        QImage image(explorer->view().size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        renderer.paint(painter, explorer->view(), pointer);
        return image;
    }

    QRgb pixelAt(const QImage &image, GeoPoint point) const
    {
        const QPointF p = explorer->view().toScreen(point);
        return image.pixel(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings =
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    FixedClock clock;
    std::unique_ptr<KepExplorer> explorer = std::make_unique<KepExplorer>(*settings, clock);
    MapRenderer renderer{explorer->scene(), explorer->baseMap(), &explorer->tiles()};
};

} // namespace kepaprs::testing
