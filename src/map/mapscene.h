#pragma once

#include "map/mapview.h"
#include "stations/namefold.h"
#include "symbols/aprssymbol.h"

#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kepaprs {

// What the map shows, without drawing it: numbered waypoints with their trails, the 75 tracks and
// the moving-map cursor. Positions are kept in world coordinates too, so painting never projects
// them again.
class MapScene {
public:
    struct TrailPoint {
        QPointF world;   // x may leave 0..1: each point is within half a world of the one before
        qint64 time = 0; // milliseconds since the epoch, when the station was last seen there
    };
    struct Waypoint {
        std::int32_t number = 0; // 0: the slot is free
        std::string name;
        std::string description;
        GeoPoint position;
        QPointF world;
        double altitude = -777;      // feet; -777 for none
        QRgb colour = 0;             // as Qt has it, opaque
        bool corner = false;         // a corner of the geographic filter, not a station
        AprsSymbol symbol;           // none until the program gives one
        qint64 placed = 0;           // milliseconds since the epoch, when the program put it here
        mutable int labelWidth = -1; // pixels, measured when first drawn
        // Where the station has been lately as heard live, oldest first; the last point is where
        // it was last heard live.
        std::vector<TrailPoint> trail;
        // Where a replay of recorded traffic put it, oldest first, each point timed when it was heard
        // then; the last point is the moment replayed last.
        std::vector<TrailPoint> replayTrail;
    };
    struct TrackPoint {
        QPointF world;       // x may leave 0..1: each point is within half a world of the one before
        double dateTime = 0; // days since 30 December 1899, as the program passes it
    };
    struct Track {
        QString description;
        QRgb colour = qRgb(255, 0, 0);
        bool shown = true;
        std::vector<TrackPoint> points;
        QRectF bounds; // of the points, in world coordinates
    };
    struct Cursor {
        GeoPoint position;
        QPointF world;
        std::optional<double> course; // degrees true
    };

    static constexpr int kTracks = 75;
    // Beyond this a track forgets its oldest points, so a long replay cannot use up the memory.
    static constexpr std::size_t kTrackPointLimit = 200000;
    // A trail keeps this many points at most, so a station that reports every second still costs
    // a bounded share of the memory the tracks may take.
    static constexpr std::size_t kTrailPointLimit = 500;
    static constexpr int kDefaultTrailMinutes = 30;
    static constexpr int kMaxTrailMinutes = 24 * 60;
    static constexpr std::size_t kNameLimit = 255;
    static constexpr std::size_t kDescriptionLimit = 4095;

    // Colours arrive as 32-bit RGB with red in the low byte.
    static QRgb fromKepColour(std::uint32_t colour);

    // Returns the new waypoint's number: the lowest one free, from 1. `placed` is now, which tells
    // a station heard lately from one that has been quiet for long.
    std::int32_t createWaypoint(std::string_view name, GeoPoint position, double altitude, QRgb colour,
                                bool corner, std::string_view description, qint64 placed);
    // Removes every waypoint of that name; returns how many. Names are found as they were stored:
    // cut to kNameLimit and without regard to letter case, so one station is one waypoint.
    int deleteWaypoints(std::string_view name);
    void clearWaypoints();
    // False when there is no such waypoint.
    bool setWaypointSymbol(std::int32_t number, AprsSymbol symbol);
    const Waypoint *waypoint(std::int32_t number) const;
    // Every slot, free ones included (number 0), in number order.
    const std::vector<Waypoint> &waypointSlots() const { return m_waypoints; }
    std::size_t waypointCount() const { return m_waypoints.size() - m_free.size(); }
    // The waypoints that are stations, not filter corners; counted, not kept.
    std::size_t stationCount() const;
    // The waypoint drawn nearest to `screen` within `radius` pixels, or none.
    const Waypoint *waypointAt(const MapView &view, QPointF screen, double radius) const;

    // How long a trail remembers a position; 0 keeps no trails (and forgets those kept).
    void setTrailMinutes(int minutes);
    int trailMinutes() const { return m_trailMinutes; }
    // The waypoint `number` was just put where it is at `now`: its trail goes on to there. Filter
    // corners have none. A waypoint deleted and made again under the same name at once (as every
    // report of a station does) keeps its trails; one taken off the map for good loses them.
    void extendTrail(std::int32_t number, qint64 now);
    // The waypoint `number` was just put where a replay says it was at `heard`: its replay trail
    // goes on to there, and shows what a live trail would have shown at that moment. A replay
    // that went back in time drops the points after it.
    void extendReplayTrail(std::int32_t number, qint64 heard);
    // The time of the latest trail point, for painting without a clock of its own.
    qint64 latestTrailTime() const { return m_latestTrailTime; }

    // Track numbers run from 1 to kTracks; others are refused with false.
    bool clearTrack(int track);
    bool showTrack(int track);
    void showAllTracks();
    void clearAllTracks();
    bool setTrackDescription(int track, const QString &description);
    bool setTrackColour(int track, QRgb colour);
    bool addTrackPoint(int track, GeoPoint position, double dateTime);
    const Track &track(int track) const { return m_tracks.at(static_cast<std::size_t>(track - 1)); }

    const std::optional<Cursor> &cursor() const { return m_cursor; }
    void setCursor(GeoPoint position, std::optional<double> course);
    void clearCursor();
    // The station the cursor stands for, so its trail goes with the arrow; none until a waypoint
    // is found under the cursor.
    void setCursorStation(std::string_view name) { m_cursorStation.assign(name.substr(0, kNameLimit)); }
    const Waypoint *cursorStation() const;

private:
    struct FoldedNameHash {
        std::size_t operator()(const std::string &name) const { return FoldedHash(name); }
    };
    struct FoldedNameEqual {
        bool operator()(const std::string &a, const std::string &b) const { return EqualFolded(a, b); }
    };

    Track *trackAt(int track);
    // The waypoint whose trails may grow, or none.
    Waypoint *trailed(std::int32_t number);

    std::vector<Waypoint> m_waypoints; // slot n-1 holds number n
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> m_free;
    std::unordered_multimap<std::string, std::int32_t, FoldedNameHash, FoldedNameEqual> m_byName;
    std::array<Track, kTracks> m_tracks;
    std::optional<Cursor> m_cursor;
    std::string m_cursorStation;
    int m_trailMinutes = kDefaultTrailMinutes;
    qint64 m_latestTrailTime = 0;
    // The trails of the waypoint deleted last, until the next waypoint is made: the same station
    // made again takes them back.
    std::string m_parkedName;
    std::vector<TrailPoint> m_parkedTrail;
    std::vector<TrailPoint> m_parkedReplayTrail;
};

} // namespace kepaprs
