#pragma once

#include "stations/kepapi.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

namespace kepaprs {

// A map program that only remembers: the waypoints it holds, the moving-map sentences, and (up
// to a limit) every call made, in order. Tests read what the program asked for; benchmarks use
// it as a map program that costs next to nothing.
class MemoryKepApi : public KepApi {
public:
    struct Waypoint {
        std::int32_t number = 0;
        double latitude = 0;
        double longitude = 0;
        double altitude = 0;
        std::uint32_t color = 0;
        std::int32_t corner = 0;
        std::string description;
        std::string symbol; // table and code characters, empty for none
    };

    // Waypoint numbers are the lowest free number from 1; with a `numberLimit` they wrap within
    // 1..numberLimit. `callLogLimit` bounds the call log (0 keeps none). Without `keepWaypoints`
    // only numbers are handed out, for measuring the program rather than this stand-in.
    explicit MemoryKepApi(std::int32_t numberLimit = 0, std::size_t callLogLimit = 100000,
                          bool keepWaypoints = true);

    // "name(arg,arg,...)" per call, numbers in general format, texts as they were passed.
    const std::vector<std::string> &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    const std::unordered_map<std::string, Waypoint> &waypoints() const { return m_waypoints; }
    // The sentences sent to the moving map, the latest ones up to the call log limit.
    const std::vector<std::string> &movingMapSentences() const { return m_sentences; }
    bool movingMapStarted() const { return m_movingMapStarted; }
    void setKepVersion(std::string version) { m_kepVersion = std::move(version); }

    // Invoke the registered callbacks as the map would on a user's action.
    void doubleClick(double latitude, double longitude);
    void objectClick(std::string_view kind, std::string_view name);
    void reportPosition(double latitude, double longitude);
    // The map's GPS fails: reports stop and the caller is told.
    void failPosition();
    bool positionReportsOn() const { return static_cast<bool>(m_position); }
    // Whether kepSendMMpositionON succeeds.
    void setPositionAvailable(bool available) { m_positionAvailable = available; }

    std::int32_t kepGetApiVersion(std::string &version, std::int32_t &number) override;
    std::int32_t kepGetKepVersion(std::string &version, std::int32_t &number) override;
    std::int32_t kepMapDblClickON(DoubleClickHandler handler) override;
    std::int32_t kepObjectClickON(ObjectClickHandler handler) override;
    std::int32_t kepSendMMpositionON(PositionHandler handler, StoppedHandler stopped) override;
    std::int32_t kepSendMMpositionOFF() override;
    std::int32_t kepStartMMapi() override;
    std::int32_t kepSendMMstring(std::string_view sentence) override;
    std::int32_t kepDeleteWpByName(std::string_view name) override;
    std::int32_t kepCreateWP(std::string_view name, std::int32_t symbol, double latitude, double longitude,
                             double altitude, std::uint32_t color, std::int32_t corner,
                             std::string_view description) override;
    std::int32_t kepClearWPs() override;
    std::int32_t kepCreateReplayWP(std::string_view name, double latitude, double longitude, double altitude,
                                   std::uint32_t color, std::string_view description,
                                   double dateTime) override;
    std::int32_t kepClearAllTracks() override;
    std::int32_t kepShowAllTracks() override;
    std::int32_t kepRefreshMap() override;
    std::int32_t kepZoomToArea(double north, double west, double south, double east) override;
    std::int32_t kepClearTrack(std::int32_t track) override;
    std::int32_t kepShowTrack(std::int32_t track) override;
    std::int32_t kepSetTrackDescription(std::int32_t track, std::string_view description) override;
    std::int32_t kepSetTrackColor(std::int32_t track, std::uint32_t color) override;
    std::int32_t kepCreateTrackPoint(std::int32_t track, std::int32_t unused, double latitude,
                                     double longitude, double altitude, double dateTime) override;
    std::int32_t kepSetWPSymbol(std::int32_t waypoint, char table, char code) override;

private:
    void log(std::string text);
    bool logging() const { return m_calls.size() < m_callLogLimit; }
    std::int32_t takeNumber();
    // A new number for the waypoint, held under its name while waypoints are kept.
    std::int32_t place(std::string_view name, double latitude, double longitude, double altitude,
                       std::uint32_t color, std::int32_t corner, std::string_view description);

    std::int32_t m_numberLimit;
    std::size_t m_callLogLimit;
    bool m_keepWaypoints;
    std::vector<std::string> m_calls;
    std::unordered_map<std::string, Waypoint> m_waypoints;
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> m_freeNumbers;
    std::int32_t m_nextNumber = 1;
    std::vector<std::string> m_sentences;
    std::string m_kepVersion = "1.05";
    bool m_movingMapStarted = false;
    DoubleClickHandler m_doubleClick;
    ObjectClickHandler m_objectClick;
    PositionHandler m_position;
    StoppedHandler m_positionStopped;
    bool m_positionAvailable = true;
    std::int32_t m_nextWrapped = 0;
};

} // namespace kepaprs
