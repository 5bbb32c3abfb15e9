#include "stations/databaseplayback.h"

#include "decode/coordinates.h"
#include "recording/positiondatabase.h"
#include "stations/kepapi.h"
#include "stations/linesink.h"
#include "stations/localtime.h"
#include "stations/stationrow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <utility>

namespace kepaprs {

// What the drawn tracks cover, to frame them on the map.
struct DatabasePlayback::Area {
    bool empty = true;
    double north = 0;
    double west = 0;
    double south = 0;
    double east = 0;

    void add(double latitude, double longitude)
    {
        if (empty) {
            north = south = latitude;
            west = east = longitude;
            empty = false;
            return;
        }
        north = std::max(north, latitude);
        south = std::min(south, latitude);
        west = std::min(west, longitude);
        east = std::max(east, longitude);
    }
};

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr char kOldSymbolTable = '/';
constexpr char kOldSymbolCode = '-';
constexpr char kWeatherSymbolCode = '_';

// A number as three digits at least, rounded; a minus sign before them.
void AppendThreeDigits(std::string &out, double value)
{
    const long rounded = std::isfinite(value) ? std::lround(value) : 0;
    if (rounded < 0)
        out += '-';
    const std::string digits = std::to_string(std::labs(rounded));
    out.append(digits.size() < 3 ? 3 - digits.size() : 0, '0');
    out += digits;
}

} // namespace

DatabasePlayback::DatabasePlayback(PositionDatabase &database, const LocalTime &localTime,
                                   std::function<KepApi *()> map, LineSink &sink)
    : m_database(database), m_localTime(localTime), m_map(std::move(map)), m_sink(sink)
{
}

DatabasePlayback::Window DatabasePlayback::Days(QDate first, QDate last)
{
    const double start = ToDateNumber(QDateTime(first, QTime(0, 0), Qt::UTC));
    const double end = ToDateNumber(QDateTime(last.addDays(1), QTime(0, 0), Qt::UTC));
    return {start, std::max(end, start)};
}

int DatabasePlayback::WindowCount(const Window &days)
{
    // Midnights are whole date numbers, so the span is a whole number of days.
    const double windows = std::round((days.end - days.start) * (kMinutesPerDay / kWindowMinutes));
    return static_cast<int>(std::clamp(windows, 0.0, double(std::numeric_limits<int>::max())));
}

DatabasePlayback::Window DatabasePlayback::SliderWindow(const Window &days, int value)
{
    const int last = WindowCount(days) - 1;
    if (last < 0)
        return {days.start, days.start};
    // Counted in whole minutes, so every start falls on its quarter hour and both ends of
    // neighbouring windows come from the same sum.
    const std::int64_t minutes = std::int64_t{std::clamp(value, 0, last)} * kWindowMinutes;
    return {days.start + static_cast<double>(minutes) / kMinutesPerDay,
            days.start + static_cast<double>(minutes + kWindowMinutes) / kMinutesPerDay};
}

double DatabasePlayback::utc(double local) const
{
    return m_localTime.LocalToUtc(local);
}

std::uint32_t DatabasePlayback::TrackColor(int track)
{
    static constexpr std::array<std::uint32_t, 16> kPalette = {
        RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
        RGB(128, 0, 0),     RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
        RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255),
    };
    return kPalette[static_cast<std::size_t>(std::abs(track % 15))];
}

std::vector<std::string> DatabasePlayback::ListCallsigns(const Window &window)
{
    return m_database.callsignsBetween(utc(window.start), utc(window.end));
}

int DatabasePlayback::ReplayPosition(std::string_view callsign, double utcTime)
{
    const std::vector<PositionRecord> records = m_database.recordsAt(callsign, utcTime);
    for (const PositionRecord &record : records) {
        // Records made before symbols were kept show the symbol replays always gave them.
        const bool symbol = record.fix.symbolTable != 0 && record.fix.symbolCode != 0;
        m_line = record.callsign;
        m_line += ">APRS:!";
        m_line += FormatCoordinate(record.fix.latitude, true);
        m_line += symbol ? record.fix.symbolTable : kOldSymbolTable;
        m_line += FormatCoordinate(record.fix.longitude, false);
        m_line += symbol ? record.fix.symbolCode : kOldSymbolCode;
        // After a weather station's symbol the same digits are wind, which the record does not hold.
        if (!symbol || record.fix.symbolCode != kWeatherSymbolCode) {
            AppendThreeDigits(m_line, record.fix.course);
            m_line += '/';
            AppendThreeDigits(m_line, record.fix.speed);
        }
        // Heard then: its local time with the offset of that day.
        const int bias = m_localTime.UtcBiasAt(record.fix.utc());
        m_sink.processLine(m_line, kSource, record.fix.utc() - bias / 1440.0, bias);
    }
    return static_cast<int>(records.size());
}

void DatabasePlayback::ShowLatestPositions()
{
    for (const auto &[callsign, time] : m_database.latestTimes())
        ReplayPosition(callsign, time);
}

void DatabasePlayback::ReplayWindow(const Window &window)
{
    for (const auto &[callsign, time] : m_database.callsignTimesBetween(utc(window.start), utc(window.end)))
        ReplayPosition(callsign, time);
}

void DatabasePlayback::DrawTrack(std::string_view callsign, const Window &window, int track)
{
    KepApi *map = m_map();
    if (map == nullptr)
        return;
    Area area;
    drawTrack(*map, callsign, window, track, area);
}

void DatabasePlayback::drawTrack(KepApi &map, std::string_view callsign, const Window &window, int track,
                                 Area &area)
{
    if (track > kLastTrack)
        return;
    const std::vector<PositionRecord> records =
        m_database.trackBetween(callsign, utc(window.start), utc(window.end));
    map.kepClearTrack(track);
    map.kepSetTrackDescription(track, "Tracking " + std::string(callsign));
    map.kepSetTrackColor(track, TrackColor(track));
    for (const PositionRecord &record : records) {
        // A zero coordinate is a position never heard, not a point off Africa.
        if (record.fix.latitude == 0 || record.fix.longitude == 0)
            continue;
        map.kepCreateTrackPoint(track, 0, record.fix.latitude, record.fix.longitude, kAltitudeUnknown,
                                record.fix.utc());
        area.add(record.fix.latitude, record.fix.longitude);
    }
    map.kepShowTrack(track);
}

int DatabasePlayback::TrackAll(const Window &window)
{
    // A busy day holds far more callsigns than tracks, most of them heard once; the ones that
    // moved most are the ones worth a line. The counts come in list order, so ties keep it, and
    // the chosen ones are drawn in it.
    std::vector<std::pair<std::string, int>> counts =
        m_database.positionCountsBetween(utc(window.start), utc(window.end));
    const auto tracks = static_cast<std::size_t>(kLastTrack - kFirstTrack + 1);
    std::vector<std::size_t> chosen(counts.size());
    std::iota(chosen.begin(), chosen.end(), std::size_t{0});
    if (chosen.size() > tracks) {
        std::stable_sort(chosen.begin(), chosen.end(),
                         [&](std::size_t a, std::size_t b) { return counts[a].second > counts[b].second; });
        chosen.resize(tracks);
        std::sort(chosen.begin(), chosen.end());
    }
    std::vector<std::string> callsigns;
    callsigns.reserve(chosen.size());
    for (const std::size_t i : chosen)
        callsigns.push_back(std::move(counts[i].first));
    return TrackSelected(window, callsigns) + static_cast<int>(counts.size() - callsigns.size());
}

int DatabasePlayback::TrackSelected(const Window &window, const std::vector<std::string> &callsigns)
{
    const std::size_t tracks = kLastTrack - kFirstTrack + 1;
    const int leftOut = callsigns.size() > tracks ? static_cast<int>(callsigns.size() - tracks) : 0;
    KepApi *map = m_map();
    if (map == nullptr)
        return leftOut;
    map->kepClearAllTracks();
    Area area;
    int track = kFirstTrack;
    for (const std::string &callsign : callsigns) {
        if (track > kLastTrack)
            break;
        drawTrack(*map, callsign, window, track++, area);
    }
    map->kepShowAllTracks();
    if (!area.empty)
        map->kepZoomToArea(area.north, area.west, area.south, area.east);
    map->kepRefreshMap();
    return leftOut;
}

} // namespace kepaprs
