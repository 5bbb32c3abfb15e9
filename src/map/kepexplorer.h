#pragma once

#include "base/clock.h"
#include "map/basemap.h"
#include "map/firstframing.h"
#include "map/gpsreceiver.h"
#include "map/mapscene.h"
#include "map/mapview.h"
#include "map/tilesource.h"
#include "stations/kepapi.h"

#include <QAction>
#include <QDateTime>
#include <QObject>
#include <QSettings>
#include <QTimer>

#include <optional>

namespace kepaprs {

// The moving-map program the station list is drawn on, behind the calls the program makes into
// it. It owns what the map shows and how it is viewed; its window (or a test) paints it.
// Settings: "gps"/"port" and "gps"/"speed" name the receiver of the map's own position,
// "map"/"tileurl" an optional XYZ tile server, "map"/"symbols" (true by default) whether
// stations show their APRS symbols or plain dots, "map"/"trailminutes" how long the stations'
// trails reach back (0: no trails), and "map"/"viewlatitude", "map"/"viewlongitude" and
// "map"/"viewzoom" where the map was left looking, which it looks at again on the next start.
// Without them the map starts on the whole world and puts itself on the first stations heard. A
// replay of recorded traffic draws trails of its own, timed as the positions were heard then,
// apart from those of live reports.
class KepExplorer : public QObject, public KepApi {
    Q_OBJECT
public:
    static constexpr const char *kVersion = "2.00";
    static constexpr const char *kApiVersion = "1.10";
    // Own-position reports: at most one per kReportInterval while moving, one per kQuietInterval
    // while standing still, so the network is not flooded by a receiver's once-a-second fixes.
    static constexpr int kReportIntervalSeconds = 30;
    static constexpr int kQuietIntervalSeconds = 600;
    static constexpr double kMovedMetres = 50;

    // `clock` times the own-position reports.
    KepExplorer(QSettings &settings, const Clock &clock, QObject *parent = nullptr);
    ~KepExplorer() override;

    MapScene &scene() { return m_scene; }
    const BaseMap &baseMap() const { return m_baseMap; }
    TileSource &tiles() { return m_tiles; }
    GpsReceiver &gps() { return m_gps; }
    const Clock &clock() const { return m_clock; }
    MapView &view() { return m_view; }
    const MapView &view() const { return m_view; }
    // Where the last message for the user stands ("" when all is well).
    QString statusText() const { return m_status; }
    bool movingMapStarted() const { return m_movingMap; }
    // "Symbols": checked, stations are drawn with their APRS symbols; unchecked, as plain dots.
    QAction *mapSymbols() { return &m_symbols; }

    // What the window reports of the user's actions.
    void mapDoubleClicked(GeoPoint point);
    void waypointClicked(const std::string &name);
    // Frames the stations heard in the last hour, less the few far from the rest (see
    // FrameStations); nothing happens without a station.
    void zoomToAllStations();
    // The window moved or zoomed the view: it is remembered once it has rested a moment.
    void viewMoved();

    std::int32_t kepGetApiVersion(std::string &version, std::int32_t &number) override;
    std::int32_t kepGetKepVersion(std::string &version, std::int32_t &number) override;
    std::int32_t kepMapDblClickON(DoubleClickHandler handler) override;
    std::int32_t kepObjectClickON(ObjectClickHandler handler) override;
    std::int32_t kepSendMMpositionON(PositionHandler handler, StoppedHandler stopped) override;
    std::int32_t kepSendMMpositionOFF() override;
    std::int32_t kepStartMMapi() override;
    std::int32_t kepSendMMstring(std::string_view sentence) override;
    std::int32_t kepDeleteWpByName(std::string_view name) override;
    std::int32_t kepCreateWP(std::string_view name, std::int32_t symbol, double latitude, double longitude,
                             double altitude, std::uint32_t color, std::int32_t corner,
                             std::string_view description) override;
    std::int32_t kepClearWPs() override;
    std::int32_t kepCreateReplayWP(std::string_view name, double latitude, double longitude, double altitude,
                                   std::uint32_t color, std::string_view description,
                                   double dateTime) override;
    std::int32_t kepClearAllTracks() override;
    std::int32_t kepShowAllTracks() override;
    std::int32_t kepRefreshMap() override;
    std::int32_t kepZoomToArea(double north, double west, double south, double east) override;
    std::int32_t kepClearTrack(std::int32_t track) override;
    std::int32_t kepShowTrack(std::int32_t track) override;
    std::int32_t kepSetTrackDescription(std::int32_t track, std::string_view description) override;
    std::int32_t kepSetTrackColor(std::int32_t track, std::uint32_t color) override;
    std::int32_t kepCreateTrackPoint(std::int32_t track, std::int32_t unused, double latitude,
                                     double longitude, double altitude, double dateTime) override;
    bool kepGetMapArea(double &north, double &west, double &south, double &east) override;
    std::int32_t kepSetWPSymbol(std::int32_t waypoint, char table, char code) override;

signals:
    // What the map shows changed: its window paints again (Qt folds many into one paint).
    void changed();
    // The background changed (a tile arrived, or the tile server did).
    void backgroundChanged();
    // A message for the user, such as a GPS that cannot be read; empty when it is resolved.
    void statusChanged(const QString &text);

private:
    void setStatus(const QString &text);
    void gpsPosition(double latitude, double longitude);
    void keepCursorInView();
    void frameFirstStations();
    void rememberView();

    QSettings &m_settings;
    const Clock &m_clock;
    MapScene m_scene;
    MapView m_view;
    BaseMap m_baseMap;
    TileSource m_tiles;
    GpsReceiver m_gps;
    DoubleClickHandler m_doubleClick;
    ObjectClickHandler m_objectClick;
    PositionHandler m_position;
    StoppedHandler m_positionStopped;
    bool m_movingMap = false;
    QString m_status;
    std::optional<qint64> m_lastReportTime; // milliseconds since the epoch
    GeoPoint m_lastReport;
    std::int32_t m_lastCreated = 0; // the waypoint made last, which the cursor may stand for
    QAction m_symbols;
    FirstFraming m_firstFraming;
    ViewPlace m_startPlace;      // where the view looked when the map started
    ViewPlace m_rememberedPlace; // what the settings hold, or the start when they hold nothing
    QTimer m_rememberSoon;
};

} // namespace kepaprs
