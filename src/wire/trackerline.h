#pragma once

#include <string>
#include <string_view>

namespace kepaprs {

// What a GPS tracker sends on the tracker port: text lines, cut as every text link cuts them
// (linebuffer.h), of three kinds:
//   #CONNECT,ID,secret   announces the ID the tracker's sentences go under; the ID runs to the next
//   #NID,ID              comma or the line's end, and what follows it (a secret, on trackers that
//                        send one) is not read; a later announcement replaces the ID
//   $GPRMC,...           an NMEA sentence, which becomes the APRS line ID>APRS:$GPRMC,...
// Trackers whose firmware cannot send "$" write "#GP..." for "$GP..." and "##..." for "$...": both
// are restored before anything else looks at the line, on the hub port too. Any other line makes
// no APRS line (one starting with "#" is a comment), nor does a line before any announcement.
struct TrackerLine {
    std::string text; // the line, its "$" restored
    bool announces = false;
    std::string id; // the announced ID, when it announces
};

// "#GP..." and "##..." back to the sentences they stand for; any other line is left as it is.
void RestoreSentence(std::string &line);

TrackerLine ReadTrackerLine(std::string_view line);

// The APRS line a tracker's line makes under its ID; empty without an ID or for anything but an
// NMEA sentence ("$...", after RestoreSentence).
std::string TrackerAprsLine(std::string_view id, std::string_view text);

} // namespace kepaprs
