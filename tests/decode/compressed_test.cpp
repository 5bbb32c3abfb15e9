// Compressed positions and items, decoded only while the decoder is told to. The packets with
// known values come from the protocol reference's examples and from public parser test suites.
#include "decodetesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <string_view>

namespace kepaprs::testing {
namespace {

struct CompressedCase {
    const char *name;
    const char *line;
    const char *source;
    double lat, lon;
    const char *table, *code;
    double course, speed, altitude, range;
};

void PrintTo(const CompressedCase &c, std::ostream *out)
{
    *out << c.line;
}

class CompressedPositions : public ::testing::TestWithParam<CompressedCase> {};

TEST_P(CompressedPositions, DecodeWhenSwitchedOn)
{
    const auto &c = GetParam();
    TracingDecoder d;
    d.decoder.setCompressedPositions(true);
    ASSERT_TRUE(d.decode(c.line));
    const auto &p = d.packet();
    EXPECT_TRUE(p.PositionValid);
    EXPECT_EQ(p.Source, c.source);
    EXPECT_NEAR(d.lat(), c.lat, 0.00005);
    EXPECT_NEAR(d.lon(), c.lon, 0.00005);
    EXPECT_EQ(p.SymbolTable, c.table);
    EXPECT_EQ(p.SymbolCode, c.code);
    EXPECT_EQ(p.Course, c.course);
    EXPECT_NEAR(p.Speed, c.speed, 0.05); // the suites give km/h to two places; we keep tenths of a knot
    EXPECT_EQ(p.Altitude, c.altitude);
    EXPECT_NEAR(p.RadioRange, c.range, 0.05);
    EXPECT_TRUE(d.traces.empty());
}

TEST_P(CompressedPositions, AreRejectedAsEverWhenSwitchedOff)
{
    TracingDecoder d;
    EXPECT_FALSE(d.decode(GetParam().line));
    EXPECT_FALSE(d.packet().PositionValid);
    EXPECT_EQ(d.packet().PacketsDecoded, 0);
}

INSTANTIATE_TEST_SUITE_P(
    CompressedDecoding, CompressedPositions,
    ::testing::Values(
        // The protocol reference's examples: course and speed, altitude (T says GGA), range. Its
        // altitude, 1.002^4610 = 10004.5 feet, is printed there cut to 10004; we round.
        CompressedCase{"reference_course_speed", "K1ABC>APRS:!/5L!!<*e7>7P[", "K1ABC", 49.5, -72.75, "/", ">",
                       88, 36.2, 0, 0},
        CompressedCase{"reference_altitude", "K1ABC>APRS:=/5L!!<*e7OS]S", "K1ABC", 49.5, -72.75, "/", "O", 0,
                       0, 10005, 0},
        CompressedCase{"reference_range", "K1ABC>APRS:!/5L!!<*e7>{?!", "K1ABC", 49.5, -72.75, "/", ">", 0, 0,
                       0, 20.1},
        CompressedCase{"timestamp_zulu", "K1ABC>APRS:@092345z/5L!!<*e7>7P[comment", "K1ABC", 49.5, -72.75,
                       "/", ">", 88, 36.2, 0, 0},
        CompressedCase{"timestamp_local", "K1ABC>APRS:/092345/\\5L!!<*e7>7P[", "K1ABC", 49.5, -72.75, "\\",
                       ">", 88, 36.2, 0, 0},
        // Public suites: a still igate with a range, a moving car heading due north.
        CompressedCase{"overlay_and_range", "OH2KKU-15>APRS,TCPIP*,qAC,FOURTH:!I0-X;T_Wv&{-Aigate testing",
                       "OH2KKU-15", 60.0520, 24.5045, "I", "&", 0, 0, 0, 5.0},
        CompressedCase{"course_north",
                       "OH2LCQ-10>APZMDR,WIDE3-2,qAo,OH2MQK-1:!//zPHTfVv>!V_ Tero, Green Volvo 960, "
                       "GGL-880|!!!!!!!!!!!!!!|",
                       "OH2LCQ-10", 60.3582, 24.8084, "/", ">", 360, 107.57 / 1.852, 0, 0},
        CompressedCase{"object",
                       "OH2KKU-1>APRS,TCPIP*,qAC,FIRST:;SRAL HQ  *100927zS0%E/Th4_a  AKaupinmaenpolku9",
                       "SRAL HQ", 60.2305, 24.8790, "S", "a", 0, 0, 0, 0},
        CompressedCase{"killed_object", "K1ABC>APRS:;LEADER   _092345z/5L!!<*e7>7P[", "LEADER", 49.5, -72.75,
                       "/", ">", 88, 36.2, 0, 0},
        CompressedCase{"item", "OH2KKU-1>APRS:)MOBIL!\\5L!!<*e79 sT", "MOBIL", 49.5, -72.75, "\\", "9", 0, 0,
                       0, 0},
        CompressedCase{"killed_item", "K1ABC>APRS:)AID #2_/5L!!<*e7>7P[", "AID #2", 49.5, -72.75, "/", ">",
                       88, 36.2, 0, 0},
        // Overlay digits travel as "a"-"j"; the record holds the digit, as an uncompressed overlay.
        CompressedCase{"overlay_digit", "K1ABC>APRS:!c5L!!<*e7#7P[", "K1ABC", 49.5, -72.75, "2", "#", 88,
                       36.2, 0, 0},
        // A blank c: no course, speed, altitude or range, whatever s and T hold.
        CompressedCase{"blank_cs", "K1ABC>APRS:!/5L!!<*e7> ~~", "K1ABC", 49.5, -72.75, "/", ">", 0, 0, 0, 0},
        // South and west within the first degree keep their sign.
        CompressedCase{"first_degree_south_west", "K1ABC>APRS:!/Ne!!NH7e>  !", "K1ABC", -0.5, -0.25, "/", ">",
                       0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CompressedCase> &test) { return std::string(test.param.name); });

TEST(CompressedDecoding, WindOfAWeatherStationIsItsWeatherNotItsMotion)
{
    TracingDecoder d;
    d.decoder.setCompressedPositions(true);
    ASSERT_TRUE(
        d.decode("SV4IKL-2>APU25N,WIDE2-2,qAR,SV6EXB-1:@011444z/:JF!T/W-_e!bg001t054r000p010P010h65b10073"
                 "WS 2300 {UIV32N}"));
    const auto &p = d.packet();
    EXPECT_NEAR(d.lat(), 39.6433, 0.00005);
    EXPECT_NEAR(d.lon(), 22.4172, 0.00005);
    EXPECT_EQ(p.SymbolCode, "_");
    EXPECT_EQ(p.WindDirection, "272");
    EXPECT_EQ(p.WindSpeed, "000");
    EXPECT_EQ(p.Temperature, "054");
    EXPECT_EQ(p.Course, 0);
    EXPECT_EQ(p.Speed, 0);

    // Without a course and speed group there is no wind, and the temperature is still read.
    ASSERT_TRUE(d.decode("SV4IKL-2>APRS:!/:JF!T/W-_  !g   t054"));
    EXPECT_EQ(d.packet().WindSpeed, "");
    EXPECT_EQ(d.packet().Temperature, "054");
}

struct MalformedCase {
    const char *name;
    std::string_view payload;
};

void PrintTo(const MalformedCase &c, std::ostream *out)
{
    *out << c.payload;
}

class MalformedCompressed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedCompressed, IsRejectedWithNothingWritten)
{
    TracingDecoder d;
    d.decoder.setCompressedPositions(true);
    EXPECT_FALSE(d.decode(std::string("K1ABC>APRS:").append(GetParam().payload)));
    const auto &p = d.packet();
    EXPECT_FALSE(p.PositionValid);
    EXPECT_EQ(p.Source, "K1ABC");
    EXPECT_EQ(p.SymbolTable, "");
    EXPECT_EQ(p.SymbolCode, "0");
    for (double value : {p.LatDegrees, p.LatMinutes, p.LatSeconds, p.LonDegrees, p.LonMinutes, p.LonSeconds,
                         p.Speed, p.Course, p.Altitude, p.RadioRange})
        EXPECT_EQ(value, 0);
    EXPECT_TRUE(d.traces.empty()); // refused, not a fault
}

INSTANTIATE_TEST_SUITE_P(
    CompressedDecoding, MalformedCompressed,
    ::testing::Values(
        MalformedCase{"twelve_characters", "!/5L!!<*e7>7P"},
        // Two bytes short of the 13, as a public suite's packet is.
        MalformedCase{"no_cs", "@075111h/@@.Y:*lol "}, MalformedCase{"table_only", "=/"},
        MalformedCase{"timestamp_then_short", "@092345z/5L!!"},
        MalformedCase{"latitude_tilde", "!/5L!~<*e7>7P["}, MalformedCase{"latitude_blank", "!/5L !<*e7>7P["},
        MalformedCase{"longitude_high_byte", "!/5L!!<*e\xff>7P["},
        MalformedCase{"longitude_nul", std::string_view("!/5L!!<\0e7>7P[", 14)},
        MalformedCase{"course_out_of_range", "!/5L!!<*e7>}P["},
        MalformedCase{"speed_out_of_range", "!/5L!!<*e7>7\x7fP"},
        MalformedCase{"type_out_of_range", "!/5L!!<*e7>7P~"},
        MalformedCase{"south_of_the_pole", "!/{{{{<*e7>7P["},
        MalformedCase{"east_of_the_date_line", "!/5L!!{{{{>7P["},
        // Zeros, as a tracker without a fix sends them.
        MalformedCase{"zero_latitude", "!/NN!!<*e7>7P["}, MalformedCase{"zero_longitude", "!/5L!!NN!!>7P["},
        MalformedCase{"object_cut_short", ";LEADER   *092345z/5L!!<*e7"},
        MalformedCase{"object_without_marker", ";LEADER    092345z/5L!!<*e7>7P["},
        MalformedCase{"item_name_too_short", ")AB!/5L!!<*e7>7P["},
        MalformedCase{"item_name_too_long", ")ABCDEFGHIJ!/5L!!<*e7>7P["},
        MalformedCase{"item_without_marker", ")MOBIL/5L!!<*e7>7P["},
        MalformedCase{"item_cut_short", ")MOBIL!/5L!"}, MalformedCase{"item_name_only", ")MOBIL!"}),
    [](const ::testing::TestParamInfo<MalformedCase> &test) { return std::string(test.param.name); });

TEST(CompressedDecoding, ItemsAreDecodedOnlyWhenSwitchedOn)
{
    TracingDecoder d;
    EXPECT_FALSE(d.decode("OH2KKU-1>APRS:)AID #2!4903.50N/07201.75WA"));
    EXPECT_EQ(d.packet().TypeName, "");
    EXPECT_EQ(d.decoder.PacketTypeName(')'), nullptr);
    d.traces.clear();

    d.decoder.setCompressedPositions(true);
    ASSERT_TRUE(d.decode("OH2KKU-1>APRS:)AID #2!4903.50N/07201.75WA"));
    const auto &p = d.packet();
    EXPECT_EQ(p.TypeName, "Item");
    EXPECT_EQ(p.Source, "AID #2");
    EXPECT_NEAR(d.lat(), 49 + 3.5 / 60, 1e-9);
    EXPECT_NEAR(d.lon(), -(72 + 1.75 / 60), 1e-9);
    EXPECT_EQ(p.SymbolTable, "/");
    EXPECT_EQ(p.SymbolCode, "A");
    EXPECT_STREQ(d.decoder.PacketTypeName(')'), "Item");

    // An uncompressed item follows the object's rules: unusable coordinates keep the sender.
    EXPECT_FALSE(d.decode("FR5GS>APZDMR:)FR5GS-DP!-21-4.88S/05541.66rRNG0034"));
    EXPECT_EQ(d.packet().Source, "FR5GS");
    EXPECT_FALSE(d.decode("HS3LSE-10>APZMDM:)SRNEMT02!1453.16N/103"));
    ASSERT_EQ(d.traces.size(), 1U);
    EXPECT_EQ(d.traces[0], "position error 5 Invalid procedure call or argument");

    d.decoder.setCompressedPositions(false);
    EXPECT_FALSE(d.decode("OH2KKU-1>APRS:)MOBIL!\\5L!!<*e79 sT"));
    EXPECT_EQ(d.decoder.PacketTypeName(')'), nullptr);
}

// Everything the record holds, so that a difference anywhere shows.
void ExpectSameRecord(const DecodedPacket &a, const DecodedPacket &b, const std::string &line)
{
    EXPECT_EQ(a.PositionValid, b.PositionValid) << line;
    EXPECT_EQ(a.Source, b.Source) << line;
    EXPECT_EQ(a.DestPath, b.DestPath) << line;
    EXPECT_EQ(a.TypeName, b.TypeName) << line;
    EXPECT_EQ(a.SymbolTable, b.SymbolTable) << line;
    EXPECT_EQ(a.SymbolCode, b.SymbolCode) << line;
    for (auto field : {&DecodedPacket::LatDegrees, &DecodedPacket::LatMinutes, &DecodedPacket::LatSeconds,
                       &DecodedPacket::LonDegrees, &DecodedPacket::LonMinutes, &DecodedPacket::LonSeconds,
                       &DecodedPacket::Speed, &DecodedPacket::Course, &DecodedPacket::Altitude})
        EXPECT_EQ(std::signbit(a.*field), std::signbit(b.*field)) << line;
    EXPECT_EQ(a.LatDegrees, b.LatDegrees) << line;
    EXPECT_EQ(a.LatMinutes, b.LatMinutes) << line;
    EXPECT_EQ(a.LatSeconds, b.LatSeconds) << line;
    EXPECT_EQ(a.LonDegrees, b.LonDegrees) << line;
    EXPECT_EQ(a.LonMinutes, b.LonMinutes) << line;
    EXPECT_EQ(a.LonSeconds, b.LonSeconds) << line;
    EXPECT_EQ(a.Speed, b.Speed) << line;
    EXPECT_EQ(a.Course, b.Course) << line;
    EXPECT_EQ(a.Altitude, b.Altitude) << line;
    EXPECT_EQ(a.RadioRange, b.RadioRange) << line;
    EXPECT_EQ(a.WindSpeed, b.WindSpeed) << line;
    EXPECT_EQ(a.WindDirection, b.WindDirection) << line;
    EXPECT_EQ(a.Temperature, b.Temperature) << line;
}

TEST(CompressedDecoding, EveryOtherLineDecodesTheSameEitherWay)
{
    const char *lines[] = {
        "K1ABC>APRS:!4903.50N/07201.75W-",
        "K1ABC>APRS:=4903.50N/07201.75W>088/036/A=001234",
        "K1ABC>APRS:@092345z4903.50N/07201.75W-Test",
        "K1ABC>APRS:/092345h4903.50S\\07201.75E#088/036",
        "K1ABC>APRS:!49  .  N/072  .  W-",
        "K1ABC>APRS:!0000.00N/07201.75W>088/036/A=001234",
        "K1ABC>APRS:!4903.50N/-7201.75W-",
        "K1ABC>APRS:!4903.50N/07201,75W>088/036",
        "K1ABC>APRS:!4903.50N/07201.75W>088/036/A=9E9999",
        "K1ABC>APRS:!4903.50N/07201.75W_220/004g005t077r000p000P000h50b09900wRSW",
        "K1ABC>APRS:;LEADER   *092345z4903.50N/07201.75W>088/036",
        "K1ABC>APRS:;LEADER    092345z4903.50N/07201.75W>",
        "K1ABC>APRS:;LEADER   *092345z0000.00N/07201.75W>",
        "DL1ABC-7>T7SVVQ,WIDE1-1:`4-1l!Bk/`\"4)}_%",
        "N0CALL>APRS:$GPRMC,123519,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E*68",
        "K1ABC>APRS::N0CALL   :hello{1",
        "K1ABC>APRS:>status",
        "K1ABC>APRS:T#005,199",
        "K1ABC>APRS:_10090556c220s004g005t077",
        "K1ABC>APRS:!",
        "K1ABC>APRS:@",
        "W1GATE>APRS,TCPIP*:}K1ABC>APRS,TCPIP,W1GATE*:!4903.50N/07201.75W-",
    };
    for (const char *line : lines) {
        TracingDecoder off;
        TracingDecoder on;
        on.decoder.setCompressedPositions(true);
        EXPECT_EQ(off.decode(line), on.decode(line)) << line;
        ExpectSameRecord(off.packet(), on.packet(), line);
        EXPECT_EQ(off.traces, on.traces) << line;
    }
}

} // namespace
} // namespace kepaprs::testing
