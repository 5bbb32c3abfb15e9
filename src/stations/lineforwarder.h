#pragma once

#include <string_view>

namespace kepaprs {

// Passes an accepted line on to the other programs the system serves. Mode 2 sends to the hub
// clients only, mode 3 also to the internet server; `skipIndex` names a hub client to leave out
// (-1 for none).
class LineForwarder {
public:
    virtual ~LineForwarder() = default;
    virtual void ForwardLine(std::string_view line, int mode, int skipIndex) = 0;
};

} // namespace kepaprs
