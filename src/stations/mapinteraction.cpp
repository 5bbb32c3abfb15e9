/*
 * Links the map program to the station table. The map program's version is checked before
 * connecting, and its double-clicks and waypoint clicks become popup menus, placed stations,
 * filter corners and details windows. A double-click's position is kept in m_clickLatitude and
 * m_clickLongitude, and every later menu action that places something reads it from there.
 * Stations placed here go straight into the store through storePosition, and their lines go out
 * through this object's own LinePath with Announce, skipping the decoder. Details windows are
 * numbered slots from 1 to kMaxDetailWindows, marked in m_detailOpen and freed in Release.
 */
#include "stations/mapinteraction.h"

#include "base/latin1.h"
#include "base/numbertext.h"
#include "base/prompts.h"
#include "decode/coordinates.h"
#include "decode/textfields.h"
#include "stations/kepapi.h"
#include "stations/localtime.h"
#include "stations/mapoutput.h"
#include "stations/stationrow.h"
#include "stations/stationstore.h"
#include "stations/stationtable.h"
#include "stations/textbox.h"

#include <algorithm>
#include <utility>

namespace kepaprs {

namespace {

// Older versions of the map program lack calls we make; its version text reads 0 when it is not
// running at all.
constexpr double kLowestVersion = 1.05;
// The map program's value for no altitude. Every placed station and filter marker uses it.
constexpr double kNoAltitude = -777;
// Placed stations are drawn yellow and filter corners blue, apart from the colours of heard
// stations.
constexpr std::uint32_t kPlacedColor = RGB(255, 255, 0);
constexpr std::uint32_t kFilterColor = RGB(64, 64, 255);
// The data-source label given to every station and line made here.
constexpr const char *kPlacedSource = "KepAPRS";
constexpr const char *kFilterDescription = "THIS IS ONE EDGE OF THE GEOGRAPHIC FILTER";
constexpr const char *kCallbookAddress = "https://www.qrz.com/db/";
constexpr const char *kTrackerAddress = "https://aprs.fi/";

} // namespace

MapInteraction::MapInteraction(StationStore &store, MapOutput &output, LocalTime &localTime, Prompts &prompts,
                               TextBox &text1, LineSink &sink, LogFile &log, char decimalPoint,
                               QObject *parent)
    : QObject(parent), m_store(store), m_output(output), m_localTime(localTime), m_prompts(prompts),
      m_text1(text1), m_decimalPoint(decimalPoint), m_path(sink, log)
{
    // Names, captions and, when a handler is given, connects an action. The two filter items pass
    // nullptr because their handler needs an index, which the lambdas below supply.
    const auto make = [this](QAction &action, const char *name, const char *caption,
                             void (MapInteraction::*click)()) {
        action.setObjectName(QString::fromLatin1(name));
        action.setText(QString::fromLatin1(caption));
        if (click != nullptr)
            connect(&action, &QAction::triggered, this, click);
    };
    make(m_kep, "mnuKep", "&Connect to KepExplorer", &MapInteraction::mnuKep_Click);
    make(m_nmeaOpen, "mnuNMEAOpen", "&NMEA Open", &MapInteraction::mnuNMEAOpen_Click);
    // Checkable, so its mark can follow whether position reports are flowing (see
    // mnuNMEAOpen_Click).
    m_nmeaOpen.setCheckable(true);
    make(m_waypointAdd, "mnuPopupTest1", "&Waypoint Add", &MapInteraction::addWaypointAtClick);
    make(m_moveWaypoint, "mnuPupUpObject", "&Move Waypoint", &MapInteraction::moveWaypointToClick);
    make(m_filter[0], "mnuFilter(0)", "Filter &Top Left", nullptr);
    make(m_filter[1], "mnuFilter(1)", "Filter &Bottom Right", nullptr);
    connect(&m_filter[0], &QAction::triggered, this, [this] { mnuFilter_Click(0); });
    connect(&m_filter[1], &QAction::triggered, this, [this] { mnuFilter_Click(1); });
    // It only shows the callsign the lookups take.
    make(m_popupCallsign, "mnuPopupCallsign", "Callsign: ", nullptr);
    m_popupCallsign.setEnabled(false);
    make(m_lookupCallbook, "mnuLookupCallbook", "Look up on &QRZ.com",
         &MapInteraction::mnuLookupCallbook_Click);
    make(m_lookupTracker, "mnuLookupTracker", "Show on &aprs.fi", &MapInteraction::mnuLookupTracker_Click);
    make(m_objectDisplay, "mnuPopupObjectDisplay", "&Dynamic Display",
         &MapInteraction::mnuPopupObjectDisplay_Click);
    make(m_clear, "mnuTestClear", "&Clear Waypoints", &MapInteraction::mnuTestClear_Click);
    make(m_sync, "mnuTestSync", "&Sync Waypoints", &MapInteraction::mnuTestSync_Click);
}

StationTable &MapInteraction::table()
{
    return m_store.table();
}

bool MapInteraction::KepConnected() const
{
    return m_output.KepConnected();
}

// Builds an uncompressed APRS position with table '/' and symbol '-': the callsign, then
// ">APRS:!", the latitude, '/', the longitude and '-'.
std::string MapInteraction::PositionLine(std::string_view callsign, double latitude, double longitude)
{
    std::string line(callsign);
    line += ">APRS:!";
    line += FormatCoordinate(latitude, true);
    line += '/';
    line += FormatCoordinate(longitude, false);
    line += '-';
    return line;
}

void MapInteraction::mnuKep_Click()
{
    // The same menu item toggles: clicked while connected, it only disconnects.
    if (KepConnected()) {
        setConnected(false);
        return;
    }
    // The splash shows the not-running text until the version check below answers.
    if (m_view != nullptr)
        m_view->SplashStatus(QStringLiteral("KepExplorer is NOT running"));
    bool running = false;
    if (KepApi *api = m_output.kepApi()) {
        std::string version;
        std::int32_t size = 0;
        // This call's text and number are thrown away; the buffer is cleared so only the map
        // program's own version text is parsed. For example, "1.04" gives 1.04, which is below
        // 1.05 and so not running; empty or unreadable text counts as 0.
        api->kepGetApiVersion(version, size);
        version.clear();
        api->kepGetKepVersion(version, size);
        running = NumericValue(version).value_or(0) >= kLowestVersion;
    }
    setConnected(running);
    if (m_view != nullptr) {
        m_view->SplashStatus(running ? QStringLiteral("KepExplorer is Running.")
                                     : QStringLiteral("KepExplorer Not Started"));
        // The status window closes itself; nothing waits for it.
        m_view->SplashFinished();
    }
    if (running) {
        registerClicks();
        // Connected again after a while, the map shows every station, not only those heard next.
        if (table().count() > 0)
            mnuTestSync_Click();
    }
}

void MapInteraction::setConnected(bool connected)
{
    // The signal fires only on a real change, read back after setting, so a repeated connect or
    // disconnect sends nothing.
    const bool was = KepConnected();
    m_output.setKepConnected(connected);
    m_kep.setText(KepConnected() ? QStringLiteral("&Disconnect KepExplorer")
                                 : QStringLiteral("&Connect to KepExplorer"));
    if (KepConnected() != was)
        emit kepConnectedChanged(KepConnected());
}

void MapInteraction::registerClicks()
{
    // Reached only after the version check succeeded, which needs kepApi to be non-null.
    m_output.kepApi()->kepMapDblClickON(
        [this](double latitude, double longitude) { MapDblClick(latitude, longitude); });
    registerObjectClick();
}

void MapInteraction::registerObjectClick()
{
    // Nothing goes to the map program while disconnected.
    if (!KepConnected())
        return;
    m_output.kepApi()->kepObjectClickON(
        [this](std::string_view kind, std::string_view name) { ObjectClick(kind, name); });
}

void MapInteraction::MapDblClick(double latitude, double longitude)
{
    // A click reported at exactly 0,0 opens no menu and leaves the last click position unchanged.
    if (latitude == 0 && longitude == 0)
        return;
    // Kept for the menu actions that follow: adding a waypoint, moving one, and setting filter
    // corners all read these.
    m_clickLatitude = latitude;
    m_clickLongitude = longitude;
    if (m_view != nullptr)
        m_view->ShowPopup(QStringLiteral("mnuPopup"));
}

void MapInteraction::ObjectClick(std::string_view kind, std::string_view name)
{
    if (m_view != nullptr)
        m_view->BringToFront();
    // Other kinds of click only bring the window to the front.
    if (kind != "wp_click")
        return;
    // Copied into an owned string, because mnuPopupObjectDisplay_Click looks the station up after
    // this callback has returned.
    m_clickedName.assign(name);
    m_output.setSelectedCallsign(m_clickedName);
    // A click on a station shows what it said, with the menu of what can be done with it on top.
    // It opens beside the menu without taking the keyboard from it.
    if (const std::int32_t row = table().FindStationRow(name); row > 0 && !name.starts_with("FILTER")) {
        // With `asked` false, a station that already has a window is left as it is, and a full set
        // of windows is passed over without a message. FindStationRow gives 0 for an unknown name,
        // since rows count from 1.
        openWindow(row, false);
        Refresh(table().row(row).detail, row);
    }
    // A name is data: an "&" in it is shown, not taken as the item's access key.
    m_popupCallsign.setText(Latin1(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
    if (m_view != nullptr)
        m_view->ShowPopup(QStringLiteral("mnuPopupObject"));
}

void MapInteraction::PositionReport(double latitude, double longitude)
{
    // The GPS position also becomes the reference for distances in details windows, ahead of the
    // home place.
    m_ownPosition = ReferencePlace{latitude, longitude, QStringLiteral("here (the GPS)")};
    // With no station-id callback set, the line starts with an empty callsign.
    announce(PositionLine(m_stationId ? m_stationId() : std::string(), latitude, longitude));
}

void MapInteraction::announce(const std::string &line)
{
    m_text1.setText(line);
    // Passed on only, as the user's own line; a placed station was already stored directly, and a
    // GPS position is not stored at all.
    m_path.Announce(line, kPlacedSource, Sender::User);
}

void MapInteraction::storeAtClick(std::string_view name, std::int16_t symbol, std::string_view rawLine)
{
    const LocalTime::Now now = m_localTime.now();
    // Stamped with the local time and bias of now, at the last double-clicked position. The name
    // also serves as the description.
    m_store.storePosition(name, symbol,
                          {m_clickLatitude, m_clickLongitude, kNoAltitude, -1, -1, now.local, now.utcBias},
                          name, kPlacedSource, rawLine, kPlacedColor);
}

void MapInteraction::addWaypointAtClick()
{
    const auto answer = m_prompts.InputBox(QStringLiteral("Please enter Callsign for this position"),
                                           QStringLiteral("KepAPRS"), QString());
    // Cancel (no answer) and an empty callsign both stop here, and nothing is stored.
    if (!answer || answer->isEmpty())
        return;
    // Characters beyond Latin-1 come out as '?' from toLatin1.
    const std::string callsign = answer->toLatin1().toStdString();
    const std::string line = PositionLine(callsign, m_clickLatitude, m_clickLongitude);
    storeAtClick(callsign, 0, line);
    // The new station is announced to the network.
    announce(line);
}

void MapInteraction::moveWaypointToClick()
{
    // Only offers the choice of station; MoveWaypoint does the move once one is picked.
    if (m_view == nullptr)
        return;
    QStringList names;
    names.reserve(table().count());
    for (std::int32_t row = 1; row <= table().count(); ++row)
        names << Latin1(table().row(row).name);
    m_view->ShowMoveWaypoint(names);
}

std::string MapInteraction::MoveWaypoint(std::string_view name)
{
    const std::string station(name);
    // Unlike addWaypointAtClick, the raw line stored is the station's name itself; the position
    // line is built only after the store.
    storeAtClick(station, 1, station);
    std::string line = PositionLine(station, m_clickLatitude, m_clickLongitude);
    announce(line);
    return line;
}

void MapInteraction::mnuFilter_Click(int index)
{
    // Setting either corner also turns geographic-filter monitoring on.
    m_output.mnuMonitorFilter()->setChecked(true);
    GeoFilter &filter = m_output.filter();
    (index == 0 ? filter.FilterLa0 : filter.FilterLa1) = m_clickLatitude;
    (index == 0 ? filter.FilterLo0 : filter.FilterLo1) = m_clickLongitude;
    // A corner still at 0 has not been set yet: ordering waits for both.
    if (filter.FilterLa0 != 0 && filter.FilterLo0 != 0 && filter.FilterLa1 != 0 && filter.FilterLo1 != 0) {
        // Orders the corners so that corner 0 is the north-west one. For example, corner 0 at (10,
        // 20) and corner 1 at (30, 5) become La0 30, La1 10, Lo0 5, Lo1 20.
        if (filter.FilterLa0 < filter.FilterLa1)
            std::swap(filter.FilterLa0, filter.FilterLa1);
        if (filter.FilterLo0 > filter.FilterLo1)
            std::swap(filter.FilterLo0, filter.FilterLo1);
    }
    emit filterChanged();
    // A copy taken after the ordering, so once both corners are set, FILTER-1 marks the north-west
    // corner and FILTER-2 the south-east one.
    const GeoFilter corners = filter;
    storeFilterMarker("FILTER-1", corners.FilterLa0, corners.FilterLo0);
    storeFilterMarker("FILTER-2", corners.FilterLa1, corners.FilterLo1);
}

// The FILTER prefix of these names is what ObjectClick checks to keep the markers from opening
// details windows.
void MapInteraction::storeFilterMarker(std::string_view name, double latitude, double longitude)
{
    const LocalTime::Now now = m_localTime.now();
    m_store.storePosition(name, 1, {latitude, longitude, kNoAltitude, -1, -1, now.local, now.utcBias},
                          kFilterDescription, kPlacedSource, {}, kFilterColor);
}

void MapInteraction::LaunchUrl(const QString &url)
{
    // Without a view nothing is launched and no warning is shown; the message box appears only
    // when the view tries and fails.
    if (m_view != nullptr && !m_view->LaunchUrl(url))
        m_prompts.MsgBox(
            QStringLiteral("%1 could not be opened: no web browser was found to show it.").arg(url),
            MessageKind::Warning);
}

void MapInteraction::mnuLookupCallbook_Click()
{
    // Only the part before the first '-' is looked up, so "CALL-9" gives "CALL".
    LaunchUrl(QString::fromLatin1(kCallbookAddress) + m_popupCallsign.text().section(QLatin1Char('-'), 0, 0));
}

void MapInteraction::mnuLookupTracker_Click()
{
    LaunchUrl(QString::fromLatin1(kTrackerAddress) + m_popupCallsign.text());
}

void MapInteraction::mnuPopupObjectDisplay_Click()
{
    const std::int32_t row = table().FindStationRow(m_clickedName);
    // 0 means the clicked name is no longer in the table, for example after the waypoints were
    // cleared.
    if (row == 0)
        return;
    Display(row);
    m_output.Upload(row, true);
}

void MapInteraction::mnuTestClear_Click()
{
    // Open details windows are not closed here; DetailsClosed copes with windows whose station has
    // gone.
    table().Clear();
    m_output.ClearMap();
    m_output.ClearPushpins();
}

void MapInteraction::mnuTestSync_Click()
{
    m_output.ClearMap();
    const bool monitoredOnly = m_output.mnuMonitorUpload()->isChecked();
    for (std::int32_t row = 1; row <= table().count(); ++row) {
        StationRow &station = table().row(row);
        if (monitoredOnly && !station.monitor)
            continue;
        // The map was just cleared, so each uploaded row's stored waypoint number is zeroed and
        // its cell refreshed before the upload. With upload limited to monitored stations, the
        // others are skipped.
        station.kepExplorerId = 0;
        table().CellChanged(row, ColKepExplorerId);
        m_output.Upload(row, true);
    }
}

void MapInteraction::mnuNMEAOpen_Click()
{
    KepApi *api = m_output.kepApi();
    if (!m_nmeaOpen.isChecked()) {
        // Stopped whether or not the map is connected now: it may have gone away with the GPS open.
        if (api != nullptr)
            api->kepSendMMpositionOFF();
        return;
    }
    // When disconnected, the short-circuit skips the call entirely. A nonzero answer counts as
    // started, and the stopped callback unchecks the item if the receiver fails later.
    const bool started = KepConnected() && api->kepSendMMpositionON(
                                               [this](double latitude, double longitude) {
                                                   PositionReport(latitude, longitude);
                                               },
                                               [this] { m_nmeaOpen.setChecked(false); }) != 0;
    // The mark says whether reports are going out.
    if (!started)
        m_nmeaOpen.setChecked(false);
}

void MapInteraction::Display(std::int32_t row)
{
    openWindow(row, true);
}

void MapInteraction::openWindow(std::int32_t row, bool asked)
{
    StationRow &station = table().row(row);
    // A station that already has a window gets no new one; the view is told about it again only
    // when the user asked.
    if (station.detail > 0) {
        if (asked && m_view != nullptr)
            m_view->OpenDetails(station.detail, Latin1(station.name), true);
        return;
    }
    // Window numbers are slot index plus one, so the first free slot gives the lowest free number:
    // with 1 and 2 taken and 3 free, the station gets 3.
    const auto free = std::find(m_detailOpen.begin(), m_detailOpen.end(), false);
    if (free == m_detailOpen.end()) {
        if (asked)
            m_prompts.MsgBox(QStringLiteral("%1 details windows are open, which is as many as there can be. "
                                            "Please close one before opening another.")
                                 .arg(kMaxDetailWindows));
        return;
    }
    *free = true;
    // The number is stored in the row and its cell refreshed, so the table shows which window
    // belongs to the station.
    station.detail = static_cast<std::int32_t>(free - m_detailOpen.begin()) + 1;
    table().CellChanged(row, ColDetail);
    if (m_view != nullptr)
        m_view->OpenDetails(station.detail, Latin1(station.name), asked);
}

void MapInteraction::Refresh(std::int32_t detail, std::int32_t row)
{
    if (m_view != nullptr)
        m_view->ShowDetails(detail, DetailsOf(row));
}

void MapInteraction::Release(std::int32_t detail)
{
    // Numbers outside 1 to kMaxDetailWindows, such as 0 for a station without a window, are
    // ignored.
    if (detail >= 1 && detail <= kMaxDetailWindows)
        m_detailOpen[static_cast<std::size_t>(detail - 1)] = false;
}

bool MapInteraction::detailOpen(std::int32_t detail) const
{
    return detail >= 1 && detail <= kMaxDetailWindows && m_detailOpen[static_cast<std::size_t>(detail - 1)];
}

StationInfo MapInteraction::DetailsOf(std::int32_t row)
{
    const StationRow &station = table().row(row);
    StationInfoContext context{m_localTime,
                               m_units ? m_units() : Units(LocaleUnitSystem()),
                               m_localTime.now().local,
                               std::nullopt,
                               {}};
    // Distances are measured from where the GPS says this station is, else from the user's own
    // station, else from the middle of the geographic filter once the user has set one.
    const GeoFilter &filter = m_output.filter();
    if (m_ownPosition)
        context.reference = m_ownPosition;
    else if (m_homePlace)
        context.reference = m_homePlace;
    else if (filter.FilterLa0 < 90 || filter.FilterLa1 > -90 || filter.FilterLo0 > -180 ||
             filter.FilterLo1 < 180)
        context.reference = ReferencePlace{(filter.FilterLa0 + filter.FilterLa1) / 2,
                                           (filter.FilterLo0 + filter.FilterLo1) / 2,
                                           QStringLiteral("the middle of the geographic filter")};
    // Without a packet history, the details show no recent packets.
    if (m_history != nullptr)
        context.packets = m_history->of(station.name, kRecentPackets);
    context.own = table().isOwn(station);
    return DescribeStation(station, context);
}

void MapInteraction::CentreOn(std::string_view callsign)
{
    const std::int32_t row = table().FindStationRow(callsign);
    if (row == 0 || !KepConnected())
        return;
    const StationRow &station = table().row(row);
    KepApi &api = *m_output.kepApi();
    double north = 0;
    double west = 0;
    double south = 0;
    double east = 0;
    // The span shown now, or a few kilometres when the map cannot tell or shows the whole earth.
    double latSpan = 0.1;
    double lonSpan = 0.1;
    // The map's span is used only when it is an ordinary box: a view across the date line, where
    // west is greater than east, or one showing the whole width fails these tests and keeps 0.1.
    if (api.kepGetMapArea(north, west, south, east) && north > south && east > west && east - west < 360) {
        latSpan = north - south;
        lonSpan = east - west;
    }
    // The current span, centred on the station, with latitudes clamped to ±90. For example, a
    // station at 52, 4 with a 2 by 3 degree view gives north 53, west 2.5, south 51, east 5.5.
    api.kepZoomToArea(std::min(90.0, station.latitude + latSpan / 2), station.longitude - lonSpan / 2,
                      std::max(-90.0, station.latitude - latSpan / 2), station.longitude + lonSpan / 2);
}

bool MapInteraction::ShowStation(std::string_view callsign)
{
    const std::int32_t row = table().FindStationRow(callsign);
    if (row == 0)
        return false;
    // The station is selected before the map is centred on it, then its window is opened as if
    // asked for and filled.
    m_output.setSelectedCallsign(table().row(row).name);
    CentreOn(callsign);
    Display(row);
    Refresh(table().row(row).detail, row);
    return true;
}

void MapInteraction::TrackButton(std::string_view callsign)
{
    const std::int32_t row = table().FindStationRow(callsign);
    if (row == 0)
        return;
    // Sets the flag and refreshes its cell, then hands the Track column and the row to the store's
    // boxClicked.
    table().row(row).track = true;
    table().CellChanged(row, ColTrack);
    m_store.boxClicked(ColTrack, row);
}

void MapInteraction::DetailsClosed(std::int32_t detail, std::string_view callsign)
{
    const std::int32_t row = table().FindStationRow(callsign);
    // After "&Clear Waypoints" the station may be gone, or back with another window of its own;
    // that window stays its.
    if (row > 0 && table().row(row).detail == detail)
        m_store.forgetDetails(callsign);
    // The slot is freed in every case, even when the station has gone or now has another window.
    Release(detail);
}

} // namespace kepaprs
