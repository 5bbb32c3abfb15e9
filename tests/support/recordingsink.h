#pragma once

#include "stations/linesink.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kepaprs::testing {

// Stands in for Processline: keeps every line it is given and its source, turns down the lines
// that hold `refused` (none when empty) or all of them when told, and rewrites what it was given
// as Processline does, so a unit that passes on its own copy can be told from one that does not.
class RecordingSink : public LineSink {
public:
    RecordingSink() = default;
    RecordingSink(std::string refusing, std::string rewriting)
        : refused(std::move(refusing)), rewrite(std::move(rewriting))
    {
    }

    bool Processline(std::string &line, std::string_view source, double = 0, int = 0) override
    {
        lines.push_back(line);
        sources.emplace_back(source);
        const bool accepted = !refuseAll && (refused.empty() || line.find(refused) == std::string::npos);
        if (!rewrite.empty())
            line = rewrite;
        return accepted;
    }
    bool GavePosition() const override { return givesPosition; }

    std::string refused;
    std::string rewrite;
    bool refuseAll = false;
    bool givesPosition = true;
    std::vector<std::string> lines;
    std::vector<std::string> sources;
};

} // namespace kepaprs::testing
