/*
 * Runs each line through the sink, then lets the caller's PassOn rule decide whether the line as
 * received, not the sink's rewritten copy, goes on to the forwarder in the mode its sender earns.
 */
#include "links/linepath.h"

#include "stations/lineforwarder.h"
#include "stations/linesink.h"

namespace kepaprs {

bool LinePath::Take(std::string_view line, std::string_view source, Sender sender, PassOn when, int skipIndex)
{
    m_work.assign(line);
    const bool accepted = m_sink.Processline(m_work, source);
    bool goesOn = true;
    switch (when) {
    case PassOn::Always:
        break;
    case PassOn::IfAccepted:
        goesOn = accepted;
        break;
    case PassOn::IfPacket:
        // Comment lines, logins and raw sentences are nobody else's business.
        goesOn = accepted && IsPacket(line);
        break;
    case PassOn::IfPosition:
        // Whether the sink accepted the line does not count here; only a position from this same
        // Processline call does.
        goesOn = m_sink.GavePosition();
        break;
    }
    if (goesOn && m_forwarder != nullptr)
        m_forwarder->ForwardLine(line, ModeFor(line, sender), skipIndex);
    return goesOn;
}

} // namespace kepaprs
