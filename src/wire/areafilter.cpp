#include "wire/areafilter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kepaprs {

namespace {

constexpr double kSteps = 1000; // a thousandth of a degree, about a hundred metres

// A number the server reads, without trailing zeros and without "-0".
QByteArray Degrees(double value)
{
    QByteArray text = QByteArray::number(value + 0.0, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

// Rounded away from the inside of the box; a value that is not a number is the edge of the earth.
double Outwards(double value, bool up, double limit)
{
    if (!std::isfinite(value))
        return up ? limit : -limit;
    const double rounded = (up ? std::ceil(value * kSteps) : std::floor(value * kSteps)) / kSteps;
    return std::clamp(rounded, -limit, limit);
}

QByteArray Box(double north, double west, double south, double east)
{
    return "a/" + Degrees(north) + '/' + Degrees(west) + '/' + Degrees(south) + '/' + Degrees(east);
}

} // namespace

QByteArray AreaFilterLine(double north, double west, double south, double east)
{
    if (north < south)
        std::swap(north, south);
    north = Outwards(north, true, 90);
    south = Outwards(south, false, 90);
    west = Outwards(west, false, 180);
    east = Outwards(east, true, 180);
    QByteArray line = "#filter ";
    if (west <= east)
        return line + Box(north, west, south, east);
    return line + Box(north, west, south, 180) + ' ' + Box(north, -180, south, east);
}

} // namespace kepaprs
