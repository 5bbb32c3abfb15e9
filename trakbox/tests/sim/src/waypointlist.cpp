/*
 * Parses a text list of waypoints, one per line: name, latitude and longitude, then an optional
 * altitude and comment, separated by commas. Blank lines and lines starting with '#' are skipped.
 * Any malformed line throws invalid_argument naming its line number.
 */
#include "trakboxsim/waypointlist.h"

#include <stdexcept>
#include <string>

namespace trakboxsim {

namespace {

double number(const std::string &text, int lineNumber)
{
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    // The whole field must be a number: "12abc" stops after 2 of 5 characters and is rejected, as
    // is an empty field or one stod throws on.
    if (used == 0 || used != text.size())
        throw std::invalid_argument("line " + std::to_string(lineNumber) + ": not a number: " + text);
    return v;
}

} // namespace

std::vector<Waypoint> readWaypointList(std::istream &in)
{
    std::vector<Waypoint> list;
    std::string line;
    // Line numbers count every line read, skipped ones included, so messages point at the right
    // line of the file.
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            // After four commas the rest of the line is one field, so a comment may itself contain
            // commas.
            if (fields.size() == 4) {
                fields.push_back(line.substr(start));
                break;
            }
            auto comma = line.find(',', start);
            fields.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        if (fields.size() < 3)
            throw std::invalid_argument("line " + std::to_string(lineNumber) +
                                        ": needs name, latitude, longitude");
        Waypoint w;
        w.name = fields[0];
        w.latitude = number(fields[1], lineNumber);
        w.longitude = number(fields[2], lineNumber);
        if (fields.size() > 3 && !fields[3].empty())
            w.altitude = number(fields[3], lineNumber);
        if (fields.size() > 4)
            w.comment = fields[4];
        list.push_back(std::move(w));
    }
    return list;
}

} // namespace trakboxsim
