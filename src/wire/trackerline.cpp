#include "wire/trackerline.h"

namespace kepaprs {

namespace {

bool StartsWith(std::string_view text, std::string_view head)
{
    return text.substr(0, head.size()) == head;
}

} // namespace

void RestoreSentence(std::string &line)
{
    if (StartsWith(line, "#GP"))
        line.replace(0, 3, "$GP");
    else if (StartsWith(line, "##"))
        line.replace(0, 2, "$");
}

TrackerLine ReadTrackerLine(std::string_view line)
{
    TrackerLine read;
    read.text.assign(line);
    RestoreSentence(read.text);
    std::string_view rest;
    if (StartsWith(read.text, "#CONNECT,"))
        rest = std::string_view(read.text).substr(9);
    else if (StartsWith(read.text, "#NID,"))
        rest = std::string_view(read.text).substr(5);
    else
        return read;
    read.announces = true;
    read.id.assign(rest.substr(0, rest.find(',')));
    return read;
}

std::string TrackerAprsLine(std::string_view id, std::string_view text)
{
    // Only what a tracker sends goes under its ID: a sentence, not a packet, message or login that
    // would go up in the user's name wrapped in the ID's header.
    if (id.empty() || !StartsWith(text, "$"))
        return {};
    std::string line;
    line.reserve(id.size() + 6 + text.size());
    line.append(id).append(">APRS:").append(text);
    return line;
}

} // namespace kepaprs
