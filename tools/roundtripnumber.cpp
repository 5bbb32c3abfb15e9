#include "roundtripnumber.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The decimal digits of `value` (below 10^8) as the eight bytes of a word, 0 to 9, its first digit
// in the most significant byte. The halves, then the pairs, then the digits are split in lanes of
// the one register by multiplying with a reciprocal: three products for eight digits, no division
// and no table.
constexpr std::uint64_t digitLanes(std::uint32_t value)
{
    const std::uint64_t n = value;
    // abcd in the upper 32 bits, efgh in the lower, with n / 10^4 = (n * ceil(2^40 / 10^4)) >> 40.
    const std::uint64_t halves = n + ((std::uint64_t{1} << 32) - 10000) * ((n * 109951163) >> 40);
    // Each half v to (v / 100) << 16 | v % 100, with v / 100 = (v * ceil(2^19 / 100)) >> 19.
    const std::uint64_t pairs =
        halves + ((std::uint64_t{1} << 16) - 100) * (((halves * 5243) >> 19) & 0x0000007F0000007F);
    // Each pair v to (v / 10) << 8 | v % 10, with v / 10 = (v * 103) >> 10.
    return pairs + ((std::uint64_t{1} << 8) - 10) * (((pairs * 103) >> 10) & 0x000F000F000F000F);
}
static_assert(digitLanes(12345678) == 0x0102030405060708);
static_assert(digitLanes(99999999) == 0x0909090909090909);

// How many digits `value` has without leading zeros (one for 0), from its digitLanes().
int digitCount(std::uint64_t lanes)
{
    return 8 - std::countl_zero(lanes | 1) / 8;
}

// Writes the eight bytes of `lanes` as ASCII digits, the most significant first.
void storeDigits(char *out, std::uint64_t lanes)
{
    lanes += 0x3030303030303030; // '0' in every byte
    if constexpr (std::endian::native == std::endian::little)
        lanes = __builtin_bswap64(lanes);
    std::memcpy(out, &lanes, sizeof lanes);
}

void writeEightDigits(char *out, std::uint32_t value)
{
    storeDigits(out, digitLanes(value));
}

// Writes `whole` (below 10^8) and, when `places` (at most 19) is not 0, a point and the last
// `places` digits of `fraction`. The text is built from its right end in blocks of eight digits,
// in a buffer with room on both sides so that no block needs its length, and copied out in one
// fixed-size piece: a number's digits were a third of its cost written a pair at a time. `out`
// has room for kRoundTripNumberBytes.
char *writeDecimal(char *out, std::uint32_t whole, std::uint64_t fraction, int places)
{
    constexpr std::size_t kCopied = 32; // the longest text (29 bytes) and a little
    static_assert(kCopied <= kRoundTripNumberBytes);
    // The text ends at `end`; blocks are written up to 28 bytes before it, and the copy reads up to
    // kCopied bytes from its first byte, which may be the last before `end`.
    constexpr std::size_t kEnd = 40;
    char text[kEnd + kCopied];
    char *const end = text + kEnd;
    char *at = end;
    for (int left = places; left > 0; left -= 8) {
        at -= 8;
        writeEightDigits(at, static_cast<std::uint32_t>(fraction % 100000000));
        fraction /= 100000000;
    }
    at = end - places;
    if (places > 0)
        *--at = '.';
    const std::uint64_t wholeLanes = digitLanes(whole);
    storeDigits(at - 8, wholeLanes);
    at -= digitCount(wholeLanes);
    std::memcpy(out, at, kCopied);
    return out + (end - at);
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
    auto fraction = static_cast<std::uint32_t>(whole % kScaleInt);
    int places = fraction != 0 ? 8 : 0;
    for (; places > 0 && fraction % 10 == 0; --places)
        fraction /= 10;
    out = writeDecimal(at, static_cast<std::uint32_t>(whole / kScaleInt), fraction, places);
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
    return writeDecimal(out, static_cast<std::uint32_t>(whole), digits - whole * scale, places);
}

// The other values of that range, most coordinates among them, need 9 to 17 significant digits.
// They are found exactly: the double c * 2^-Q reads back from every decimal between the midpoints
// to its neighbours, (2c - 1) * 2^-(Q+1) and (2c + 1) * 2^-(Q+1), ends included when c is even.
// Scaled by 10^k, with k the fewest decimals that make that interval at least 1 wide, these are
// (2c +- 1) * 10^k / 2^(Q+1): one 128-bit product and a shift, no rounding. The interval then holds
// a whole number, and at one decimal fewer at most one: the shortest decimal is the multiple of ten
// in it (less its trailing zeros) when there is one, else the whole number nearest the value
// (halves to even). That is the digit string std::to_chars picks, printed in fixed form for the
// reason above. A power of two, whose lower neighbour is nearer, is left to std::to_chars.
class LongDecimal {
public:
    __extension__ using Wide = unsigned __int128; // GCC and Clang have it on every 64-bit target

    // For c * 2^-Q with Q from kLeastQ to kMostQ: 0.001 up to 100000.
    static constexpr int kLeastQ = 36;
    static constexpr int kMostQ = 62;

    LongDecimal(std::uint64_t c, int q)
    {
        const Scale &scale = kScales[static_cast<std::size_t>(q - kLeastQ)];
        m_decimals = scale.decimals;
        const int shift = q + 1; // 37 to 63
        const Wide mask = (Wide{1} << shift) - 1;
        const Wide middle = Wide{2 * c} * scale.power;
        const Wide low = middle - scale.power;
        const Wide high = middle + scale.power;
        const bool inclusive = c % 2 == 0;
        m_first = static_cast<std::uint64_t>((low >> shift) + ((low & mask) != 0 || !inclusive ? 1 : 0));
        m_last = static_cast<std::uint64_t>((high >> shift) - ((high & mask) == 0 && !inclusive ? 1 : 0));
        const Wide rest = middle & mask;
        const Wide half = Wide{1} << (shift - 1);
        const auto below = static_cast<std::uint64_t>(middle >> shift);
        m_nearest = below + (rest > half || (rest == half && below % 2 == 1) ? 1 : 0);
    }

    // The shortest decimal's digits and its number of decimals.
    std::pair<std::uint64_t, int> shortest() const
    {
        // Either is as likely as the other: chosen without a branch the processor would guess.
        const std::uint64_t tens = (m_first + 9) / 10;
        const bool fewer = tens * 10 <= m_last;
        std::uint64_t digits = fewer ? tens : m_nearest;
        int decimals = m_decimals - (fewer ? 1 : 0);
        for (; digits % 10 == 0 && decimals > 0; digits /= 10)
            --decimals;
        return {digits, decimals};
    }

private:
    struct Scale {
        std::uint64_t power; // 10^decimals: at least 2^Q, less than 10 * 2^Q
        int decimals;
    };
    static constexpr auto kScales = [] {
        std::array<Scale, kMostQ - kLeastQ + 1> scales{};
        for (int q = kLeastQ; q <= kMostQ; ++q) {
            Scale scale{1, 0};
            while (scale.power < std::uint64_t{1} << q) {
                scale.power *= 10;
                ++scale.decimals;
            }
            scales[static_cast<std::size_t>(q - kLeastQ)] = scale;
        }
        return scales;
    }();

    std::uint64_t m_first = 0; // the whole numbers between the midpoints, scaled
    std::uint64_t m_last = 0;
    std::uint64_t m_nearest = 0; // the value scaled, to the nearest whole number
    int m_decimals = 0;
};

bool writeLongDecimal(char *&out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 0.001 && magnitude < 100000))
        return false;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const std::uint64_t c = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int q = 1075 - static_cast<int>(bits >> 52);
    if (c == std::uint64_t{1} << 52 || q < LongDecimal::kLeastQ || q > LongDecimal::kMostQ)
        return false;
    const auto [digits, decimals] = LongDecimal(c, q).shortest();
    // Eight decimals or fewer were the short path's: such a result cannot be, but would be
    // std::to_chars' to settle.
    if (decimals <= 8)
        return false;
    char *at = out;
    if (value < 0)
        *at++ = '-';
    out = writeFixed(at, digits, decimals, static_cast<std::uint64_t>(magnitude));
    return true;
}

// Speeds, courses and altitudes are nearly always whole: written as the digits they are, without
// the decimal path's scaling. Below 100000 the fixed form is never longer than the exponent form.
bool writeWhole(char *&out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude < 100000))
        return false;
    const auto whole = static_cast<std::uint32_t>(magnitude);
    if (whole != magnitude)
        return false;
    char *at = out;
    if (std::signbit(value))
        *at++ = '-';
    const std::uint64_t lanes = digitLanes(whole);
    const int digits = digitCount(lanes);
    storeDigits(at, lanes << (8 * (8 - digits)));
    out = at + digits;
    return true;
}

// Kept out of line: whole numbers, most of a row's, then return without saving the registers
// that the decimals' paths need.
[[gnu::noinline]] char *writeNotWhole(char *out, double value)
{
    if (writeShortDecimal(out, value) || writeLongDecimal(out, value))
        return out;
    return std::to_chars(out, out + kRoundTripNumberBytes, value).ptr;
}

} // namespace

char *WriteRoundTripNumber(char *out, double value)
{
    return writeWhole(out, value) ? out : writeNotWhole(out, value);
}

} // namespace kepaprs
