#include "wire/areafilter.h"
#include "wire/serveranswer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kepaprs {
namespace {

using Kind = ServerAnswer::Kind;

TEST(ServerAnswer, LoginAndFilterAnswersAreReadAndEverythingElseIsNone)
{
    const struct {
        QByteArray line;
        Kind kind;
        QByteArray text;
    } cases[] = {
        {"# logresp N0CALL verified, server T2TEST", Kind::Verified, "N0CALL"},
        {"# logresp VK2ABC-10 unverified, server T2TEST", Kind::Unverified, "VK2ABC-10"},
        {"# logresp VK2ABC unverified", Kind::Unverified, "VK2ABC"},
        {"# logresp VK2ABC verified,server T2TEST", Kind::Verified, "VK2ABC"},
        {"# filter r/50/10/100 active", Kind::FilterActive, "r/50/10/100"},
        {"# filter r/50/10/100 b/VK2* is active", Kind::FilterActive, "r/50/10/100 b/VK2*"},
        {"# Parse errors on filter spec: 'r/50'", Kind::FilterRefused, "r/50"},
        {"# Parse errors on filter spec r/50", Kind::FilterRefused, "r/50"},
        {"# Parse errors on filter spec", Kind::FilterRefused, ""},
        // Not answers: the banner, the keep-alive, forms that only look alike.
        {"# aprsc 2.1.x", Kind::None, ""},
        {"# aprsc 2.1.x 13 Dec 2026 18:31:24 GMT T2TEST 127.0.0.1:14580", Kind::None, ""},
        {"# logresp N0CALL", Kind::None, ""},
        {"# logresp N0CALL invalid, server T2TEST", Kind::None, ""},
        {"# logresp  verified, server T2TEST", Kind::None, ""},
        {"# filters: r/50/10/100 ", Kind::None, ""},
        {"# filter  active", Kind::None, ""},
        {"# filter r/50/10/100 inactive", Kind::None, ""},
        {"#logresp N0CALL verified, server T2TEST", Kind::None, ""},
        {"N0CALL>APRS:# logresp N0CALL verified", Kind::None, ""},
        {"", Kind::None, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const ServerAnswer answer = ReadServerAnswer(c.line);
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.text, c.text);
    }
}

// What a server names comes to the user's screen: short, and without a byte a display would act on.
TEST(ServerAnswer, TheServersTextsAreCutAndMadePrintable)
{
    const QByteArray longCall(300, 'W');
    const QByteArray longFilter = "r/50/10/100 " + QByteArray(1000, 'b');
    const struct {
        QByteArray line;
        Kind kind;
        QByteArray text;
    } cases[] = {
        {"# logresp \x1b[2J\x07"
         "CALL verified, server T2TEST",
         Kind::Verified, "?[2J?CALL"},
        {QByteArray("# logresp A\0B unverified", 24), Kind::Unverified, "A?B"},
        {"# logresp \x85\x9f\x7f\xa0\xe9\xff verified", Kind::Verified, "???\xa0\xe9\xff"},
        {"# logresp " + longCall + " verified", Kind::Verified, QByteArray(13, 'W') + "..."},
        {"# filter " + longFilter + " active", Kind::FilterActive, longFilter.left(61) + "..."},
        {"# Parse errors on filter spec: '" + longFilter + "'", Kind::FilterRefused,
         longFilter.left(61) + "..."},
        {"# filter r/1\r/2\t active", Kind::FilterActive, "r/1?/2?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.left(60).toStdString());
        const ServerAnswer answer = ReadServerAnswer(c.line);
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.text, c.text);
        EXPECT_LE(answer.text.size(), std::max(ServerAnswer::kCallLimit, ServerAnswer::kFilterLimit));
    }
}

TEST(AreaFilter, TheBoxIsRoundedOutwardsAndKeptOnTheEarth)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double north, west, south, east;
        QByteArray line;
    } cases[] = {
        {51.04763825755935, 7.802734375, 48.929024894664195, 12.197265625,
         "#filter a/51.048/7.802/48.929/12.198"},
        {50, 10, 49.5, 11.25, "#filter a/50/10/49.5/11.25"},
        {-33.5, 150.0004, -34.0004, 151.9991, "#filter a/-33.5/150/-34.001/152"},
        // A hair either side of zero is no "-0".
        {0.0004, -0.0004, -0.0004, 0.0004, "#filter a/0.001/-0.001/-0.001/0.001"},
        {1e-9, -1e-12, -1e-9, 0, "#filter a/0.001/-0.001/-0.001/0"},
        // Beyond the earth, upside down or not a number: the earth's edges.
        {95, -200, -95, 200, "#filter a/90/-180/-90/180"},
        {-10, -5, 10, 5, "#filter a/10/-5/-10/5"},
        {kNaN, kNaN, kNaN, kNaN, "#filter a/90/-180/-90/180"},
        // Across the date line: two boxes that meet at 180 degrees.
        {-34.766147849837765, 170.2109375, -44.86146157685708, -172.2109375,
         "#filter a/-34.766/170.21/-44.862/180 a/-34.766/-180/-44.862/-172.21"},
        {10, 179.9999, -10, -179.9999, "#filter a/10/179.999/-10/180 a/10/-180/-10/-179.999"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(AreaFilterLine(c.north, c.west, c.south, c.east), c.line);
    }
}

} // namespace
} // namespace kepaprs
