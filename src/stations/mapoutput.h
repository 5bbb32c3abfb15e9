#pragma once

#include "stations/waypointroster.h"

#include <QAction>
#include <QObject>

#include <cstdint>
#include <string>

namespace kepaprs {

class DetailWindows;
class KepApi;
class LogFile;
class MapPointOutput;
class StationTable;
struct StationRow;

// The geographic filter box: top-left (northern latitude, western longitude) and bottom-right
// (southern latitude, eastern longitude), signed decimal degrees. The edges belong to the inside.
struct GeoFilter {
    double FilterLa0 = 90;
    double FilterLo0 = -180;
    double FilterLa1 = -90;
    double FilterLo1 = 180;
};

// Brings everything that shows a station up to date after its row changed: its details window,
// the log, its waypoint in the map program, its pushpin, and the moving map when the station is
// the tracked one. It reads the row alone, never the decoder's record.
class MapOutput : public QObject {
    Q_OBJECT
public:
    // `mnuInterfacesMapPoint` switches the pushpin output, which is owned elsewhere.
    MapOutput(StationTable &table, LogFile &log, const QAction &mnuInterfacesMapPoint,
              QObject *parent = nullptr);

    QAction *mnuMonitorUpload() { return &m_monitorUpload; }
    QAction *mnuMonitorFilter() { return &m_monitorFilter; }

    // The map program; calls go to it only while connected.
    void setKepApi(KepApi *api) { m_api = api; }
    KepApi *kepApi() const { return m_api; }
    bool KepConnected() const { return m_connected && m_api != nullptr; }
    void setKepConnected(bool connected) { m_connected = connected; }
    void setMapPointOutput(MapPointOutput *output) { m_mapPoint = output; }
    void setDetailWindows(DetailWindows *windows) { m_details = windows; }

    GeoFilter &filter() { return m_filter; }
    const std::string &SelectedCallsign() const { return m_selectedCallsign; }
    void setSelectedCallsign(const std::string &callsign) { m_selectedCallsign = callsign; }

    void Upload(std::int32_t row, bool immediate);
    // Every station the filters let through, as pushpins, the one heard longest ago first: what a
    // pushpin output shows as soon as it is connected.
    void PlotAllPushpins();
    // Removes every waypoint from the map program (when connected) and forgets them.
    void ClearMap();
    // Takes a station that leaves the table off the map.
    void Forget(const StationRow &row);
    // Deletes every pushpin the program made, when the pushpin output is on.
    void ClearPushpins();
    const WaypointRoster &roster() const { return m_roster; }

private:
    void PlotStation(std::int32_t row, bool immediate);
    // Why the filters keep a station off the outputs, as the log's prefix for it ("Outside ",
    // "NoMon "); null when they let it through.
    const char *filteredOut(const StationRow &row) const;
    void logStation(const char *prefix, const StationRow &row);
    void sendMovingMap(const StationRow &row);
    void putOnMap(StationRow &row);
    void makeRoom();

    StationTable &m_table;
    LogFile &m_log;
    const QAction &m_mapPointSwitch;
    QAction m_monitorUpload;
    QAction m_monitorFilter;
    KepApi *m_api = nullptr;
    bool m_connected = false;
    MapPointOutput *m_mapPoint = nullptr;
    DetailWindows *m_details = nullptr;
    GeoFilter m_filter;
    WaypointRoster m_roster;
    std::string m_selectedCallsign;
    std::string m_text; // reused for log descriptions and sentences
};

} // namespace kepaprs
