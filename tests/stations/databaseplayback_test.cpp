// Playback of recorded positions from a real SQLite file into the station core and the map
// program, with the clock in Paris (summer time in July, winter time in December).
#include "recording/positiondatabase.h"
#include "stations/databaseplayback.h"
#include "stationsfixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kepaprs::testing {
namespace {

constexpr double kSecond = 1.0 / 86400;
const QDate kJuly14(2024, 7, 14);

// The station core and a database of its own, with playback between them.
struct Playback : Stations {
    PositionDatabase database{prompts, log};
    DatabasePlayback playback{database, localTime, [this] { return static_cast<KepApi *>(&kep); },
                              [this](std::string &line, std::string_view source, double stamp, int zone) {
                                  return processor.Processline(line, source, stamp, zone);
                              }};

    Playback()
    {
        database.setFileName(dir.filePath(QStringLiteral("positions.sqlite")));
        database.mnuDatabaseConnect()->trigger();
        EXPECT_TRUE(database.isConnected());
    }
    // A UTC date number.
    static double Utc(QDate date, QTime time)
    {
        return LocalTime::ToDateNumber(QDateTime(date, time, Qt::UTC));
    }
    void add(const std::string &call, double utc, double latitude = 35.5, double longitude = -97.25)
    {
        database.record(call, latitude, longitude, 1000, 12.4, 270, utc, "TNC", call + ">APRS:!position");
    }
    void lookInDecember()
    {
        clock.msecs = QDateTime(QDate(2024, 12, 14), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    }
    std::vector<std::string> trackCalls() const
    {
        std::vector<std::string> found;
        for (const std::string &call : kep.calls())
            if (call.find("Track") != std::string::npos || call.starts_with("kepRefreshMap"))
                found.push_back(call);
        return found;
    }
};

TEST(DatabasePlayback, ADayIsItsOwn24LocalHoursWithTheOffsetOfThatDay)
{
    Playback p;
    p.lookInDecember(); // Paris is UTC+1 now, but was UTC+2 on 14 July
    p.add("FIRST", Playback::Utc(QDate(2024, 7, 13), QTime(22, 0)));      // 00:00 local, 14 July
    p.add("EARLY", Playback::Utc(QDate(2024, 7, 13), QTime(21, 59, 59))); // 23:59:59 local, 13 July
    p.add("LAST", Playback::Utc(QDate(2024, 7, 14), QTime(21, 59, 59)));  // 23:59:59 local, 14 July
    p.add("NEXT", Playback::Utc(QDate(2024, 7, 14), QTime(22, 0)));       // 00:00 local, 15 July
    const DatabasePlayback::Window day = DatabasePlayback::Days(kJuly14, kJuly14);
    EXPECT_DOUBLE_EQ(day.end - day.start, 1);
    EXPECT_EQ(p.playback.ListCallsigns(day), (std::vector<std::string>{"FIRST", "LAST"}));
}

TEST(DatabasePlayback, AReplayedRecordIsReceivedAgainAtItsOwnLocalTimeAndNotRecordedAgain)
{
    Playback p;
    p.lookInDecember();
    p.mnuDatabaseConnect.setChecked(true); // recording is on
    const double heard = Playback::Utc(kJuly14, QTime(10, 0));
    p.add("O'BRIEN-9", heard, -33.86, 151.2);
    p.add("O'BRIEN-9", heard, -33.86, 151.2); // twice in the same instant
    p.add("O'BRIEN-9", heard + kSecond, -33.5, 151.0);

    EXPECT_EQ(p.playback.ReplayPosition("O'BRIEN-9", heard), 2);
    const StationRow &row = p.row("O'BRIEN-9");
    EXPECT_EQ(row.dataSource, "Database");
    EXPECT_EQ(row.line(), "O'BRIEN-9>APRS:!3351.60S/15112.00E-270/012");
    EXPECT_NEAR(row.latitude, -33.86, 1e-4);
    EXPECT_NEAR(row.dateSerial, heard, 1e-9);
    // Shown at 12:00, the local time in July, though Paris is on winter time now.
    EXPECT_NEAR(row.lastUpdated, LocalTime::ToDateNumber(QDateTime(kJuly14, QTime(12, 0), Qt::UTC)), 1e-9);
    EXPECT_TRUE(p.recorder.recorded.empty());

    // The window lists each callsign and time once and replays every record at that time.
    p.playback.ReplayWindow(DatabasePlayback::Days(kJuly14, kJuly14));
    EXPECT_NEAR(p.row("O'BRIEN-9").latitude, -33.5, 1e-4);
    p.playback.ShowLatestPositions();
    EXPECT_NEAR(p.row("O'BRIEN-9").latitude, -33.5, 1e-4);
    EXPECT_TRUE(p.recorder.recorded.empty());
}

TEST(DatabasePlayback, TheSliderStepsByFifteenMinutesAndThreeHours)
{
    for (const int days : {1, 2, 7}) {
        SCOPED_TRACE(days);
        const DatabasePlayback::Window window = DatabasePlayback::Days(kJuly14, kJuly14.addDays(days - 1));
        const int small = DatabasePlayback::SmallStep(window);
        EXPECT_EQ(DatabasePlayback::LargeStep(window), 12 * small);
        const auto at = [&](int value) { return DatabasePlayback::SliderWindow(window, value).start; };
        // Whole slider units only: within half a unit of the exact step.
        const double unit = days / double(DatabasePlayback::kSliderRange);
        EXPECT_NEAR(at(small) - at(0), 1.0 / 96, unit / 2 + 1e-12);
        EXPECT_NEAR(at(12 * small) - at(0), 1.0 / 8, 6 * unit + 1e-12);
        const DatabasePlayback::Window first = DatabasePlayback::SliderWindow(window, 0);
        EXPECT_DOUBLE_EQ(first.start, window.start);
        EXPECT_NEAR(first.end - first.start, 1.0 / 96, 1e-9);
    }
}

TEST(DatabasePlayback, TracksSkipZeroCoordinatesAndTakeTheirColourByNumber)
{
    Playback p;
    const double morning = Playback::Utc(kJuly14, QTime(8, 0));
    p.add("N0CALL-9", morning + 2 * kSecond, 35.6, -97.3);
    p.add("N0CALL-9", morning, 35.5, -97.25);
    p.add("N0CALL-9", morning + kSecond, 0, -97.25); // never heard a position
    p.add("K'1ABC", morning, 48.85, 2.29);
    const DatabasePlayback::Window day = DatabasePlayback::Days(kJuly14, kJuly14);
    p.kep.clearCalls();
    p.playback.TrackAll(day);
    const std::vector<std::string> expected = {
        "kepClearAllTracks()",
        "kepClearTrack(1)",
        "kepSetTrackDescription(1,Tracking K'1ABC)",
        "kepSetTrackColor(1," + std::to_string(RGB(0, 0, 128)) + ")",
        "kepCreateTrackPoint(1,0,48.85,2.29,-777,",
    };
    const std::vector<std::string> calls = p.trackCalls();
    ASSERT_GE(calls.size(), 12U);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(calls[i].starts_with(expected[i])) << calls[i] << " / " << expected[i];
    EXPECT_EQ(calls[5], "kepShowTrack(1)");
    EXPECT_EQ(calls[6], "kepClearTrack(2)");
    // The second track's points in time order, the zero one left out.
    EXPECT_TRUE(calls[9].starts_with("kepCreateTrackPoint(2,0,35.5,-97.25,-777,")) << calls[9];
    EXPECT_TRUE(calls[10].starts_with("kepCreateTrackPoint(2,0,35.6,-97.3,-777,")) << calls[10];
    EXPECT_EQ(calls[11], "kepShowTrack(2)");
    EXPECT_EQ(calls[12], "kepShowAllTracks()");

    // Numbers 15 apart share a colour; past 75 nothing is drawn.
    EXPECT_EQ(DatabasePlayback::TrackColor(16), DatabasePlayback::TrackColor(1));
    EXPECT_NE(DatabasePlayback::TrackColor(2), DatabasePlayback::TrackColor(1));
    p.kep.clearCalls();
    p.playback.DrawTrack("N0CALL-9", day, 76);
    EXPECT_TRUE(p.trackCalls().empty());

    // Only the ticked callsigns, numbered from the first track.
    p.kep.clearCalls();
    p.playback.TrackSelected(day, {"N0CALL-9"});
    EXPECT_EQ(p.trackCalls()[1], "kepClearTrack(1)");
    EXPECT_EQ(p.trackCalls()[2], "kepSetTrackDescription(1,Tracking N0CALL-9)");
}

} // namespace
} // namespace kepaprs::testing
