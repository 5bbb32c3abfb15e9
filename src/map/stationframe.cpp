#include "map/stationframe.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace kepaprs {

namespace {

constexpr double kEarthCircumference = 40075016.686; // metres at the equator

std::vector<QPointF> StationsPlacedSince(const MapScene &scene, qint64 since)
{
    std::vector<QPointF> points;
    for (const MapScene::Waypoint &waypoint : scene.waypointSlots())
        if (waypoint.number != 0 && !waypoint.corner && waypoint.placed >= since)
            points.push_back(waypoint.world);
    return points;
}

// One of the values itself rather than the mean of the middle two: the middle of a group astride
// the date line (x near 0 and near 1) is then a member of the group, not the far side of the world.
double Median(std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double MedianOf(const std::vector<QPointF> &points, double (QPointF::*coordinate)() const)
{
    std::vector<double> values;
    values.reserve(points.size());
    for (const QPointF &p : points)
        values.push_back((p.*coordinate)());
    return Median(std::move(values));
}

// Puts every station on the copy of the world within half a world of the middle one, so stations
// on both sides of the date line sit side by side; returns the middle of them. A spread wider than
// half the world each way from the middle may come out the long way round, but a frame of that
// spread shows the whole world either way.
QPointF GatherRoundTheMiddle(std::vector<QPointF> &points)
{
    const double middleX = MedianOf(points, &QPointF::x);
    for (QPointF &p : points)
        p.rx() += std::round(middleX - p.x());
    return {MedianOf(points, &QPointF::x), MedianOf(points, &QPointF::y)};
}

void LeaveOutStrays(std::vector<QPointF> &points, QPointF middle)
{
    if (points.size() < kFrameEveryStationBelow)
        return;
    const auto squaredDistance = [middle](QPointF p) {
        const QPointF d = p - middle;
        return d.x() * d.x() + d.y() * d.y();
    };
    std::vector<double> distances;
    distances.reserve(points.size());
    for (const QPointF &p : points)
        distances.push_back(squaredDistance(p));
    const auto strays = static_cast<std::size_t>(std::ceil(points.size() * kFrameStrayShare));
    const auto farthestKept = distances.begin() + static_cast<std::ptrdiff_t>(points.size() - strays - 1);
    std::nth_element(distances.begin(), farthestKept, distances.end());
    const double reach = *farthestKept * kFrameStrayReach * kFrameStrayReach;
    std::erase_if(points, [&](QPointF p) { return squaredDistance(p) > reach; });
}

QRectF Bounds(const std::vector<QPointF> &points)
{
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const QPointF &p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF WithMinimumSpan(const QRectF &box)
{
    const QPointF centre = box.center();
    const double latitude = MapView::fromWorld(centre).latitude * std::numbers::pi / 180;
    // The projection keeps shapes, so one span in world units serves both ways.
    const double span = kFrameMinimumMetres / (kEarthCircumference * std::cos(latitude));
    const double width = std::max(box.width(), span);
    const double height = std::max(box.height(), span);
    return QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

} // namespace

std::optional<QRectF> FrameStations(const MapScene &scene, qint64 now)
{
    std::vector<QPointF> points = StationsPlacedSince(scene, now - kFrameRecentMs);
    if (points.empty())
        points = StationsPlacedSince(scene, std::numeric_limits<qint64>::min());
    if (points.empty())
        return std::nullopt;
    const QPointF middle = GatherRoundTheMiddle(points);
    LeaveOutStrays(points, middle);
    return WithMinimumSpan(Bounds(points));
}

} // namespace kepaprs
