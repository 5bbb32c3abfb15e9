#pragma once

#include <cstddef>

namespace kepaprs {

// The most bytes WriteRoundTripNumber writes ("-2.2250738585072014e-308" is 24).
inline constexpr std::size_t kRoundTripNumberBytes = 32;

// Writes the shortest text that reads back as exactly `value`, the form std::to_chars gives
// without a format ("0.5", "-121.16966666666667", "1e+16"), and returns its end. `out` has room
// for kRoundTripNumberBytes.
char *WriteRoundTripNumber(char *out, double value);

} // namespace kepaprs
