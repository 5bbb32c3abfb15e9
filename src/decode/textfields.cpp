#include "textfields.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

namespace kepaprs {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}
bool isExponentMark(char c)
{
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}
bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// `word` as read from memory with its byte at `index` replaced by '0'.
std::uint64_t withZeroAt(std::uint64_t word, std::size_t index)
{
    const std::size_t shift = 8 * (std::endian::native == std::endian::little ? index : 7 - index);
    return (word & ~(std::uint64_t{0xFF} << shift)) | (std::uint64_t{'0'} << shift);
}
unsigned digitOf(char c)
{
    return static_cast<unsigned>(static_cast<unsigned char>(c) - '0');
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
constexpr int kExponentCap = 100000;

// Skips blanks from `at`; true when a character follows.
bool skipBlanks(const char *&at, const char *end)
{
    while (at != end && isBlank(*at))
        ++at;
    return at != end;
}

// Slow path for values that one exact operation cannot produce (many digits, large exponents):
// the number's characters without blanks, read by the library. `magnitude` is the decimal
// exponent of the leading digit, which tells an overflow from an underflow.
std::optional<double> convertWithLibrary(const char *begin, const char *end, int magnitude)
{
    std::string clean;
    for (const char *at = begin; at != end; ++at) {
        if (isBlank(*at) || (*at == '+' && clean.empty()))
            continue;
        clean += isExponentMark(*at) ? 'e' : *at;
    }
    double value = 0;
    const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return magnitude > 0 ? std::nullopt : std::optional<double>(0.0);
    return value;
}

// The general scan: blanks anywhere, signs, exponents and digits past what one exact operation
// takes. Kept out of line so that the quick reading below needs no stack frame of its own.
[[gnu::noinline]] std::optional<double> scanNumber(std::string_view text)
{
    const char *at = text.data();
    const char *const end = at + text.size();
    skipBlanks(at, end);
    const char *const begin = at;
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
        const unsigned digit = digitOf(*at);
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
        const char *mark = at++;
        bool negativeExponent = false;
        if (skipBlanks(at, end) && (*at == '+' || *at == '-')) {
            negativeExponent = *at == '-';
            ++at;
        }
        bool any = false;
        for (; skipBlanks(at, end) && digitOf(*at) < 10; ++at, any = true)
            exponent = std::min(exponent * 10 + static_cast<int>(digitOf(*at)), kExponentCap);
        exponent = negativeExponent ? -exponent : exponent;
        at = any ? at : mark; // an exponent without digits is not one
    }
    if (mantissa == 0)
        return negative ? -0.0 : 0.0;
    const int decimalExponent = scale + exponent;
    if (!exact || mantissa > kExactMantissa || decimalExponent < -22 || decimalExponent > 22)
        return convertWithLibrary(begin, at, decimalExponent + digits);
    // Both factors are exact doubles, so one multiplication or division rounds correctly.
    double value = static_cast<double>(mantissa);
    value =
        decimalExponent >= 0 ? value * kPowersOfTen[decimalExponent] : value / kPowersOfTen[-decimalExponent];
    return negative ? -value : value;
}

// Nearly every number a packet holds is a few digits with perhaps one decimal point, alone or
// before a letter ("4903.50N", "016"): about ten a position line. Those are read in two tight
// loops, handing each digit to `take`; anything the general scan treats specially (a sign, a
// blank, an exponent mark with more after it, more than 15 digits) is left to it from the start
// (nullopt), so both give the same double. Answers the count of decimal places.
template <typename Take> std::optional<std::ptrdiff_t> quickScan(std::string_view text, Take take)
{
    const char *at = text.data();
    const char *const end = at + text.size();
    unsigned digit = 0;
    for (; at != end && (digit = digitOf(*at)) < 10; ++at)
        take(digit);
    auto digits = at - text.data();
    std::ptrdiff_t places = 0;
    if (at != end && *at == '.') {
        const char *const fraction = ++at;
        for (; at != end && (digit = digitOf(*at)) < 10; ++at)
            take(digit);
        places = at - fraction;
        digits += places;
    }
    constexpr std::ptrdiff_t kExactDigits = 15; // an exact double, so the division rounds once
    // A mark that ends the text has no digits, so it is no exponent: the "E" of a longitude.
    const bool special =
        at != end && (isBlank(*at) || *at == '+' || *at == '-' || (isExponentMark(*at) && at + 1 != end));
    if (digits > kExactDigits || special)
        return std::nullopt;
    return places;
}

} // namespace

std::optional<double> NumericValue(std::string_view text)
{
    std::uint64_t mantissa = 0;
    const auto places = quickScan(text, [&mantissa](unsigned digit) { mantissa = mantissa * 10 + digit; });
    if (!places)
        return scanNumber(text);
    // A whole number over an exact power of ten: the one rounding is the correct one.
    return static_cast<double>(mantissa) / kPowersOfTen[*places];
}

std::optional<bool> QuickAboveZero(std::string_view text)
{
    // The usual coordinate field, DDMM.hhN or DDDMM.hhW: digits around the point and a letter at
    // the end, which stops the scan as nothing special. Above zero when a digit is not 0; its
    // first eight bytes are looked at as one word, the point (and the letter) taken as 0.
    if ((text.size() == 8 || text.size() == 9) && text[text.size() - 4] == '.' && isLetter(text.back())) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data(), sizeof word);
        word = withZeroAt(word, text.size() - 4);
        if (text.size() == 8)
            word = withZeroAt(word, 7);
        constexpr std::uint64_t kOnes = 0x0101010101010101;
        constexpr std::uint64_t kHighs = kOnes * 0x80;
        // A byte below '0' borrows into its high bit, one above '9' carries into it.
        const std::uint64_t digits = word - kOnes * '0';
        if (((digits | (word + kOnes * (0x80 - ':')) | word) & kHighs) == 0)
            return digits != 0;
    }
    bool any = false;
    if (!quickScan(text, [&any](unsigned digit) { any = any || digit != 0; }))
        return std::nullopt;
    return any;
}

} // namespace kepaprs
