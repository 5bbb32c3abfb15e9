#include "stations/databaseplayback.h"

#include "decode/coordinates.h"
#include "recording/positiondatabase.h"
#include "stations/kepapi.h"
#include "stations/localtime.h"
#include "stations/stationrow.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace kepaprs {

namespace {

constexpr double kWindowDays = 1.0 / 96; // 15 minutes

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
                                   std::function<KepApi *()> map, Replay replay)
    : m_database(database), m_localTime(localTime), m_map(std::move(map)), m_replay(std::move(replay))
{
}

DatabasePlayback::Window DatabasePlayback::Days(QDate first, QDate last)
{
    const double start = LocalTime::ToDateNumber(QDateTime(first, QTime(0, 0), Qt::UTC));
    const double end = LocalTime::ToDateNumber(QDateTime(last.addDays(1), QTime(0, 0), Qt::UTC));
    return {start, std::max(end, start)};
}

int DatabasePlayback::SmallStep(const Window &days)
{
    const double span = days.end - days.start;
    if (span <= 0)
        return 1;
    return std::max(1, static_cast<int>(std::lround(kSliderRange * kWindowDays / span)));
}

DatabasePlayback::Window DatabasePlayback::SliderWindow(const Window &days, int value)
{
    const double t0 = days.start + static_cast<double>(value) / kSliderRange * (days.end - days.start);
    return {t0, t0 + kWindowDays};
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
        m_line = record.callsign;
        m_line += ">APRS:!";
        m_line += FormatCoordinate(record.latitude, true);
        m_line += '/';
        m_line += FormatCoordinate(record.longitude, false);
        m_line += '-';
        AppendThreeDigits(m_line, record.heading);
        m_line += '/';
        AppendThreeDigits(m_line, record.speed);
        // Heard then: its local time with the offset of that day.
        const int bias = m_localTime.UtcBiasAt(record.time);
        m_replay(m_line, kSource, record.time - bias / 1440.0, bias);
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
    if (map == nullptr || track > kLastTrack)
        return;
    const std::vector<PositionRecord> records =
        m_database.trackBetween(callsign, utc(window.start), utc(window.end));
    map->kepClearTrack(track);
    map->kepSetTrackDescription(track, "Tracking " + std::string(callsign));
    map->kepSetTrackColor(track, TrackColor(track));
    for (const PositionRecord &record : records) {
        // A zero coordinate is a position never heard, not a point off Africa.
        if (record.latitude == 0 || record.longitude == 0)
            continue;
        map->kepCreateTrackPoint(track, 0, record.latitude, record.longitude, kAltitudeUnknown, record.time);
    }
    map->kepShowTrack(track);
}

void DatabasePlayback::TrackAll(const Window &window)
{
    TrackSelected(window, ListCallsigns(window));
}

void DatabasePlayback::TrackSelected(const Window &window, const std::vector<std::string> &callsigns)
{
    KepApi *map = m_map();
    if (map == nullptr)
        return;
    map->kepClearAllTracks();
    int track = kFirstTrack;
    for (const std::string &callsign : callsigns)
        DrawTrack(callsign, window, track++);
    map->kepShowAllTracks();
    map->kepRefreshMap();
}

} // namespace kepaprs
