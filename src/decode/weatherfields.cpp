// A weather station's fields, each a letter and a fixed number of characters, in any order:
//
//   c direction (degrees, 3) | s speed (mph, 3)  -- the wind, where no "ddd/sss" came before;
//                                                   after one, s is snowfall (3, not kept)
//   g gust (mph, 3) | t temperature (degrees F, 3, "-05" below zero)
//   r rain in the last hour | p in the last 24 hours | P since midnight (hundredths of an inch, 3)
//   h humidity (percent, 2, "00" for 100) | b pressure (tenths of hPa, 5)
//   L luminosity (W/m2, 3) | l luminosity above 1000 (3) | # raw rain counter (3, not kept)
//
// A value of dots or blanks is a field the station has no sensor for. The first group that is
// none of these (the station's software and unit letters, "wRSW" say) ends the fields.
#include "weatherfields.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace kepaprs {
namespace {

struct Field {
    char letter;
    std::size_t width;
    std::optional<int> WeatherReport::*value; // nullptr: read and not kept
    int offset;
    bool mayBeNegative;
};

constexpr Field kFields[] = {
    {'g', 3, &WeatherReport::windGust, 0, false},
    {'t', 3, &WeatherReport::temperature, 0, true},
    {'r', 3, &WeatherReport::rainLastHour, 0, false},
    {'p', 3, &WeatherReport::rainLast24Hours, 0, false},
    {'P', 3, &WeatherReport::rainSinceMidnight, 0, false},
    {'h', 2, &WeatherReport::humidity, 0, false},
    {'b', 5, &WeatherReport::pressure, 0, false},
    {'L', 3, &WeatherReport::luminosity, 0, false},
    {'l', 3, &WeatherReport::luminosity, 1000, false},
    {'#', 3, nullptr, 0, false},
};
constexpr Field kDirection{'c', 3, &WeatherReport::windDirection, 0, false};
constexpr Field kSpeed{'s', 3, &WeatherReport::windSpeed, 0, false};
constexpr Field kSnowfall{'s', 3, nullptr, 0, false};

// Each kind of field once, with room for a station that repeats a few.
constexpr int kMostFields = 24;
constexpr int kFullHumidity = 100;

enum class Reading { number, unknown, none };

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isUnknownMark(char c)
{
    return c == '.' || c == ' ';
}

// Digits, after a "-" where allowed; dots or blanks alone are a value not known.
Reading readNumber(std::string_view text, bool mayBeNegative, int &number)
{
    if (std::all_of(text.begin(), text.end(), isUnknownMark))
        return Reading::unknown;
    const bool negative = mayBeNegative && text.size() > 1 && text.front() == '-';
    const auto digits = negative ? text.substr(1) : text;
    if (!std::all_of(digits.begin(), digits.end(), isDigit))
        return Reading::none;
    number = 0;
    for (const char c : digits) // at most five digits: no overflow
        number = number * 10 + (c - '0');
    if (negative)
        number = -number;
    return Reading::number;
}

const Field *fieldFor(char letter, bool windFields)
{
    if (letter == 'c')
        return windFields ? &kDirection : nullptr;
    if (letter == 's')
        return windFields ? &kSpeed : &kSnowfall;
    const auto found = std::find_if(std::begin(kFields), std::end(kFields),
                                    [letter](const Field &field) { return field.letter == letter; });
    return found == std::end(kFields) ? nullptr : found;
}

// A field not kept only needs to look like a measure; snowfall may hold a decimal point.
bool readField(const Field &field, std::string_view text, WeatherReport &weather)
{
    if (field.value == nullptr)
        return std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || isUnknownMark(c); });
    int number = 0;
    const auto reading = readNumber(text, field.mayBeNegative, number);
    if (reading == Reading::none)
        return false;
    if (reading == Reading::number) {
        if (field.letter == 'h' && number == 0)
            number = kFullHumidity;
        weather.*field.value = number + field.offset;
    }
    return true;
}

} // namespace

bool IsCourseSpeed(std::string_view group)
{
    const auto measure = [](char c) { return isDigit(c) || isUnknownMark(c); };
    return group.size() >= 7 && group[3] == '/' && std::all_of(group.begin(), group.begin() + 3, measure) &&
           std::all_of(group.begin() + 4, group.begin() + 7, measure);
}

bool ReadWind(std::string_view group, WeatherReport &weather)
{
    if (!IsCourseSpeed(group))
        return false;
    int number = 0;
    if (readNumber(group.substr(0, 3), false, number) == Reading::number)
        weather.windDirection = number;
    if (readNumber(group.substr(4, 3), false, number) == Reading::number)
        weather.windSpeed = number;
    return true;
}

std::string_view ReadWeatherFields(std::string_view fields, bool windFields, WeatherReport &weather)
{
    for (int count = 0; count < kMostFields && !fields.empty(); ++count) {
        const Field *field = fieldFor(fields.front(), windFields);
        if (field == nullptr || fields.size() < 1 + field->width ||
            !readField(*field, fields.substr(1, field->width), weather))
            break;
        fields.remove_prefix(1 + field->width);
    }
    return fields;
}

} // namespace kepaprs
