#include "decodetesting.h"

#include <gtest/gtest.h>

namespace kepaprs::testing {
namespace {

// Information field for 72 degrees 1.75 minutes, 36 knots, course 88, symbol ">" on "/":
// degrees 72+28 "d", minutes 1+60+28 "Y", hundredths 75+28 "g", SP 3+80+28 "o", DC 60+28 "X",
// SE 88+28 "t".
constexpr const char *kInfo = "dYgoXt>/";

TEST(MicE, LatitudeFromTheDestinationLongitudeAndMotionFromTheInfo)
{
    for (const char *type : {"`", "'"}) {
        TracingDecoder d;
        EXPECT_TRUE(d.decode(std::string("K1ABC-9>S32U6T,WIDE1-1,WIDE2-1:") + type + kInfo + "status"));
        const auto &p = d.packet();
        EXPECT_TRUE(p.PositionValid);
        EXPECT_NEAR(d.lat(), 33 + 25.64 / 60, 1e-9);
        EXPECT_NEAR(d.lon(), -(72 + 1.75 / 60), 1e-9);
        EXPECT_EQ(p.Speed, 36);
        EXPECT_EQ(p.Course, 88);
        EXPECT_EQ(p.DestPath, "WIDE1-1,WIDE2-1");
        EXPECT_EQ(p.SymbolCode, "0"); // not set for Mic-E
        EXPECT_EQ(p.SymbolTable, "");
    }
}

TEST(MicE, DestinationWithoutPathLeavesAprs)
{
    TracingDecoder d;
    EXPECT_TRUE(d.decode(std::string("K1ABC>S32U6T:`") + kInfo));
    EXPECT_EQ(d.packet().DestPath, "APRS");
}

struct LongitudeCase {
    char degrees; // information character 2, with the offset of 100 from a destination "P"-"Z"
    bool offset;
    double expected;
};

class MicELongitude : public ::testing::TestWithParam<LongitudeCase> {};

TEST_P(MicELongitude, DegreeRangesFoldBack)
{
    const auto &c = GetParam();
    TracingDecoder d;
    const std::string dest = c.offset ? "S32UZT" : "S32U6T";
    std::string info = kInfo;
    info[0] = c.degrees;
    ASSERT_TRUE(d.decode("K1ABC>" + dest + ":`" + info));
    EXPECT_EQ(d.packet().LonDegrees, -c.expected);
}

INSTANTIATE_TEST_SUITE_P(MicE, MicELongitude,
                         ::testing::Values(LongitudeCase{28 + 85, true, 105}, // 185
                                           LongitudeCase{28 + 95, true, 5},   // 195
                                           LongitudeCase{28 + 79, true, 179}, // 179
                                           LongitudeCase{28 + 72, false, 72}, // no offset
                                           LongitudeCase{28 + 9, false, 9})); // below 10, unpadded

TEST(MicE, SpeedAndCourseWrap)
{
    struct Case {
        char sp, dc, se;
        double speed, course;
    };
    for (const auto &c : {Case{28 + 8, 28 + 30, 28 + 7, 83, 7}, Case{28 + 80, 28 + 50, 28 + 5, 5, 5},
                          Case{28 + 0, 28 + 45, 28 + 0, 4, 500 - 400}}) {
        TracingDecoder d;
        std::string info = kInfo;
        info[3] = c.sp, info[4] = c.dc, info[5] = c.se;
        ASSERT_TRUE(d.decode("K1ABC>S32U6T:`" + info));
        EXPECT_EQ(d.packet().Speed, c.speed);
        EXPECT_EQ(d.packet().Course, c.course);
    }
}

TEST(MicE, AltitudeInBase91BeforeTheBrace)
{
    TracingDecoder d;
    // 10061 = 1 * 8281 + 19 * 91 + 51: 61 metres.
    ASSERT_TRUE(d.decode(std::string("K1ABC>S32U6T:`") + kInfo + "\"4T}text"));
    EXPECT_DOUBLE_EQ(d.packet().Altitude, 61 * 3.28083991666667);
    // A "}" among the first three characters of the rest is no altitude.
    ASSERT_TRUE(d.decode(std::string("K1ABC>S32U6T:`") + kInfo + "\"4}Txx"));
    EXPECT_EQ(d.packet().Altitude, 0);
}

TEST(MicE, FaultsEndTheLineWithADiagnostic)
{
    struct Case {
        std::string line;
        std::string trace;
    };
    const std::string info = kInfo;
    for (const auto &c : {
             // Above 32767 before the 10000 is taken off: 4 * 8281.
             Case{"K1ABC>S32U6T:`" + info + "%!!}", "parsemsg 6 Overflow `" + info + "%!!}"},
             Case{"K1ABC>S32U6T:`" + info + "$~!}", "parsemsg 6 Overflow `" + info + "$~!}"},
             Case{"K1ABC>S32K6T:`" + info, "parsemsg 5 Invalid procedure call or argument `" + info},
             Case{"K1ABC>S32U6T:`dYgo", "parsemsg 5 Invalid procedure call or argument `dYgo"},
             Case{"K1ABC>xyz:`" + info,
                  "parsemsg 5 Invalid procedure call or argument `" + info}, // no digits
         }) {
        TracingDecoder d;
        EXPECT_FALSE(d.decode(c.line)) << c.line;
        EXPECT_FALSE(d.packet().PositionValid);
        ASSERT_EQ(d.traces.size(), 1U) << c.line;
        EXPECT_EQ(d.traces[0], c.trace);
    }
}

TEST(MicE, PartialDecodesKeepWhatWasWritten)
{
    TracingDecoder d;
    // Too short for the speed: the coordinates were already stored.
    EXPECT_FALSE(d.decode("K1ABC>S32U6T,WIDE1-1:`dYg"));
    EXPECT_EQ(d.packet().DestPath, "WIDE1-1");
    EXPECT_EQ(d.packet().LatDegrees, 33);
    EXPECT_EQ(d.packet().LonDegrees, -72);
    // "K" past the sixth character is only a blank digit.
    EXPECT_TRUE(d.decode(std::string("K1ABC>S32U6TK:`") + kInfo));
    // Whole degrees 0 are no position.
    EXPECT_FALSE(d.decode("K1ABC>PPPPPP:`" + std::string(kInfo)));
    EXPECT_EQ(d.traces.size(), 1U); // only the short line faulted
}

} // namespace
} // namespace kepaprs::testing
