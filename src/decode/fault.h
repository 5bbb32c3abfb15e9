#pragma once

// A run-time fault that ends the decoding of one line. The decoder reports the same numbers and
// texts as the program it replaces, so a trace reads the same; there are only two kinds.
namespace kepaprs {

struct Fault {
    int number = 0;
    const char *description = "";

    explicit operator bool() const { return number != 0; }
};

inline constexpr Fault kInvalidArgument{5, "Invalid procedure call or argument"};
inline constexpr Fault kOverflow{6, "Overflow"};

} // namespace kepaprs
