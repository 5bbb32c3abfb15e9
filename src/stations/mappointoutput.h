#pragma once

#include <cstdint>

namespace kepaprs {

// The pushpin output that the map output feeds after each plotted station while it is switched on.
class MapPointOutput {
public:
    virtual ~MapPointOutput() = default;
    virtual void PlotPushpin(std::int32_t row) = 0;
    virtual void DeleteAllPushpins() = 0;
};

} // namespace kepaprs
