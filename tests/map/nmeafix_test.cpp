/*
 * Runs ParseNmeaFix over single NMEA sentences, one FixCase per row, through one parameterised
 * test. A case states whether any fix comes back and whether it is flagged valid. It also gives
 * the position in signed decimal degrees and the optional speed, course and altitude. Rows holding
 * only a name and a sentence keep the defaults, which expect no fix at all. Checked builds correct
 * checksums so a row differs from a good sentence only where its name says.
 */
#include "map/nmeafix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

namespace kepaprs {
namespace {

// "$body*hh" with the checksum worked out here, so each case can say what it changes.
std::string Checked(const std::string &body)
{
    // The checksum is the XOR of every byte between the dollar and the star, printed as two
    // upper-case hex digits. tail holds the star, the two digits and the terminating NUL.
    unsigned sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[4];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

struct FixCase {
    const char *name;
    std::string sentence;
    // valid follows the sentence's own status: false for an RMC status of V or a GGA quality of 0,
    // while the position is still read.
    bool parsed = false;
    bool valid = false;
    double latitude = 0;
    double longitude = 0;
    std::optional<double> speedKnots = {};
    std::optional<double> course = {};
    std::optional<double> altitudeMetres = {};
};

// Test names carry this, so it is kept to one line.
void PrintTo(const FixCase &c, std::ostream *out)
{
    *out << c.name;
}

class NmeaFixCases : public ::testing::TestWithParam<FixCase> {};

TEST_P(NmeaFixCases, ReadsWhatTheSentenceSays)
{
    const FixCase &c = GetParam();
    const auto fix = ParseNmeaFix(c.sentence);
    // ASSERT ends the case here, so a wrong parse outcome is not followed by checks on a fix that
    // does not exist.
    ASSERT_EQ(fix.has_value(), c.parsed) << c.sentence;
    if (!fix)
        return;
    EXPECT_EQ(fix->valid, c.valid);
    EXPECT_NEAR(fix->latitude, c.latitude, 1e-9);
    EXPECT_NEAR(fix->longitude, c.longitude, 1e-9);
    // Compared as optionals: an empty expectation demands an empty field, not zero. An RMC speed
    // of -1.0 and course of 361.0 both come back empty while the fix stands.
    EXPECT_EQ(fix->speedKnots, c.speedKnots);
    EXPECT_EQ(fix->course, c.course);
    EXPECT_EQ(fix->altitudeMetres, c.altitudeMetres);
}

// Latitude is ddmm.mmm and longitude dddmm.mmm: 4807.038 is 48 degrees and 7.038 minutes, about
// 48.1173 degrees. S and W make the value negative.
constexpr double kMunichLat = 48 + 7.038 / 60;
constexpr double kMunichLon = 11 + 31.0 / 60;
constexpr double kSouthLat = -(37 + 51.65 / 60);
constexpr double kWestLon = -(145 + 7.36 / 60);

// The rejected rows show what is enforced. The whole part is exactly four digits for latitude and
// five for longitude. Minutes must be plain digits under 60, and a point needs decimals after it.
// Hemispheres must be upper case and present, with 90 and 180 the largest values kept. A checksum,
// if present, must be two hex digits of either case at the very end, though a trailing CR LF is
// allowed. GLL, GSV and WPL give no fix. The lambda names each test after its row, so names must
// be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Sentences, NmeaFixCases,
    ::testing::Values(
        // The textbook sentences, checksums as receivers send them.
        FixCase{"RmcNorthEast", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", true,
                true, kMunichLat, kMunichLon, 22.4, 84.4},
        FixCase{"GgaNorthEast",
                "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
                true,
                true,
                kMunichLat,
                kMunichLon,
                {},
                {},
                545.4},
        FixCase{"RmcSouthWestGnss", Checked("GNRMC,081836,A,3751.65,S,14507.36,W,000.0,360.0,130998,011.3,E"),
                true, true, kSouthLat, kWestLon, 0.0, 360.0},
        FixCase{"GgaSouthEastDifferential",
                Checked("GNGGA,004241.47,3351.6000,S,15112.0000,E,2,12,0.8,42.0,M,21.0,M,,"),
                true,
                true,
                -(33 + 51.6 / 60),
                151 + 12.0 / 60,
                {},
                {},
                42.0},
        FixCase{"GgaNorthWest", Checked("GPGGA,123519,4916.45,N,12311.12,W,1,08,0.9,,M,,M,,"), true, true,
                49 + 16.45 / 60, -(123 + 11.12 / 60)},
        FixCase{"NoChecksumWithCrLf", "$GPRMC,123519,A,4807.038,N,01131.000,E,,,230394,,\r\n", true, true,
                kMunichLat, kMunichLon},
        FixCase{"ChecksumWithCrLf", Checked("GPRMC,123519,A,4807.038,N,01131.000,E,5.5,,230394,,") + "\r\n",
                true, true, kMunichLat, kMunichLon, 5.5},
        FixCase{"LowerCaseChecksum", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a",
                true, true, kMunichLat, kMunichLon, 22.4, 84.4},
        FixCase{"DateLineAndPole", Checked("GPRMC,000000,A,9000.000,S,18000.000,W,,,010100,,"), true, true,
                -90, -180},
        FixCase{"CourseOutOfRangeDropped",
                Checked("GPRMC,123519,A,4807.038,N,01131.000,E,-1.0,361.0,230394,003.1,W"), true, true,
                kMunichLat, kMunichLon},
        // A position without a fix is read, and said to be invalid.
        FixCase{"RmcStatusVoid", Checked("GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
                true, false, kMunichLat, kMunichLon, 22.4, 84.4},
        FixCase{"GgaQualityZero",
                Checked("GPGGA,123519,4807.038,N,01131.000,E,0,00,,545.4,M,,M,,"),
                true,
                false,
                kMunichLat,
                kMunichLon,
                {},
                {},
                545.4},
        // No fix at all.
        FixCase{"BadChecksum", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B"},
        FixCase{"ChecksumNotHex", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*G1"},
        FixCase{"ChecksumNotAtTheEnd",
                "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6AX"},
        FixCase{"RmcEmptyFields", Checked("GPRMC,,V,,,,,,,,,,N")},
        FixCase{"GgaEmptyFields", Checked("GPGGA,002153.000,,,,,0,0,,,M,,M,,")},
        FixCase{"EmptyLatitudeOnly", Checked("GPRMC,123519,A,,N,01131.000,E,,,230394,,")},
        FixCase{"MissingHemisphere", Checked("GPRMC,123519,A,4807.038,,01131.000,E,,,230394,,")},
        FixCase{"LowerCaseHemisphere", Checked("GPRMC,123519,A,4807.038,n,01131.000,E,,,230394,,")},
        FixCase{"OneDigitOfMinutes", Checked("GPRMC,123519,A,487.038,N,01131.000,E,,,230394,,")},
        FixCase{"ThreeDigitsOfMinutes", Checked("GPRMC,123519,A,48107.038,N,01131.000,E,,,230394,,")},
        FixCase{"MinutesWithExponent", Checked("GPRMC,123519,A,4801e1,N,01131.000,E,,,230394,,")},
        FixCase{"SignedMinutes", Checked("GPRMC,123519,A,48-7.038,N,01131.000,E,,,230394,,")},
        FixCase{"SixtyMinutes", Checked("GPRMC,123519,A,4860.000,N,01131.000,E,,,230394,,")},
        FixCase{"LettersInMinutes", Checked("GPRMC,123519,A,48O7.038,N,01131.000,E,,,230394,,")},
        FixCase{"PointWithoutDecimals", Checked("GPRMC,123519,A,4807.,N,01131.000,E,,,230394,,")},
        FixCase{"LongitudeWithTwoDegreeDigits", Checked("GPRMC,123519,A,4807.038,N,1131.000,E,,,230394,,")},
        FixCase{"LatitudeBeyondThePole", Checked("GPRMC,123519,A,9100.000,N,01131.000,E,,,230394,,")},
        FixCase{"LongitudeBeyondTheDateLine", Checked("GPRMC,123519,A,4807.038,N,18000.001,E,,,230394,,")},
        FixCase{"CutShort", Checked("GPRMC,123519,A,4807.038,N,01131.000")},
        FixCase{"Gll", Checked("GPGLL,4916.45,N,12311.12,W,225444,A,")},
        FixCase{"Gsv", "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75"},
        FixCase{"Waypoint", Checked("GPWPL,4807.038,N,01131.000,E,HOME")},
        FixCase{"NoDollar", "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"},
        FixCase{"Empty", ""}),
    [](const ::testing::TestParamInfo<FixCase> &param) { return std::string(param.param.name); });

} // namespace
} // namespace kepaprs
