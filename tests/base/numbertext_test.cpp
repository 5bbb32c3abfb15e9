#include "base/numbertext.h"

#include <gtest/gtest.h>

#include <string>

namespace kepaprs {
namespace {

std::string General(double value, char point = '.')
{
    std::string text = "x";
    AppendGeneralNumber(text, value, point);
    return text.substr(1); // appends, never replaces
}

TEST(NumberText, GeneralNumbers)
{
    struct Case {
        double value;
        const char *text;
    };
    for (const auto &c : {
             Case{0, "0"},
             Case{-0.0, "0"},
             Case{1, "1"},
             Case{-1, "-1"},
             Case{0.5, "0.5"},
             Case{-33.86, "-33.86"},
             Case{151.2, "151.2"},
             Case{(70.0 - 32) * 5 / 9, "21.1111111111111"},
             Case{(72.0 - 32) * 5 / 9, "22.2222222222222"},
             Case{2.0 / 3, "0.666666666666667"},
             Case{0.1 + 0.2, "0.3"},
             Case{49 + 3.5 / 60, "49.0583333333333"},
             Case{123456789012345, "123456789012345"},
             Case{1e15, "1E+15"},
             Case{1e16, "1E+16"},
             Case{-2.5e20, "-2.5E+20"},
             Case{1e100, "1E+100"},
             Case{0.0001, "0.0001"},
             Case{1e-5, "1E-05"},
             Case{-1.25e-7, "-1.25E-07"},
             Case{45000.5, "45000.5"},
         }) {
        EXPECT_EQ(General(c.value), c.text) << c.text;
    }
}

TEST(NumberText, GeneralNumbersWithTheLocaleSeparator)
{
    EXPECT_EQ(General(21.5, ','), "21,5");
    EXPECT_EQ(General(1.5e-5, ','), "1,5E-05");
    EXPECT_EQ(General(12, ','), "12");
}

TEST(NumberText, PrintStyle)
{
    struct Case {
        double value;
        const char *text;
    };
    for (const auto &c : {
             Case{0, " 0 "},
             Case{-0.0, " 0 "},
             Case{-33.86, "-33.86 "},
             Case{151.2, " 151.2 "},
             Case{1e16, " 1E+16 "},
         }) {
        std::string text;
        AppendPrintNumber(text, c.value);
        EXPECT_EQ(text, c.text) << c.text;
    }
}

TEST(NumberText, FixedFormats)
{
    struct Case {
        double value;
        int integerDigits, decimals;
        const char *text;
    };
    for (const auto &c : {
             Case{0, 2, 3, "00.000"},
             Case{51.6, 2, 3, "51.600"},
             Case{1.0 / 60, 2, 3, "00.017"},
             Case{59.9996, 2, 3, "60.000"}, // the caller carries minutes into degrees
             Case{100 / 3.28083991666667, 5, 2, "00030.48"},
             Case{-777 / 3.28083991666667, 5, 2, "-00236.83"},
             Case{123456.789, 5, 2, "123456.79"}, // more digits than the format widens it
             Case{0.125, 1, 2, "0.13"},
             Case{7, 2, 0, "07"},
             Case{7, 3, 0, "007"},
             Case{0, 1, 0, "0"},   // "##0": at least one digit
             Case{0.5, 1, 0, "1"}, // halves away from zero, not to even
             Case{1.5, 1, 0, "2"},
             Case{2.5, 1, 0, "3"},
             Case{-2.5, 1, 0, "-3"},
             Case{359.4, 1, 0, "359"},
             Case{1234.5, 1, 0, "1235"},
             Case{-12.4, 1, 0, "-12"},
             Case{-0.4, 1, 0, "0"}, // no sign on a number that rounds to nothing
             Case{-0.0, 1, 0, "0"},
         }) {
        std::string text = "x";
        AppendFixedNumber(text, c.value, c.integerDigits, c.decimals);
        EXPECT_EQ(text.substr(1), c.text) << c.value << " " << c.integerDigits << "." << c.decimals;
    }
}

TEST(NumberText, FixedFormatWithTheLocaleSeparator)
{
    std::string text;
    AppendFixedNumber(text, 3.25, 2, 1, ',');
    EXPECT_EQ(text, "03,3");
}

} // namespace
} // namespace kepaprs
