#pragma once

#include <string_view>

namespace kepaprs {

// The way out to the internet server, for lines other sources deliver: sent with CR LF while the
// server connection is up, dropped otherwise.
class ServerUplink {
public:
    virtual ~ServerUplink() = default;
    virtual void SendToServer(std::string_view line) = 0;
};

} // namespace kepaprs
