#pragma once

#include "stations/lineforwarder.h"

#include <functional>
#include <string_view>

namespace kepaprs::bench {

// Stands in for the hub: counts the lines a link hands on and says when a target is reached, so a
// benchmark can stop its clock when the last line is through.
class CountingForwarder : public LineForwarder {
public:
    void forwardLine(std::string_view, ForwardMode, int) override
    {
        if (++lines == target && done)
            done();
    }
    long lines = 0;
    long target = -1;
    std::function<void()> done;
};

} // namespace kepaprs::bench
