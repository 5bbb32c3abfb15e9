#pragma once

#include "trakboxsim/waypoint.h"

#include <istream>
#include <vector>

namespace trakboxsim {

// One waypoint a line: NAME,LATITUDE,LONGITUDE[,ALTITUDE[,COMMENT]], degrees and metres; the
// comment is the rest of the line and may hold commas; an empty altitude means none. Blank lines
// and lines starting with "#" are skipped. Throws std::invalid_argument on a malformed line.
std::vector<Waypoint> readWaypointList(std::istream &in);

} // namespace trakboxsim
