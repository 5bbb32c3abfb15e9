#pragma once

#include <string>
#include <string_view>

namespace kepaprs {

// What a GPS tracker sends, line by line:
//   #CONNECT,ID[,more]   or   #NID,ID[,more]    announces the ID its sentences go under (the ID
//                                               runs to the next comma, or to the line's end)
//   $GPRMC,...                                  an NMEA sentence, which becomes ID>APRS:$GPRMC,...
// Trackers whose firmware cannot send "$" write "#GP..." for "$GP..." or "##..." for "$...".
struct TrackerLine {
    std::string text; // the line, its "$" restored
    bool announces = false;
    std::string id; // the announced ID, when it announces
};

// "#GP..." and "##..." back to the sentences they stand for; any other line is left as it is.
void RestoreSentence(std::string &line);

TrackerLine ReadTrackerLine(std::string_view line);

// The APRS line a tracker's line makes under its ID; empty without an ID or for a "#" line.
std::string TrackerAprsLine(std::string_view id, std::string_view text);

} // namespace kepaprs
