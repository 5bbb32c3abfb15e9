#pragma once

#include "map/mapscene.h"
#include "map/mapview.h"
#include "symbols/symbolcache.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QPolygonF>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace kepaprs {

class BaseMap;
class Clock;
class TileSource;

// Paints the map onto any QPainter, layer over layer: the base map (or tiles), the graticule,
// the tracks, the stations' trails, the filter corners, the stations with their names, the moving-map cursor,
// the scale bar and the position under the pointer. The background only changes with the view, so it is kept
// as an image between frames.
class MapRenderer {
public:
    // `tiles` may be null (offline only).
    MapRenderer(const MapScene &scene, const BaseMap &base, TileSource *tiles);

    void paint(QPainter &painter, const MapView &view, std::optional<QPointF> pointer = std::nullopt);
    // What trails are aged by; without one, by the latest trail point.
    void setClock(const Clock *clock) { m_clock = clock; }
    // The background must be painted again (a tile arrived).
    void invalidateBackground() { m_backgroundValid = false; }

    // "33°51.600'S 151°12.000'E"
    static QString formatPosition(GeoPoint point);
    // A round distance (1, 2 or 5 times a power of ten metres) at most `maxPixels` long, with its
    // caption.
    static std::pair<double, QString> scaleBarLength(double metresPerPixel, double maxPixels);

    static constexpr double kSymbolRadius = 5;
    // Stations with an APRS symbol are drawn as that symbol in a disc this many pixels across.
    static constexpr int kAprsSymbolSize = 18;

    // Off: every station is a plain dot of its colour, symbol or not.
    void setSymbolsShown(bool shown) { m_symbolsShown = shown; }
    bool symbolsShown() const { return m_symbolsShown; }

private:
    void paintBackground(QPainter &painter, const MapView &view);
    void paintGraticule(QPainter &painter, const MapView &view) const;
    void paintTracks(QPainter &painter, const MapView &view);
    void paintTrails(QPainter &painter, const MapView &view);
    void paintTrail(QPainter &painter, const MapView &view, const std::vector<MapScene::TrailPoint> &trail,
                    QRgb colour, qint64 now);
    void paintCorners(QPainter &painter, const MapView &view) const;
    void paintWaypoints(QPainter &painter, const MapView &view);
    void paintCursor(QPainter &painter, const MapView &view) const;
    void paintScaleBar(QPainter &painter, const MapView &view) const;
    void paintPointer(QPainter &painter, const MapView &view, QPointF pointer) const;
    const QImage &symbol(QRgb colour);
    // Claims the cells under `rect` for a label; false when another label holds one of them.
    bool claimLabel(const QRect &rect);

    const MapScene &m_scene;
    const BaseMap &m_base;
    TileSource *m_tiles;
    const Clock *m_clock = nullptr;

    // The background is painted with a margin around the window, so a drag only moves the picture
    // until the margin runs out.
    static constexpr int kBackgroundMargin = 256;
    QImage m_background;
    bool m_backgroundValid = false;
    MapView m_backgroundView; // what m_background shows
    int m_backgroundMargin = 0;

    QHash<QRgb, QImage> m_symbols;
    SymbolCache m_aprsSymbols;
    bool m_symbolsShown = true;
    QFont m_labelFont;
    int m_labelHeight = 0;
    int m_labelAscent = 0;
    std::vector<std::uint8_t> m_labelCells;
    int m_cellColumns = 0;
    int m_cellRows = 0;
    QPolygonF m_trackPoints; // reused between frames
    QPolygonF m_trailPoints;
    std::vector<int> m_trailSteps; // the fading step of each of m_trailPoints
};

} // namespace kepaprs
