#include "memorykepapi.h"

#include "base/numbertext.h"

#include <initializer_list>
#include <utility>
#include <variant>

namespace kepaprs {

namespace {

using Argument = std::variant<double, std::string_view>;

std::string CallText(const char *name, std::initializer_list<Argument> arguments)
{
    std::string text = name;
    text += '(';
    bool first = true;
    for (const Argument &argument : arguments) {
        if (!first)
            text += ',';
        first = false;
        if (const auto *number = std::get_if<double>(&argument))
            AppendGeneralNumber(text, *number);
        else
            text += std::get<std::string_view>(argument);
    }
    text += ')';
    return text;
}

} // namespace

MemoryKepApi::MemoryKepApi(std::int32_t numberLimit, std::size_t callLogLimit, bool keepWaypoints)
    : m_numberLimit(numberLimit), m_callLogLimit(callLogLimit), m_keepWaypoints(keepWaypoints)
{
}

void MemoryKepApi::log(std::string text)
{
    if (logging())
        m_calls.push_back(std::move(text));
}

void MemoryKepApi::doubleClick(double latitude, double longitude)
{
    if (m_doubleClick)
        m_doubleClick(latitude, longitude);
}

void MemoryKepApi::objectClick(std::string_view kind, std::string_view name)
{
    if (m_objectClick)
        m_objectClick(kind, name);
}

void MemoryKepApi::reportPosition(double latitude, double longitude)
{
    if (m_position)
        m_position(latitude, longitude);
}

std::int32_t MemoryKepApi::kepGetApiVersion(std::string &version, std::int32_t &number)
{
    log(CallText("kepGetApiVersion", {}));
    version = "1.0";
    number = static_cast<std::int32_t>(version.size());
    return 1;
}

std::int32_t MemoryKepApi::kepGetKepVersion(std::string &version, std::int32_t &number)
{
    log(CallText("kepGetKepVersion", {}));
    version = m_kepVersion;
    number = static_cast<std::int32_t>(version.size());
    return 1;
}

std::int32_t MemoryKepApi::kepMapDblClickON(DoubleClickHandler handler)
{
    log(CallText("kepMapDblClickON", {}));
    m_doubleClick = std::move(handler);
    return 1;
}

std::int32_t MemoryKepApi::kepObjectClickON(ObjectClickHandler handler)
{
    log(CallText("kepObjectClickON", {}));
    m_objectClick = std::move(handler);
    return 1;
}

std::int32_t MemoryKepApi::kepSendMMpositionON(PositionHandler handler, StoppedHandler stopped)
{
    log(CallText("kepSendMMpositionON", {}));
    if (!m_positionAvailable)
        return 0;
    m_position = std::move(handler);
    m_positionStopped = std::move(stopped);
    return 1;
}

void MemoryKepApi::failPosition()
{
    m_position = nullptr;
    if (const StoppedHandler stopped = std::exchange(m_positionStopped, nullptr))
        stopped();
}

std::int32_t MemoryKepApi::kepSendMMpositionOFF()
{
    log(CallText("kepSendMMpositionOFF", {}));
    m_position = nullptr;
    m_positionStopped = nullptr;
    return 1;
}

std::int32_t MemoryKepApi::kepStartMMapi()
{
    log(CallText("kepStartMMapi", {}));
    m_movingMapStarted = true;
    return 1;
}

std::int32_t MemoryKepApi::kepSendMMstring(std::string_view sentence)
{
    log(CallText("kepSendMMstring", {sentence}));
    if (m_sentences.size() >= m_callLogLimit && !m_sentences.empty())
        m_sentences.erase(m_sentences.begin());
    if (m_callLogLimit > 0)
        m_sentences.emplace_back(sentence);
    return 1;
}

std::int32_t MemoryKepApi::kepDeleteWpByName(std::string_view name)
{
    if (logging())
        log(CallText("kepDeleteWpByName", {name}));
    if (!m_keepWaypoints)
        return 1;
    const auto found = m_waypoints.find(std::string(name));
    if (found == m_waypoints.end())
        return 0;
    if (m_numberLimit == 0)
        m_freeNumbers.push(found->second.number);
    m_waypoints.erase(found);
    return 1;
}

std::int32_t MemoryKepApi::takeNumber()
{
    if (m_numberLimit > 0) {
        const std::int32_t number = m_nextWrapped % m_numberLimit + 1;
        m_nextWrapped = number;
        return number;
    }
    if (!m_freeNumbers.empty()) {
        const std::int32_t number = m_freeNumbers.top();
        m_freeNumbers.pop();
        return number;
    }
    return m_nextNumber++;
}

std::int32_t MemoryKepApi::kepCreateWP(std::string_view name, std::int32_t symbol, double latitude,
                                       double longitude, double altitude, std::uint32_t color,
                                       std::int32_t corner, std::string_view description)
{
    if (logging())
        log(CallText("kepCreateWP", {name, double(symbol), latitude, longitude, altitude, double(color),
                                     double(corner), description}));
    return place(name, latitude, longitude, altitude, color, corner, description);
}

std::int32_t MemoryKepApi::kepCreateReplayWP(std::string_view name, double latitude, double longitude,
                                             double altitude, std::uint32_t color,
                                             std::string_view description, double dateTime)
{
    if (logging())
        log(CallText("kepCreateReplayWP",
                     {name, latitude, longitude, altitude, double(color), description, dateTime}));
    return place(name, latitude, longitude, altitude, color, -1, description);
}

std::int32_t MemoryKepApi::place(std::string_view name, double latitude, double longitude, double altitude,
                                 std::uint32_t color, std::int32_t corner, std::string_view description)
{
    if (!m_keepWaypoints)
        return takeNumber();
    Waypoint &waypoint = m_waypoints[std::string(name)];
    waypoint.number = takeNumber();
    waypoint.latitude = latitude;
    waypoint.longitude = longitude;
    waypoint.altitude = altitude;
    waypoint.color = color;
    waypoint.corner = corner;
    waypoint.description.assign(description);
    waypoint.symbol.clear();
    return waypoint.number;
}

std::int32_t MemoryKepApi::kepSetWPSymbol(std::int32_t waypoint, char table, char code)
{
    const char symbol[] = {table, code};
    if (logging())
        log(CallText("kepSetWPSymbol", {double(waypoint), std::string_view(symbol, 2)}));
    if (!m_keepWaypoints)
        return 1;
    for (auto &[name, kept] : m_waypoints)
        if (kept.number == waypoint) {
            kept.symbol.assign(symbol, 2);
            return 1;
        }
    return 0;
}

std::int32_t MemoryKepApi::kepClearWPs()
{
    log(CallText("kepClearWPs", {}));
    m_waypoints.clear();
    m_freeNumbers = {};
    m_nextNumber = 1;
    return 1;
}

std::int32_t MemoryKepApi::kepClearAllTracks()
{
    log(CallText("kepClearAllTracks", {}));
    return 1;
}

std::int32_t MemoryKepApi::kepShowAllTracks()
{
    log(CallText("kepShowAllTracks", {}));
    return 1;
}

std::int32_t MemoryKepApi::kepRefreshMap()
{
    log(CallText("kepRefreshMap", {}));
    return 1;
}

std::int32_t MemoryKepApi::kepZoomToArea(double north, double west, double south, double east)
{
    log(CallText("kepZoomToArea", {north, west, south, east}));
    return 1;
}

std::int32_t MemoryKepApi::kepClearTrack(std::int32_t track)
{
    log(CallText("kepClearTrack", {double(track)}));
    return 1;
}

std::int32_t MemoryKepApi::kepShowTrack(std::int32_t track)
{
    log(CallText("kepShowTrack", {double(track)}));
    return 1;
}

std::int32_t MemoryKepApi::kepSetTrackDescription(std::int32_t track, std::string_view description)
{
    log(CallText("kepSetTrackDescription", {double(track), description}));
    return 1;
}

std::int32_t MemoryKepApi::kepSetTrackColor(std::int32_t track, std::uint32_t color)
{
    log(CallText("kepSetTrackColor", {double(track), double(color)}));
    return 1;
}

std::int32_t MemoryKepApi::kepCreateTrackPoint(std::int32_t track, std::int32_t unused, double latitude,
                                               double longitude, double altitude, double dateTime)
{
    log(CallText("kepCreateTrackPoint",
                 {double(track), double(unused), latitude, longitude, altitude, dateTime}));
    return 1;
}

} // namespace kepaprs
