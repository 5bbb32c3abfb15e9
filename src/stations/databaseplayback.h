#pragma once

#include <QDate>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kepaprs {

class KepApi;
class LocalTime;
class PositionDatabase;

// Looking back at recorded traffic: the callsigns heard in a range of local days, their tracks on
// the map, every station's latest position, and replays of 15-minute windows as if the positions
// were being received. Replayed lines go through Processline with the source "Database", so they
// update the table and the map like live traffic and are not recorded again.
//
// Windows are local days; the database holds UTC, and each instant converts with the offset in
// force at that instant (a July day looked at in December is still its own 24 local hours, and a
// July record shows its July local time).
class DatabasePlayback {
public:
    // Processline: the line, its source, a local time stamp and its zone (UTC minus local, minutes).
    using Replay =
        std::function<bool(std::string &line, std::string_view source, double stamp, int zoneMinutes)>;

    static constexpr const char *kSource = "Database";
    static constexpr int kSliderRange = 32768;
    static constexpr int kFirstTrack = 1;
    static constexpr int kLastTrack = 75;
    static constexpr double kAltitudeUnknown = -777;

    // Local date numbers: from the first day's midnight to the midnight after the last day.
    struct Window {
        double start = 0;
        double end = 0;
    };

    // `map` answers the map program in use (none while disconnected).
    DatabasePlayback(PositionDatabase &database, const LocalTime &localTime, std::function<KepApi *()> map,
                     Replay replay);

    static Window Days(QDate first, QDate last);
    // The slider: one small step is 15 minutes of the window, one large step 3 hours.
    static int SmallStep(const Window &days);
    static int LargeStep(const Window &days) { return 12 * SmallStep(days); }
    // The 15 minutes the slider's value stands for, in local time.
    static Window SliderWindow(const Window &days, int value);

    std::vector<std::string> ListCallsigns(const Window &window);
    // Replays every record of the callsign at that UTC time; how many there were.
    int ReplayPosition(std::string_view callsign, double utcTime);
    void ShowLatestPositions();
    void ReplayWindow(const Window &window);
    void DrawTrack(std::string_view callsign, const Window &window, int track);
    void TrackAll(const Window &window);
    void TrackSelected(const Window &window, const std::vector<std::string> &callsigns);

    // The colour of track n: the basic 16-colour palette, index n mod 15.
    static std::uint32_t TrackColor(int track);

private:
    double utc(double local) const;

    PositionDatabase &m_database;
    const LocalTime &m_localTime;
    std::function<KepApi *()> m_map;
    Replay m_replay;
    std::string m_line;
};

} // namespace kepaprs
