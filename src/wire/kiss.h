#pragma once

#include "wire/framestatus.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kepaprs {

// Cuts KISS frames out of the bytes a TNC sends and turns each AX.25 UI frame into a monitor line
// "SOURCE>DEST,DIGI1*,DIGI2:info", the "*" after the last digipeater that has repeated the frame.
// One instance per port: it keeps the bytes of a frame not yet complete.
//
// Wire format: FEND (C0) frame FEND, with FEND and FESC (DB) inside a frame sent as FESC TFEND
// (DB DC) and FESC TFESC (DB DD). A frame is a command byte (0 for data on port 0) and an AX.25
// frame: 7-byte destination and source addresses (callsign characters shifted left one bit, then
// an SSID byte whose lowest bit marks the last address), up to 8 digipeater addresses (whose SSID
// byte's top bit says the digipeater has repeated the frame), control, protocol identifier,
// information field.
class Kiss {
public:
    static constexpr unsigned char FEND = 0xC0;
    static constexpr unsigned char FESC = 0xDB;
    static constexpr unsigned char TFEND = 0xDC;
    static constexpr unsigned char TFESC = 0xDD;
    // No real frame comes near this; past it, bytes that cannot become a frame are dropped.
    static constexpr std::size_t kBufferLimit = std::size_t{64} * 1024;

    // Appends bytes read from the port.
    void KissAppend(std::string_view bytes);
    // Complete when a frame's closing FEND has arrived, else Incomplete. Bytes that cannot become a
    // frame within kBufferLimit are dropped as they arrive, so no head is ever Bad for long.
    FrameStatus KissFrameStatus();
    // The monitor line of the next complete frame, consumed from the buffer; empty when no frame
    // is complete or the frame is too short. Valid until the next call.
    const std::string &KissNextFrame();

    std::size_t bufferedBytes() const { return m_buffer.size() - m_head; }

    // A frame body (command byte, escaped AX.25 frame) as a monitor line with its path; empty when
    // the address field is not whole addresses, holds more than 8 digipeaters, or a callsign of
    // other characters than letters and digits.
    void Ax25ToMonitorLine(std::string_view body, std::string &line);
    // The size of an unescaped frame's address field, 0 when it is not 2 to 10 whole addresses.
    static std::size_t AddressFieldEnd(std::string_view frame);
    // Appends the information field of an unescaped frame, without bytes below 28.
    static void Ax25InfoField(std::string_view frame, std::string &out);
    // Appends the callsign of a 7-byte address, with "-SSID" when the SSID is not 0.
    static void Ax25AddressToCallsign(std::string_view address, std::string &out);

private:
    std::string_view pending() const;
    void compact();
    void dropOverlongFrame();

    std::string m_buffer;   // received bytes; those before m_head are consumed
    std::size_t m_head = 0; // first unconsumed byte
    std::size_t m_scan = 0; // no FEND after the first pending byte lies before this index
    std::string m_line;
    std::string m_unescaped;
};

} // namespace kepaprs
