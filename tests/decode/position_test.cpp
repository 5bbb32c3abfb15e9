#include "decodetesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kepaprs::testing {
namespace {

struct PositionCase {
    const char *payload;
    bool valid;
    double lat, lon;
    const char *table, *code;
    double speed, course, altitude;
};

class Positions : public ::testing::TestWithParam<PositionCase> {};

TEST_P(Positions, DecodeByColumn)
{
    const auto &c = GetParam();
    TracingDecoder d;
    EXPECT_EQ(d.decode(std::string("K1ABC>APRS:") + c.payload), c.valid);
    const auto &p = d.packet();
    EXPECT_EQ(p.PositionValid, c.valid);
    if (c.valid) {
        EXPECT_NEAR(d.lat(), c.lat, 1e-9);
        EXPECT_NEAR(d.lon(), c.lon, 1e-9);
    }
    EXPECT_EQ(p.SymbolTable, c.table);
    EXPECT_EQ(p.SymbolCode, c.code);
    EXPECT_EQ(p.Speed, c.speed);
    EXPECT_EQ(p.Course, c.course);
    EXPECT_EQ(p.Altitude, c.altitude);
}

constexpr double kLat = 49 + 3.5 / 60;
constexpr double kLon = -(72 + 1.75 / 60);

INSTANTIATE_TEST_SUITE_P(
    PositionDecoding, Positions,
    ::testing::Values(
        PositionCase{"!4903.50N/07201.75W-", true, kLat, kLon, "/", "-", 0, 0, 0},
        PositionCase{"=4903.50N/07201.75W>088/036/A=001234", true, kLat, kLon, "/", ">", 36, 88, 1234},
        PositionCase{"@092345z4903.50N/07201.75W-Test", true, kLat, kLon, "/", "-", 0, 0, 0},
        PositionCase{"/092345h4903.50S\\07201.75E#088/036", true, -kLat, -kLon, "\\", "#", 36, 88, 0},
        // After a time stamp every column is read seven further on; one cut short has no position.
        PositionCase{"@092345z4903.50N/07201.75W>088/036/A=001234", true, kLat, kLon, "/", ">", 36, 88, 1234},
        PositionCase{"@092345z", false, 0, 0, "", "0", 0, 0, 0},
        PositionCase{"/0923", false, 0, 0, "", "0", 0, 0, 0},
        // "/A=" is only looked for at columns 28-30.
        PositionCase{"!4903.50N/07201.75W-/A=001234", true, kLat, kLon, "/", "-", 0, 0, 0},
        // Ambiguity: blank minute digits read as 0.
        PositionCase{"!49  .  N/072  .  W-", true, 49, -72, "/", "-", 0, 0, 0},
        PositionCase{"!4903.  N/07201.  W-", true, 49.05, -(72 + 1.0 / 60), "/", "-", 0, 0, 0},
        // A cut-off course/speed group still reads what is there.
        PositionCase{"!4903.50N/07201.75W>088/03", true, kLat, kLon, "/", ">", 3, 88, 0},
        // Course and altitude are written before the coordinates are found unusable.
        PositionCase{"!0000.00N/07201.75W>088/036/A=001234", false, 0, 0, "", "0", 36, 88, 1234},
        PositionCase{"!4903.50N/-7201.75W-", false, 0, 0, "", "0", 0, 0, 0},
        PositionCase{"!/5L!!<*e7>7P[", false, 0, 0, "", "0", 0, 0, 0},
        PositionCase{"!", false, 0, 0, "", "0", 0, 0, 0}));

TEST(PositionDecoding, WeatherTailStaysText)
{
    TracingDecoder d;
    ASSERT_TRUE(d.decode("K1ABC>APRS:!4903.50N/07201.75W_220/004g005t077r000p000P000h50b09900wRSW"));
    const auto &p = d.packet();
    EXPECT_EQ(p.WindDirection, "220");
    EXPECT_EQ(p.WindSpeed, "004");
    EXPECT_EQ(p.Temperature, "077");
    EXPECT_EQ(p.SymbolCode, "_");
    EXPECT_EQ(p.Speed, 0);
    EXPECT_EQ(p.Course, 0);

    // Without "/" at the fifth character of the tail, nothing of the weather is read.
    ASSERT_TRUE(d.decode("K1ABC>APRS:!4903.50N/07201.75W_220.004t077"));
    EXPECT_EQ(d.packet().WindDirection, "");
    EXPECT_EQ(d.packet().Temperature, "");
}

TEST(PositionDecoding, CoordinateWithoutPointEndsTheLineAfterEarlierFields)
{
    TracingDecoder d;
    EXPECT_FALSE(d.decode("K1ABC>APRS:!4903.50N/07201,75W>088/036"));
    const auto &p = d.packet();
    EXPECT_FALSE(p.PositionValid);
    EXPECT_EQ(p.Course, 88);
    EXPECT_EQ(p.LatDegrees, 49);   // the latitude was already stored
    EXPECT_EQ(p.SymbolTable, "/"); // and the symbol table with it
    EXPECT_EQ(p.SymbolCode, "0");
    ASSERT_EQ(d.traces.size(), 1U);
    EXPECT_EQ(d.traces[0], "position error 5 Invalid procedure call or argument");
    EXPECT_EQ(p.PacketsDecoded, 0);
}

TEST(PositionDecoding, OverflowingAltitudeIsAFault)
{
    TracingDecoder d;
    EXPECT_FALSE(d.decode("K1ABC>APRS:!4903.50N/07201.75W>088/036/A=9E9999"));
    EXPECT_EQ(d.packet().Speed, 36);
    EXPECT_EQ(d.packet().Altitude, 0);
    ASSERT_EQ(d.traces.size(), 1U);
    EXPECT_EQ(d.traces[0], "position error 6 Overflow");
}

TEST(ObjectDecoding, NameBecomesTheSource)
{
    TracingDecoder d;
    ASSERT_TRUE(d.decode("K1ABC>APRS:;LEADER   *092345z4903.50N/07201.75W>088/036"));
    const auto &p = d.packet();
    EXPECT_EQ(p.Source, "LEADER");
    EXPECT_EQ(p.TypeName, "Object");
    EXPECT_NEAR(d.lat(), kLat, 1e-9);
    EXPECT_NEAR(d.lon(), kLon, 1e-9);
    EXPECT_EQ(p.SymbolCode, ">");
    EXPECT_EQ(p.Course, 0); // objects carry no motion here

    ASSERT_TRUE(d.decode("K1ABC>APRS:; KILLED  _092345z4903.50N/07201.75W>"));
    EXPECT_EQ(d.packet().Source, "KILLED");

    EXPECT_FALSE(d.decode("K1ABC>APRS:;LEADER    092345z4903.50N/07201.75W>"));
    EXPECT_EQ(d.packet().Source, "K1ABC");
    EXPECT_FALSE(d.decode("K1ABC>APRS:;LEADER   *092345z0000.00N/07201.75W>"));
    EXPECT_EQ(d.packet().Source, "K1ABC");
}

} // namespace
// Beyond a pole or the date line, or exactly at 0/0 as a tracker without a fix sends, is no
// place: the line is a bad position in every form a position comes in. The poles and the date
// line themselves are places.
TEST(Positions, OffTheGlobeIsNoPlace)
{
    const struct {
        const char *line;
        bool place;
    } cases[] = {
        {"K1ABC>APRS:!4903.50N/24000.00W-", false},
        {"K1ABC>APRS:!9500.00S/07201.75W-", false},
        {"K1ABC>APRS:!4903.50N/18000.01W-", false},
        {"K1ABC>APRS:;OBJ249   *241340z9911.91N/13416.49EE", false},
        {"K1ABC>955P00:`dYgoXt>/", false}, // Mic-E at 95 degrees north
        {"K1ABC>APRS:$GPRMC,123519,A,9516.45,N,12311.12,W,000.5,054.7,191194,020.3,E*68", false},
        {"K1ABC>APRS:$GPRMC,123519,A,0000.00,N,00000.00,E,000.5,054.7,191194,020.3,E*68", false},
        {"K1ABC>APRS:!9000.00N/18000.00E-", true},
        {"K1ABC>APRS:!9000.00S/18000.00W-", true},
        {"K1ABC>APRS:$GPRMC,123519,A,0000.00,N,12311.12,W,000.5,054.7,191194,020.3,E*68", true},
    };
    for (const auto &c : cases) {
        TracingDecoder d;
        EXPECT_EQ(d.decode(c.line), c.place) << c.line;
        EXPECT_EQ(d.packet().PositionValid, c.place) << c.line;
        EXPECT_EQ(d.packet().PacketsDecoded, c.place ? 1 : 0) << c.line;
    }
}

} // namespace kepaprs::testing
