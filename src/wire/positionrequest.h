#pragma once

#include "wire/framestatus.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kepaprs {

// A position report over HTTP, as phones, trackers and web pages send it: one request whose
// request line carries everything,
//
//   GET /GPS?UN=N0CALL-7&PW=secret&CDS=!4903.50N/07201.75W> HTTP/1.0      (or POST)
//
// The method is "GET" or "POST" followed by a space; the path runs from there to the next space
// (or the line end); a leading "/" is dropped. Headers and any body after the line are not read.
// A path holding "GPS" (any case) is a report. Its parameters are found by name in any case, and
// their values are taken exactly as received (no percent or plus decoding, the case kept):
//   UN=   the callsign, up to the next "&" (one must follow): 1 to 9 letters, digits and "-"
//   PW=   the passcode of the callsign (without its SSID); a report without the right one is
//         shown here but not sent up to the internet server
//   CDS=  the APRS payload, up to the next "&" or the end of the path
// A name counts only where it does not open the path; its first occurrence is the one used. The
// report becomes the monitor line CALL>APRS:payload.

struct RequestLine {
    // Incomplete: more bytes are needed. Complete: the path is known. Foreign: neither GET nor POST,
    // so no answer is owed. Bad: `limit` bytes came without the end of the path.
    FrameStatus status = FrameStatus::Incomplete;
    std::string_view path; // as sent, leading "/" included; set when Complete
};

// Frames the request line at the head of `buffer`, looking no further than `limit` bytes.
RequestLine FrameRequestLine(std::string_view buffer, std::size_t limit);

// The monitor line a request path reports, or empty when it reports none (a UN= that is no
// callsign reports none). It ends at the payload's first line end or NUL.
std::string PositionLine(std::string_view path);
// True when the path's PW= is the passcode of its UN=.
bool ReportIsVerified(std::string_view path);

} // namespace kepaprs
