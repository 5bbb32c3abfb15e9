#pragma once

#include <cstddef>

namespace kepaprs {

// The room WriteRoundTripNumber needs: its longest text is 24 bytes ("-2.2250738585072014e-308"),
// and it may write a few bytes past the end of a shorter one, in a block.
inline constexpr std::size_t kRoundTripNumberBytes = 40;

// Writes the shortest text that reads back as exactly `value`, the form std::to_chars gives
// without a format ("0.5", "-121.16966666666667", "1e+16"), and returns its end. `out` has room
// for kRoundTripNumberBytes.
char *WriteRoundTripNumber(char *out, double value);

} // namespace kepaprs
