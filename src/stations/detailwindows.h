#pragma once

#include <cstdint>

namespace kepaprs {

// The details windows of single stations, numbered 1 to 100 in the rows' Detail column.
class DetailWindows {
public:
    virtual ~DetailWindows() = default;
    // Shows the row's latest values in its window number `detail`.
    virtual void Refresh(std::int32_t detail, std::int32_t row) = 0;
    // Opens the row's window, or brings it up to date ("&Dynamic Display").
    virtual void Display(std::int32_t row) = 0;
    // The window number `detail` has closed; its number is free again.
    virtual void Release(std::int32_t detail) = 0;
};

} // namespace kepaprs
