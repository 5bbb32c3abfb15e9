/*
 * Tests ReadStationReport, which reads one whole packet line into a StationReport. It takes the
 * destination, digipeaters, q-construct and igate from the path, then the comment, status,
 * weather, PHG, radio range and Mic-E message from the payload. Parameterized suites cover the
 * path, position-like payloads, weather fields and Mic-E message codes. Plain tests cover status
 * time stamps, lines that are no packet, every truncation of sample lines, very long input and
 * bytes above 127. The helpers isEmpty and expectWeather compare whole records, and weather() with
 * the member pointers builds expected weather from only the fields a case sets.
 */
#include "decode/stationreport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kepaprs::testing {
namespace {

// True only if every text field is empty, the weather record is empty and neither phg nor
// radioRangeMiles holds a value; used to show that a line gave nothing at all.
bool isEmpty(const StationReport &r)
{
    return r.destination.empty() && r.digipeaters.empty() && r.qConstruct.empty() && r.igate.empty() &&
           r.comment.empty() && r.status.empty() && r.weather.empty() && !r.phg && !r.radioRangeMiles &&
           r.micEMessage.empty();
}

// Compares the ten weather fields one by one, so a failure names the field that differs instead of
// a whole record.
void expectWeather(const WeatherReport &actual, const WeatherReport &expected)
{
    EXPECT_EQ(actual.windDirection, expected.windDirection);
    EXPECT_EQ(actual.windSpeed, expected.windSpeed);
    EXPECT_EQ(actual.windGust, expected.windGust);
    EXPECT_EQ(actual.temperature, expected.temperature);
    EXPECT_EQ(actual.rainLastHour, expected.rainLastHour);
    EXPECT_EQ(actual.rainLast24Hours, expected.rainLast24Hours);
    EXPECT_EQ(actual.rainSinceMidnight, expected.rainSinceMidnight);
    EXPECT_EQ(actual.humidity, expected.humidity);
    EXPECT_EQ(actual.pressure, expected.pressure);
    EXPECT_EQ(actual.luminosity, expected.luminosity);
}

// ---- Path ----

struct PathCase {
    const char *line;
    const char *destination;
    // In path order, as written, including any "*" mark.
    std::vector<std::string> digipeaters;
    const char *qConstruct, *igate;
};

class ReportPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ReportPath, DestinationDigipeatersAndGate)
{
    const auto &c = GetParam();
    const auto r = ReadStationReport(c.line);
    EXPECT_EQ(r.destination, c.destination);
    EXPECT_EQ(r.digipeaters, c.digipeaters);
    EXPECT_EQ(r.qConstruct, c.qConstruct);
    EXPECT_EQ(r.igate, c.igate);
}

// Items after the destination up to the first q-construct are digipeaters; the item right after
// the q-construct is the igate, and later items are dropped, as the qAI case shows with two server
// items.
INSTANTIATE_TEST_SUITE_P(
    StationReport, ReportPath,
    ::testing::Values(
        PathCase{"K1ABC>APRS:>on the air", "APRS", {}, "", ""},
        PathCase{"K1ABC>APRS,WIDE1-1*,WIDE2-1,qAR,N0CALL-10:>x",
                 "APRS",
                 {"WIDE1-1*", "WIDE2-1"},
                 "qAR",
                 "N0CALL-10"},
        PathCase{"K1ABC-9>APDW16,RELAY*,WIDE2*:>x", "APDW16", {"RELAY*", "WIDE2*"}, "", ""},
        // What follows the gate is the servers' trace, not a digipeater.
        PathCase{"K1ABC>APRS,qAI,IGATE,T2SERVER,T2OTHER:>x", "APRS", {}, "qAI", "IGATE"},
        PathCase{"K1ABC>APRS,TCPIP*,qAC,T2SERVER:>x", "APRS", {"TCPIP*"}, "qAC", "T2SERVER"},
        PathCase{"K1ABC>APRS,WIDE1-1,qAR:>x", "APRS", {"WIDE1-1"}, "qAR", ""},
        // Empty items are no digipeaters; "qB" is no internet q-construct.
        PathCase{"K1ABC>APRS,,WIDE1-1,,qBR,X:>x", "APRS", {"WIDE1-1", "qBR", "X"}, "", ""},
        // An item too long for any callsign is left out.
        PathCase{"K1ABC>APRS,ABCDEFGHIJKLMNOPQRSTUVWXYZ,WIDE1-1,qAR,ABCDEFGHIJKLMNOPQRSTUVWXYZ:>x",
                 "APRS",
                 {"WIDE1-1"},
                 "qAR",
                 ""},
        // The colon of a message's addressee is not the header's.
        PathCase{"K1ABC>APRS,qAS,GATE::N0CALL   :hello{1", "APRS", {}, "qAS", "GATE"},
        // Third-party traffic: the inner packet's header is the one read.
        PathCase{"GATE>APRS,TCPIP*,qAC,T2SERVER:}K1ABC>APDW16,TCPIP,GATE*:!4903.50N/07201.75W-Inner",
                 "APDW16",
                 {"TCPIP", "GATE*"},
                 "",
                 ""}));

// ---- Positions, objects and items: comment, PHG, range ----

struct PositionCase {
    const char *payload;
    const char *comment;
    // Sentinel for no PHG expected; when set, feet, gainDb and directivity are checked too.
    int watts = -1; // -1: no PHG
    int feet = 0, gainDb = 0, directivity = 0;
    int rangeMiles = -1; // -1: no range
};

class ReportPosition : public ::testing::TestWithParam<PositionCase> {};

// Each payload runs behind "K1ABC>APRS,WIDE2-1:"; a payload without a whole position where one is
// required leaves every field empty, the comment included.
TEST_P(ReportPosition, CommentAndExtensions)
{
    const auto &c = GetParam();
    const auto r = ReadStationReport(std::string("K1ABC>APRS,WIDE2-1:") + c.payload);
    EXPECT_EQ(r.comment, c.comment);
    // ASSERT so phg is only dereferenced when present; the expected presence comes from the watts
    // sentinel.
    ASSERT_EQ(r.phg.has_value(), c.watts >= 0);
    if (r.phg) {
        EXPECT_EQ(r.phg->watts, c.watts);
        EXPECT_EQ(r.phg->feet, c.feet);
        EXPECT_EQ(r.phg->gainDb, c.gainDb);
        EXPECT_EQ(r.phg->directivity, c.directivity);
    }
    // The -1 sentinel becomes std::nullopt, so a range of 0 would still be compared as a present
    // value.
    EXPECT_EQ(r.radioRangeMiles, c.rangeMiles >= 0 ? std::optional<int>(c.rangeMiles) : std::nullopt);
    // Position payloads fill only comment, PHG and range; weather, status and Mic-E message stay
    // empty in every case.
    EXPECT_TRUE(r.weather.empty());
    EXPECT_EQ(r.status, "");
    EXPECT_EQ(r.micEMessage, "");
}

// An "/A=" altitude with six characters after "=", sign included, is cut out of the comment and
// leaves the spaces around it: "Home /A=000123 QTH" gives "Home  QTH". The comment is then trimmed
// at both ends. PHG digits give power as the first digit squared, height as 10 ft times 2 to the
// second digit, gain in dB and directivity as 45 times the fourth. PHG5132 gives 25 W, 20 ft, 3 dB
// and 90 degrees. ":" stands one past 9, giving 10 × 2^10 = 10240 ft.
INSTANTIATE_TEST_SUITE_P(
    StationReport, ReportPosition,
    ::testing::Values(
        PositionCase{"!4903.50N/07201.75W-", ""},
        PositionCase{"!4903.50N/07201.75W>088/036/A=001234 Hello world ", "Hello world"},
        PositionCase{"=4903.50N/07201.75W-Home /A=000123 QTH", "Home  QTH"},
        PositionCase{"!4903.50N/07201.75W-Below /A=-00012 the sea", "Below  the sea"},
        // Only a whole altitude is a field.
        PositionCase{"!4903.50N/07201.75W-/A=12", "/A=12"},
        PositionCase{"!4903.50N/07201.75W-/A=12x456 /A=000100 up", "/A=12x456  up"},
        PositionCase{"@092345z4903.50N/07201.75W>.../...Moving", "Moving"},
        PositionCase{"@092345z4903.50N/07201.75W>   /   Moving", "Moving"},
        PositionCase{"/092345h4903.50S\\07201.75E#PHG5132Digi", "Digi", 25, 20, 3, 90},
        PositionCase{"!4903.50N/07201.75W#PHG2:60 on the hill", "on the hill", 4, 10240, 6, 0},
        PositionCase{"!4903.50N/07201.75W#RNG0050 wide coverage", "wide coverage", -1, 0, 0, 0, 50},
        PositionCase{"!4903.50N/07201.75W\\DFS2360 fox", "fox"},
        // A PHG in the comment is read and taken out too.
        PositionCase{"!4903.50N/07201.75W-Home PHG5130 QTH", "Home  QTH", 25, 20, 3, 0},
        PositionCase{"!4903.50N/07201.75W>088/036PHG9990", "", 81, 5120, 9, 0},
        // Out of range: directivity 9, height step "@", a letter for power; they stay text.
        PositionCase{"!4903.50N/07201.75W#PHG5139", "PHG5139"},
        PositionCase{"!4903.50N/07201.75W#PHG51@2 x", "PHG51@2 x"},
        PositionCase{"!4903.50N/07201.75W#PHGA130", "PHGA130"},
        PositionCase{"!4903.50N/07201.75W#RNG12a4", "RNG12a4"},
        PositionCase{"!4903.50N/07201.75W#PHG51", "PHG51"},
        // Objects (live and killed) and items.
        PositionCase{";LEADER   *092345z4903.50N/07201.75W>088/036 Lead car", "Lead car"},
        PositionCase{";LEADER   _092345z4903.50N/07201.75W>Gone", "Gone"},
        PositionCase{";REPEATER *092345z4903.50N/07201.75WrPHG5360 146.940-", "146.940-", 25, 80, 6, 0},
        PositionCase{")AID #2!4903.50N/07201.75WA First aid", "First aid"},
        PositionCase{")AID_4903.50N/07201.75WAClosed", "Closed"},
        // Compressed: the comment follows the 13 characters; "{" in c is the radio range.
        PositionCase{"!/5L!!<*e7>7P[Hello /A=000100", "Hello"},
        PositionCase{"=/5L!!<*e7>{?!Range", "Range", -1, 0, 0, 0, 20},
        PositionCase{"@092345z/5L!!<*e7>7P[PHG5132", "", 25, 20, 3, 90},
        PositionCase{";OBJ      *092345z/5L!!<*e7>7P[ compressed object", "compressed object"},
        PositionCase{")MOBIL!\\5L!!<*e79 sT Camp", "Camp"},
        // No position where one must stand: nothing of the payload is read.
        PositionCase{"!4903.50N/0720", ""}, PositionCase{"!Not a position at all", ""},
        PositionCase{";SHORT", ""}, PositionCase{";LEADER   #092345z4903.50N/07201.75W>x", ""},
        PositionCase{")A!4903.50N/07201.75WAtoo short a name", ""},
        PositionCase{")ABCDEFGHIJ!4903.50N/07201.75WAtoo long a name", ""}, PositionCase{"@092345z", ""},
        PositionCase{":N0CALL   :message text", ""}, PositionCase{"T#005,199,000,255,073,123,01101001", ""}));

// ---- PHG range ----

TEST(StationReport, PhgRangeIsTheUsualEstimate)
{
    struct Case {
        PowerHeightGain phg;
        double miles;
    };
    // The expected values fit sqrt(2 · feet · sqrt(watts / 10 · G / 2)) with G = 10^(dB / 10). For
    // 25 W, 20 ft and 3 dB, G is about 1.995 and the inner root about 1.579, and sqrt(40 · 1.579)
    // gives about 7.948 miles. Zero watts gives 0.
    const Case cases[] = {
        {{25, 20, 3, 90}, 7.947993420},    {{0, 10, 0, 0}, 0},
        {{4, 10240, 6, 0}, 135.183122930}, {{81, 5120, 9, 0}, 240.998164070},
        {{36, 80, 6, 0}, 20.695604563},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(c.phg.rangeMiles(), c.miles, 1e-6) << c.phg.watts << " W, " << c.phg.feet << " ft";
    // A value that cannot come from a PHG gives no range, not a NaN.
    EXPECT_EQ((PowerHeightGain{-4, -10, 0, 0}.rangeMiles()), 0);
}

// ---- Weather ----

using WeatherField = std::optional<int> WeatherReport::*;
// Pointers to the optional weather members let a case name only the fields it expects, through
// weather() below.
constexpr WeatherField kDirection = &WeatherReport::windDirection;
constexpr WeatherField kSpeed = &WeatherReport::windSpeed;
constexpr WeatherField kGust = &WeatherReport::windGust;
constexpr WeatherField kTemperature = &WeatherReport::temperature;
constexpr WeatherField kRainHour = &WeatherReport::rainLastHour;
constexpr WeatherField kRain24Hours = &WeatherReport::rainLast24Hours;
constexpr WeatherField kRainToday = &WeatherReport::rainSinceMidnight;
constexpr WeatherField kHumidity = &WeatherReport::humidity;
constexpr WeatherField kPressure = &WeatherReport::pressure;
constexpr WeatherField kLuminosity = &WeatherReport::luminosity;

// Starts from a default-constructed report and sets each listed member; a member listed twice
// keeps the last value.
WeatherReport weather(std::initializer_list<std::pair<WeatherField, int>> fields)
{
    WeatherReport report;
    for (const auto &[field, value] : fields)
        report.*field = value;
    return report;
}

struct WeatherCase {
    const char *payload;
    WeatherReport weather;
    const char *comment;
};

// Each case runs behind the path "K1ABC>APRS,qAR,GATE:". Positionless cases start with "_" and
// eight digits; seven digits, or a non-digit among the eight, leave both weather and comment
// empty.
class ReportWeather : public ::testing::TestWithParam<WeatherCase> {};

TEST_P(ReportWeather, FieldsAndWhatFollows)
{
    const auto &c = GetParam();
    const auto r = ReadStationReport(std::string("K1ABC>APRS,qAR,GATE:") + c.payload);
    expectWeather(r.weather, c.weather);
    EXPECT_EQ(r.comment, c.comment);
}

// "h00" is humidity 100, "b10132" is pressure 10132 as written, "L456" is luminosity 456 while
// lower-case "l012" is 1012, and "t-05" is -5. Unknown letters such as "s" after a wind group, or
// "#123", are skipped with their three digits. The compressed case's speed 42 is 36.2 knots in
// miles per hour, rounded.
INSTANTIATE_TEST_SUITE_P(
    StationReport, ReportWeather,
    ::testing::Values(
        WeatherCase{"!4903.50N/07201.75W_220/004g005t077r001p002P003h50b09900L456wRSW",
                    weather({{kDirection, 220},
                             {kSpeed, 4},
                             {kGust, 5},
                             {kTemperature, 77},
                             {kRainHour, 1},
                             {kRain24Hours, 2},
                             {kRainToday, 3},
                             {kHumidity, 50},
                             {kPressure, 9900},
                             {kLuminosity, 456}}),
                    "wRSW"},
        WeatherCase{"@092345z4903.50N/07201.75W_090/000g000t-05h00b10132l012 eMB51",
                    weather({{kDirection, 90},
                             {kSpeed, 0},
                             {kGust, 0},
                             {kTemperature, -5},
                             {kHumidity, 100},
                             {kPressure, 10132},
                             {kLuminosity, 1012}}),
                    "eMB51"},
        // Dots and blanks are sensors the station has not.
        WeatherCase{"!4903.50N/07201.75W_.../...g...t...r...p...P...h..b.....", {}, ""},
        WeatherCase{"!4903.50N/07201.75W_   /   g   t 55 Garden", {}, "t 55 Garden"},
        WeatherCase{"!4903.50N/07201.75W_180/.../A=000300 Roof", weather({{kDirection, 180}}), "Roof"},
        // Without a "ddd/sss" group the wind is in c and s; after one, s is snowfall.
        WeatherCase{"!4903.50N/07201.75W_c220s004g005t077",
                    weather({{kDirection, 220}, {kSpeed, 4}, {kGust, 5}, {kTemperature, 77}}), ""},
        WeatherCase{"!4903.50N/07201.75W_220/004s001t077",
                    weather({{kDirection, 220}, {kSpeed, 4}, {kTemperature, 77}}), ""},
        WeatherCase{"!4903.50N/07201.75W_220/004#123t077",
                    weather({{kDirection, 220}, {kSpeed, 4}, {kTemperature, 77}}), ""},
        // A field that cannot be read ends the fields; it and the rest are the comment.
        WeatherCase{"!4903.50N/07201.75W_220/004g0x5t077 text", weather({{kDirection, 220}, {kSpeed, 4}}),
                    "g0x5t077 text"},
        WeatherCase{"!4903.50N/07201.75W_220/004t07", weather({{kDirection, 220}, {kSpeed, 4}}), "t07"},
        WeatherCase{"!4903.50N/07201.75W_22", {}, "22"},
        WeatherCase{"!4903.50N/07201.75W_220/004g-05", weather({{kDirection, 220}, {kSpeed, 4}}), "g-05"},
        // Positionless weather.
        WeatherCase{"_10090556c220s004g005t077r000p000P000h50b09900wRSW",
                    weather({{kDirection, 220},
                             {kSpeed, 4},
                             {kGust, 5},
                             {kTemperature, 77},
                             {kRainHour, 0},
                             {kRain24Hours, 0},
                             {kRainToday, 0},
                             {kHumidity, 50},
                             {kPressure, 9900}}),
                    "wRSW"},
        WeatherCase{"_10090556c...s...t050", weather({{kTemperature, 50}}), ""},
        WeatherCase{"_10090556", {}, ""}, WeatherCase{"_1009055", {}, ""},
        WeatherCase{"_1009x556c220", {}, ""},
        // An object that is a weather station.
        WeatherCase{";WX1      *092345z4903.50N/07201.75W_180/010t050 Lake",
                    weather({{kDirection, 180}, {kSpeed, 10}, {kTemperature, 50}}), "Lake"},
        // Compressed: c and s are the wind, sent in knots (47 steps: 36.2 knots).
        WeatherCase{"!/5L!!<*e7_7P[g005t077r000p000P000h50b09900wRSW",
                    weather({{kDirection, 88},
                             {kSpeed, 42},
                             {kGust, 5},
                             {kTemperature, 77},
                             {kRainHour, 0},
                             {kRain24Hours, 0},
                             {kRainToday, 0},
                             {kHumidity, 50},
                             {kPressure, 9900}}),
                    "wRSW"},
        // A compressed altitude or blank cs carries no wind: c and s fields may.
        WeatherCase{"!/5L!!<*e7_S]1c090s003", weather({{kDirection, 90}, {kSpeed, 3}}), ""},
        WeatherCase{"!/5L!!<*e7_  !t032", weather({{kTemperature, 32}}), ""},
        // The wind group only counts for a weather symbol.
        WeatherCase{"!4903.50N/07201.75W>220/004t077", {}, "t077"}));

// ---- Mic-E ----

struct MicECase {
    const char *destination;
    const char *message;
};

class ReportMicEMessage : public ::testing::TestWithParam<MicECase> {};

// Both Mic-E identifiers, backtick and apostrophe, must give the same message for each
// destination, and the comment stays empty because nothing follows the nine information
// characters.
TEST_P(ReportMicEMessage, FromTheFirstThreeDestinationCharacters)
{
    const auto &c = GetParam();
    // Latitude 33 25.64 N, longitude 72 01.75 W: "P"-"Y" and "A"-"J" are digits with a 1 bit.
    for (const char *type : {"`", "'"}) {
        const auto r =
            ReadStationReport(std::string("K1ABC-9>") + c.destination + ",WIDE1-1:" + type + "dYgoXt>/");
        EXPECT_EQ(r.micEMessage, c.message) << c.destination << " " << type;
        EXPECT_EQ(r.comment, "");
    }
}

// Each of the first three destination characters gives one message bit. In these cases "R", "S"
// and "Z" are a standard 1, "C", "D" and "K" a custom 1, and a digit or "L" a 0. Bits 111 give
// "Off Duty" or "Custom 0" and 000 gives "Emergency", while standard and custom 1s together give
// "Unknown". Only six upper-case characters, with or without an SSID, are a Mic-E destination.
INSTANTIATE_TEST_SUITE_P(StationReport, ReportMicEMessage,
                         ::testing::Values(MicECase{"SSRU6T", "Off Duty"}, MicECase{"SS2U6T", "En Route"},
                                           MicECase{"S3RU6T", "In Service"}, MicECase{"S32U6T", "Returning"},
                                           MicECase{"3SRU6T", "Committed"}, MicECase{"3S2U6T", "Special"},
                                           MicECase{"33RU6T", "Priority"}, MicECase{"332U6T", "Emergency"},
                                           MicECase{"DDCU6T", "Custom 0"}, MicECase{"DD2U6T", "Custom 1"},
                                           MicECase{"D3CU6T", "Custom 2"}, MicECase{"D32U6T", "Custom 3"},
                                           MicECase{"3DCU6T", "Custom 4"}, MicECase{"3D2U6T", "Custom 5"},
                                           MicECase{"33CU6T", "Custom 6"},
                                           // Blanks: "Z" is a standard 1, "K" a custom 1, "L" a 0.
                                           MicECase{"ZL2U6T", "Returning"}, MicECase{"K32U6T", "Custom 3"},
                                           MicECase{"SDCU6T", "Unknown"}, MicECase{"3SCU6T", "Unknown"},
                                           MicECase{"S32U6T-3", "Returning"},
                                           // No Mic-E destination.
                                           MicECase{"S32U6", ""}, MicECase{"S32U6TX", ""},
                                           MicECase{"s32u6t", ""}, MicECase{"M32U6T", ""},
                                           MicECase{"APRS", ""}),
                         // Named by the destination, so a case keeps its name from one run to the next.
                         [](const ::testing::TestParamInfo<MicECase> &test) {
                             // gtest names may hold only letters, digits and underscores, so the
                             // "-" of an SSID becomes "_"; the index keeps names unique.
                             std::string name = std::to_string(test.index) + "_" + test.param.destination;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A Mic-E comment may start with an altitude of three base-91 characters and "}", possibly after
// one radio mark such as "]" or ">". Only that leading group is cut, and the rest is trimmed. A
// group elsewhere, one too short, or one with bytes outside base-91 stays in the comment.
TEST(StationReport, MicECommentLosesItsLeadingAltitude)
{
    const struct {
        const char *tail;
        const char *comment;
    } cases[] = {
        {"\"4T}Hello ", "Hello"},
        {"  Mobile  ", "Mobile"},
        {"]\"4T}=", "]="}, // the radio's mark before the altitude stays
        {">\"4T}", ">"},
        {"}abc", "}abc"},
        {"\"4}", "\"4}"},
        {"Going home \"4T}", "Going home \"4T}"}, // only a leading altitude is one
        {"\x7f\x7f\x7f}x", "\x7f\x7f\x7f}x"},     // not base-91
    };
    for (const auto &c : cases) {
        const auto r = ReadStationReport(std::string("K1ABC>S32U6T:`dYgoXt>/") + c.tail);
        EXPECT_EQ(r.comment, c.comment) << c.tail;
        EXPECT_EQ(r.micEMessage, "Returning");
    }
    // Cut short of its 9 information characters, it is no Mic-E report.
    const auto cut = ReadStationReport("K1ABC>S32U6T:`dYgoXt>");
    EXPECT_EQ(cut.micEMessage, "");
    EXPECT_EQ(cut.comment, "");
    // The path is still read though the payload is not.
    EXPECT_EQ(cut.destination, "S32U6T");
}

// ---- Status ----

TEST(StationReport, StatusWithAndWithoutTimeStamp)
{
    // A status may start with a day-hour-minute time stamp, six digits and "z", which is dropped;
    // the text is trimmed at its end.
    const struct {
        const char *payload;
        const char *status;
    } cases[] = {
        {">Net tonight at 2000z", "Net tonight at 2000z"},
        {">092345zOn the air ", "On the air"},
        {">092345z", ""},
        {">", ""},
        {">12345zX", "12345zX"},         // five digits are no time stamp
        {">092345hAway", "092345hAway"}, // nor is one in hours, minutes and seconds
        {">IO91SX/G Field day", "IO91SX/G Field day"},
    };
    for (const auto &c : cases) {
        const auto r = ReadStationReport(std::string("K1ABC>APRS,qAR,GATE:") + c.payload);
        EXPECT_EQ(r.status, c.status) << c.payload;
        EXPECT_EQ(r.comment, "");
    }
}

// ---- Hostile input ----

TEST(StationReport, NoPacketGivesAnEmptyReport)
{
    // Each line lacks a usable header: no ">" before the first ":", no ":" at all, or a
    // third-party "}" whose inner packet is empty or has a broken header.
    for (const char *line : {"", ":", "ab", "K1ABC>APRS", "K1ABC APRS:>status", "# server comment", ":}",
                             "GATE>APRS:}", "GATE>APRS:}K1ABC>APRS", "GATE>APRS:}K1ABC:>x"})
        EXPECT_TRUE(isEmpty(ReadStationReport(line))) << line;
}

// Every line cut at every length: the fields read are those whole, nothing is read past the end.
TEST(StationReport, EveryTruncationIsSafe)
{
    // The samples cover a path with a q-construct, PHG, weather with a negative temperature,
    // positionless weather, a compressed object, an item, Mic-E and third-party traffic, so each
    // reader sees its input cut at every byte.
    const std::string lines[] = {
        "K1ABC>APRS,WIDE1-1*,WIDE2-1,qAR,N0CALL-10:!4903.50N/07201.75W>088/036/A=001234 Hello",
        "K1ABC>APRS:@092345z4903.50N/07201.75W#PHG5132 Digi",
        "K1ABC>APRS:!4903.50N/07201.75W_220/004g005t-05r001p002P003h00b09900l456wRSW",
        "K1ABC>APRS:_10090556c220s004g005t077r000p000P000h50b09900wRSW",
        "K1ABC>APRS:;LEADER   *092345z/5L!!<*e7_7P[g005t077",
        "K1ABC>APRS:)AID #2!4903.50N/07201.75WA First aid",
        "K1ABC>S32U6T:`dYgoXt>/]\"4T}=",
        "GATE>APRS,qAC,X:}K1ABC>APRS,TCPIP,GATE*:>092345zStatus",
    };
    for (const auto &line : lines) {
        for (std::size_t length = 0; length <= line.size(); ++length) {
            // A string_view prefix from length 0 up to the whole line; the checks are that comment
            // and status never grow past the input.
            const auto r = ReadStationReport(std::string_view(line).substr(0, length));
            EXPECT_LE(r.comment.size(), length);
            EXPECT_LE(r.status.size(), length);
        }
    }
    const auto cut = ReadStationReport("K1ABC>APRS:!4903.50N/07201.75W#PHG51");
    // Two PHG digits at the end of the line are no PHG.
    EXPECT_FALSE(cut.phg);
}

TEST(StationReport, LongInputIsBounded)
{
    // 100000 characters, far beyond the 512 that comment and status may keep.
    const std::string text(100000, 'x');
    const auto comment = ReadStationReport("K1ABC>APRS:!4903.50N/07201.75W-" + text);
    // The comment is kept, cut to at most 512 characters.
    EXPECT_FALSE(comment.comment.empty());
    EXPECT_LE(comment.comment.size(), 512u);
    EXPECT_LE(ReadStationReport("K1ABC>APRS:>" + text).status.size(), 512u);

    // A run of fields far past any real report still ends.
    std::string fields;
    // Four thousand characters of repeated temperature fields; the value read is still 50, and the
    // left-over comment stays within 512.
    for (int i = 0; i < 1000; ++i)
        fields += "t050";
    const auto weather = ReadStationReport("K1ABC>APRS:_10090556" + fields);
    EXPECT_EQ(weather.weather.temperature, 50);
    EXPECT_LE(weather.comment.size(), 512u);

    std::string path = "K1ABC>APRS";
    // 200 digipeaters before the q-construct: only eight are kept, starting with the first, while
    // the q-construct, igate and status after them are still found.
    for (int i = 0; i < 200; ++i)
        path += ",WIDE" + std::to_string(i) + "*";
    const auto many = ReadStationReport(path + ",qAR,GATE:>x");
    EXPECT_EQ(many.digipeaters.size(), 8u);
    EXPECT_EQ(many.digipeaters.front(), "WIDE0*");
    EXPECT_EQ(many.qConstruct, "qAR");
    EXPECT_EQ(many.igate, "GATE");
    EXPECT_EQ(many.status, "x");

    // A destination of 100000 characters is left empty, yet the status after the header is read.
    const auto longDestination = ReadStationReport("K1ABC>" + text + ":>x");
    EXPECT_EQ(longDestination.destination, "");
    EXPECT_EQ(longDestination.status, "x");
}

TEST(StationReport, BytesAboveAsciiAreKeptAsBytes)
{
    // Bytes above 127 in free text are copied unchanged, whether or not they form UTF-8 sequences.
    const auto comment = ReadStationReport("K1ABC>APRS:!4903.50N/07201.75W-\xE9t\xE9 \xFF");
    EXPECT_EQ(comment.comment, "\xE9t\xE9 \xFF");
    EXPECT_EQ(ReadStationReport("K1ABC>APRS:>\xC3\xA9t\xC3\xA9").status, "\xC3\xA9t\xC3\xA9");

    // In a field's place they are no field.
    EXPECT_FALSE(ReadStationReport("K1ABC>APRS:!4903.50N/07201.75W#PHG5\xC0"
                                   "30")
                     .phg);
    // Bytes above 127 where digits must stand make no weather field, so the whole weather record
    // stays empty.
    const auto weather = ReadStationReport("K1ABC>APRS:!4903.50N/07201.75W_\xB0\xB0\xB0/004t\xFF\xFF\xFF");
    EXPECT_TRUE(weather.weather.empty());
    EXPECT_EQ(ReadStationReport("K1ABC>\xD3\xB3\xB2U6T:`dYgoXt>/x").micEMessage, "");
    EXPECT_TRUE(ReadStationReport("K1ABC>APRS:!\xE0\xE0\xE0\xE0\xE0\xE0\xE0\xE0\xE0\xE0\xE0\xE0\xE0x")
                    .comment.empty());
    // A digipeater name is kept as raw bytes.
    EXPECT_EQ(ReadStationReport("K1ABC>APRS,\xFF\xFE,qAR,\x80:>x").digipeaters,
              std::vector<std::string>{"\xFF\xFE"});
}

} // namespace
} // namespace kepaprs::testing
