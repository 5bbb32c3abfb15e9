/*
 * Keeps the map's waypoints, tracks and moving-map cursor for the renderer to draw. A waypoint's
 * number is its slot in m_waypoints plus one, and number 0 marks a free slot whose number waits on
 * m_free for the next createWaypoint; m_byName maps names to numbers and may hold one name more
 * than once. Deleting a waypoint parks its trails under its name, and the very next createWaypoint
 * takes them back only if it uses that name. Trails grow only through extendTrail and
 * extendReplayTrail, and only while trailMinutes is above zero.
 */
#include "map/mapscene.h"

#include <algorithm>
#include <cmath>

namespace kepaprs {

namespace {

// The trail goes on to `world` at `time`, no later than any point on it, and forgets what is older
// than `keep` by then.
void AddTrailPoint(std::vector<MapScene::TrailPoint> &trail, QPointF world, qint64 time, qint64 keep)
{
    // Points are kept in time order, so everything before the first point inside the window goes:
    // with keep 600000 and time 1000000, a point at 300000 is dropped and one at 400000 stays.
    const qint64 oldest = time - keep;
    trail.erase(trail.begin(),
                std::find_if(trail.begin(), trail.end(),
                             [oldest](const MapScene::TrailPoint &p) { return p.time >= oldest; }));
    // Shifted by whole worlds onto the copy nearest the last point: last x 0.99 and new x 0.01
    // give round(0.98) = 1, so the new point lands at 1.01 and the line does not cross the whole
    // map.
    if (!trail.empty())
        world.rx() += std::round(trail.back().world.x() - world.x());
    // Heard again where it was: it stood there until now, which keeps the way it came from in view.
    if (!trail.empty() && trail.back().world == world) {
        trail.back().time = time;
        return;
    }
    // At the limit the oldest point makes room, so the trail's length never goes past
    // kTrailPointLimit.
    if (trail.size() >= MapScene::kTrailPointLimit)
        trail.erase(trail.begin());
    trail.push_back({world, time});
}

} // namespace

// The low byte is red, the next green, the third blue, so 0x0000ff becomes pure red and the top
// byte is ignored.
QRgb MapScene::fromKepColour(std::uint32_t colour)
{
    return qRgb(static_cast<int>(colour & 0xff), static_cast<int>((colour >> 8) & 0xff),
                static_cast<int>((colour >> 16) & 0xff));
}

std::int32_t MapScene::createWaypoint(std::string_view name, GeoPoint position, double altitude, QRgb colour,
                                      bool corner, std::string_view description, qint64 placed)
{
    // A freed number is used again before the vector grows, so numbers stay small and slots are
    // reused.
    std::int32_t number = 0;
    if (!m_free.empty()) {
        number = m_free.top();
        m_free.pop();
    } else {
        m_waypoints.emplace_back();
        number = static_cast<std::int32_t>(m_waypoints.size());
    }
    Waypoint &waypoint = m_waypoints[static_cast<std::size_t>(number - 1)];
    waypoint.number = number;
    waypoint.name.assign(name.substr(0, kNameLimit));
    waypoint.description.assign(description.substr(0, kDescriptionLimit));
    waypoint.position = position;
    waypoint.world = MapView::toWorld(position);
    waypoint.altitude = altitude;
    // Alpha is forced to opaque whatever the caller passed.
    waypoint.colour = colour | 0xff000000u;
    waypoint.corner = corner;
    waypoint.symbol = {};
    waypoint.placed = placed;
    // -1 means not yet measured; the renderer measures the name on first draw and stores it here.
    waypoint.labelWidth = -1;
    waypoint.trail.clear();
    waypoint.replayTrail.clear();
    // The parked trails are dropped whether or not they were taken, so only the create right after
    // a delete can inherit them.
    if (!m_parkedName.empty() && EqualFolded(m_parkedName, waypoint.name)) {
        waypoint.trail.swap(m_parkedTrail);
        waypoint.replayTrail.swap(m_parkedReplayTrail);
    }
    m_parkedName.clear();
    m_parkedTrail.clear();
    m_parkedReplayTrail.clear();
    m_byName.emplace(waypoint.name, number);
    return number;
}

int MapScene::deleteWaypoints(std::string_view name)
{
    // Truncated as createWaypoint stores names, so a long name still finds its waypoints.
    const auto [first, last] = m_byName.equal_range(std::string(name.substr(0, kNameLimit)));
    int removed = 0;
    for (auto it = first; it != last; ++it) {
        Waypoint &waypoint = m_waypoints[static_cast<std::size_t>(it->second - 1)];
        m_free.push(waypoint.number);
        // The slot stays in the vector with number 0, which waypoint(), trailed() and the renderer
        // all skip.
        waypoint.number = 0;
        // A later waypoint of the same name with no trail does not replace the trail already
        // parked from an earlier one.
        if (!waypoint.trail.empty() || !waypoint.replayTrail.empty() || m_parkedName != waypoint.name) {
            m_parkedName = waypoint.name;
            m_parkedTrail.swap(waypoint.trail);
            m_parkedReplayTrail.swap(waypoint.replayTrail);
        }
        waypoint.trail.clear();
        waypoint.replayTrail.clear();
        waypoint.name.clear();
        waypoint.description.clear();
        ++removed;
    }
    // Erased only after the loop, since the loop walks these iterators.
    if (removed > 0)
        m_byName.erase(first, last);
    return removed;
}

void MapScene::clearWaypoints()
{
    m_waypoints.clear();
    // Freed numbers would point past the emptied vector, so the free stack is reset too.
    m_free = {};
    m_byName.clear();
    m_parkedName.clear();
    m_parkedTrail.clear();
    m_parkedReplayTrail.clear();
}

void MapScene::setTrailMinutes(int minutes)
{
    // Zero turns trails off and swaps in empty vectors, which gives their memory back rather than
    // only clearing them.
    m_trailMinutes = std::clamp(minutes, 0, kMaxTrailMinutes);
    if (m_trailMinutes == 0) {
        for (Waypoint &waypoint : m_waypoints) {
            std::vector<TrailPoint>().swap(waypoint.trail);
            std::vector<TrailPoint>().swap(waypoint.replayTrail);
        }
        m_parkedTrail.clear();
        m_parkedReplayTrail.clear();
    }
}

MapScene::Waypoint *MapScene::trailed(std::int32_t number)
{
    // Null when trails are off, the number is out of range, the slot is free or the waypoint is a
    // filter corner.
    if (m_trailMinutes == 0 || number < 1 || static_cast<std::size_t>(number) > m_waypoints.size())
        return nullptr;
    Waypoint &waypoint = m_waypoints[static_cast<std::size_t>(number - 1)];
    return waypoint.number == 0 || waypoint.corner ? nullptr : &waypoint;
}

void MapScene::extendTrail(std::int32_t number, qint64 now)
{
    Waypoint *waypoint = trailed(number);
    if (waypoint == nullptr)
        return;
    // The renderer ages trails by this time when no clock is set.
    m_latestTrailTime = std::max(m_latestTrailTime, now);
    AddTrailPoint(waypoint->trail, waypoint->world, now, qint64{m_trailMinutes} * 60000);
}

void MapScene::extendReplayTrail(std::int32_t number, qint64 heard)
{
    Waypoint *waypoint = trailed(number);
    if (waypoint == nullptr)
        return;
    std::vector<TrailPoint> &trail = waypoint->replayTrail;
    // A replay that jumps back in time drops the points after `heard`, since AddTrailPoint needs
    // the new point to be no older than any kept one.
    trail.erase(
        std::find_if(trail.begin(), trail.end(), [heard](const TrailPoint &p) { return p.time > heard; }),
        trail.end());
    AddTrailPoint(trail, waypoint->world, heard, qint64{m_trailMinutes} * 60000);
}

bool MapScene::setWaypointSymbol(std::int32_t number, AprsSymbol symbol)
{
    // waypoint() has already checked the range and that the slot is in use, so the index below is
    // valid.
    if (waypoint(number) == nullptr)
        return false;
    m_waypoints[static_cast<std::size_t>(number - 1)].symbol = symbol;
    return true;
}

const MapScene::Waypoint *MapScene::waypoint(std::int32_t number) const
{
    if (number < 1 || static_cast<std::size_t>(number) > m_waypoints.size())
        return nullptr;
    const Waypoint &waypoint = m_waypoints[static_cast<std::size_t>(number - 1)];
    return waypoint.number != 0 ? &waypoint : nullptr;
}

std::size_t MapScene::stationCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_waypoints.begin(), m_waypoints.end(),
                      [](const Waypoint &w) { return w.number != 0 && !w.corner; }));
}

const MapScene::Waypoint *MapScene::waypointAt(const MapView &view, QPointF screen, double radius) const
{
    const Waypoint *nearest = nullptr;
    // Starting from the radius squared makes anything farther than `radius` miss, and the <= lets
    // a later waypoint win a tie.
    double best = radius * radius;
    const double period = view.worldSize();
    // Later numbers are drawn on top, so they win a tie.
    for (const Waypoint &waypoint : m_waypoints) {
        if (waypoint.number == 0)
            continue;
        QPointF d = view.worldToScreen(waypoint.world) - screen;
        // With period 1024 and d.x 1000, round(0.977) = 1 moves d.x to -24, the copy just left of
        // the click.
        d.rx() -= std::round(d.x() / period) * period; // the copy of the world nearest the click
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance <= best) {
            best = distance;
            nearest = &waypoint;
        }
    }
    return nearest;
}

MapScene::Track *MapScene::trackAt(int track)
{
    // Tracks are numbered from 1 to kTracks; anything else is null.
    if (track < 1 || track > kTracks)
        return nullptr;
    return &m_tracks[static_cast<std::size_t>(track - 1)];
}

bool MapScene::clearTrack(int track)
{
    Track *t = trackAt(track);
    if (t == nullptr)
        return false;
    t->points.clear();
    t->bounds = QRectF();
    return true;
}

bool MapScene::showTrack(int track)
{
    Track *t = trackAt(track);
    if (t != nullptr)
        t->shown = true;
    return t != nullptr;
}

void MapScene::showAllTracks()
{
    for (Track &t : m_tracks)
        t.shown = true;
}

void MapScene::clearAllTracks()
{
    for (Track &t : m_tracks) {
        t.points.clear();
        t.bounds = QRectF();
    }
}

bool MapScene::setTrackDescription(int track, const QString &description)
{
    Track *t = trackAt(track);
    if (t != nullptr)
        t->description = description.left(static_cast<int>(kNameLimit));
    return t != nullptr;
}

bool MapScene::setTrackColour(int track, QRgb colour)
{
    Track *t = trackAt(track);
    if (t != nullptr)
        t->colour = colour | 0xff000000u;
    return t != nullptr;
}

bool MapScene::addTrackPoint(int track, GeoPoint position, double dateTime)
{
    Track *t = trackAt(track);
    if (t == nullptr || !std::isfinite(position.latitude) || !std::isfinite(position.longitude))
        return false;
    // A full track drops its oldest tenth at once rather than one point per call, so the erase is
    // rare.
    if (t->points.size() >= kTrackPointLimit)
        t->points.erase(t->points.begin(),
                        t->points.begin() + static_cast<std::ptrdiff_t>(kTrackPointLimit / 10));
    QPointF world = MapView::toWorld(position);
    // Each step goes the short way round, so a track across the date line runs on past the edge of
    // the world instead of back across all of it.
    if (!t->points.empty())
        world.rx() += std::round(t->points.back().world.x() - world.x());
    t->points.push_back({world, dateTime});
    // QRectF::united() skips boxes of no size, so a track's first points are handled by hand.
    if (t->points.size() == 1)
        t->bounds = QRectF(world, world);
    else
        t->bounds =
            QRectF(QPointF(std::min(t->bounds.left(), world.x()), std::min(t->bounds.top(), world.y())),
                   QPointF(std::max(t->bounds.right(), world.x()), std::max(t->bounds.bottom(), world.y())));
    return true;
}

void MapScene::setCursor(GeoPoint position, std::optional<double> course)
{
    // The world point is worked out once here so each frame does not convert it again.
    m_cursor = Cursor{position, MapView::toWorld(position), course};
}

void MapScene::clearCursor()
{
    m_cursor.reset();
    // Without a cursor there is no tracked station, so its name goes as well.
    m_cursorStation.clear();
}

const MapScene::Waypoint *MapScene::cursorStation() const
{
    if (!m_cursor || m_cursorStation.empty())
        return nullptr;
    // Looked up by name on each call, so a station deleted and created again under the same name
    // is still followed; with duplicate names, find returns one of them.
    const auto it = m_byName.find(m_cursorStation);
    return it != m_byName.end() ? waypoint(it->second) : nullptr;
}

} // namespace kepaprs
