/*
 * Implements the view's projection and navigation: geographic points go to world coordinates by
 * spherical Mercator, and world coordinates go to pixels by scaling with worldSize() about the
 * centre and offsetting by half the window. Every path that moves the centre (setCentre, panBy,
 * zoomAround, fitWorld) ends in clampCentre. The constructor and setPlace set the zoom before the
 * centre. zoomAround reads its anchor at the old zoom and places the centre again at the new one.
 */
#include "map/mapview.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kepaprs {

namespace {

constexpr double kEarthCircumference = 40075016.686; // metres at the equator

} // namespace

MapView::MapView(QSize size, GeoPoint centre, double zoom) : m_size(size)
{
    setZoom(zoom);
    setCentre(centre);
}

GeoPoint MapView::centre() const
{
    return fromWorld(m_centre);
}

void MapView::setCentre(GeoPoint centre)
{
    m_centre = toWorld(centre);
    clampCentre();
}

void MapView::setZoom(double zoom)
{
    // A NaN or infinite zoom keeps the current one; anything else is held to 0..19, so 25 becomes
    // 19.
    m_zoom = std::isfinite(zoom) ? std::clamp(zoom, kMinZoom, kMaxZoom) : m_zoom;
}

void MapView::setPlace(ViewPlace place)
{
    setZoom(place.zoom);
    setCentre(place.centre);
}

double MapView::worldSize() const
{
    // Example: zoom 2 gives 256 * 4 = 1024 pixels; fractional zooms fall in between.
    return kTileSize * std::exp2(m_zoom);
}

QPointF MapView::toWorld(GeoPoint point)
{
    // The clamp keeps y finite and within 0..1; at ±90 the tangent is infinite or zero. Example:
    // latitude 0 gives log(tan(pi/4)) = 0, so y is 0.5, and longitude -180 gives x 0.
    const double latitude = std::clamp(point.latitude, -kMaxLatitude, kMaxLatitude);
    const double phi = latitude * std::numbers::pi / 180;
    const double x = (point.longitude + 180) / 360;
    const double y = 0.5 - std::log(std::tan(std::numbers::pi / 4 + phi / 2)) / (2 * std::numbers::pi);
    return {x, y};
}

GeoPoint MapView::fromWorld(QPointF world)
{
    const double latitude =
        std::atan(std::sinh(std::numbers::pi * (1 - 2 * world.y()))) * 180 / std::numbers::pi;
    return {latitude, normalLongitude(world.x() * 360 - 180)};
}

double MapView::normalLongitude(double longitude)
{
    // Example: 190 gives 190 - 360 * floor(370 / 360) = -170, while -180 stays -180.
    const double normal = longitude - 360 * std::floor((longitude + 180) / 360);
    // Rounding can leave exactly 180 from a hair below -180.
    return normal >= 180 ? normal - 360 : normal;
}

QPointF MapView::worldToScreen(QPointF world) const
{
    const double scale = worldSize();
    // No wrapping here: a point 0.25 east of the centre at zoom 2 lands 256 pixels right of the
    // middle, and points off the first copy land off its screen span.
    return {(world.x() - m_centre.x()) * scale + m_size.width() / 2.0,
            (world.y() - m_centre.y()) * scale + m_size.height() / 2.0};
}

QPointF MapView::screenToWorld(QPointF screen) const
{
    const double scale = worldSize();
    return {(screen.x() - m_size.width() / 2.0) / scale + m_centre.x(),
            (screen.y() - m_size.height() / 2.0) / scale + m_centre.y()};
}

QRectF MapView::visibleWorld() const
{
    // The corners are not wrapped, so the left edge may be negative or the right edge past 1.
    return QRectF(screenToWorld(QPointF(0, 0)), screenToWorld(QPointF(m_size.width(), m_size.height())));
}

MapView::Shifts MapView::shiftsFor(double left, double right, double marginPixels) const
{
    const double scale = worldSize();
    const double halfWidth = (m_size.width() / 2.0 + marginPixels) / scale;
    const double west = m_centre.x() - halfWidth;
    const double east = m_centre.x() + halfWidth;
    // Nothing on the map lies anywhere near a million worlds away; the bound keeps the casts defined.
    constexpr double kFar = 1e6;
    // The negated test also catches NaN, which yields the empty default {0, -1}.
    if (!(std::abs(left) < kFar) || !(std::abs(right) < kFar))
        return {};
    // Shift k meets the window when left + k <= east and right + k >= west. Example: zoom 0 in an
    // 800-pixel window gives west -1.0625 and east 2.0625, so a point at 0.2 gets k from -1 to 1,
    // three copies.
    return {static_cast<int>(std::ceil(west - right)), static_cast<int>(std::floor(east - left))};
}

QPointF MapView::nearestScreen(QPointF world) const
{
    const QPointF screen = worldToScreen(world);
    const double scale = worldSize();
    // Whole worlds to move so x lands nearest the middle. Example: world 1024, middle 400, x 1500
    // gives round(-1.07) = -1, so x becomes 476.
    const double shift = std::round((m_size.width() / 2.0 - screen.x()) / scale);
    return {screen.x() + shift * scale, screen.y()};
}

void MapView::panBy(QPointF pixels)
{
    // Subtracting makes content follow the pointer: a drag to the right moves the centre west.
    m_centre -= pixels / worldSize();
    clampCentre();
}

void MapView::zoomAround(QPointF screen, double levels)
{
    // Taken before the zoom changes, because the same pixel maps elsewhere afterwards.
    const QPointF anchor = screenToWorld(screen);
    setZoom(m_zoom + levels);
    // Put the anchor back under the same pixel.
    const double scale = worldSize();
    m_centre = {anchor.x() - (screen.x() - m_size.width() / 2.0) / scale,
                anchor.y() - (screen.y() - m_size.height() / 2.0) / scale};
    clampCentre();
}

void MapView::fit(GeoPoint northWest, GeoPoint southEast, double marginPixels)
{
    fitWorld(QRectF(toWorld(northWest), toWorld(southEast)).normalized(), marginPixels);
}

void MapView::fitWorld(const QRectF &box, double marginPixels)
{
    m_centre = box.center();
    const double width = box.width();
    const double height = box.height();
    if (width > 0 || height > 0) {
        // At least 1 keeps log2 defined when the margins are wider than the window.
        const double roomX = std::max(1.0, m_size.width() - 2 * marginPixels);
        const double roomY = std::max(1.0, m_size.height() - 2 * marginPixels);
        // Solves width * 256 * 2^zoom = room. Example: room 736 and width 0.01 give log2(287.5),
        // about 8.17; a zero extent gives kMaxZoom so the other axis decides.
        const double zoomX = width > 0 ? std::log2(roomX / (width * kTileSize)) : kMaxZoom;
        const double zoomY = height > 0 ? std::log2(roomY / (height * kTileSize)) : kMaxZoom;
        // Closer than a street adds nothing for stations a few metres apart.
        setZoom(std::min({zoomX, zoomY, kFitMaxZoom}));
    }
    clampCentre();
}

double MapView::metresPerPixel() const
{
    // Mercator stretches by 1 / cos(latitude): at 60 degrees a pixel covers half the ground it
    // covers at the equator.
    const double latitude = centre().latitude * std::numbers::pi / 180;
    return kEarthCircumference * std::cos(latitude) / worldSize();
}

void MapView::clampCentre()
{
    // East and west have no end, but the centre stays on the first copy of the world so that its
    // numbers keep their precision however long the map is dragged one way.
    if (std::isfinite(m_centre.x()))
        m_centre.setX(m_centre.x() - std::floor(m_centre.x()));
    else
        m_centre.setX(0.5);
    m_centre.setY(std::clamp(m_centre.y(), 0.0, 1.0));
}

} // namespace kepaprs
