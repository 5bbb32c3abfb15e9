/*
 * Brings a changed station row out to every display. Upload records the row as selected and
 * refreshes its open details window, then PlotStation runs the filters, logs the row, recreates
 * its waypoint in the map program, plots its pushpin and feeds the moving map when the row is
 * tracked. The waypoint roster bounds how many waypoints the map holds: putOnMap frees the
 * station's own slot first and calls makeRoom only when the roster is still full. ClearMap and
 * Forget keep the roster and each row's mapWaypoint in step with the map program.
 */
#include "stations/mapoutput.h"

#include "decode/coordinates.h"
#include "recording/logfile.h"
#include "stations/databaseplayback.h"
#include "stations/detailwindows.h"
#include "stations/kepapi.h"
#include "stations/mappointoutput.h"
#include "stations/movingmapsentences.h"
#include "stations/namefold.h"
#include "stations/stationtable.h"

#include <algorithm>
#include <vector>

namespace kepaprs {

namespace {

// Given as the altitude of filter-marker waypoints in place of the row's own altitude.
constexpr double kNoAltitude = -777;

// A name counts as a filter marker only when it begins with "FILTER" exactly, case included.
// Markers get this altitude and no symbol, and makeRoom never deletes them.
bool IsFilterMarker(const std::string &name)
{
    return name.starts_with("FILTER");
}

} // namespace

MapOutput::MapOutput(StationTable &table, LogFile &log, const QAction &mnuInterfacesMapPoint, QObject *parent)
    : QObject(parent), m_table(table), m_log(log), m_mapPointSwitch(mnuInterfacesMapPoint),
      m_monitorUpload(QStringLiteral("Upload only &monitored positions")),
      m_monitorFilter(QStringLiteral("Geog&raphic Filtering"))
{
    m_monitorUpload.setObjectName(QStringLiteral("mnuMonitorUpload"));
    // filteredOut reads both checked states on every plot, so toggling either switch takes effect
    // with the next station uploaded.
    m_monitorUpload.setCheckable(true);
    m_monitorFilter.setObjectName(QStringLiteral("mnuMonitorFilter"));
    m_monitorFilter.setCheckable(true);
}

void MapOutput::Upload(std::int32_t number, bool immediate)
{
    const StationRow &row = m_table.row(number);
    // The selected callsign changes even when the filters then keep the station off the map. A
    // details window is refreshed only when the row has one (detail > 0) and a DetailWindows has
    // been set.
    m_selectedCallsign = row.name;
    if (row.detail > 0 && m_details != nullptr)
        m_details->Refresh(row.detail, number);
    PlotStation(number, immediate);
}

void MapOutput::PlotAllPushpins()
{
    // Nothing is plotted unless a pushpin output is set and its menu switch is checked.
    if (m_mapPoint == nullptr || !m_mapPointSwitch.isChecked())
        return;
    std::vector<std::int32_t> rows;
    for (std::int32_t number = 1; number <= m_table.count(); ++number) {
        if (filteredOut(m_table.row(number)) == nullptr)
            rows.push_back(number);
    }
    // A full output drops the pin updated longest ago; the stations heard last are the ones kept.
    std::stable_sort(rows.begin(), rows.end(), [this](std::int32_t a, std::int32_t b) {
        // Ascending lastUpdated, so the oldest goes first; stable_sort keeps table order among
        // equal times, e.g. rows 1, 2, 3 with times 5, 3, 5 plot as 2, 1, 3.
        return m_table.row(a).lastUpdated < m_table.row(b).lastUpdated;
    });
    for (const std::int32_t number : rows)
        m_mapPoint->PlotPushpin(number);
}

const char *MapOutput::filteredOut(const StationRow &row) const
{
    // FilterLa0 is the northern and FilterLa1 the southern edge; the comparisons are strict, so a
    // point exactly on an edge passes. With the GeoFilter defaults every valid position passes.
    // The box is checked before the monitor flag, so an unmonitored station outside the box is
    // logged as "Outside ".
    if (m_monitorFilter.isChecked() &&
        (row.latitude > m_filter.FilterLa0 || row.latitude < m_filter.FilterLa1 ||
         row.longitude < m_filter.FilterLo0 || row.longitude > m_filter.FilterLo1))
        return "Outside ";
    if (m_monitorUpload.isChecked() && !row.monitor)
        return "NoMon ";
    return nullptr;
}

void MapOutput::logStation(const char *prefix, const StationRow &row)
{
    // The description is built only when the log is open; m_text is reused as a buffer to avoid a
    // fresh string per line.
    if (!m_log.isOpen())
        return;
    m_text = row.description();
    m_log.text(prefix)
        .text(row.dataSource)
        .text(",")
        .text(row.name)
        .text(",")
        .number(row.latitude)
        .text(",")
        .number(row.longitude)
        .text(",")
        .text(StripCrLf(m_text))
        .endLine();
}

void MapOutput::PlotStation(std::int32_t number, bool immediate)
{
    StationRow &row = m_table.row(number);
    // The flag is cleared on every plot, filtered or not, and the table is told of the column
    // change.
    if (row.hasSymbolNumber) {
        row.hasSymbolNumber = false;
        m_table.CellChanged(number, ColSymbolNumber);
    }

    if (const char *reason = filteredOut(row)) {
        // A filtered station gets only its log line; its waypoint and kepExplorerId are left as
        // they were.
        logStation(reason, row);
        return;
    }
    logStation("", row);

    // Without a connection id stays 0, so the row's kepExplorerId drops to 0; the column is
    // reported only when the value really changes.
    std::int32_t id = 0;
    if (KepConnected()) {
        putOnMap(row);
        id = row.mapWaypoint;
    }
    if (row.kepExplorerId != id) {
        row.kepExplorerId = id;
        m_table.CellChanged(number, ColKepExplorerId);
    }

    // A pushpin goes out here only when the switch is on, the upload is immediate and an output is
    // set.
    if (m_mapPointSwitch.isChecked() && immediate && m_mapPoint != nullptr)
        m_mapPoint->PlotPushpin(number);

    // The pushpin output may have changed the table; read the row afresh.
    const StationRow &tracked = m_table.row(number);
    if (tracked.track)
        sendMovingMap(tracked);
}

void MapOutput::putOnMap(StationRow &row)
{
    // The station's own waypoint is replaced below, which frees its place.
    if (m_roster.holds(row.mapWaypoint) && EqualFolded(m_roster.name(row.mapWaypoint), row.name))
        m_roster.release(row.mapWaypoint);
    if (m_roster.full())
        makeRoom();
    const bool marker = IsFilterMarker(row.name);
    // Deleting by name first leaves the map with one waypoint per station name.
    m_api->kepDeleteWpByName(row.name);
    // A replayed position is no news of where the station is now: the map keeps it off the trail of
    // the live reports.
    if (!marker && row.dataSource == DatabasePlayback::kSource)
        row.mapWaypoint = m_api->kepCreateReplayWP(row.name, row.latitude, row.longitude, row.altitude,
                                                   row.color, row.description(), row.dateSerial);
    else
        row.mapWaypoint =
            m_api->kepCreateWP(row.name, -1, row.latitude, row.longitude, marker ? kNoAltitude : row.altitude,
                               row.color, marker ? 0 : -1, row.description());
    // A symbol is set only when the row has a symbol table and is not a filter marker.
    if (row.symbolTable != 0 && !marker)
        m_api->kepSetWPSymbol(row.mapWaypoint, row.symbolTable, row.symbolCode);
    // Records the waypoint under this name as the most recently updated.
    m_roster.touch(row.mapWaypoint, row.name);
}

// Takes the waypoint updated longest ago off the map. The filter markers stay: they are passed
// over as if just updated.
void MapOutput::makeRoom()
{
    // At most three passes; each filter marker found at the oldest place uses one pass and is
    // moved to the newest, so the loop can end with the roster still full.
    for (int markers = 0; markers <= 2 && m_roster.full(); ++markers) {
        const std::int32_t oldest = m_roster.oldest();
        const std::string &name = m_roster.name(oldest);
        if (IsFilterMarker(name)) {
            m_roster.moveToLatest(oldest);
            continue;
        }
        m_api->kepDeleteWpByName(name);
        if (const std::int32_t number = m_table.FindStationRow(name); number > 0) {
            StationRow &row = m_table.row(number);
            // The row is reset only while it still points at this waypoint; a row that has since
            // been given another keeps it.
            if (row.mapWaypoint == oldest) {
                row.mapWaypoint = 0;
                row.kepExplorerId = 0;
                m_table.CellChanged(number, ColKepExplorerId);
            }
        }
        m_roster.release(oldest);
    }
}

void MapOutput::Forget(const StationRow &row)
{
    // Nothing happens unless the roster slot still belongs to this station's name.
    if (!m_roster.holds(row.mapWaypoint) || !EqualFolded(m_roster.name(row.mapWaypoint), row.name))
        return;
    if (KepConnected())
        m_api->kepDeleteWpByName(row.name);
    // The roster slot is freed even when disconnected, since no call to the map program is made
    // then.
    m_roster.release(row.mapWaypoint);
}

void MapOutput::ClearMap()
{
    if (KepConnected())
        m_api->kepClearWPs();
    m_roster.clear();
    // Every row loses its waypoint number, so putOnMap and Forget find no slot left over from
    // before the clear.
    for (std::int32_t number = 1; number <= m_table.count(); ++number)
        m_table.row(number).mapWaypoint = 0;
}

void MapOutput::ClearPushpins()
{
    if (m_mapPointSwitch.isChecked() && m_mapPoint != nullptr)
        m_mapPoint->DeleteAllPushpins();
}

void MapOutput::sendMovingMap(const StationRow &row)
{
    if (!KepConnected())
        return;
    // Each sentence goes twice, as the map program's interface has always been fed: a map program
    // written against it may count on the pair. Ours shows the same position for both.
    BuildRmc(row, m_text);
    m_api->kepSendMMstring(m_text);
    m_api->kepSendMMstring(m_text);
    BuildGga(row, m_text);
    m_api->kepSendMMstring(m_text);
    m_api->kepSendMMstring(m_text);
}

} // namespace kepaprs
