#include "coordinates.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kepaprs {
namespace {

// Minutes rounded to hundredths, halves away from zero, from the decimal digits of the value (a
// value such as 3.505 rounds up although its binary form lies a hair below).
long roundedHundredths(double minutes)
{
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, minutes, std::chars_format::fixed, 12).ptr;
    const std::string_view text(digits, static_cast<std::size_t>(end - digits));
    const auto point = text.find('.');
    long whole = 0;
    for (char c : text.substr(0, point))
        whole = whole * 10 + (c - '0');
    const auto fraction = text.substr(point + 1);
    const long hundredths = whole * 100 + long{fraction[0] - '0'} * 10 + (fraction[1] - '0');
    return fraction[2] >= '5' ? hundredths + 1 : hundredths;
}

void appendPadded(std::string &out, long value, int width)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<int>(end - digits);
    out.append(static_cast<std::size_t>(std::max(0, width - length)), '0');
    out.append(digits, end);
}

} // namespace

double CoordinateToDecimal(double degrees, double minutes, double seconds)
{
    const double magnitude = std::fabs(degrees) + minutes / 60 + seconds / 3600;
    return std::signbit(degrees) ? -magnitude : magnitude;
}

std::string FormatCoordinate(double value, bool latitude)
{
    // No coordinate is that large; a non-number or an absurd value must not reach the integer cast.
    const double magnitude = std::isfinite(value) && std::fabs(value) < 1e9 ? std::fabs(value) : 0.0;
    long degrees = static_cast<long>(std::floor(magnitude));
    long hundredths = roundedHundredths((magnitude - static_cast<double>(degrees)) * 60);
    // 59.995 minutes and more round to 60.00: carry into the degrees so the text stays valid.
    if (hundredths >= 6000) {
        hundredths -= 6000;
        ++degrees;
    }
    std::string text;
    appendPadded(text, degrees, 3);
    appendPadded(text, hundredths / 100, 2);
    text += '.';
    appendPadded(text, hundredths % 100, 2);
    if (latitude) {
        text += value > 0 ? 'N' : 'S';
        text.erase(0, 1);
    } else {
        text += value > 0 ? 'E' : 'W';
    }
    return text;
}

std::string CommaToPoint(std::string_view text)
{
    std::string result(text);
    std::replace(result.begin(), result.end(), ',', '.');
    return result;
}

std::string &StripCrLf(std::string &text)
{
    std::erase(text, '\r');
    std::erase(text, '\n');
    return text;
}

} // namespace kepaprs
