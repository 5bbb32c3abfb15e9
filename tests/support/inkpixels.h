#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kepaprs::testing {

// Pictures of symbols compared as masks of their ink: one flag a pixel, row by row.
using InkMask = std::vector<bool>;

inline int InkCount(const InkMask &pixels)
{
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), true));
}

// How many pixels are ink in one mask and not in the other (a pixel only one mask has counts).
inline int InkDiffering(const InkMask &a, const InkMask &b)
{
    const std::size_t common = std::min(a.size(), b.size());
    int differing = static_cast<int>(std::max(a.size(), b.size()) - common);
    for (std::size_t i = 0; i < common; ++i)
        differing += a[i] != b[i];
    return differing;
}

} // namespace kepaprs::testing
