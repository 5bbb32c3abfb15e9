#include "decode/textfields.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace kepaprs {
namespace {

TEST(NumericValue, LeadingNumberScan)
{
    struct Case {
        const char *text;
        double value;
    };
    for (const auto &c : {
             Case{"4903.50N", 4903.5},
             Case{"", 0},
             Case{"N", 0},
             Case{" 4 9 ", 49},    // blanks are skipped wherever they stand
             Case{"49  .  N", 49}, // ambiguous minutes
             Case{"-12.5", -12.5},
             Case{"+7", 7},
             Case{" - 3", -3},
             Case{"1,5", 1}, // "," is no decimal point
             Case{"1.2.3", 1.2},
             Case{".5", 0.5},
             Case{"1E3", 1000},
             Case{"2.5d-1", 0.25},
             Case{"1E", 1}, // an exponent without digits is not one
             Case{"07201.75W", 7201.75},
             Case{"000.5", 0.5},
             Case{"12345678901234567890123", 12345678901234567890123.0},
             Case{"0.1234567890123456789012", 0.1234567890123456789012},
             Case{"1e-400", 0},
             Case{"--5", 0},
         }) {
        const auto value = NumericValue(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
    }
}

// The double std::from_chars reads from `reference`, which is in its own syntax.
double libraryValue(const std::string &reference)
{
    double value = -1;
    const auto result = std::from_chars(reference.data(), reference.data() + reference.size(), value);
    EXPECT_EQ(result.ptr, reference.data() + reference.size()) << reference;
    return value;
}

void expectSameBits(std::string_view text, double expected)
{
    const auto value = NumericValue(text);
    ASSERT_TRUE(value.has_value()) << text;
    // Bits, not ==: 0.0 and -0.0 must not pass for each other.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(expected))
        << '"' << text << "\" gives " << *value << ", expected " << expected;
}

// Each text against the library's reading of the number it starts with, bit for bit: the
// quick reading of plain decimals and the general scan must never part.
TEST(NumericValue, MatchesTheLibraryBitForBit)
{
    struct Case {
        const char *text;
        const char *reference; // the leading number in std::from_chars' syntax
    };
    for (const auto &c : {
             Case{"", "0"},
             Case{"N", "0"},
             Case{".", "0"},
             Case{"..5", "0"},
             Case{"0", "0"},
             Case{"-0", "-0"},
             Case{"-", "-0"},
             Case{"+", "0"},
             Case{"-.0N", "-0"},
             Case{"0.000", "0"},
             Case{"4903.50N", "4903.50"},
             Case{"07201.75W", "07201.75"},
             Case{"07201.75E", "07201.75"}, // an "E" without digits is a hemisphere
             Case{"12.5E", "12.5"},
             Case{"12.5E+", "12.5"},
             Case{"12.5E1", "125"},
             Case{"12.5e-1", "1.25"},
             Case{"12.5D2", "1250"},
             Case{"12.5d 2", "1250"},
             Case{"1 E 2", "100"},
             Case{"343/016", "343"},
             Case{"017904", "17904"},
             Case{"000000000000000000000000001", "1"},
             Case{"0.000000000000000000000000001", "1e-27"},
             Case{"00000000000000.5", "0.5"},
             Case{"0.1", "0.1"},
             Case{"0.3", "0.3"},
             Case{"123456789012345", "123456789012345"},
             Case{"1234567890123456", "1234567890123456"},
             Case{"9007199254740993", "9007199254740993"}, // 2^53 + 1 rounds
             Case{"12345678901234567890", "12345678901234567890"},
             Case{"1.00000000000000011102230246251565404", "1.00000000000000011102230246251565404"},
             Case{"0.123456789012345678", "0.123456789012345678"},
             Case{"999999999999999.9", "999999999999999.9"},
             Case{"1e22", "1e22"},
             Case{"1e23", "1e23"},
             Case{"4.9e-324", "4.9e-324"},
             Case{"1e-400", "0"},
             Case{"-1e-400", "0"}, // an underflow reads as 0, whatever its sign
             Case{" 12", "12"},
             Case{"1 2.3 4", "12.34"},
             Case{"12\t3\n", "123"},
             Case{"+12.5", "12.5"},
             Case{"-12.5W", "-12.5"},
             Case{"- 12.5", "-12.5"},
             Case{"+-1", "0"},
             Case{"1-2", "1"},
             Case{"1+2", "1"},
             Case{"1.2.3", "1.2"},
             Case{"1,5", "1"},
             Case{"12\r", "12"},
             Case{"0x1A", "0"},
             Case{"inf", "0"},
             Case{"nan", "0"},
             Case{"\xb2\xb3", "0"},
             Case{"9\xb9", "9"},
         }) {
        expectSameBits(c.text, libraryValue(c.reference));
    }
}

// Every length of plain decimal up to well past the exact digits, the point in every place,
// ended in every way the quick reading must tell apart: the same double as the library reads.
TEST(NumericValue, PlainDecimalsMatchTheLibrary)
{
    std::mt19937_64 random(20261213);
    for (int length = 1; length <= 24; ++length) {
        for (int round = 0; round < 40; ++round) {
            std::string digits;
            for (int i = 0; i < length; ++i)
                digits += static_cast<char>('0' + random() % 10);
            if (round % 4 == 0) { // leading zeros
                const auto zeros = static_cast<std::size_t>(std::min(length, round % 7 + 1));
                digits.replace(0, zeros, zeros, '0');
            }
            for (int point = 0; point <= length; ++point) {
                std::string number = digits;
                if (point < length)
                    number.insert(static_cast<std::size_t>(point), ".");
                const double expected = libraryValue("0" + number);
                for (const char *tail : {"", "N", "W", "/", ".", "E", "e", "D", " ", "-", "+", "\t"})
                    expectSameBits(number + tail, expected);
            }
        }
    }
}

TEST(NumericValue, ValuesBeyondADoubleOverflow)
{
    EXPECT_FALSE(NumericValue("1E400").has_value());
    EXPECT_FALSE(NumericValue(std::string(400, '9')).has_value());
    EXPECT_TRUE(NumericValue("1.7976931348623157E308").has_value());
}

// Where the quick answer is given it is the one the value gives; what it leaves is what only the
// general reading can tell.
TEST(NumericValue, QuickAboveZeroAgreesWithTheValue)
{
    for (const char *text :
         {"4903.50N",  "0000.00N", "0000.001", "07201.75W",   "00000.00W", "4903.50E", "0.0E", "",
          ".",         "0",        "7",        "00.",         ".5",        "12ab",     "0x1",  "4903.50e",
          "00000.01w", "49/3.50N", "00:0.00N", "0000.0\xB0N", "0000.00?",  "0000.0/1W"}) {
        const auto quick = QuickAboveZero(text);
        ASSERT_TRUE(quick.has_value()) << text;
        EXPECT_EQ(*quick, NumericValue(text).value() > 0) << text;
    }
    for (const char *text :
         {"-7201.75W", "+1", "49  .  N", " 49", "1E5", "0.0E5", "1234567890123456", "000 .00N", "0000.-1W"})
        EXPECT_FALSE(QuickAboveZero(text).has_value()) << text;
}

TEST(Columns, ClampToTheText)
{
    EXPECT_EQ(Columns("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Columns("abcdef", 5, 9), "ef");
    EXPECT_EQ(Columns("abcdef", 7, 1), "");
    EXPECT_EQ(Columns("abcdef", 0, 1), "");
    EXPECT_EQ(From("abcdef", 3), "cdef");
}

} // namespace
} // namespace kepaprs
