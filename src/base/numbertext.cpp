/*
 * Writes numbers as text onto the end of a caller's string: the general form through std::to_chars
 * with 15 significant digits, the print form as that general form between blanks, and the fixed
 * form from whole and fraction digits printed apart. Each writes "." and then puts in the
 * requested separator.
 */
#include "base/numbertext.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace kepaprs {

namespace {

// Only what was appended from `from` on is touched, so text already in `out` keeps its points.
void ReplacePoint(std::string &out, std::size_t from, char point)
{
    if (point == '.')
        return;
    for (std::size_t i = from; i < out.size(); ++i) {
        if (out[i] == '.')
            out[i] = point;
    }
}

} // namespace

void AppendGeneralNumber(std::string &out, double value, char point)
{
    // Negative zero compares equal to 0 and so also writes "0".
    if (value == 0 || !std::isfinite(value)) {
        // Nothing stored here is ever infinite or NaN; a plain 0 keeps the text usable if it is.
        out += '0';
        return;
    }
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    const std::size_t from = out.size();
    for (const char *c = text; c != result.ptr; ++c)
        out += *c == 'e' ? 'E' : *c;
    ReplacePoint(out, from, point);
}

void AppendPrintNumber(std::string &out, double value, char point)
{
    // A NaN is not below zero either, so it gets the blank and then prints as 0.
    if (!(value < 0))
        out += ' ';
    AppendGeneralNumber(out, value, point);
    out += ' ';
}

void AppendFixedNumber(std::string &out, double value, int integerDigits, int decimals, char point)
{
    if (!std::isfinite(value))
        value = 0;
    static constexpr double kScales[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    decimals = decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals);
    const double scale = kScales[decimals];
    // Rounding the magnitude before taking the sign means -0.004 at 2 decimals scales to 0, so no
    // "-0.00" is written.
    double scaled = std::round(std::fabs(value) * scale); // std::round takes halves away from zero
    const bool negative = value < 0 && scaled != 0;
    const double whole = std::floor(scaled / scale);
    // The fraction is an integer count of the last places: 1.0625 at 4 decimals scales to 10625,
    // whole 1, fraction 625, padded below to "1.0625".
    const double fraction = scaled - whole * scale;

    // Large enough for the fixed digits of any finite double.
    char digits[400];
    auto result = std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0);
    const auto length = static_cast<int>(result.ptr - digits);
    if (negative)
        out += '-';
    for (int i = length; i < integerDigits; ++i)
        out += '0';
    out.append(digits, result.ptr);
    if (decimals <= 0)
        return;
    out += point;
    result = std::to_chars(digits, digits + sizeof digits, fraction, std::chars_format::fixed, 0);
    for (auto i = static_cast<int>(result.ptr - digits); i < decimals; ++i)
        out += '0';
    out.append(digits, result.ptr);
}

} // namespace kepaprs
