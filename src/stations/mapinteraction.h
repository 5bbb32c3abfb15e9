#pragma once

#include "stations/detailwindows.h"
#include "stations/linepath.h"
#include "stations/mapinteractionview.h"

#include <QAction>
#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kepaprs {

class LineForwarder;
class LineSink;
class LocalTime;
class LogFile;
class MapOutput;
class Prompts;
class StationStore;
class StationTable;
class TextBox;

// Everything the user does with the map program and the station windows: connecting, the two
// pop-up menus of the map, stations added or moved to a clicked point, the corners of the
// geographic filter, the details windows, web lookups, clearing and re-sending the waypoints, and
// the map program's own position passed on as this station's report. Windows are reached through
// a view, so all of it runs headless.
class MapInteraction : public QObject, public DetailWindows {
    Q_OBJECT
public:
    static constexpr std::int32_t kMaxDetailWindows = 100;
    // The packets a station's window lists.
    static constexpr std::size_t kRecentPackets = 20;

    // `decimalPoint` is the separator of the numbers the details windows show; `sink` and `log`
    // are those of the path the announcements go on by.
    MapInteraction(StationStore &store, MapOutput &output, LocalTime &localTime, Prompts &prompts,
                   TextBox &text1, LineSink &sink, LogFile &log, char decimalPoint,
                   QObject *parent = nullptr);

    QAction *mnuKep() { return &m_kep; }
    QAction *mnuNMEAOpen() { return &m_nmeaOpen; }
    QAction *mnuAddWaypoint() { return &m_waypointAdd; }
    QAction *mnuMoveWaypoint() { return &m_moveWaypoint; }
    // Index 0 "Filter Top Left", 1 "Filter Bottom Right".
    QAction *mnuFilter(int index) { return &m_filter[index == 0 ? 0 : 1]; }
    QAction *mnuPopupCallsign() { return &m_popupCallsign; }
    QAction *mnuLookupCallbook() { return &m_lookupCallbook; }
    QAction *mnuLookupTracker() { return &m_lookupTracker; }
    QAction *mnuPopupObjectDisplay() { return &m_objectDisplay; }
    QAction *mnuTestClear() { return &m_clear; }
    QAction *mnuTestSync() { return &m_sync; }

    void setView(MapInteractionView *view) { m_view = view; }
    // What the station windows show besides the row: the recent packets and the units chosen.
    void setInfoSources(const PacketHistory *history, std::function<Units()> units)
    {
        m_history = history;
        m_units = std::move(units);
    }
    // Where own positions and stations placed by hand are announced; none until the hub exists.
    void setForwarder(LineForwarder *forwarder) { m_path.setForwarder(forwarder); }
    // The station identifier own positions are reported under; it can change at any time.
    void setStationId(std::function<std::string()> stationId) { m_stationId = std::move(stationId); }

    // Where the user's own station is, for distances when the GPS has said nothing; none by default.
    void setHomePlace(std::optional<ReferencePlace> place) { m_homePlace = std::move(place); }
    // The last position the map program's GPS reported, if it has.
    const std::optional<ReferencePlace> &gpsPlace() const { return m_ownPosition; }

    bool KepConnected() const;
    double ClickLatitude() const { return m_clickLatitude; }
    double ClickLongitude() const { return m_clickLongitude; }

    // Connects to the map program, or disconnects when connected.
    void mnuKep_Click();
    // What the map program calls back.
    void MapDblClick(double latitude, double longitude);
    void ObjectClick(std::string_view kind, std::string_view name);
    void PositionReport(double latitude, double longitude);
    // Asks the map program again to report clicks on its objects (the hidden Command3 button).
    void registerObjectClick();

    // A name picked in the move form: the station goes to the clicked point. Returns the position
    // line it was announced with.
    std::string MoveWaypoint(std::string_view name);
    // The "Track" button of the details window of `callsign`.
    void TrackButton(std::string_view callsign);
    // The details window number `detail` closed.
    void DetailsClosed(std::int32_t detail, std::string_view callsign);
    StationInfo DetailsOf(std::int32_t row);
    // The "Centre on map" button of a station's window: the map keeps its zoom and shows the
    // station in its middle.
    void CentreOn(std::string_view callsign);
    // Find: the station's window opens (or comes up to date) and the map centres on it. False when
    // no station has the name.
    bool ShowStation(std::string_view callsign);

    // DetailWindows: window numbers are handed out here, the windows themselves are the view's.
    void Refresh(std::int32_t detail, std::int32_t row) override;
    void Display(std::int32_t row) override;
    void Release(std::int32_t detail) override;
    bool detailOpen(std::int32_t detail) const;

    // "CALL>APRS:!DDMM.hhN/DDDMM.hhE-", the report of a position made inside the program.
    static std::string PositionLine(std::string_view callsign, double latitude, double longitude);

signals:
    void kepConnectedChanged(bool connected);
    // The corners of the geographic filter were set; the settings store keeps them.
    void filterChanged();

private:
    void setConnected(bool connected);
    void registerClicks();
    void addWaypointAtClick();
    void moveWaypointToClick();
    void mnuFilter_Click(int index);
    void LaunchUrl(const QString &url);
    void mnuLookupCallbook_Click();
    void mnuLookupTracker_Click();
    void mnuPopupObjectDisplay_Click();
    void mnuTestClear_Click();
    void mnuTestSync_Click();
    void mnuNMEAOpen_Click();
    // Puts a station at the clicked point as the user placed it.
    void storeAtClick(std::string_view name, std::int16_t symbol, std::string_view rawLine);
    void storeFilterMarker(std::string_view name, double latitude, double longitude);
    // Opens the station's window; `asked` when the user asked for it (it comes to the front, and a
    // full set of windows is said), not when it opens beside something else.
    void openWindow(std::int32_t row, bool asked);
    // Shows the line in Text1 and passes it on, as the user's, to the internet server and the hub
    // clients.
    void announce(const std::string &line);
    StationTable &table();

    StationStore &m_store;
    MapOutput &m_output;
    LocalTime &m_localTime;
    Prompts &m_prompts;
    TextBox &m_text1;
    char m_decimalPoint;
    MapInteractionView *m_view = nullptr;
    const PacketHistory *m_history = nullptr;
    // The last position the map program's GPS reported, for distances.
    std::optional<ReferencePlace> m_ownPosition;
    std::optional<ReferencePlace> m_homePlace;
    std::function<Units()> m_units;
    LinePath m_path;
    std::function<std::string()> m_stationId;
    double m_clickLatitude = 0;
    double m_clickLongitude = 0;
    // The station whose pop-up is open: uploads change the selected callsign meanwhile.
    std::string m_clickedName;
    std::array<bool, kMaxDetailWindows> m_detailOpen{};

    QAction m_kep;
    QAction m_nmeaOpen;
    QAction m_waypointAdd;
    QAction m_moveWaypoint;
    std::array<QAction, 2> m_filter;
    QAction m_popupCallsign;
    QAction m_lookupCallbook;
    QAction m_lookupTracker;
    QAction m_objectDisplay;
    QAction m_clear;
    QAction m_sync;
};

} // namespace kepaprs
