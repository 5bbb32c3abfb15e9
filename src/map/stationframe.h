#pragma once

#include "map/mapscene.h"

#include <QRectF>

#include <cstddef>
#include <optional>

namespace kepaprs {

// Stations placed this long ago or less count as heard lately.
inline constexpr qint64 kFrameRecentMs = 60 * 60 * 1000;
// Below this many stations every one is framed: too few to tell which are out of the way.
inline constexpr std::size_t kFrameEveryStationBelow = 5;
// The share of stations, farthest from the middle of them, that may be left out of the frame.
inline constexpr double kFrameStrayShare = 0.05;
// ...but only when they lie this many times farther out than the farthest station kept; stations
// spread evenly over a region all stay in.
inline constexpr double kFrameStrayReach = 2;
// The least a frame spans, so a lone station is shown among its neighbouring towns rather than
// at the level of its street.
inline constexpr double kFrameMinimumMetres = 20000;

// The part of the world, in world coordinates, that frames the stations: those placed within
// kFrameRecentMs of `now` (every one when none was), less the few that stray far from the others.
// None when there is no station; filter corners are marks, not stations. A group of stations
// astride the date line gets a box that runs past the edge of the world rather than round it.
std::optional<QRectF> FrameStations(const MapScene &scene, qint64 now);

} // namespace kepaprs
