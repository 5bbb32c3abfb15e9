#include "packetrow.h"
#include "roundtripnumber.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace kepaprs {
namespace {

std::string RoundTrip(double value)
{
    char text[kRoundTripNumberBytes];
    return std::string(text, WriteRoundTripNumber(text, value));
}

std::string Reference(double value)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

TEST(RoundTripNumber, Forms)
{
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "-0"},
        {0.5, "0.5"},
        {54.7, "54.7"},
        {-545.4, "-545.4"},
        {17904, "17904"},
        {99999, "99999"},
        {100000, "1e+05"},
        {123456, "123456"},
        {1000000, "1e+06"},
        {0.001, "0.001"},
        {0.0005, "5e-04"},
        {0.0015, "0.0015"},
        {0.00005, "5e-05"},
        {49.05833333333333, "49.05833333333333"},
        {-72.02916666666667, "-72.02916666666667"},
        {-121.16966666666667, "-121.16966666666667"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.001953125, "0.001953125"}, // a power of two
        {1e16, "1e+16"},
        {5e-324, "5e-324"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundTrip(c.value), c.text) << c.text;
}

// The same bytes as std::to_chars over the values a row holds: whole numbers, short decimals,
// coordinates of every hundredth of a minute, their neighbours, and any bits at all.
TEST(RoundTripNumber, SameAsToChars)
{
    std::mt19937_64 random(20261213);
    const auto same = [](double value) {
        const auto text = RoundTrip(value);
        ASSERT_EQ(text, Reference(value)) << "for " << Reference(value);
    };
    for (int degrees = -180; degrees <= 180; degrees += 7) {
        for (int hundredths = 0; hundredths < 6000; ++hundredths) {
            const double value = degrees + (degrees < 0 ? -1 : 1) * hundredths / 6000.0;
            same(value);
            same(std::nextafter(value, 1e300));
            same(std::nextafter(value, -1e300));
        }
    }
    for (int n = -200000; n <= 200000; n += 3) {
        same(n);
        same(n / 10.0);
        same(n / 1000.0);
        same(n / 1e8);
    }
    for (int exponent = -12; exponent <= 20; ++exponent) {
        const double power = std::ldexp(1.0, exponent);
        for (const double value :
             {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300), 3 * power})
            same(value);
    }
    std::uniform_real_distribution<double> coordinate(-180, 180);
    for (int i = 0; i < 300000; ++i)
        same(coordinate(random));
    for (int i = 0; i < 300000; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            same(value);
    }
}

std::string Escaped(std::string_view text)
{
    DecodedPacket packet;
    packet.Source = text;
    std::string row;
    AppendPacketRow(row, 1, true, packet);
    const auto start = row.find('\t', row.find('\t', row.find('\t') + 1) + 1) + 1;
    return row.substr(start, row.find('\t', start) - start);
}

// Escapes at every place of a word and of the tail a word may take again.
TEST(PacketRow, Escapes)
{
    struct Case {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"N0CALL-9", "N0CALL-9"},
        {"a\tb", "a\\tb"},
        {std::string("\r\n\\\x7F\x80\xFF\x1F ~", 9), "\\r\\n\\\\\\x7F\\x80\\xFF\\x1F ~"},
        {std::string("\0", 1), "\\x00"},
        {"Position\twithout", "Position\\twithout"},
        {"Position without\\", "Position without\\\\"},
        {"Position withou\xE4t", "Position withou\\xE4t"},
        {"\xC4Position without Timestamp", "\\xC4Position without Timestamp"},
        {"Position without Timestamp", "Position without Timestamp"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Escaped(c.text), c.escaped) << c.escaped;
}

// The row appends and never writes past the room it asked for.
TEST(PacketRow, StaysWithinItsBound)
{
    DecodedPacket packet;
    packet.Source = std::string(300, '\xFF');
    packet.DestPath = std::string(700, '\t');
    packet.TypeName = "Position without Timestamp";
    packet.WindSpeed = std::string(5, '\\');
    packet.PositionValid = true;
    packet.LatDegrees = -0.0;
    packet.LatMinutes = 1e-7;
    packet.Speed = -2.2250738585072014e-308;
    packet.Course = 1.7976931348623157e308;
    packet.Altitude = -1e-300;
    std::string row = "kept";
    AppendPacketRow(row, -9223372036854775807LL - 1, false, packet);
    EXPECT_EQ(row.substr(0, 4), "kept");
    EXPECT_LE(row.size() - 4, PacketRowBound(packet));
    EXPECT_EQ(row.back(), '\n');
}

} // namespace
} // namespace kepaprs
