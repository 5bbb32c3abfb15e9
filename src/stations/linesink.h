#pragma once

#include <string>
#include <string_view>

namespace kepaprs {

// Where a line goes to be taken in: every link, the state and position files and the database
// playback hand their lines to one of these, and PacketProcessor is the one the program has.
class LineSink {
public:
    virtual ~LineSink() = default;
    // `source` is the data-source label of the caller. `stamp` 0 means heard now; otherwise it is
    // the local date-time number at which the line was heard, in the zone `zoneMinutes` (UTC minus
    // that zone). The sink may rewrite `line`: callers that pass the line on keep a copy of their
    // own. Every line is taken: one that is no packet is shown and logged as such.
    virtual void processLine(std::string &line, std::string_view source, double stamp = 0,
                             int zoneMinutes = 0) = 0;
    // Whether the line taken last gave a position; a reporter is told so in its answer.
    virtual bool GavePosition() const = 0;
};

} // namespace kepaprs
