/*
 * Turns station reports and table clicks into changes to the rows of StationTable and to what
 * MapOutput shows. storePosition finds or adds a row, and first makes room when the table is at
 * its limit. It then writes the fix, texts and colour, and passes the row to the recorder and the
 * map, as mayUpload and the database switch allow. Heard refreshes a known row's time and status.
 * DecayIcons fades colours step by step, so `color` and `freshColor` together tell whether a row
 * has faded. The recorder and detail windows are optional pointers, checked for null before each
 * use.
 */
#include "stations/stationstore.h"

#include "recording/logfile.h"
#include "stations/detailwindows.h"
#include "stations/kepapi.h"
#include "stations/localtime.h"
#include "stations/mapoutput.h"
#include "stations/positionrecorder.h"
#include "stations/stationtable.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kepaprs {

namespace {

// Waypoint numbers above this are not refreshed unless only monitored stations are uploaded.
constexpr std::int32_t kWaypointNumberLimit = 1000;

// Each of the three low bytes (shifts 0, 8 and 16) rises by 10 unless it is already 245 or more,
// so none passes 255. The top byte is dropped because `result` starts at zero. Example: 0x00F0A000
// gives 0x0A, 0xAA and 0xFA, which is 0x00FAAA0A. A colour whose three parts are all at 245 or
// more comes back unchanged, and DecayIcons stops there.
std::uint32_t Faded(std::uint32_t color)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        std::uint32_t part = (color >> shift) & 0xFF;
        if (part < 245)
            part += 10;
        result |= part << shift;
    }
    return result;
}

} // namespace

// The tables, outputs and the three switches are only referenced, and they must outlive the store;
// the decay action is a member and belongs to the store.
StationStore::StationStore(StationTable &table, MapOutput &output, LocalTime &localTime, LogFile &log,
                           const QAction &mnuDatabaseConnect, const QAction &mnuInterfacesMapPoint,
                           const QAction &mnuInterfacesMappointDelay, QObject *parent)
    : QObject(parent), m_table(table), m_output(output), m_localTime(localTime),
      m_databaseSwitch(mnuDatabaseConnect), m_mapPointSwitch(mnuInterfacesMapPoint),
      m_mapPointDelaySwitch(mnuInterfacesMappointDelay), m_decay(QStringLiteral("D&ecaying Icons")),
      m_log(log)
{
    m_decay.setObjectName(QStringLiteral("mnuDecay"));
    m_decay.setCheckable(true);
    // Every Monitor or Track tick made through StationTable::setData arrives at boxClicked after
    // the row's flag already holds the new value.
    connect(&m_table, &StationTable::ButtonClicked, this, &StationStore::boxClicked);
}

std::int32_t StationStore::storePosition(std::string_view callsign, std::int16_t symbolNumber,
                                         const PositionFix &fix, std::string_view description,
                                         std::string_view source, std::string_view rawLine,
                                         std::uint32_t color)
{
    // FindStationRow gives 0 for an unknown callsign, so `number > 0` below means an existing row.
    std::int32_t number = m_table.FindStationRow(callsign);
    // Heard again where it was: everything it says is current, but the position costs the
    // database and the map nothing new, and the map is only refreshed when what it shows changed.
    const bool samePlace = number > 0 && m_table.row(number).latitude == fix.latitude &&
                           m_table.row(number).longitude == fix.longitude;
    // A new or moved station always counts as changed; only a repeat at the same place is compared
    // field by field.
    bool shownChanged = true;
    if (samePlace) {
        const StationRow &existing = m_table.row(number);
        // This comparison must run before the writes further down, which overwrite the line,
        // colour and symbol it reads.
        shownChanged = existing.line() != rawLine || existing.color != color ||
                       existing.symbolTable != fix.symbolTable || existing.symbolCode != fix.symbolCode;
    } else if (number > 0) {
        // A station that moved keeps its row and only takes the report's letter case.
        m_table.SetName(number, callsign);
    } else {
        // If every row is tracked, monitored or a FILTER row, makeRoom removes nothing and the
        // table grows past the limit.
        if (m_table.count() >= m_stationLimit)
            makeRoom();
        // AddRow appends, so the new station's number equals the table's count.
        number = m_table.AddRow(callsign);
    }

    StationRow &row = m_table.row(number);
    PositionFix heard = fix;
    if (samePlace) {
        // The stored coordinates stand: equal to the new ones, though a zero may differ in sign.
        heard.latitude = row.latitude;
        heard.longitude = row.longitude;
    } else {
        // The map symbol number is taken only for a new or moved station; a repeat at the same
        // place keeps the stored one.
        row.symbolNumber = symbolNumber;
        row.hasSymbolNumber = true;
    }
    row.setFix(heard);
    setLastUpdated(row);
    row.dataSource.assign(source);
    row.setTexts(description, rawLine);
    row.color = color;
    // `freshColor` keeps the colour as reported, so Heard can undo any fading DecayIcons applied
    // to `color`.
    row.freshColor = color;
    m_table.RowChanged(number);

    // Uploads wait only when both the MapPoint output and its delay are checked.
    const bool immediate = !(m_mapPointSwitch.isChecked() && m_mapPointDelaySwitch.isChecked());
    if (samePlace) {
        // Returns -1 even when the map was refreshed, and the recorder is never called for a
        // repeat at the same place.
        if (shownChanged && mayUpload(row))
            m_output.Upload(number, immediate);
        return -1;
    }
    // The row is already updated; returning 0 means only the recording and the upload were
    // skipped.
    if (!mayUpload(row))
        return 0;
    // Positions read back from the database are not written into it again.
    if (m_databaseSwitch.isChecked() && source != "Database" && m_recorder != nullptr)
        m_recorder->RecordPosition(row);
    m_output.Upload(number, immediate);
    return number;
}

// Example: ID 1000 passes and ID 1001 passes only while monitor-only upload is checked; a new
// row's ID of 0 always passes.
bool StationStore::mayUpload(const StationRow &row) const
{
    return row.kepExplorerId <= kWaypointNumberLimit || m_output.mnuMonitorUpload()->isChecked();
}

void StationStore::setLastUpdated(StationRow &row) const
{
    // Local time as it was then: a July report replayed in December shows its summer time.
    row.lastUpdated = m_localTime.UtcToLocal(row.dateSerial);
}

void StationStore::Heard(std::string_view callsign, std::string_view status, double stamp, double zoneMinutes)
{
    const std::int32_t number = m_table.FindStationRow(callsign);
    // Heard never adds a station; an unknown callsign is dropped.
    if (number == 0)
        return;
    StationRow &row = m_table.row(number);
    row.dateSerial = UtcDateNumber(stamp, zoneMinutes);
    setLastUpdated(row);
    if (!status.empty())
        row.status.assign(status);
    // Heard is heard: a faded station is fresh again, on the map too.
    const bool faded = row.color != row.freshColor;
    row.color = row.freshColor;
    m_table.RowChanged(number);
    // The map is touched only when the colour really went back, which keeps repeated packets from
    // reuploading.
    if (faded && mayUpload(row))
        m_output.Upload(number, true);
}

void StationStore::makeRoom()
{
    // A hundredth at a time: closing the gaps costs a pass over the table, which a full table
    // should not pay for every new station.
    std::vector<std::pair<double, std::int32_t>> candidates;
    candidates.reserve(static_cast<std::size_t>(m_table.count()));
    for (std::int32_t number = 1; number <= m_table.count(); ++number) {
        const StationRow &row = m_table.row(number);
        // Tracked, monitored and FILTER rows are never candidates for removal.
        if (!row.track && !row.monitor && !row.name.starts_with("FILTER"))
            candidates.emplace_back(row.dateSerial, number);
    }
    // Called only when count >= limit, so the difference is not negative. Example: limit 100000
    // and count 100000 give 0 + 1 + 1000 = 1001 rows; limit 50 gives 1.
    const auto wanted = static_cast<std::size_t>(m_table.count() - m_stationLimit) + 1 +
                        static_cast<std::size_t>(m_stationLimit / 100);
    const std::size_t count = std::min(candidates.size(), wanted);
    if (count == 0)
        return;
    // Pairs order by dateSerial, then by row number, so the first `count` entries are the rows
    // heard longest ago, unsorted among themselves.
    std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count - 1),
                     candidates.end());
    std::vector<bool> remove(static_cast<std::size_t>(m_table.count()), false);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t number = candidates[i].second;
        StationRow &row = m_table.row(number);
        // Map and detail window are released while the row still exists, before compaction.
        m_output.Forget(row);
        if (row.detail > 0 && m_details != nullptr)
            m_details->Release(row.detail);
        // Entry i stands for row i + 1, as RemoveRows expects.
        remove[static_cast<std::size_t>(number - 1)] = true;
    }
    // Row numbers after any removed row shift down from here on.
    m_table.RemoveRows(remove);
    m_evicted += static_cast<std::int64_t>(count);
    if (m_log.isOpen())
        m_log.text("Station table full at")
            .number(m_stationLimit)
            .text("stations: removed")
            .number(static_cast<double>(count))
            .text("heard longest ago,")
            .number(static_cast<double>(m_evicted))
            .text("since the start")
            .endLine();
}

void StationStore::forgetDetails(std::string_view callsign)
{
    const std::int32_t number = m_table.FindStationRow(callsign);
    if (number == 0)
        return;
    StationRow &row = m_table.row(number);
    if (row.detail > 0 && m_details != nullptr)
        m_details->Release(row.detail);
    // Cleared even without detail windows, so the Detail cell reads empty afterwards.
    row.detail = 0;
    m_table.CellChanged(number, ColDetail);
}

void StationStore::boxClicked(int column, std::int32_t number)
{
    if (number < 1 || number > m_table.count())
        return;
    // A Monitor click reaches Upload here and again at the end.
    if (column == ColMonitor)
        m_output.Upload(number, true);
    // Only a newly ticked Track box starts the API and clears the others; unticking just reuploads
    // the row.
    if (column == ColTrack && m_table.row(number).track) {
        if (m_output.KepConnected())
            m_output.kepApi()->kepStartMMapi();
        // At most one station stays tracked. Setting `track` directly emits no ButtonClicked, so
        // this loop does not re-enter boxClicked.
        for (std::int32_t other = 1; other <= m_table.count(); ++other) {
            if (other != number && m_table.row(other).track) {
                m_table.row(other).track = false;
                m_table.CellChanged(other, ColTrack);
            }
        }
    }
    m_output.Upload(number, true);
}

void StationStore::CellClicked(int column, std::int32_t number)
{
    // A click on DateSerial sorts by Last Updated instead; on a data row the column does not
    // matter.
    if (column == ColDateSerial)
        column = ColLastUpdated;
    // Row 0 is the header row.
    if (number == 0) {
        m_table.HeaderClicked(column);
        return;
    }
    OpenStation(number);
}

void StationStore::SelectStation(std::int32_t number)
{
    if (number < 1 || number > m_table.count())
        return;
    // The callsign is set before Upload, so the upload already sees this station as selected.
    m_output.setSelectedCallsign(m_table.row(number).name);
    m_output.Upload(number, true);
}

void StationStore::OpenStation(std::int32_t number)
{
    if (number < 1 || number > m_table.count())
        return;
    if (m_details != nullptr)
        m_details->Display(number);
    // Selected once the window is open: the upload fills it.
    SelectStation(number);
}

void StationStore::DecayIcons()
{
    if (!m_decay.isChecked())
        return;
    for (std::int32_t number = 1; number <= m_table.count(); ++number) {
        StationRow &row = m_table.row(number);
        if (row.name.starts_with("FILTER"))
            continue;
        const std::uint32_t faded = Faded(row.color);
        // An unchanged colour means the row is fully faded, so no redraw or upload follows.
        if (faded == row.color)
            continue;
        row.color = faded;
        // CellChanged on ColColor also redraws the swatch beside the name; `freshColor` stays
        // untouched so Heard can restore it.
        m_table.CellChanged(number, ColColor);
        m_output.Upload(number, true);
    }
}

} // namespace kepaprs
