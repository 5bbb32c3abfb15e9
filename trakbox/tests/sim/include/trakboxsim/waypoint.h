#pragma once

#include <optional>
#include <string>

namespace trakboxsim {

// What both simulated receivers store and send; each record type keeps only the part it can hold.
struct Waypoint {
    std::string name;
    std::string comment;
    double latitude = 0.0;          // degrees, north positive
    double longitude = 0.0;         // degrees, east positive
    std::optional<double> altitude; // metres
};

enum class Direction { FromHost, ToHost };

} // namespace trakboxsim
