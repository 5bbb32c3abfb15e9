/*
 * Serves the moving-map calls the station program makes. Waypoints, tracks and the tracked cursor
 * live in MapScene, where the map looks lives in MapView, and each change emits changed so the
 * window paints again. At construction the view comes from settings; when none is stored, the map
 * starts on the world and FirstFraming later frames the first stations. Each move restarts a
 * one-second timer whose timeout writes the view back, and the destructor writes any pending move.
 * Own positions flow from GpsReceiver through gpsPosition, thinned by time and distance, into the
 * handler kepSendMMpositionON stored; a receiver failure drops it and calls the stopped handler
 * once.
 */
#include "map/kepexplorer.h"

#include "base/datenumber.h"
#include "base/latin1.h"
#include "base/serialport.h"
#include "map/nmeafix.h"
#include "map/stationframe.h"

#include <QRegularExpression>

#include <cmath>
#include <numbers>
#include <utility>

namespace kepaprs {

namespace {

// Mean radius for the haversine distance below; a 0.001 degree step in latitude comes to about 111
// metres.
constexpr double kEarthRadiusMetres = 6371000;
// The settings read here: an optional tile server, and the receiver of the own position (no port,
// no reports).
constexpr const char *kTileUrlKey = "map/tileurl";
constexpr const char *kTrailMinutesKey = "map/trailminutes";
constexpr const char *kGpsPortKey = "gps/port";
constexpr const char *kGpsSpeedKey = "gps/speed";
// Whether stations show their symbols: read as a bool, true when absent, and written back on each
// toggle of the Symbols action.
constexpr const char *kSymbolsKey = "map/symbols";
// The three view keys are written together by WriteViewPlace, and all three must read back for
// ReadViewPlace to give a place.
constexpr const char *kViewLatitudeKey = "map/viewlatitude";
constexpr const char *kViewLongitudeKey = "map/viewlongitude";
constexpr const char *kViewZoomKey = "map/viewzoom";
// The whole world in the window the map first opens in.
constexpr GeoPoint kWorldCentre{20, 0};
constexpr double kWorldZoom = 1.5;
// A drag moves the view many times a second; it is written once the map rests this long.
constexpr int kRememberViewMs = 1000;
// Room around a framed area, so the symbols and names at its edge are whole.
constexpr double kFrameMarginPixels = 48;
constexpr int kDefaultGpsSpeed = 4800; // NMEA 0183's own speed
// The cursor is brought back to the middle once it comes this close to an edge.
constexpr double kCursorMarginFraction = 0.15;
// A fix this close to the waypoint made just before it is that station's: the program plots a
// tracked station and then sends its sentences, whose positions are rounded to a few metres.
constexpr double kCursorStationMetres = 50;

// Great-circle distance by the haversine formula on a sphere of kEarthRadiusMetres; used for the
// cursor-to-station match and for the movement test of own-position reports.
double DistanceMetres(GeoPoint a, GeoPoint b)
{
    const double toRadians = std::numbers::pi / 180;
    const double dLat = (b.latitude - a.latitude) * toRadians;
    const double dLon = (b.longitude - a.longitude) * toRadians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(a.latitude * toRadians) *
                                                                   std::cos(b.latitude * toRadians) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push sqrt(h) a hair above 1 for nearly opposite points; clamping keeps asin
    // from giving NaN.
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

// A view written by an earlier run, or none when any part of it is missing or out of range.
std::optional<ViewPlace> ReadViewPlace(const QSettings &settings)
{
    const auto number = [&settings](const char *key) -> std::optional<double> {
        bool read = false;
        // Converted as text without the locale, matching the text WriteViewPlace stores; an
        // unreadable, NaN or infinite value counts as missing.
        const double value = settings.value(key).toString().trimmed().toDouble(&read);
        return read && std::isfinite(value) ? std::optional(value) : std::nullopt;
    };
    const std::optional<double> latitude = number(kViewLatitudeKey);
    const std::optional<double> longitude = number(kViewLongitudeKey);
    const std::optional<double> zoom = number(kViewZoomKey);
    // Example: a latitude of 95, or a zoom outside MapView's kMinZoom to kMaxZoom range, rejects
    // the whole place, and the constructor then starts on the world and arms the first framing.
    if (!latitude || !longitude || !zoom || std::abs(*latitude) > 90 || std::abs(*longitude) > 180 ||
        *zoom < MapView::kMinZoom || *zoom > MapView::kMaxZoom)
        return std::nullopt;
    return ViewPlace{{*latitude, *longitude}, *zoom};
}

void WriteViewPlace(QSettings &settings, ViewPlace place)
{
    // Seven decimals of a degree are a centimetre: written as text, so any locale reads them back.
    settings.setValue(kViewLatitudeKey, QString::number(place.centre.latitude, 'f', 7));
    settings.setValue(kViewLongitudeKey, QString::number(place.centre.longitude, 'f', 7));
    settings.setValue(kViewZoomKey, QString::number(place.zoom, 'f', 4));
}

std::int32_t VersionNumber(const char *text)
{
    // Turns a version text into hundredths: "2.00" gives 200 and "1.10" gives 110; lround keeps
    // 1.10 * 100, which is not exact in binary, from truncating to 109.
    return static_cast<std::int32_t>(std::lround(std::atof(text) * 100));
}

} // namespace

KepExplorer::KepExplorer(QSettings &settings, const Clock &clock, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock),
      m_view(QSize(900, 650), kWorldCentre, kWorldZoom), m_symbols(QStringLiteral("Symbols"))
{
    m_symbols.setObjectName(QStringLiteral("mapSymbols"));
    m_symbols.setCheckable(true);
    // Symbols are on unless the setting says otherwise; the toggled handler below writes each
    // change back and repaints.
    m_symbols.setChecked(m_settings.value(kSymbolsKey, true).toBool());
    m_symbols.setToolTip(QStringLiteral("Show each station's APRS symbol; plain dots when off"));
    connect(&m_symbols, &QAction::toggled, this, [this](bool on) {
        m_settings.setValue(kSymbolsKey, on);
        emit changed();
    });
    m_tiles.setUrlTemplate(m_settings.value(kTileUrlKey).toString().trimmed());
    bool minutesRead = false;
    const int minutes = m_settings.value(kTrailMinutesKey).toString().trimmed().toInt(&minutesRead);
    // A missing or non-numeric trail setting falls back to MapScene's default; a 0 that reads is
    // kept as it is.
    m_scene.setTrailMinutes(minutesRead ? minutes : MapScene::kDefaultTrailMinutes);
    connect(&m_tiles, &TileSource::tilesArrived, this, &KepExplorer::backgroundChanged);
    connect(&m_gps, &GpsReceiver::position, this, &KepExplorer::gpsPosition);
    // The receiver has already stopped itself when this runs; dropping m_position makes
    // gpsPosition ignore anything further.
    connect(&m_gps, &GpsReceiver::failed, this, [this](const QString &message) {
        m_position = nullptr;
        setStatus(message + QStringLiteral(" Own-position reports are off."));
        // The stopped handler is taken out before it is called, so it runs once, and a handler
        // that starts reports again from inside it keeps its new stopped handler in place.
        if (const StoppedHandler stopped = std::exchange(m_positionStopped, nullptr))
            stopped();
    });
    // A remembered view wins and nothing is armed; otherwise the map keeps the whole world until
    // FirstFraming says due.
    if (const std::optional<ViewPlace> remembered = ReadViewPlace(m_settings))
        m_view.setPlace(*remembered);
    else
        m_firstFraming.arm();
    // Taken after the place is settled, so frameFirstStations and rememberView compare against
    // what the map really started on; equal start and remembered places keep an untouched view out
    // of the settings.
    m_startPlace = m_view.place();
    m_rememberedPlace = m_startPlace;
    connect(&m_firstFraming, &FirstFraming::due, this, &KepExplorer::frameFirstStations);
    m_rememberSoon.setSingleShot(true);
    m_rememberSoon.setInterval(kRememberViewMs);
    connect(&m_rememberSoon, &QTimer::timeout, this, &KepExplorer::rememberView);
}

KepExplorer::~KepExplorer()
{
    // The timer may still be pending, so the last move is written here rather than lost.
    rememberView();
}

void KepExplorer::setStatus(const QString &text)
{
    // Setting the same message again emits nothing.
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged(text);
}

void KepExplorer::mapDoubleClicked(GeoPoint point)
{
    // Without a handler set by kepMapDblClickON the double-click is ignored.
    if (m_doubleClick)
        m_doubleClick(point.latitude, point.longitude);
}

void KepExplorer::waypointClicked(const std::string &name)
{
    if (m_objectClick)
        m_objectClick("wp_click", name);
}

void KepExplorer::zoomToAllStations()
{
    // FrameStations is given the clock's time so it can pick the stations heard recently; no frame
    // means no station, and the view stays as it is.
    const std::optional<QRectF> frame = FrameStations(m_scene, m_clock.currentMSecsSinceEpoch());
    if (!frame)
        return;
    m_view.fitWorld(*frame, kFrameMarginPixels);
    // Counts as a move like a drag, so the framed view is written once the timer runs out.
    viewMoved();
    emit changed();
}

void KepExplorer::frameFirstStations()
{
    // Whoever moved the map before the stations came chose what to look at.
    if (m_view.place() == m_startPlace)
        zoomToAllStations();
}

void KepExplorer::viewMoved()
{
    m_rememberSoon.start();
}

void KepExplorer::rememberView()
{
    // Stopping the timer first keeps a pending timeout from writing again after a direct call.
    m_rememberSoon.stop();
    const ViewPlace place = m_view.place();
    // An untouched first view is not written, so the next start still frames the first stations.
    if (place == m_rememberedPlace)
        return;
    WriteViewPlace(m_settings, place);
    m_rememberedPlace = place;
}

std::int32_t KepExplorer::kepGetApiVersion(std::string &version, std::int32_t &number)
{
    version = kApiVersion;
    number = VersionNumber(kApiVersion);
    return 1;
}

std::int32_t KepExplorer::kepGetKepVersion(std::string &version, std::int32_t &number)
{
    version = kVersion;
    number = VersionNumber(kVersion);
    return 1;
}

std::int32_t KepExplorer::kepMapDblClickON(DoubleClickHandler handler)
{
    m_doubleClick = std::move(handler);
    return 1;
}

std::int32_t KepExplorer::kepObjectClickON(ObjectClickHandler handler)
{
    m_objectClick = std::move(handler);
    return 1;
}

std::int32_t KepExplorer::kepSendMMpositionON(PositionHandler handler, StoppedHandler stopped)
{
    // Port and speed are read on each call, so a changed setting takes effect the next time
    // reports are switched on.
    const QString port = m_settings.value(kGpsPortKey).toString().trimmed();
    bool speedOk = false;
    // A missing speed gives 4800; an unreadable or non-positive one is replaced by 4800 in the
    // start call below.
    const qint32 speed = m_settings.value(kGpsSpeedKey, kDefaultGpsSpeed).toInt(&speedOk);
    if (port.isEmpty()) {
        setStatus(QStringLiteral("No GPS port is set (setting \"port\" in section \"gps\"). Own-position "
                                 "reports are off."));
        return 0;
    }
    // A bare number is a COM port number, named as the serial links name theirs.
    QString device = port;
    // Example: "7", "com7" and "COM7" all capture 7, which SerialDeviceName turns into a device
    // name; anything else, such as a device path, is opened as written.
    static const QRegularExpression comNumber(QStringLiteral("^(?:COM)?([0-9]+)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = comNumber.match(port); match.hasMatch()) {
        const int n = match.captured(1).toInt();
        device = SerialDeviceName(m_settings, n);
    }
    // start() stops any earlier reading first, so calling this again moves the receiver to the new
    // port and speed.
    if (!m_gps.start(device, speedOk && speed > 0 ? speed : kDefaultGpsSpeed)) {
        // On failure both handlers are dropped, so no position or stop call reaches an earlier
        // caller.
        m_position = nullptr;
        m_positionStopped = nullptr;
        setStatus(m_gps.errorText() + QStringLiteral(" Own-position reports are off."));
        return 0;
    }
    m_position = std::move(handler);
    m_positionStopped = std::move(stopped);
    // Forgetting the last report makes the first usable fix after starting go out at once.
    m_lastReportTime.reset();
    setStatus(QStringLiteral("Reading the GPS on %1.").arg(device));
    return 1;
}

std::int32_t KepExplorer::kepSendMMpositionOFF()
{
    m_gps.stop();
    m_position = nullptr;
    m_positionStopped = nullptr;
    setStatus(QString());
    return 1;
}

void KepExplorer::gpsPosition(double latitude, double longitude)
{
    if (!m_position)
        return;
    // The first usable fix clears the waiting message but leaves any other message standing.
    if (m_status.startsWith(QStringLiteral("Reading the GPS")))
        setStatus(QString());
    const GeoPoint here{latitude, longitude};
    const qint64 now = m_clock.currentMSecsSinceEpoch();
    if (m_lastReportTime) {
        // Whole seconds, truncated: 29.9 s counts as 29 and still waits.
        const qint64 seconds = (now - *m_lastReportTime) / 1000;
        const bool moved = DistanceMetres(here, m_lastReport) >= kMovedMetres;
        // Example: a fix 60 m from the last report and 40 s after it goes out (40 >= 30); one only
        // 10 m away waits until 600 s have passed since that report.
        if (seconds < (moved ? kReportIntervalSeconds : kQuietIntervalSeconds))
            return;
    }
    m_lastReportTime = now;
    m_lastReport = here;
    m_position(latitude, longitude);
}

std::int32_t KepExplorer::kepStartMMapi()
{
    // Until this is called, every sentence sent to kepSendMMstring is refused with 0.
    m_movingMap = true;
    return 1;
}

std::int32_t KepExplorer::kepSendMMstring(std::string_view sentence)
{
    if (!m_movingMap)
        return 0;
    const auto fix = ParseNmeaFix(sentence);
    // A sentence that does not parse, or that reports no valid fix, changes nothing and returns 0.
    if (!fix || !fix->valid)
        return 0;
    // A GGA carries no course; the arrow keeps pointing where the last RMC said.
    std::optional<double> course = fix->course;
    if (!course && m_scene.cursor())
        course = m_scene.cursor()->course;
    m_scene.setCursor({fix->latitude, fix->longitude}, course);
    // Only the waypoint created last is checked: if it is not a corner one and lies within
    // kCursorStationMetres of the fix, the cursor takes its name; otherwise the cursor's station
    // is left as it was.
    if (const MapScene::Waypoint *station = m_scene.waypoint(m_lastCreated);
        station != nullptr && !station->corner &&
        DistanceMetres(station->position, {fix->latitude, fix->longitude}) <= kCursorStationMetres)
        m_scene.setCursorStation(station->name);
    keepCursorInView();
    emit changed();
    return 1;
}

void KepExplorer::keepCursorInView()
{
    // Only called after setCursor, so cursor() is set here; the cursor's world point is mapped to
    // the screen to test it against the margins.
    const QPointF p = m_view.nearestScreen(m_scene.cursor()->world);
    const QSize size = m_view.size();
    // Example: the 900 by 650 start view has margins of 135 and 97.5 pixels, so a cursor at x 100
    // recentres the view on it.
    const double marginX = size.width() * kCursorMarginFraction;
    const double marginY = size.height() * kCursorMarginFraction;
    if (p.x() < marginX || p.y() < marginY || p.x() > size.width() - marginX ||
        p.y() > size.height() - marginY) {
        m_view.setCentre(m_scene.cursor()->position);
        viewMoved();
    }
}

std::int32_t KepExplorer::kepDeleteWpByName(std::string_view name)
{
    // Returns how many were removed; nothing is repainted when the name matched none.
    const int removed = m_scene.deleteWaypoints(name);
    if (removed > 0)
        emit changed();
    return removed;
}

std::int32_t KepExplorer::kepCreateWP(std::string_view name, std::int32_t, double latitude, double longitude,
                                      double altitude, std::uint32_t color, std::int32_t corner,
                                      std::string_view description)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return 0;
    // A corner of 0 makes filterCorner true; only waypoints made with any other corner value
    // advance the first framing.
    const bool filterCorner = corner == 0;
    const qint64 now = m_clock.currentMSecsSinceEpoch();
    const std::int32_t number =
        m_scene.createWaypoint(name, {latitude, longitude}, altitude, MapScene::fromKepColour(color),
                               filterCorner, description, now);
    // The trail is stamped with the clock's time, so live trails age by when each report arrived
    // here.
    m_scene.extendTrail(number, now);
    // Kept so the next moving-map sentence can tie the cursor to this waypoint.
    m_lastCreated = number;
    if (!filterCorner && m_firstFraming.armed())
        m_firstFraming.stationPlaced(m_scene.stationCount());
    emit changed();
    return number;
}

std::int32_t KepExplorer::kepCreateReplayWP(std::string_view name, double latitude, double longitude,
                                            double altitude, std::uint32_t color,
                                            std::string_view description, double dateTime)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return 0;
    // Placed now, as far as framing the stations on the map goes; its trail keeps the replayed time.
    const std::int32_t number =
        m_scene.createWaypoint(name, {latitude, longitude}, altitude, MapScene::fromKepColour(color), false,
                               description, m_clock.currentMSecsSinceEpoch());
    // The trail point takes the replayed time converted from the date number, not the current
    // time.
    m_scene.extendReplayTrail(number, FromDateNumber(dateTime).toMSecsSinceEpoch());
    // Replayed waypoints never advance the first framing, but the cursor may still be tied to
    // them.
    m_lastCreated = number;
    emit changed();
    return number;
}

std::int32_t KepExplorer::kepClearWPs()
{
    // Clearing the map leaves nothing of the stations on it, the tracked one's arrow included.
    m_scene.clearWaypoints();
    m_scene.clearCursor();
    emit changed();
    return 1;
}

std::int32_t KepExplorer::kepClearAllTracks()
{
    m_scene.clearAllTracks();
    emit changed();
    return 1;
}

std::int32_t KepExplorer::kepShowAllTracks()
{
    m_scene.showAllTracks();
    emit changed();
    return 1;
}

std::int32_t KepExplorer::kepRefreshMap()
{
    emit changed();
    return 1;
}

std::int32_t KepExplorer::kepZoomToArea(double north, double west, double south, double east)
{
    if (!std::isfinite(north) || !std::isfinite(west) || !std::isfinite(south) || !std::isfinite(east))
        return 0;
    // North-west and south-east corners, framed with the same margin as zoomToAllStations.
    m_view.fit({north, west}, {south, east}, kFrameMarginPixels);
    viewMoved();
    emit changed();
    return 1;
}

std::int32_t KepExplorer::kepClearTrack(std::int32_t track)
{
    const bool done = m_scene.clearTrack(track);
    // Repaints even when the track was not found; only the return value reports that.
    emit changed();
    return done ? 1 : 0;
}

std::int32_t KepExplorer::kepShowTrack(std::int32_t track)
{
    const bool done = m_scene.showTrack(track);
    emit changed();
    return done ? 1 : 0;
}

std::int32_t KepExplorer::kepSetTrackDescription(std::int32_t track, std::string_view description)
{
    const bool done = m_scene.setTrackDescription(track, Latin1(description));
    emit changed();
    return done ? 1 : 0;
}

std::int32_t KepExplorer::kepSetTrackColor(std::int32_t track, std::uint32_t color)
{
    const bool done = m_scene.setTrackColour(track, MapScene::fromKepColour(color));
    emit changed();
    return done ? 1 : 0;
}

std::int32_t KepExplorer::kepCreateTrackPoint(std::int32_t track, std::int32_t, double latitude,
                                              double longitude, double, double dateTime)
{
    // The unnamed argument and the altitude are not used; the date number goes to the scene as
    // given.
    const bool done = m_scene.addTrackPoint(track, {latitude, longitude}, dateTime);
    emit changed();
    return done ? 1 : 0;
}

bool KepExplorer::kepGetMapArea(double &north, double &west, double &south, double &east)
{
    // visibleWorld is in world units in which the map's full width is 1, as the width test and the
    // 360 scale below use; a top at 0 is the north edge and a bottom at 1 the south.
    const QRectF world = m_view.visibleWorld();
    // Stations beyond the square world's edge are drawn on it: a view that reaches the edge takes
    // in the pole.
    north = world.top() <= 0 ? 90 : MapView::fromWorld({0, world.top()}).latitude;
    south = world.bottom() >= 1 ? -90 : MapView::fromWorld({0, world.bottom()}).latitude;
    // A view at least one world wide shows every longitude, so the full range is reported.
    if (world.width() >= 1) {
        west = -180;
        east = 180;
        return true;
    }
    // Measured from the west edge, so that an east edge on 180 stays there rather than wrapping.
    west = MapView::fromWorld({world.left(), 0}).longitude;
    east = west + world.width() * 360;
    // Example: west 170 with a width of 0.05 gives east 188, reported as -172, so the area crosses
    // 180.
    if (east > 180)
        east -= 360;
    return true;
}

std::int32_t KepExplorer::kepSetWPSymbol(std::int32_t waypoint, char table, char code)
{
    const AprsSymbol symbol{table, code};
    // An invalid table and code pair, or a waypoint the scene does not have, returns 0 without a
    // repaint.
    if (!symbol.valid() || !m_scene.setWaypointSymbol(waypoint, symbol))
        return 0;
    emit changed();
    return 1;
}

} // namespace kepaprs
