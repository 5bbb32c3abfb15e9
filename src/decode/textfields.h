#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kepaprs {

// The numeric value of a text: blanks are skipped wherever they stand, then an optional sign,
// digits with at most one "." as decimal point (never ","), and an optional exponent ("E" or
// "D"); reading stops at the first other character, and a text without a leading number is 0.
// Empty when the value does not fit a double (an overflow fault for the caller).
std::optional<double> NumericValue(std::string_view text);
// Whether NumericValue(text) is above zero, answered without reading the value where its quick
// reading applies (any digit not 0); nullopt where only the general reading can tell.
std::optional<bool> QuickAboveZero(std::string_view text);

// Character columns of a text, counted from 1, clamped to the text: a range that starts past the
// end is empty, one that runs past it is cut short.
inline std::string_view Columns(std::string_view text, std::size_t first, std::size_t count)
{
    if (first == 0 || first > text.size())
        return {};
    return text.substr(first - 1, count);
}

// Everything from column `first` on.
inline std::string_view From(std::string_view text, std::size_t first)
{
    return Columns(text, first, std::string_view::npos);
}

// Makes `to` a copy of `text`, which does not lie in it. The decoder's texts are short and keep
// their room from line to line: emptied and appended, they skip the general replace, which also
// allows for a text inside itself.
inline void SetText(std::string &to, std::string_view text)
{
    to.clear();
    to.append(text);
}

} // namespace kepaprs
