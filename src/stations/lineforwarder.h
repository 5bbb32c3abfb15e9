#pragma once

#include <string_view>

namespace kepaprs {

// Where a forwarded line goes. The numbers are the ones the system's interfaces use.
enum class ForwardMode {
    ServerOnly = 1,  // the internet server alone
    ClientsOnly = 2, // the hub clients alone
    Both = 3,        // the internet server and the hub clients
};

// Passes an accepted line on to the other programs the system serves; `skipIndex` names a hub
// client to leave out (-1 for none).
class LineForwarder {
public:
    virtual ~LineForwarder() = default;
    virtual void ForwardLine(std::string_view line, ForwardMode mode, int skipIndex) = 0;
};

} // namespace kepaprs
