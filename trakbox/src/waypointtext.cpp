/*
 * Reads the comma-separated upload text and provides the helpers that show it: cutting fields,
 * parsing a leading decimal, converting metres to whole feet, and raising ASCII letters. A number
 * that does not parse reads as zero. Feet are held inside the int range.
 */
#include "waypointtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace trakbox {

Fields SplitFields(std::string_view text)
{
    Fields fields;
    std::size_t index = 0;
    while (index < fields.field.size()) {
        const std::size_t comma = text.find(',');
        // Each field ends at the next comma, and the field where no comma follows takes the rest.
        // After ten fields the loop stops, so the remaining text is dropped.
        fields.field[index++] = text.substr(0, comma);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return fields;
}

WaypointText ReadWaypointText(std::string_view text)
{
    const Fields fields = SplitFields(text);
    WaypointText waypoint;
    waypoint.latitude = DecimalValue(fields[0]);
    waypoint.longitude = DecimalValue(fields[1]);
    waypoint.altitudeFeet = DecimalValue(fields[2]);
    waypoint.name = QByteArray(fields[3].data(), static_cast<qsizetype>(fields[3].size()));
    waypoint.comment = QByteArray(fields[4].data(), static_cast<qsizetype>(fields[4].size()));
    return waypoint;
}

double DecimalValue(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    double value = 0;
    const auto result = std::from_chars(text.data() + at, text.data() + text.size(), value);
    // A missing number, or one beyond the range of a double, reads as 0.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0;
    return value;
}

int FeetFromMetres(double metres)
{
    // The conversion goes through inches, and a half is added before truncation: 100 m is 328.08
    // ft, and 328.58 truncates to 328.
    return WholeFeet(metres * 39.3700787401575 * (1.0 / 12) + 0.5);
}

int WholeFeet(double feet)
{
    // NaN would not clamp, so it is mapped to 0 first.
    if (std::isnan(feet))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(feet), -2147483648.0, 2147483647.0));
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

QString UpperAscii(const QByteArray &text)
{
    QByteArray upper = text;
    for (char &c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return QString::fromLatin1(upper);
}

} // namespace trakbox
