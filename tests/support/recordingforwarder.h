#pragma once

#include "stations/lineforwarder.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kepaprs::testing {

// One line handed on, with where it was to go.
struct Forwarded {
    std::string line;
    ForwardMode mode = ForwardMode::ClientsOnly;
    int skip = 0;
    bool operator==(const Forwarded &) const = default;
    friend void PrintTo(const Forwarded &f, std::ostream *out)
    {
        *out << '"' << f.line << "\" mode " << static_cast<int>(f.mode) << " skip " << f.skip;
    }
};

// Stands in for the hub: keeps every line a unit hands on, in order.
class RecordingForwarder : public LineForwarder {
public:
    void forwardLine(std::string_view line, ForwardMode mode, int skipIndex) override
    {
        lines.push_back({std::string(line), mode, skipIndex});
    }
    std::vector<Forwarded> lines;
};

} // namespace kepaprs::testing
