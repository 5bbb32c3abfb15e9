#pragma once

#include "wire/uplinkrules.h"

#include <string_view>

namespace kepaprs {

// Passes an accepted line on to the other programs the system serves; `skipIndex` names a hub
// client to leave out (-1 for none).
class LineForwarder {
public:
    virtual ~LineForwarder() = default;
    virtual void forwardLine(std::string_view line, ForwardMode mode, int skipIndex) = 0;
};

} // namespace kepaprs
