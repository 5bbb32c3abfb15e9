#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>

namespace kepaprs {

// A place on the earth in signed decimal degrees (negative south and west).
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const GeoPoint &) const = default;
};

// What a view looks at, apart from the window's size: what is remembered of it between runs.
struct ViewPlace {
    GeoPoint centre;
    double zoom = 0;

    bool operator==(const ViewPlace &) const = default;
};

// What part of the earth a map window shows: the spherical Mercator projection that XYZ tile
// servers use, a centre, a zoom level (the world is 256 * 2^zoom pixels wide) and the size of the
// window in pixels. "World" coordinates run from 0 to 1 across the whole projected earth, west to
// east and north to south, so they do not depend on the zoom. The world repeats east and west: world
// x and x + 1 are the same place, and the window shows as many copies of the world as meet it.
class MapView {
public:
    static constexpr double kMaxLatitude = 85.0511287798066; // where the square world ends
    static constexpr double kMinZoom = 0;
    static constexpr double kMaxZoom = 19;
    static constexpr double kTileSize = 256;
    static constexpr double kFitMaxZoom = 16;

    MapView() = default;
    MapView(QSize size, GeoPoint centre, double zoom);

    QSize size() const { return m_size; }
    void setSize(QSize size) { m_size = size; }
    GeoPoint centre() const;
    QPointF worldCentre() const { return m_centre; }
    void setCentre(GeoPoint centre);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    ViewPlace place() const { return {centre(), m_zoom}; }
    void setPlace(ViewPlace place);
    // Pixels across the whole world at this zoom.
    double worldSize() const;

    // Copies of the world, counted in whole worlds east of the first, from `first` to `last`; empty
    // when first > last.
    struct Shifts {
        int first = 0;
        int last = -1;
    };

    static QPointF toWorld(GeoPoint point);
    // The longitude comes back between -180 and 180, whichever copy of the world `world` is on.
    static GeoPoint fromWorld(QPointF world);
    static double normalLongitude(double longitude);

    QPointF toScreen(GeoPoint point) const { return worldToScreen(toWorld(point)); }
    QPointF worldToScreen(QPointF world) const;
    QPointF screenToWorld(QPointF screen) const;
    GeoPoint toGeo(QPointF screen) const { return fromWorld(screenToWorld(screen)); }
    // The part of the world the window shows, in world coordinates (may reach beyond 0..1).
    QRectF visibleWorld() const;
    // The copies that bring something spanning world x from `left` to `right` into the window,
    // widened by `marginPixels` on each side: usually one, none when it is out of sight, several
    // when zoomed out until the world is narrower than the window.
    Shifts shiftsFor(double left, double right, double marginPixels = 0) const;
    // Where `world` is drawn on the copy of the world nearest the middle of the window.
    QPointF nearestScreen(QPointF world) const;

    // Moves the map with the pointer: the content follows a drag of `pixels`.
    void panBy(QPointF pixels);
    // Changes the zoom by `levels`, keeping the place under `screen` where it is.
    void zoomAround(QPointF screen, double levels);
    // Centres and zooms so that the box from `northWest` to `southEast` fills the window, leaving
    // `marginPixels` free around it; a single point keeps the current zoom.
    void fit(GeoPoint northWest, GeoPoint southEast, double marginPixels = 32);
    // The same for a box in world coordinates, which may reach past either edge of the world (a
    // box across the date line does).
    void fitWorld(const QRectF &box, double marginPixels = 32);
    // Ground distance per pixel, in metres, at the centre's latitude.
    double metresPerPixel() const;

private:
    void clampCentre();

    QSize m_size{800, 600};
    QPointF m_centre{0.5, 0.5}; // world coordinates, x kept in 0..1 however far the map is panned
    double m_zoom = 2;
};

} // namespace kepaprs
