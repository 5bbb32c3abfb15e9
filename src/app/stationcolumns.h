#pragma once

#include <set>

namespace kepaprs {

class LocalTime;
class StationGrid;

// The columns a person never needs (numbers and texts the program keeps for itself), hidden until
// the header's menu shows them.
std::set<int> StationColumnsHiddenByDefault();

// Gives the grid's columns over the station table their widths, and shows the name first. The
// model keeps its column numbers: only the view's order changes.
void LayOutStationColumns(StationGrid &grid, const LocalTime &localTime);

} // namespace kepaprs
