/*
 * Checks the Magellan sentence helpers and the waypoint list reader. These cover framing with
 * checksum and CRLF, tolerant parsing of received lines, waypoint sentences with and without
 * altitude, and which list lines are accepted or rejected.
 */
#include "trakboxsim/magellanprotocol.h"
#include "trakboxsim/waypointlist.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace trakboxsim;
using namespace trakboxsim::magellan;

namespace {

TEST(MagellanSentences, FramingAndChecksum)
{
    EXPECT_EQ(frame("PMGNCMD,VERSION"), "$PMGNCMD,VERSION*28\r\n");
    EXPECT_EQ(frame("PMGNCSM,3C"), "$PMGNCSM,3C*15\r\n");

    struct Case {
        const char *line;
        const char *body;
        bool hasChecksum;
        bool checksumOk;
    };
    // Parsing accepts lowercase checksum digits, a missing CRLF and a missing checksum; a wrong
    // checksum still parses but is flagged.
    const Case cases[] = {
        {"$PMGNCMD,END*3D\r\n", "PMGNCMD,END", true, true},
        {"$PMGNCMD,END*3d", "PMGNCMD,END", true, true},
        {"$PMGNCMD,END*3E\r\n", "PMGNCMD,END", true, false},
        {"$PMGNCMD,END\r\n", "PMGNCMD,END", false, false},
    };
    for (const auto &c : cases) {
        auto s = parseLine(c.line);
        ASSERT_TRUE(s) << c.line;
        EXPECT_EQ(s->body, c.body) << c.line;
        EXPECT_EQ(s->hasChecksum, c.hasChecksum) << c.line;
        EXPECT_EQ(s->checksumOk, c.checksumOk) << c.line;
    }
    // Without the leading '$' a line is not taken as a sentence at all.
    EXPECT_FALSE(parseLine("PMGNCMD,END*3D"));
    EXPECT_EQ(splitFields("PMGNVER,19,3.12,SIMULATED GPS"),
              (std::vector<std::string>{"PMGNVER", "19", "3.12", "SIMULATED GPS"}));
}

TEST(MagellanSentences, WaypointBothForms)
{
    struct Case {
        Waypoint w;
        bool withAltitude;
        const char *body;
    };
    // Coordinates are written as degrees and minutes: 48.5 becomes 48 degrees and 0.5 × 60 =
    // 30.000 minutes, "4830.000", and longitude takes three degree digits, "01115.000". Negative
    // values flip to S or W. Without altitude the value and unit fields are left out; when they
    // are present, a missing altitude is sent as 0.
    const Case cases[] = {
        {{"HOME", "HOUSE", 48.5, 11.25, 500.0}, true, "PMGNWPL,4830.000,N,01115.000,E,500,M,HOME,HOUSE,a"},
        {{"CAMP1", "TENT", -33.125, -151.55, -12.0},
         true,
         "PMGNWPL,3307.500,S,15133.000,W,-12,M,CAMP1,TENT,a"},
        {{"NOALT", "", 1.75, 2.5, std::nullopt}, true, "PMGNWPL,0145.000,N,00230.000,E,0,M,NOALT,,a"},
        {{"SHORT", "C", 0.5, -0.25, 7.0}, false, "PMGNWPL,0030.000,N,00015.000,W,SHORT,C,a"},
        {{"CARRY", "", 10.9999999, 0.0, 1.0}, false, "PMGNWPL,1100.000,N,00000.000,E,CARRY,,a"},
    };
    // In the CARRY case, 10.9999999 rounds to 60.000 minutes, which carries into the degrees as
    // "1100.000".
    for (const auto &c : cases) {
        EXPECT_EQ(encodeWaypoint(c.w, c.withAltitude), c.body);
        auto back = decodeWaypoint(c.body);
        ASSERT_TRUE(back) << c.body;
        EXPECT_EQ(back->name, c.w.name) << c.body;
        EXPECT_EQ(back->comment, c.w.comment) << c.body;
        EXPECT_NEAR(back->latitude, c.w.latitude, 1e-5) << c.body;
        EXPECT_NEAR(back->longitude, c.w.longitude, 1e-5) << c.body;
        if (c.withAltitude) {
            EXPECT_EQ(back->altitude, c.w.altitude.value_or(0.0)) << c.body;
        } else {
            EXPECT_FALSE(back->altitude) << c.body;
        }
    }
    // 328 feet × 0.3048 is 99.97 metres, so an F unit is converted to metres.
    auto feet = decodeWaypoint("PMGNWPL,4830.000,N,01115.000,E,328,F,A,B,a");
    ASSERT_TRUE(feet);
    EXPECT_NEAR(*feet->altitude, 99.97, 0.01);
    // An unknown hemisphere letter and a different sentence type both decode to nothing.
    EXPECT_FALSE(decodeWaypoint("PMGNWPL,4830.000,X,01115.000,E,1,M,A,B,a"));
    EXPECT_FALSE(decodeWaypoint("PMGNCMD,END"));
}

TEST(WaypointList, ReadsLinesAndRejectsBadOnes)
{
    // The list mixes a comment line, a CRLF ending, a blank line, a line with only the three
    // required fields, and one with an empty altitude field.
    std::istringstream in("# test list\n"
                          "HOME,48.5,11.25,500,HOUSE, WITH COMMA\r\n"
                          "\n"
                          "CAMP,-33.1,151.5\n"
                          "PEAK,1,2,,SUMMIT\n");
    auto list = readWaypointList(in);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "HOME");
    EXPECT_EQ(list[0].comment, "HOUSE, WITH COMMA");
    EXPECT_EQ(list[0].altitude, 500.0);
    EXPECT_DOUBLE_EQ(list[1].latitude, -33.1);
    EXPECT_FALSE(list[1].altitude);
    EXPECT_FALSE(list[2].altitude);
    EXPECT_EQ(list[2].comment, "SUMMIT");

    // Too few fields, a latitude that is not a number, and an altitude that is not a number each
    // throw.
    for (const char *bad : {"HOME,48.5\n", "HOME,north,11\n", "HOME,1,2,high\n"}) {
        std::istringstream badIn(bad);
        EXPECT_THROW(readWaypointList(badIn), std::invalid_argument) << bad;
    }
}

} // namespace
