/*
 * Every incoming line passes through one gate here. A line that breaks the server's length or
 * control-byte bounds is counted and refused. Any other line is copied into m_work for the sink to
 * process, and the untouched original may go to the forwarder, depending on the caller's PassOn
 * rule and the sender's mode. Announce uses the same gate and forwarding but skips processing.
 * Both paths share the refusal counters and the log timer.
 */
#include "stations/linepath.h"

#include "recording/logfile.h"
#include "stations/lineforwarder.h"
#include "stations/linesink.h"

namespace kepaprs {

bool LinePath::Take(std::string_view line, std::string_view source, Sender sender, PassOn when, int skipIndex)
{
    if (refused(line, source))
        return false;
    // processLine may rewrite what it is given, so it gets m_work; the view `line` stays as it
    // came and is the one forwarded.
    m_work.assign(line);
    m_sink.processLine(m_work, source);
    bool goesOn = true;
    switch (when) {
    case PassOn::Always:
        break;
    case PassOn::IfPacket:
        // Comment lines, logins and raw sentences are nobody else's business.
        goesOn = IsPacket(line);
        break;
    case PassOn::IfPosition:
        // Reads the sink's answer for the line just processed, so it must come after processLine.
        goesOn = m_sink.GavePosition();
        break;
    case PassOn::Never:
        goesOn = false;
        break;
    }
    if (goesOn)
        forward(line, sender, skipIndex);
    return goesOn;
}

bool LinePath::Announce(std::string_view line, std::string_view source, Sender sender)
{
    if (refused(line, source))
        return false;
    forward(line, sender, -1);
    return true;
}

void LinePath::forward(std::string_view line, Sender sender, int skipIndex)
{
    if (m_forwarder != nullptr)
        m_forwarder->forwardLine(line, ModeFor(line, sender), skipIndex);
}

bool LinePath::refused(std::string_view line, std::string_view source)
{
    const LineFault fault = FaultOf(line);
    if (fault == LineFault::None)
        return false;
    ++(fault == LineFault::TooLong ? m_tooLong : m_controlBytes);
    // Without an open log, or within kRefusalLogMs of the last report, the line is still refused,
    // only silently. The counts keep growing, and the next report gives what was added since
    // m_toldTooLong and m_toldControlBytes: for example, 7 now and 4 told before reports 3.
    if (!m_log.isOpen() || (m_told.isValid() && m_told.elapsed() < kRefusalLogMs))
        return true;
    m_told.start();
    m_log.text(source)
        .text(" refused")
        .number(static_cast<double>(m_tooLong - m_toldTooLong))
        .text("lines longer than")
        .number(static_cast<double>(kMaxLine))
        .text("bytes and")
        .number(static_cast<double>(m_controlBytes - m_toldControlBytes))
        .text("holding control bytes")
        .endLine();
    m_toldTooLong = m_tooLong;
    m_toldControlBytes = m_controlBytes;
    return true;
}

} // namespace kepaprs
