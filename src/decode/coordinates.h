#pragma once

#include <string>
#include <string_view>

namespace kepaprs {

// Signed decimal degrees of a degrees/minutes/seconds triple. The sign is the sign of the degrees,
// negative zero included: a southern or western coordinate within the first degree stays negative.
double CoordinateToDecimal(double degrees, double minutes, double seconds);

// APRS position text of decimal degrees: DDMM.hhN / DDMM.hhS for a latitude, DDDMM.hhE /
// DDDMM.hhW for a longitude. Zero counts as south or west.
std::string FormatCoordinate(double value, bool latitude);

// The text with every "," replaced by ".".
std::string CommaToPoint(std::string_view text);

// Removes every carriage return and line feed from the text in place, and returns it.
std::string &StripCrLf(std::string &text);

} // namespace kepaprs
