#include "stationsfixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kepaprs::testing {
namespace {

const std::string kA = "K1AAA>APRS:!4903.50N/07201.75W-";
const std::string kB = "K1BBB>APRS:!4904.50N/07201.75W-";
const std::string kC = "K1CCC>APRS:!4905.50N/07201.75W-";

std::string LastHeard(Stations &s)
{
    return "\r\nLast Heard: " + s.localTime.GeneralDate(Stations::LocalNow()).toStdString() + "\r\n";
}

TEST(processLine, ALineEndsAtItsFirstLineEndAndWhatFollowsIsNoPacket)
{
    Stations s;
    s.openLog();
    std::string line = kA + "\r" + kB + "\n" + kC;
    s.processor.processLine(line, "TNC");
    ASSERT_EQ(s.table.count(), 1);
    EXPECT_EQ(s.table.row(1).name, "K1AAA");
    EXPECT_EQ(s.table.row(1).line(), kA);
    EXPECT_EQ(line, kA);
    EXPECT_EQ(s.text2.text(), kA);
    EXPECT_EQ(s.text1.text(), "K1AAA");

    // A line that starts with its end is empty: one BAD line, no station.
    s.process("\r" + kB + "\r");
    EXPECT_EQ(s.table.count(), 1);
    EXPECT_TRUE(s.logText().endsWith("BAD TNC,, 0 , 0 , 0 ,,TNC\r\n"));
    EXPECT_EQ(s.text2.text(), "");
}

// A byte no packet holds makes the whole line one BAD line: no piece of it becomes a station, so a
// second packet hidden behind it reaches neither the table nor the hub's history. Bytes of 28 and
// up, 8-bit text included, are part of the line.
TEST(processLine, ControlBytesMakeOneBadLineAndOtherBytesStayInTheLine)
{
    const std::string tail = "K1TAIL>APRS,TCPIP*:!4904.50N/07201.75W-";
    struct Case {
        int code;
        bool bad;
    };
    for (const auto &c :
         {Case{1, true}, Case{9, true}, Case{26, true}, Case{27, true}, Case{28, false}, Case{31, false},
          Case{32, false}, Case{127, false}, Case{128, false}, Case{176, false}, Case{255, false}}) {
        SCOPED_TRACE(c.code);
        Stations s;
        s.openLog();
        const std::string line = kA + static_cast<char>(c.code) + tail;
        s.process(line);
        EXPECT_EQ(s.table.FindStationRow("K1TAIL"), 0) << "no station of the tail";
        EXPECT_EQ(s.text2.text(), line);
        if (c.bad) {
            EXPECT_EQ(s.table.count(), 0);
            EXPECT_EQ(s.logText().toStdString(), "BAD TNC,, 0 , 0 , 0 ," + line + ",TNC\r\n");
            EXPECT_FALSE(s.processor.GavePosition());
        } else {
            ASSERT_EQ(s.table.count(), 1);
            EXPECT_EQ(s.row("K1AAA").line(), line);
        }
    }
}

TEST(processLine, MicECharactersFrom28To31StayInTheLine)
{
    Stations s;
    // Speed 4 knots and course 100 put the codes 28 into the information field.
    std::string info = "dYgoXt>/";
    info[3] = 28 + 0, info[4] = 28 + 45, info[5] = 28 + 0;
    const std::string line = "K1ABC-9>S32U6T:`" + info + "\x1f" + "comment";
    s.process(line);
    ASSERT_EQ(s.table.count(), 1);
    const StationRow &row = s.row("K1ABC-9");
    EXPECT_EQ(row.line(), line);
    EXPECT_EQ(row.speed, 4);
    EXPECT_EQ(row.heading, 100);
}

TEST(processLine, LinesWithoutAPositionGiveTheBadLineOnly)
{
    struct Case {
        std::string line;
        const char *logged;
        const char *after; // the caller's line afterwards
    };
    for (const auto &c : {
             Case{"K1ABC>APRS:>Going home", "BAD TNC,K1ABC, 0 , 0 , 0 ,K1ABC>APRS:>Going home,TNC\r\n",
                  "K1ABC>APRS:>Going home"},
             // Long lines are logged before any folding.
             Case{"K1ABC>APRS,WIDE2-2::K2XYZ    :a message long enough to be folded{12",
                  "BAD TNC,K1ABC, 0 , 0 , 0 ,K1ABC>APRS,WIDE2-2::K2XYZ    :a message long enough to be "
                  "folded{12,TNC\r\n",
                  "K1ABC>APRS,WIDE2-2::K2XYZ    :a message long enough to be folded{12"},
             // What the decoder read before the longitude failed is logged.
             Case{"K1ABC>APRS:!4903.50N/07201x75W-",
                  "BAD TNC,K1ABC, 49.0583333333333 , 0 , 0 ,K1ABC>APRS:!4903.50N/07201x75W-,TNC\r\n",
                  "K1ABC>APRS:!4903.50N/07201x75W-"},
             // Off the globe, or at 0/0 as a tracker without a fix sends: no station, no waypoint.
             Case{"K1ABC>APRS:!4903.50N/24000.00W-",
                  "BAD TNC,K1ABC, 49.0583333333333 ,-240 , 0 ,K1ABC>APRS:!4903.50N/24000.00W-,TNC\r\n",
                  "K1ABC>APRS:!4903.50N/24000.00W-"},
             Case{"K1ABC>APRS:$GPRMC,123519,A,0000.00,N,00000.00,E,,,191194,,*68",
                  "BAD TNC,K1ABC, 0 , 0 , 0 "
                  ",K1ABC>APRS:$GPRMC,123519,A,0000.00,N,00000.00,E,,,191194,,*68,TNC\r\n",
                  "K1ABC>APRS:$GPRMC,123519,A,0000.00,N,00000.00,E,,,191194,,*68"},
             // Third-party traffic is logged and handed back as the inner packet.
             Case{"K1ABC>APRS:}K2XYZ>APRS:>inner", "BAD TNC,K2XYZ, 0 , 0 , 0 ,K2XYZ>APRS:>inner,TNC\r\n",
                  "K2XYZ>APRS:>inner"},
         }) {
        Stations s;
        s.text1.setText("before");
        s.openLog();
        std::string line = c.line;
        s.processor.processLine(line, "TNC");
        EXPECT_EQ(s.logText().toStdString(), c.logged);
        EXPECT_EQ(line, c.after);
        EXPECT_EQ(s.table.count(), 0);
        EXPECT_EQ(s.text1.text(), "before");
        EXPECT_EQ(s.text2.text(), c.line);
        EXPECT_TRUE(s.kep.calls().empty());
    }
}

TEST(processLine, NoBadLineWhileTheLogIsClosed)
{
    Stations s;
    s.process("K1ABC>APRS:>Going home");
    EXPECT_FALSE(QFile::exists(s.log.fileName()));
}

TEST(processLine, WeatherDescriptionAndColour)
{
    Stations s;
    s.core.mnuUnitsMetric()->setChecked(true);
    std::string line = "K1WX>APRS:!4903.50N/07201.75W_220/004g005t072";
    s.processor.processLine(line, "TNC");
    const StationRow &row = s.row("K1WX");
    // Wind in miles per hour and temperature in degrees Fahrenheit as sent, in the user's units.
    EXPECT_EQ(row.description(), "\r\nWind :: 6 km/h from 220\xB0, gusts 8 km/h\r\n"
                                 "Temperature :: 22.2 \xB0"
                                 "C\r\n"
                                 "K1WX>APRS:!4903.50N/07201.75W_220/004g005t072" +
                                     LastHeard(s));
    EXPECT_EQ(row.color, RGB(255, 128, 128));
    EXPECT_EQ(line, "K1WX>APRS:!4903.50N/07201.75W_220/004g005t072");
}

TEST(processLine, TemperatureLine)
{
    struct Case {
        const char *temperature;
        UnitSystem units;
        const char *text; // empty when there is no temperature line
    };
    for (const auto &c : {
             Case{"072", UnitSystem::Metric,
                  "Temperature :: 22.2 \xB0"
                  "C\r\n"},
             Case{"070", UnitSystem::Metric,
                  "Temperature :: 21.1 \xB0"
                  "C\r\n"},
             Case{"032", UnitSystem::Metric,
                  "Temperature :: 0 \xB0"
                  "C\r\n"},
             Case{"-05", UnitSystem::Metric,
                  "Temperature :: -20.6 \xB0"
                  "C\r\n"},
             Case{"000", UnitSystem::Metric,
                  "Temperature :: -17.8 \xB0"
                  "C\r\n"},
             Case{"072", UnitSystem::Imperial,
                  "Temperature :: 72 \xB0"
                  "F\r\n"},
             Case{"...", UnitSystem::Metric, ""},
         }) {
        Stations s;
        (c.units == UnitSystem::Metric ? s.core.mnuUnitsMetric() : s.core.mnuUnitsImperial())
            ->setChecked(true);
        s.process(std::string("K1WX>APRS:!4903.50N/07201.75W_220/004g005t") + c.temperature);
        const std::string wind = c.units == UnitSystem::Metric
                                     ? "\r\nWind :: 6 km/h from 220\xB0, gusts 8 km/h\r\n"
                                     : "\r\nWind :: 4 mph from 220\xB0, gusts 5 mph\r\n";
        const std::string expected = wind + c.text + "K1WX>";
        EXPECT_EQ(s.row("K1WX").description().substr(0, expected.size()), expected) << c.temperature;
    }
}

// A long packet stays whole in the description: a line break put into it cut callsigns in two.
TEST(processLine, LongLinesStayWhole)
{
    const std::string comment = "abcdefghijklmnopqrstuvwxyz";
    for (const std::size_t length : {40, 41, 47}) {
        Stations s;
        const std::string original = kA + comment.substr(0, length - kA.size());
        std::string line = original;
        s.processor.processLine(line, "TNC");
        EXPECT_EQ(line, original);
        EXPECT_EQ(s.row("K1AAA").description(), "\r\n" + original + LastHeard(s)) << length;
        EXPECT_EQ(s.row("K1AAA").line(), original);
    }
}

// A station that stands still stays current: its weather, comment, status and time follow what
// it says, and what the hub's history and the saved state hand out is its latest report.
TEST(processLine, AStationStandingStillStaysCurrent)
{
    Stations s;
    s.core.mnuUnitsImperial()->setChecked(true);
    s.process("K1WX>APRS:!4903.50N/07201.75W_220/004g005t072Hilltop");
    const double firstHeard = s.row("K1WX").lastUpdated;
    const std::uint32_t fresh = s.row("K1WX").color;
    s.store.mnuDecay()->setChecked(true);
    s.store.DecayIcons();
    ASSERT_NE(s.row("K1WX").color, fresh);
    s.clock.msecs += 60000;
    s.process("K1WX>APRS:>Generator on");
    EXPECT_EQ(s.row("K1WX").status, "Generator on");
    EXPECT_EQ(s.row("K1WX").color, fresh); // heard again: the fading starts over
    EXPECT_GT(s.row("K1WX").lastUpdated, firstHeard);
    EXPECT_EQ(s.row("K1WX").line(), "K1WX>APRS:!4903.50N/07201.75W_220/004g005t072Hilltop");

    const std::string second = "K1WX>APRS:!4903.50N/07201.75W_230/006g009t075Hilltop weather";
    s.process(second);
    const StationRow &row = s.row("K1WX");
    EXPECT_EQ(row.line(), second);
    EXPECT_NE(row.description().find("Temperature :: 75 \xB0"
                                     "F"),
              std::string_view::npos);
    EXPECT_NE(row.description().find("Hilltop weather"), std::string_view::npos);
    EXPECT_EQ(row.status, "Generator on");

    s.process("K1WX>APRS:>121503zBattery low"); // the time stamp is not part of the text
    EXPECT_EQ(s.row("K1WX").status, "Battery low");
    s.process("K9NEW>APRS:>Hello"); // a status alone adds no station
    EXPECT_EQ(s.table.count(), 1);
}

TEST(processLine, MotionTextAndColour)
{
    struct Case {
        const char *payload;
        const char *motion; // empty when there is none
    };
    for (const auto &c : {
             Case{"!4903.50N/07201.75W-", ""},
             Case{"!4903.50N/07201.75W>000/000", ""},
             Case{"!4903.50N/07201.75W>       /A=000001", "\r\nSpeed 0 km/h, course 0\xB0, altitude 0 m"},
             Case{"!4903.50N/07201.75W>088/036", "\r\nSpeed 67 km/h, course 88\xB0, altitude 0 m"},
             Case{"!4903.50N/07201.75W>359/001/A=-00012", "\r\nSpeed 2 km/h, course 359\xB0, altitude -4 m"},
         }) {
        Stations s;
        s.core.mnuUnitsMetric()->setChecked(true);
        std::string line = std::string("K1ABC>APRS:") + c.payload;
        s.processor.processLine(line, "TNC");
        const std::string motion = c.motion;
        EXPECT_TRUE(line.ends_with(motion)) << line;
        EXPECT_EQ(line.find("Speed"), motion.empty() ? std::string::npos : line.size() - motion.size() + 2)
            << line;
        EXPECT_EQ(s.row("K1ABC").color, motion.empty() ? RGB(255, 255, 0) : RGB(128, 255, 128)) << c.payload;
        EXPECT_EQ(s.row("K1ABC").description(), "\r\n" + line + LastHeard(s));
    }
}

TEST(processLine, ARowHoldsTheDecodedPosition)
{
    Stations s;
    s.process("K1ABC>APRS:/092345h4903.50S\\07201.75E#088/036/A=001234", "AGWPE");
    const StationRow &row = s.row("K1ABC");
    EXPECT_DOUBLE_EQ(row.latitude, -(49 + 3.5 / 60));
    EXPECT_DOUBLE_EQ(row.longitude, 72 + 1.75 / 60);
    EXPECT_EQ(row.altitude, 1234);
    EXPECT_EQ(row.speed, 36);
    EXPECT_EQ(row.heading, 88);
    EXPECT_EQ(row.dataSource, "AGWPE");
    EXPECT_EQ(s.text1.text(), "K1ABC");
}

TEST(processLine, ReplayedLinesKeepTheirStampAndLiveOnesAreStampedNow)
{
    Stations s;
    s.mnuDatabaseConnect.setChecked(true);
    const double stamp = ToDateNumber(QDateTime(QDate(2023, 12, 24), QTime(18, 0), Qt::UTC));
    s.process(kA, "Database", stamp, -60);
    s.process(kB, "TNC");

    const double utcNow = ToDateNumber(QDateTime(QDate(2024, 7, 14), QTime(12, 34, 56), Qt::UTC));
    EXPECT_DOUBLE_EQ(s.row("K1BBB").dateSerial, utcNow);
    EXPECT_DOUBLE_EQ(s.row("K1BBB").lastUpdated, Stations::LocalNow());
    const double replayedUtc = ToDateNumber(QDateTime(QDate(2023, 12, 24), QTime(17, 0), Qt::UTC));
    EXPECT_DOUBLE_EQ(s.row("K1AAA").dateSerial, replayedUtc);
    // Shown with the offset of its own day, winter time, though it is summer now.
    EXPECT_DOUBLE_EQ(s.row("K1AAA").lastUpdated, replayedUtc + 1.0 / 24);
    // Replays are never recorded again; the live line is.
    EXPECT_EQ(s.recorder.recorded.size(), 1u);
    // Both are put on the map, the replay as one.
    EXPECT_EQ(s.calls("kepCreateWP(").size(), 1u);
    ASSERT_EQ(s.calls("kepCreateReplayWP(").size(), 1u);
    EXPECT_TRUE(s.calls("kepCreateReplayWP(")[0].starts_with("kepCreateReplayWP(K1AAA,"));
}

} // namespace
} // namespace kepaprs::testing
