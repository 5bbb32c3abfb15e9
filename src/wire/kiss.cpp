#include "wire/kiss.h"

#include "decode/textfields.h"

#include <algorithm>

namespace kepaprs {
namespace {

constexpr std::size_t kAddressSize = 7;
constexpr unsigned char kLowestInfoByte = 28; // the lowest code Mic-E data uses
constexpr unsigned char kRepeatedBit = 0x80;  // of a digipeater's SSID byte: it has repeated the frame
constexpr std::size_t kMaxDigipeaters = 8;

// The six callsign characters of an address, each shifted left one bit: letters and digits, blank
// padded.
bool IsAddressText(std::string_view shifted)
{
    return std::all_of(shifted.begin(), shifted.end(), [](char byte) {
        const auto c = static_cast<char>(static_cast<unsigned char>(byte) >> 1);
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
    });
}

} // namespace

std::string_view Kiss::pending() const
{
    return std::string_view(m_buffer).substr(m_head);
}

void Kiss::KissAppend(std::string_view bytes)
{
    m_buffer.append(bytes);
    dropOverlongFrame();
}

// A port that never sends FEND must not fill memory. Past the limit, what cannot become a frame
// goes: bytes before the first FEND, and the bytes after the last FEND once they alone exceed the
// limit (no TNC sends a frame that long). Complete frames stay for the reader, which takes them
// after every read, so the buffer holds at most the limit and one read.
void Kiss::dropOverlongFrame()
{
    if (bufferedBytes() <= kBufferLimit)
        return;
    const auto first = pending().find(static_cast<char>(FEND));
    if (first == std::string_view::npos) {
        m_head = m_buffer.size();
        compact();
        return;
    }
    m_head += first;
    const auto last = pending().rfind(static_cast<char>(FEND));
    if (bufferedBytes() - last - 1 > kBufferLimit)
        m_buffer.resize(m_head + last + 1);
    m_scan = std::max(m_head, std::min(m_scan, m_buffer.size()));
    compact();
}

FrameStatus Kiss::KissFrameStatus()
{
    m_scan = std::max(m_scan, m_head + 1);
    if (m_scan >= m_buffer.size())
        return FrameStatus::Incomplete;
    const auto fend = m_buffer.find(static_cast<char>(FEND), m_scan);
    if (fend == std::string::npos) {
        m_scan = m_buffer.size();
        return FrameStatus::Incomplete;
    }
    m_scan = fend;
    return FrameStatus::Complete;
}

const std::string &Kiss::KissNextFrame()
{
    m_line.clear();
    if (KissFrameStatus() != FrameStatus::Complete)
        return m_line;
    // Bytes before the first FEND are no frame: a TNC's prompts and echoes from before it was put
    // into KISS mode, or line noise. Decoded, they would go out as a garbled line.
    if (static_cast<unsigned char>(m_buffer[m_head]) != FEND) {
        m_head = m_buffer.find(static_cast<char>(FEND), m_head);
        m_scan = m_head + 1;
        compact();
        return m_line;
    }
    // A FESC after the opening FEND cannot start a frame; the one before it is skipped, leaving
    // the FESC in front. The closing FEND is further on, so a frame stays complete.
    while (m_buffer.size() - m_head >= 2 && static_cast<unsigned char>(m_buffer[m_head + 1]) == FESC)
        ++m_head;
    const auto close = m_buffer.find(static_cast<char>(FEND), m_head + 1);
    Ax25ToMonitorLine(std::string_view(m_buffer).substr(m_head + 1, close - m_head - 1), m_line);
    // The closing FEND stays in front and opens the next frame.
    m_head = close;
    m_scan = m_head + 1;
    compact();
    return m_line;
}

void Kiss::compact()
{
    if (m_head == m_buffer.size()) {
        m_buffer.clear();
        m_head = m_scan = 0;
    } else if (m_head >= 4096 && m_head * 2 >= m_buffer.size()) {
        m_buffer.erase(0, m_head);
        m_scan -= std::min(m_scan, m_head);
        m_head = 0;
    }
}

void Kiss::Ax25ToMonitorLine(std::string_view body, std::string &line)
{
    line.clear();
    if (body.size() < 2 * kAddressSize + 1)
        return;
    if (body.front() == '\0')
        body.remove_prefix(1);
    auto &frame = m_unescaped;
    frame.clear();
    for (std::size_t i = 0; i < body.size(); ++i) {
        const auto byte = static_cast<unsigned char>(body[i]);
        if (byte == FEND)
            continue;
        if (byte != FESC) {
            frame += body[i];
            continue;
        }
        if (++i >= body.size())
            break;
        const auto next = static_cast<unsigned char>(body[i]);
        if (next == TFEND)
            frame += static_cast<char>(FEND);
        else if (next == TFESC)
            frame += static_cast<char>(FESC);
    }
    const std::string_view view(frame);
    // The address field ends at the first byte with its lowest bit set. A gateway decides by the
    // path whether a packet may leave the air, so a field that is not whole addresses, or names
    // more digipeaters than AX.25 allows, makes no line rather than a line with a path cut short.
    const std::size_t end = AddressFieldEnd(view);
    if (end == 0)
        return;
    // A callsign of other characters could hold ">", "," or ":" and reshape the header it is put in.
    for (std::size_t at = 0; at < end; at += kAddressSize)
        if (!IsAddressText(view.substr(at, kAddressSize - 1)))
            return;
    Ax25AddressToCallsign(Columns(view, kAddressSize + 1, kAddressSize), line);
    line += '>';
    Ax25AddressToCallsign(Columns(view, 1, kAddressSize), line);
    // The digipeaters in order; the one that repeated the frame last carries the "*" of the
    // monitor form (its has-been-repeated bit is set, and no later one's is).
    std::size_t repeatedLast = 0;
    for (std::size_t at = 2 * kAddressSize; at < end; at += kAddressSize)
        if ((static_cast<unsigned char>(view[at + kAddressSize - 1]) & kRepeatedBit) != 0)
            repeatedLast = at;
    for (std::size_t at = 2 * kAddressSize; at < end; at += kAddressSize) {
        line += ',';
        Ax25AddressToCallsign(view.substr(at, kAddressSize), line);
        if (at == repeatedLast)
            line += '*';
    }
    line += ':';
    Ax25InfoField(view, line);
}

std::size_t Kiss::AddressFieldEnd(std::string_view frame)
{
    const auto last = std::find_if(frame.begin(), frame.end(), [](char c) { return (c & 1) != 0; });
    const auto end = static_cast<std::size_t>(last - frame.begin()) + 1;
    if (last == frame.end() || end % kAddressSize != 0 || end < 2 * kAddressSize ||
        end > (2 + kMaxDigipeaters) * kAddressSize)
        return 0;
    return end;
}

void Kiss::Ax25InfoField(std::string_view frame, std::string &out)
{
    const auto last = std::find_if(frame.begin(), frame.end(), [](char c) { return (c & 1) != 0; });
    if (frame.end() - last <= 3)
        return;
    for (auto it = last + 3; it != frame.end(); ++it) {
        if (static_cast<unsigned char>(*it) >= kLowestInfoByte)
            out += *it;
    }
}

void Kiss::Ax25AddressToCallsign(std::string_view address, std::string &out)
{
    if (address.size() < kAddressSize)
        return;
    for (std::size_t i = 0; i < kAddressSize - 1; ++i) {
        const auto byte = static_cast<unsigned char>(address[i]);
        // An odd byte (never in a well-formed address) rounds half to even, as it always has.
        unsigned half = byte / 2u;
        if ((byte & 1u) != 0 && (half & 1u) != 0)
            ++half;
        if (half != ' ')
            out += static_cast<char>(half);
    }
    const unsigned ssid = (static_cast<unsigned char>(address[6]) & 0x1Fu) >> 1;
    if (ssid != 0) {
        out += '-';
        if (ssid >= 10)
            out += '1';
        out += static_cast<char>('0' + ssid % 10);
    }
}

} // namespace kepaprs
