#include "decode/textfields.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(NumericValue, ValuesBeyondADoubleOverflow)
{
    EXPECT_FALSE(NumericValue("1E400").has_value());
    EXPECT_FALSE(NumericValue(std::string(400, '9')).has_value());
    EXPECT_TRUE(NumericValue("1.7976931348623157E308").has_value());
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
