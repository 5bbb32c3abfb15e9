#include "roundtripnumber.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

namespace kepaprs {
namespace {

constexpr double kScale = 1e8; // the fast path's decimals
constexpr std::uint64_t kScaleInt = 100000000;

constexpr auto kTens = [] {
    std::array<std::uint64_t, 20> tens{};
    tens[0] = 1;
    for (std::size_t i = 1; i < tens.size(); ++i)
        tens[i] = tens[i - 1] * 10;
    return tens;
}();

// "00" to "99": decimals go out two at a time, halving the divisions.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the eight decimal digits of `value` (below 10^8), leading zeros included, in four pairs
// from two halves: 32-bit steps that do not wait on each other.
void writeEightDigits(char *out, std::uint32_t value)
{
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value % 10000;
    std::memcpy(out, &kDigitPairs[2 * (high / 100)], 2);
    std::memcpy(out + 2, &kDigitPairs[2 * (high % 100)], 2);
    std::memcpy(out + 4, &kDigitPairs[2 * (low / 100)], 2);
    std::memcpy(out + 6, &kDigitPairs[2 * (low % 100)], 2);
}

// Writes the last `count` decimal digits of `value`, leading zeros included.
char *writeDigits(char *out, std::uint64_t value, int count)
{
    char *at = out + count;
    for (; at - out >= 8; value /= 100000000) {
        at -= 8;
        writeEightDigits(at, static_cast<std::uint32_t>(value % 100000000));
    }
    for (; at - out >= 2; value /= 100) {
        at -= 2;
        std::memcpy(at, &kDigitPairs[2 * (value % 100)], 2);
    }
    if (at != out)
        *out = static_cast<char>('0' + value % 10);
    return out + count;
}

// Most numbers of a row are whole or have a few decimals (speeds, courses, altitudes, many
// coordinates). Such a value is exactly the double nearest to N / 10^8 for a whole N; N without
// its trailing zeros is then the shortest digits that read back, and the only digits of that
// length: within [0.001, 100000) a double's neighbours lie less than 3e-11 away, far closer
// than any two decimals of at most 8 places. In that range the fixed form is never longer than
// the exponent form, so std::to_chars would print those digits in fixed form, as done here.
bool writeShortDecimal(char *&out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 0.001 && magnitude < 100000))
        return false;
    // The nearest whole N, by adding and taking away 2^52, which leaves no fraction below it: two
    // additions rather than two conversions, on the path every number takes. Any rounding is
    // enough, as a wrong N only fails a test below.
    constexpr double kNoFraction = 4503599627370496.0; // 2^52, above any scaled magnitude here
    const double scaled = magnitude * kScale;
    const double nearest = (scaled + kNoFraction) - kNoFraction;
    // Far from a whole N there is no such decimal (near one, the product is off by less than
    // 0.003): most long coordinates leave here, before the division.
    if (std::fabs(scaled - nearest) > 0.01)
        return false;
    // Both operands are exact, and the division rounds once: equal means N / 10^8 reads back.
    if (nearest / kScale != magnitude)
        return false;
    const auto whole = static_cast<std::uint64_t>(nearest);
    char *at = out;
    if (value < 0)
        *at++ = '-';
    at = std::to_chars(at, at + 8, whole / kScaleInt).ptr;
    auto fraction = static_cast<std::uint32_t>(whole % kScaleInt);
    if (fraction != 0) {
        int places = 8;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
        *at++ = '.';
        at = writeDigits(at, fraction, places);
    }
    out = at;
    return true;
}

// Writes `digits` as a number with `places` decimals (fewer than 20), fixed form, no sign, where
// `whole` is the value's whole part or one off it. Splitting at that whole part takes a product
// instead of a division by a power of ten not known in advance, the slowest step of a number.
char *writeFixed(char *out, std::uint64_t digits, int places, std::uint64_t whole)
{
    const std::uint64_t scale = kTens[static_cast<std::size_t>(places)];
    if (whole * scale > digits)
        --whole;
    else if (digits - whole * scale >= scale)
        ++whole;
    out = std::to_chars(out, out + 24, whole).ptr;
    if (places == 0)
        return out;
    *out++ = '.';
    return writeDigits(out, digits - whole * scale, places);
}

// The other values of that range, most coordinates among them, need 9 to 17 significant digits.
// They are found exactly: the double m * 2^e reads back from every decimal between the midpoints
// to its neighbours, (2m - 1) * 2^(e-1) and (2m + 1) * 2^(e-1), ends included when m is even.
// Scaled by 10^k these are (2m +- 1) * 5^k / 2^(1-e-k), a 128-bit numerator and a shift, so the
// fewest decimals k with a whole number in between, and the one nearest the value (halves to
// even), come out without rounding. That is the digit string std::to_chars picks, printed in
// fixed form for the reason above. A power of two, whose lower neighbour is nearer, is left to
// std::to_chars.
class LongDecimal {
public:
    __extension__ using Wide = unsigned __int128; // GCC and Clang have it on every 64-bit target

    LongDecimal(std::uint64_t m, int e) : m_twice(2 * m), m_e(e), m_inclusive(m % 2 == 0) {}

    // The first and last whole numbers between the neighbours' midpoints scaled by 10^k, for k
    // up to 20 (the shift then runs from 17 to 63).
    std::pair<Wide, Wide> between(int k) const
    {
        const int shift = 1 - m_e - k;
        const Wide mask = (Wide{1} << shift) - 1;
        const Wide low = Wide{m_twice - 1} * kFives[static_cast<std::size_t>(k)];
        const Wide high = Wide{m_twice + 1} * kFives[static_cast<std::size_t>(k)];
        return {(low >> shift) + ((low & mask) != 0 || !m_inclusive ? 1 : 0),
                (high >> shift) - ((high & mask) == 0 && !m_inclusive ? 1 : 0)};
    }
    // The whole number nearest the value scaled by 10^k, halves to even.
    Wide nearestAt(int k) const
    {
        const int shift = 1 - m_e - k;
        const Wide middle = Wide{m_twice} * kFives[static_cast<std::size_t>(k)];
        const Wide rest = middle & ((Wide{1} << shift) - 1);
        const Wide half = Wide{1} << (shift - 1);
        const Wide below = middle >> shift;
        return below + (rest > half || (rest == half && below % 2 == 1) ? 1 : 0);
    }

    static constexpr int kMostDecimals = 20;

private:
    static constexpr auto kFives = [] {
        std::array<std::uint64_t, kMostDecimals + 1> fives{};
        fives[0] = 1;
        for (std::size_t k = 1; k < fives.size(); ++k)
            fives[k] = fives[k - 1] * 5;
        return fives;
    }();

    std::uint64_t m_twice;
    int m_e;
    bool m_inclusive;
};

bool writeLongDecimal(char *&out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 0.001 && magnitude < 100000))
        return false;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    if (m == std::uint64_t{1} << 52)
        return false;
    const LongDecimal decimal(m, static_cast<int>(bits >> 52) - 1075);
    // Seventeen significant digits always read back: start there and drop decimals while a
    // whole number remains in between, which for most values ends after a step or two.
    int k = 17;
    for (double power = 1; k > 12 && magnitude >= power; power *= 10)
        --k;
    for (double power = 0.1; magnitude < power; power /= 10)
        ++k;
    auto [first, last] = decimal.between(k);
    while (first > last) {
        if (++k > LongDecimal::kMostDecimals)
            return false;
        std::tie(first, last) = decimal.between(k);
    }
    if (last >> 64 != 0)
        return false;
    // The whole numbers in between at one decimal fewer are the multiples of ten among these,
    // divided by ten: each step down is two divisions, not a new product.
    auto low = static_cast<std::uint64_t>(first);
    auto high = static_cast<std::uint64_t>(last);
    const auto tensUp = [](std::uint64_t n) { return n / 10 + (n % 10 != 0 ? 1 : 0); };
    const auto anyFewer = [&] { return tensUp(low) <= high / 10; };
    for (; k > 9 && anyFewer(); --k) {
        low = tensUp(low);
        high /= 10;
    }
    // Eight decimals or fewer were the short path's, and twenty are more than the digits hold;
    // a nearest outside the interval cannot be, but would be std::to_chars' to settle.
    if ((k == 9 && anyFewer()) || k >= static_cast<int>(kTens.size()))
        return false;
    const auto nearest = decimal.nearestAt(k);
    if (nearest < low || nearest > high || nearest % 10 == 0)
        return false;
    char *at = out;
    if (value < 0)
        *at++ = '-';
    out = writeFixed(at, static_cast<std::uint64_t>(nearest), k, static_cast<std::uint64_t>(magnitude));
    return true;
}

} // namespace

char *WriteRoundTripNumber(char *out, double value)
{
    if (value == 0 && !std::signbit(value)) {
        *out = '0';
        return out + 1;
    }
    if (writeShortDecimal(out, value) || writeLongDecimal(out, value))
        return out;
    return std::to_chars(out, out + kRoundTripNumberBytes, value).ptr;
}

} // namespace kepaprs
