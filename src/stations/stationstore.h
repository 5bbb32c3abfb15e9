#pragma once

#include "base/positionfix.h"

#include <QAction>
#include <QObject>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace kepaprs {

class DetailWindows;
class LocalTime;
class LogFile;
class MapOutput;
class PositionRecorder;
struct StationRow;
class StationTable;

// Inserting and updating stations, and what the user does to the table: check boxes, cell and
// header clicks, closing a details window; and the fading of station colours with age.
class StationStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::int32_t kDefaultStationLimit = 100000;

    // The three switches are owned by the position database and the pushpin output.
    StationStore(StationTable &table, MapOutput &output, LocalTime &localTime, LogFile &log,
                 const QAction &mnuDatabaseConnect, const QAction &mnuInterfacesMapPoint,
                 const QAction &mnuInterfacesMappointDelay, QObject *parent = nullptr);

    // The most stations the table holds. A new station past it first makes room: the stations
    // heard longest ago go, a hundredth of the limit at a time, but never a tracked or monitored
    // one nor a filter corner. Each time is said in the log.
    void setStationLimit(std::int32_t stations) { m_stationLimit = std::max<std::int32_t>(stations, 1); }
    std::int32_t stationLimit() const { return m_stationLimit; }
    // How many stations made room for others since the start.
    std::int64_t evicted() const { return m_evicted; }

    QAction *mnuDecay() { return &m_decay; }
    StationTable &table() { return m_table; }
    void setRecorder(PositionRecorder *recorder) { m_recorder = recorder; }
    void setDetailWindows(DetailWindows *windows) { m_details = windows; }

    // Finds or adds the station's row, writes the fix into it, records it and puts it on the map.
    // Returns the row after a full update, -1 when the fix is at exactly the stored position (the
    // row takes the report's time, texts, colour, motion and symbol, and the map is refreshed only
    // when what it shows changed; nothing is recorded), 0 when the update stopped before recording
    // and the map. `symbolNumber` is the map's symbol for the station; the fix's APRS symbol is
    // kept with the row.
    std::int32_t storePosition(std::string_view callsign, std::int16_t symbolNumber, const PositionFix &fix,
                               std::string_view description, std::string_view source,
                               std::string_view rawLine, std::uint32_t color);

    // A packet without a position from a station in the table: it was heard then (`stamp` and
    // `zoneMinutes` as in a PositionFix), and a status report's text, when not empty, is its
    // latest status. Stations are only added by positions.
    void Heard(std::string_view callsign, std::string_view status, double stamp, double zoneMinutes);

    // A details window closed: the station no longer names it.
    void forgetDetails(std::string_view callsign);
    // A Monitor (2) or Track (3) box of a row was clicked; the table holds the new value.
    void boxClicked(int column, std::int32_t row);
    // A click on a data row: the station becomes the selected one and is put on the map.
    void SelectStation(std::int32_t row);
    // The station's details window opens (or is refreshed), as well as being selected.
    void OpenStation(std::int32_t row);
    // The cell action, with row 0 for the header row: a header sorts by its column, a data row
    // opens its station.
    void CellClicked(int column, std::int32_t row);
    // One pass of the decay timer: every station but the filter markers fades one step towards
    // white while "D&ecaying Icons" is checked.
    void DecayIcons();

private:
    void makeRoom();
    // Whether the station's waypoint may be refreshed: numbers past the map's limit only while
    // only monitored stations are uploaded.
    bool mayUpload(const StationRow &row) const;
    // The local time shown for the row's UTC time.
    void setLastUpdated(StationRow &row) const;

    StationTable &m_table;
    MapOutput &m_output;
    LocalTime &m_localTime;
    const QAction &m_databaseSwitch;
    const QAction &m_mapPointSwitch;
    const QAction &m_mapPointDelaySwitch;
    QAction m_decay;
    PositionRecorder *m_recorder = nullptr;
    DetailWindows *m_details = nullptr;
    LogFile &m_log;
    std::int32_t m_stationLimit = kDefaultStationLimit;
    std::int64_t m_evicted = 0;
};

} // namespace kepaprs
