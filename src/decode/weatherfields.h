#pragma once

#include "stationreport.h"

#include <string_view>

namespace kepaprs {

// Whether `group` is a course and speed "ddd/sss" (digits, or dots or blanks for a value unknown).
bool IsCourseSpeed(std::string_view group);

// Reads a weather station's wind "ddd/sss" into direction and speed; false when `group` is none.
bool ReadWind(std::string_view group, WeatherReport &weather);

// Reads the weather fields `fields` starts with, up to the first group that is none, and returns
// what follows them. With `windFields` (no "ddd/sss" wind before them), "c" and "s" are the wind's
// direction and speed; without, "s" is snowfall.
std::string_view ReadWeatherFields(std::string_view fields, bool windFields, WeatherReport &weather);

} // namespace kepaprs
