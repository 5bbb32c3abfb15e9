#include "textfields.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace kepaprs {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isExponentMark(char c)
{
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
constexpr int kExponentCap = 100000;

// The characters of the leading number with the blanks left out, as from_chars reads them.
struct Scan {
    std::string_view text;
    std::size_t at = 0;

    void skipBlanks()
    {
        while (at < text.size() && isBlank(text[at]))
            ++at;
    }
    bool peek(char &c)
    {
        skipBlanks();
        if (at >= text.size())
            return false;
        c = text[at];
        return true;
    }
};

// Slow path for values that the exact fast path cannot produce: many digits or large exponents.
std::optional<double> convertWithLibrary(std::string_view text, int decimalExponent)
{
    std::string clean;
    Scan scan{text};
    char c = 0;
    if (scan.peek(c) && (c == '+' || c == '-')) {
        if (c == '-')
            clean += '-';
        ++scan.at;
    }
    bool point = false;
    while (scan.peek(c) && (isDigit(c) || (c == '.' && !point))) {
        point = point || c == '.';
        clean += c;
        ++scan.at;
    }
    if (clean.empty() || clean == "-" || clean == "." || clean == "-.")
        return 0.0;
    if (scan.peek(c) && isExponentMark(c)) {
        ++scan.at;
        std::string exponent;
        if (scan.peek(c) && (c == '+' || c == '-')) {
            if (c == '-')
                exponent += '-';
            ++scan.at;
        }
        bool any = false;
        while (scan.peek(c) && isDigit(c)) {
            if (exponent.size() < 12)
                exponent += c;
            any = true;
            ++scan.at;
        }
        if (any)
            clean += 'e' + exponent;
    }
    double value = 0;
    const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return decimalExponent > 0 ? std::nullopt : std::optional<double>(0.0);
    if (result.ec != std::errc())
        return 0.0;
    return value;
}

} // namespace

std::optional<double> NumericValue(std::string_view text)
{
    const char *at = text.data();
    const char *const end = at + text.size();
    while (at != end && isBlank(*at))
        ++at;
    bool negative = false;
    if (at != end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    int scale = 0; // decimal exponent of the mantissa's last digit
    bool exact = true;
    bool point = false;
    for (; at != end; ++at) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*at) - '0');
        if (digit < 10) {
            if (mantissa == 0 && digit == 0) {
                scale -= point ? 1 : 0;
            } else if (digits < 19) {
                mantissa = mantissa * 10 + digit;
                ++digits;
                scale -= point ? 1 : 0;
            } else {
                exact = false;
                scale += point ? 0 : 1;
            }
        } else if (*at == '.' && !point) {
            point = true;
        } else if (!isBlank(*at)) {
            break;
        }
    }
    int exponent = 0;
    if (at != end && isExponentMark(*at)) {
        Scan scan{text, static_cast<std::size_t>(at - text.data()) + 1};
        char c = 0;
        bool negativeExponent = false;
        if (scan.peek(c) && (c == '+' || c == '-')) {
            negativeExponent = c == '-';
            ++scan.at;
        }
        while (scan.peek(c) && isDigit(c)) {
            exponent = std::min(exponent * 10 + (c - '0'), kExponentCap);
            ++scan.at;
        }
        exponent = negativeExponent ? -exponent : exponent;
    }
    if (mantissa == 0)
        return negative ? -0.0 : 0.0;
    const int decimalExponent = scale + exponent;
    if (!exact || mantissa > kExactMantissa || decimalExponent < -22 || decimalExponent > 22)
        return convertWithLibrary(text, decimalExponent + digits);
    // Both factors are exact doubles, so one multiplication or division rounds correctly.
    double value = static_cast<double>(mantissa);
    value =
        decimalExponent >= 0 ? value * kPowersOfTen[decimalExponent] : value / kPowersOfTen[-decimalExponent];
    return negative ? -value : value;
}

} // namespace kepaprs
