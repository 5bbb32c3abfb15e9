#pragma once

#include "wire/uplinkrules.h"

#include <string>
#include <string_view>

namespace kepaprs {

class LineForwarder;
class LineSink;

// When a line goes on to the other programs after it was processed.
enum class PassOn {
    Always,     // whatever Processline made of it
    IfAccepted, // only when Processline took it
    IfPacket,   // only when Processline took it and it is a packet (uplinkrules.h)
    IfPosition, // only when it gave a position
};

// The way every link brings a line in: a copy of it goes to Processline, which may rewrite what it
// is given, and the line itself, as it came, goes on to the forwarder where `sender`'s rule sends
// it. Each link states its rule in the call; the copy is kept here, so steady traffic allocates
// nothing.
class LinePath {
public:
    explicit LinePath(LineSink &sink) : m_sink(sink) {}

    // Where lines go on to (the hub); none by default.
    void setForwarder(LineForwarder *forwarder) { m_forwarder = forwarder; }

    // True when `when` lets the line go on, whether or not there is a forwarder. `skipIndex` names
    // a hub client to leave out.
    bool Take(std::string_view line, std::string_view source, Sender sender, PassOn when, int skipIndex = -1);

private:
    LineSink &m_sink;
    LineForwarder *m_forwarder = nullptr;
    std::string m_work;
};

} // namespace kepaprs
