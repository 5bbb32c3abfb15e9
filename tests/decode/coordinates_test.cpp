#include "decodetesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kepaprs::testing {
namespace {

TEST(Coordinates, ParseCoordinateWritesTheAxisOfItsHemisphere)
{
    PacketDecoder d;
    EXPECT_EQ(d.ParseCoordinate("4903.50N"), 49);
    EXPECT_EQ(d.packet().LatMinutes, 3);
    EXPECT_EQ(d.packet().LatSeconds, 30);
    EXPECT_EQ(d.ParseCoordinate("12311.12W"), -123);
    EXPECT_EQ(d.packet().LonMinutes, 11);
    EXPECT_DOUBLE_EQ(d.packet().LonSeconds, 7.2);
    // The width of the degrees follows the ".", so Mic-E's unpadded texts read the same.
    EXPECT_EQ(d.ParseCoordinate("530.5E"), 5);
    EXPECT_EQ(d.packet().LonMinutes, 30);
    EXPECT_EQ(d.packet().LonSeconds, 3);
    EXPECT_EQ(d.ParseCoordinate("4903.50n"), 0); // lower case is no hemisphere
    EXPECT_FALSE(d.lastFault());
    EXPECT_EQ(d.ParseCoordinate("4903N"), 0);
    EXPECT_EQ(d.lastFault().number, 5);
    EXPECT_EQ(d.ParseCoordinate("3.5N"), 0);
    EXPECT_EQ(d.lastFault().number, 5);
}

TEST(Coordinates, DecimalCarriesTheSignOfTheDegreesEvenAtZero)
{
    PacketDecoder d;
    d.ParseCoordinate("00030.00W");
    EXPECT_EQ(CoordinateToDecimal(d.packet().LonDegrees, d.packet().LonMinutes, d.packet().LonSeconds), -0.5);
    d.ParseCoordinate("00030.00E");
    EXPECT_EQ(CoordinateToDecimal(d.packet().LonDegrees, d.packet().LonMinutes, d.packet().LonSeconds), 0.5);
    EXPECT_DOUBLE_EQ(CoordinateToDecimal(49, 3, 30), 49 + 3.5 / 60);
}

TEST(Coordinates, FormatCoordinate)
{
    EXPECT_EQ(FormatCoordinate(49.058333, true), "4903.50N");
    EXPECT_EQ(FormatCoordinate(-72.029167, false), "07201.75W");
    EXPECT_EQ(FormatCoordinate(-33.5, true), "3330.00S");
    EXPECT_EQ(FormatCoordinate(151.25, false), "15115.00E");
    EXPECT_EQ(FormatCoordinate(0.0, true), "0000.00S");
    EXPECT_EQ(FormatCoordinate(0.0, false), "00000.00W");
    // Halves round away from zero on the decimal value: 3.505 minutes.
    EXPECT_EQ(FormatCoordinate(10 + 3.505 / 60, true), "1003.51N");
    // Minutes that round up to 60 carry into the degrees.
    EXPECT_EQ(FormatCoordinate(49.99999, true), "5000.00N");
    EXPECT_EQ(FormatCoordinate(std::numeric_limits<double>::quiet_NaN(), false), "00000.00W");
}

TEST(Coordinates, TextHelpers)
{
    EXPECT_EQ(CommaToPoint("49,5;1,25"), "49.5;1.25");
    std::string text = "a\r\nb\n\rc";
    EXPECT_EQ(StripCrLf(text), "abc");
    EXPECT_EQ(text, "abc");
}

} // namespace
} // namespace kepaprs::testing
