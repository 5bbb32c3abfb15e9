#pragma once

#include "stations/linesink.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kepaprs::testing {

// Stands in for processLine: keeps every line it is given and its source, and rewrites what it was
// given as processLine does, so a unit that passes on its own copy can be told from one that does
// not.
class RecordingSink : public LineSink {
public:
    RecordingSink() = default;
    explicit RecordingSink(std::string rewriting) : rewrite(std::move(rewriting)) {}

    void processLine(std::string &line, std::string_view source, double = 0, int = 0) override
    {
        lines.push_back(line);
        sources.emplace_back(source);
        if (!rewrite.empty())
            line = rewrite;
    }
    bool GavePosition() const override { return givesPosition; }

    std::string rewrite;
    bool givesPosition = true;
    std::vector<std::string> lines;
    std::vector<std::string> sources;
};

} // namespace kepaprs::testing
