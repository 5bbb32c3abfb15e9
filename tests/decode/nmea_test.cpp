/*
 * Checks that NMEA sentences sent as an APRS payload give a position, speed and course. Each
 * parameterized case puts one sentence behind the fixed header "K1ABC>APRS:", decodes it with a
 * fresh TracingDecoder, and compares the result, the validity flag, both coordinates, speed,
 * course and the type name "NMEA". A last test shows that an RMC sentence ending after its course
 * field fails, yet keeps the speed already read and writes one trace line.
 */
#include "decodetesting.h"

#include <gtest/gtest.h>

namespace kepaprs::testing {
namespace {

struct NmeaCase {
    const char *sentence;
    bool valid;
    // Degrees with north and east positive; a failed case expects 0 for both.
    double lat, lon, speed, course;
};

class Nmea : public ::testing::TestWithParam<NmeaCase> {};

TEST_P(Nmea, PositionFromThreeSentences)
{
    const auto &c = GetParam();
    TracingDecoder d;
    EXPECT_EQ(d.decode(std::string("K1ABC>APRS:") + c.sentence), c.valid) << c.sentence;
    const auto &p = d.packet();
    EXPECT_EQ(p.PositionValid, c.valid);
    // Coordinates come from degrees plus minutes over 60, so they are compared within 1e-9 rather
    // than exactly.
    EXPECT_NEAR(d.lat(), c.lat, 1e-9);
    EXPECT_NEAR(d.lon(), c.lon, 1e-9);
    EXPECT_EQ(p.Speed, c.speed);
    EXPECT_EQ(p.Course, c.course);
    EXPECT_EQ(p.TypeName, "NMEA");
}

// Two decimals of minutes are used: 16.45 is 16 minutes 27 seconds.
constexpr double kLat = 49 + 16.45 / 60;
// West is negative: 123 + 11.12 / 60 gives 123.18533..., so kLon is about -123.18533.
constexpr double kLon = -(123 + 11.12 / 60);

INSTANTIATE_TEST_SUITE_P(
    NmeaDecoding, Nmea,
    ::testing::Values(
        NmeaCase{"$GPRMC,123519,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E*68", true, kLat, kLon, 0.5,
                 54.7},
        NmeaCase{"$GPRMC,123519,A,4916.4567,N,12311.12,W,,,191194,020.3,E*00", true, kLat, kLon, 0, 0},
        NmeaCase{"$GPRMC,123519,V,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E*68", false, 0, 0, 0, 0},
        NmeaCase{"$GPGGA,123519,4916.45,N,12311.12,W,1,08,0.9,545.4,M,46.9,M,,*47", true, kLat, kLon, 0, 0},
        NmeaCase{"$GPGLL,4916.45,N,12311.12,W,225444,A,*1D", true, kLat, kLon, 0, 0},
        NmeaCase{"$GPGLL,4916.45,N,12311.12,W,225444,V,*1D", false, 0, 0, 0, 0},
        // Old short form without time and status.
        NmeaCase{"$GPGLL,4916.45,N,12311.12,W", false, 0, 0, 0, 0},
        // A receiver without a fix: empty coordinates are no position at 0,0.
        NmeaCase{"$GPGGA,002153.000,,,,,0,0,,,M,,M,,*4A", false, 0, 0, 0, 0},
        NmeaCase{"$GPGGA,002153.000,,N,,E,0,0,,,M,,M,,*4A", false, 0, 0, 0, 0},
        // A lower-case hemisphere leaves its axis at 0 and still counts.
        NmeaCase{"$GPGGA,123519,4916.45,n,12311.12,W,1,08", true, 0, kLon, 0, 0},
        NmeaCase{"$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75", false, 0, 0, 0, 0},
        NmeaCase{"$GPWPL,4917.16,N,12310.64,W,003*65", false, 0, 0, 0, 0}));

TEST(NmeaDecoding, SentenceCutShortIsAFaultAfterTheFieldsRead)
{
    TracingDecoder d;
    EXPECT_FALSE(d.decode("K1ABC>APRS:$GPRMC,123519,A,4916.45,N,12311.12,W,000.5,054.7"));
    EXPECT_EQ(d.packet().Speed, 0.5);
    EXPECT_EQ(d.packet().Course, 0);
    // ASSERT stops the test before traces[0] is read when no trace was written.
    ASSERT_EQ(d.traces.size(), 1U);
    EXPECT_EQ(
        d.traces[0],
        "parsemsg 5 Invalid procedure call or argument $GPRMC,123519,A,4916.45,N,12311.12,W,000.5,054.7");
}

} // namespace
} // namespace kepaprs::testing
