#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kepaprs {

// The calls the program makes into the moving-map program, under the map program's own names.
// Texts are bytes; coordinates signed decimal degrees (negative south and west); altitudes in
// feet, -777 for none; colours 32-bit RGB with red in the low byte. Callbacks run on the thread
// that owns the map.
class KepApi {
public:
    using DoubleClickHandler = std::function<void(double latitude, double longitude)>;
    using ObjectClickHandler = std::function<void(std::string_view kind, std::string_view name)>;
    using PositionHandler = std::function<void(double latitude, double longitude)>;
    using StoppedHandler = std::function<void()>;

    virtual ~KepApi() = default;

    virtual std::int32_t kepGetApiVersion(std::string &version, std::int32_t &number) = 0;
    // A numeric value of the text below 1.05, or none, means the map program is not running.
    virtual std::int32_t kepGetKepVersion(std::string &version, std::int32_t &number) = 0;
    virtual std::int32_t kepMapDblClickON(DoubleClickHandler handler) = 0;
    // A click on a waypoint gives the kind "wp_click" and the waypoint's name.
    virtual std::int32_t kepObjectClickON(ObjectClickHandler handler) = 0;
    // Position reports from the map's own GPS until kepSendMMpositionOFF; `stopped` is told when
    // they stop on their own (the receiver failed), so the caller's switch can show it.
    virtual std::int32_t kepSendMMpositionON(PositionHandler handler, StoppedHandler stopped) = 0;
    virtual std::int32_t kepSendMMpositionOFF() = 0;
    virtual std::int32_t kepStartMMapi() = 0;
    virtual std::int32_t kepSendMMstring(std::string_view sentence) = 0;

    virtual std::int32_t kepDeleteWpByName(std::string_view name) = 0;
    // Returns the new waypoint's number. `corner` is 0 for a geographic filter marker and -1 for
    // a station; `symbol` is passed as -1 (kepSetWPSymbol gives the APRS symbol).
    virtual std::int32_t kepCreateWP(std::string_view name, std::int32_t symbol, double latitude,
                                     double longitude, double altitude, std::uint32_t color,
                                     std::int32_t corner, std::string_view description) = 0;
    virtual std::int32_t kepClearWPs() = 0;
    // A station's waypoint at a position replayed from recorded traffic, heard at `dateTime` (UTC,
    // days since 30 December 1899); returns its number as kepCreateWP does. A map program that
    // draws where stations have been keeps replayed positions on a trail of their own, in the
    // order they were heard, apart from the trail of live reports. One that does not makes the
    // waypoint as any station's.
    virtual std::int32_t kepCreateReplayWP(std::string_view name, double latitude, double longitude,
                                           double altitude, std::uint32_t color, std::string_view description,
                                           double /*dateTime*/)
    {
        return kepCreateWP(name, -1, latitude, longitude, altitude, color, -1, description);
    }

    virtual std::int32_t kepClearAllTracks() = 0;
    virtual std::int32_t kepShowAllTracks() = 0;
    virtual std::int32_t kepRefreshMap() = 0;
    // Centres and zooms the map so that the area from north-west to south-east is in view.
    virtual std::int32_t kepZoomToArea(double north, double west, double south, double east) = 0;
    virtual std::int32_t kepClearTrack(std::int32_t track) = 0;
    virtual std::int32_t kepShowTrack(std::int32_t track) = 0;
    virtual std::int32_t kepSetTrackDescription(std::int32_t track, std::string_view description) = 0;
    virtual std::int32_t kepSetTrackColor(std::int32_t track, std::uint32_t color) = 0;
    virtual std::int32_t kepCreateTrackPoint(std::int32_t track, std::int32_t unused, double latitude,
                                             double longitude, double altitude, double dateTime) = 0;

    // The area the map shows now, the mirror of kepZoomToArea: latitudes between -90 and 90,
    // longitudes between -180 and 180, west greater than east where the view crosses the date
    // line, and -180 to 180 where it shows the whole width of the earth. False from a map program
    // that cannot tell.
    virtual bool kepGetMapArea(double & /*north*/, double & /*west*/, double & /*south*/, double & /*east*/)
    {
        return false;
    }

    // Gives a waypoint the APRS symbol of its station (table and code characters as the packet
    // has them). A map program that draws no symbols keeps its dots and answers 0.
    virtual std::int32_t kepSetWPSymbol(std::int32_t /*waypoint*/, char /*table*/, char /*code*/)
    {
        return 0;
    }
};

} // namespace kepaprs
