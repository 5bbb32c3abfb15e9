#pragma once

#include <QDate>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kepaprs {

class KepApi;
class LineSink;
class LocalTime;
class PositionDatabase;

// Looking back at recorded traffic: the callsigns heard in a range of local days, their tracks on
// the map (framed in view), every station's latest position, and replays of 15-minute windows as
// if the positions were being received. Replayed lines go through processLine with the source "Database", so
// they update the table and the map like live traffic and are not recorded again. A replayed line
// carries the symbol the station was heard with, where the record kept one.
//
// Windows are local days; the database holds UTC, and each instant converts with the offset in
// force at that instant (a July day looked at in December is still its own 24 local hours, and a
// July record shows its July local time).
class DatabasePlayback {
public:
    static constexpr const char *kSource = "Database";
    static constexpr int kWindowMinutes = 15;
    // The slider counts windows: a small step is one window, a large step three hours.
    static constexpr int kSmallStep = 1;
    static constexpr int kLargeStep = 12;
    static constexpr int kFirstTrack = 1;
    static constexpr int kLastTrack = 75;
    static constexpr double kAltitudeUnknown = -777;

    // Local date numbers: from the first day's midnight to the midnight after the last day.
    struct Window {
        double start = 0;
        double end = 0;
    };

    // `map` answers the map program in use (none while disconnected).
    // `sink` takes the replayed lines with the local time each was heard at.
    DatabasePlayback(PositionDatabase &database, const LocalTime &localTime, std::function<KepApi *()> map,
                     LineSink &sink);

    // An end day before the first day gives an empty window at the first day's start.
    static Window Days(QDate first, QDate last);
    // How many 15-minute windows the days hold; the slider runs from 0 to one less.
    static int WindowCount(const Window &days);
    // Window number `value` (held within the days), in local time. Its start is a whole number of
    // minutes from the first midnight, and its end is exactly the next window's start.
    static Window SliderWindow(const Window &days, int value);

    std::vector<std::string> ListCallsigns(const Window &window);
    // Replays every record of the callsign at that UTC time; how many there were.
    int ReplayPosition(std::string_view callsign, double utcTime);
    void ShowLatestPositions();
    void ReplayWindow(const Window &window);
    void DrawTrack(std::string_view callsign, const Window &window, int track);
    // Tracks the kLastTrack callsigns with the most positions in the window (drawn in list order),
    // and frames them; how many callsigns were left out.
    int TrackAll(const Window &window);
    // Tracks the callsigns from the first track on and frames them; how many found no track.
    int TrackSelected(const Window &window, const std::vector<std::string> &callsigns);

    // The colour of track n: the basic 16-colour palette, index n mod 15.
    static std::uint32_t TrackColor(int track);

private:
    struct Area;

    double utc(double local) const;
    void drawTrack(KepApi &map, std::string_view callsign, const Window &window, int track, Area &area);

    PositionDatabase &m_database;
    const LocalTime &m_localTime;
    std::function<KepApi *()> m_map;
    LineSink &m_sink;
    std::string m_line;
};

} // namespace kepaprs
