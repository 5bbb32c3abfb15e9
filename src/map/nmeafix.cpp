/*
 * Turns one NMEA RMC or GGA sentence into an NmeaFix. ParseNmeaFix strips line ends, checks the
 * optional "*hh" checksum, splits the rest at commas and takes the type from the five-letter first
 * field. The helpers then turn the coordinate fields into signed degrees and the other fields into
 * numbers, each giving an empty optional rather than a guess. Without both coordinates there is no
 * fix.
 */
#include "map/nmeafix.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kepaprs {

namespace {

// Commas past the twentieth field are not split further; the fields read here go no higher than
// index 9.
constexpr std::size_t kMaxFields = 20;

std::optional<double> Number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    double value = 0;
    // A partial read such as "12x" leaves end short of the text, and "inf" or "nan" fail isfinite,
    // so both give no number.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool AllDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "ddmm.mmm" or "dddmm.mmm" with its hemisphere letter. The digits are checked before they are
// read, as a number reader alone would take "491.5" as 49 degrees 1.5 minutes, or "491e1" as 49
// degrees 10 minutes.
std::optional<double> Coordinate(std::string_view text, std::string_view hemisphere, int degreeDigits,
                                 char positive, char negative, double limit)
{
    const auto point = text.find('.');
    const auto whole = text.substr(0, point);
    // For "4916.45" with 2 degree digits, the whole part "4916" must be exactly 4 digits.
    if (hemisphere.size() != 1 || whole.size() != static_cast<std::size_t>(degreeDigits) + 2 ||
        !AllDigits(whole) || (point != std::string_view::npos && !AllDigits(text.substr(point + 1))))
        return std::nullopt;
    const auto degrees = Number(text.substr(0, degreeDigits));
    const auto minutes = Number(text.substr(degreeDigits));
    if (!degrees || !minutes || *minutes >= 60)
        return std::nullopt;
    // "4916.45" gives 49 + 16.45 / 60 = 49.2742 degrees.
    const double value = *degrees + *minutes / 60;
    // The limit is checked before the sign is applied, so it bounds both hemispheres.
    if (value > limit)
        return std::nullopt;
    if (hemisphere[0] == positive)
        return value;
    if (hemisphere[0] == negative)
        return -value;
    return std::nullopt;
}

} // namespace

std::optional<NmeaFix> ParseNmeaFix(std::string_view sentence)
{
    while (!sentence.empty() && (sentence.back() == '\r' || sentence.back() == '\n'))
        sentence.remove_suffix(1);
    if (sentence.size() < 7 || sentence[0] != '$')
        return std::nullopt;
    if (const auto star = sentence.rfind('*'); star != std::string_view::npos) {
        // The checksum must be exactly two characters and end the sentence.
        if (star + 3 != sentence.size())
            return std::nullopt;
        const int high = HexDigit(sentence[star + 1]);
        const int low = HexDigit(sentence[star + 2]);
        unsigned sum = 0;
        // XOR of every byte between '$' and '*', neither included.
        for (const char c : sentence.substr(1, star - 1))
            sum ^= static_cast<unsigned char>(c);
        if (high < 0 || low < 0 || sum != static_cast<unsigned>(high * 16 + low))
            return std::nullopt;
        sentence = sentence.substr(0, star);
    }

    std::array<std::string_view, kMaxFields> fields{};
    std::size_t count = 0;
    // Field 0 is the address after '$'. A trailing comma yields an empty last field.
    for (std::size_t start = 1; count < kMaxFields;) {
        const auto comma = sentence.find(',', start);
        // When there is no further comma, the length is npos and substr takes the rest of the
        // sentence.
        fields[count++] = sentence.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    // "GPRMC" and "GNRMC" both give "RMC", so any talker is accepted.
    const std::string_view type = fields[0].size() == 5 ? fields[0].substr(2) : std::string_view();

    NmeaFix fix;
    std::optional<double> latitude;
    std::optional<double> longitude;
    if (type == "RMC" && count >= 7) {
        latitude = Coordinate(fields[3], fields[4], 2, 'N', 'S', 90);
        longitude = Coordinate(fields[5], fields[6], 3, 'E', 'W', 180);
        // Status "V" still returns the position, marked not valid.
        fix.valid = fields[2] == "A";
        if (count >= 8)
            fix.speedKnots = Number(fields[7]);
        if (count >= 9)
            fix.course = Number(fields[8]);
        // A negative speed or a course outside 0 to 360 is dropped rather than failing the fix.
        if (fix.speedKnots && *fix.speedKnots < 0)
            fix.speedKnots.reset();
        if (fix.course && (*fix.course < 0 || *fix.course > 360))
            fix.course.reset();
    } else if (type == "GGA" && count >= 7) {
        latitude = Coordinate(fields[2], fields[3], 2, 'N', 'S', 90);
        longitude = Coordinate(fields[4], fields[5], 3, 'E', 'W', 180);
        const auto quality = Number(fields[6]);
        // A quality of 0, or one that is not a number, marks the fix not valid.
        fix.valid = quality && *quality > 0;
        if (count >= 10)
            fix.altitudeMetres = Number(fields[9]);
    } else {
        return std::nullopt;
    }
    if (!latitude || !longitude)
        return std::nullopt;
    fix.latitude = *latitude;
    fix.longitude = *longitude;
    return fix;
}

} // namespace kepaprs
