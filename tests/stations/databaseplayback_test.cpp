// Playback of recorded positions from a real SQLite file into the station core and the map
// program, with the clock in Paris (summer time in July, winter time in December).
#include "firstpositionlayout.h"
#include "recording/positiondatabase.h"
#include "stations/databaseplayback.h"
#include "stations/databaserecorder.h"
#include "stationsfixture.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kepaprs::testing {
namespace {

constexpr double kSecond = 1.0 / 86400;
const QDate kJuly14(2024, 7, 14);

// The station core and a database of its own, with playback between them.
struct Playback : Stations {
    PositionDatabase database{prompts, log};
    DatabasePlayback playback{database, localTime, [this] { return static_cast<KepApi *>(&kep); }, processor};
    DatabaseRecorder databaseRecorder{database};

    Playback()
    {
        database.setFileName(dir.filePath(QStringLiteral("positions.sqlite")));
        database.mnuDatabaseConnect()->trigger();
        EXPECT_TRUE(database.isConnected());
    }
    // What the store stores from now on goes into the database as well, as in the program.
    void recordWhatIsStored()
    {
        core.setRecorder(&databaseRecorder);
        mnuDatabaseConnect.setChecked(true);
    }
    // A UTC date number.
    static double Utc(QDate date, QTime time) { return ToDateNumber(QDateTime(date, time, Qt::UTC)); }
    void add(const std::string &call, double utc, double latitude = 35.5, double longitude = -97.25)
    {
        database.record({call, {latitude, longitude, 1000, 12.4, 270, utc}, "TNC", call + ">APRS:!position"});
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
    EXPECT_NEAR(row.lastUpdated, ToDateNumber(QDateTime(kJuly14, QTime(12, 0), Qt::UTC)), 1e-9);
    EXPECT_TRUE(p.recorder.recorded.empty());

    // The window lists each callsign and time once and replays every record at that time.
    p.playback.ReplayWindow(DatabasePlayback::Days(kJuly14, kJuly14));
    EXPECT_NEAR(p.row("O'BRIEN-9").latitude, -33.5, 1e-4);
    p.playback.ShowLatestPositions();
    EXPECT_NEAR(p.row("O'BRIEN-9").latitude, -33.5, 1e-4);
    EXPECT_TRUE(p.recorder.recorded.empty());
}

// Mic-E information field: longitude 72 degrees, speed and course, then the symbol's code and
// table characters.
std::string MicE(char code, char table)
{
    return std::string("K1MIC-9>S32U6T:`dYgoXt") + code + table + "comment";
}

// The symbol a station was heard with goes from the table through the recorder into the file, comes
// back in the line its replay is made of, and so into the table and onto the map again.
TEST(DatabasePlayback, AStationIsReplayedWithTheSymbolItWasHeardWith)
{
    struct Case {
        std::string line;
        const char *name;
        char table; // as replayed
        char code;
    };
    const Case cases[] = {
        {"K1CAR-9>APRS:!4903.50N/07201.75W>090/030", "K1CAR-9", '/', '>'},
        {"K1DIG>APRS:!4903.50NS07201.75W#", "K1DIG", 'S', '#'},
        {"K1WX>APRS:@092345z4903.50N/07201.75W_180/010g015t068", "K1WX", '/', '_'},
        {"K1OBJ>APRS:;BALLOON  *092345z4903.50N\\07201.75WO", "BALLOON", '\\', 'O'},
        {"K1CMP>APRS:!/5L!!<*e7>7P[", "K1CMP", '/', '>'},
        {"K1CMQ>APRS:!a5L!!<*e7#7P[", "K1CMQ", '0', '#'}, // overlay 0, sent as the letter a
        {MicE('j', '/'), "K1MIC-9", '/', 'j'},
        {MicE('k', '\\'), "K1MIC-9", '\\', 'k'},
        // Heard without a symbol: replayed with the one every replay had before symbols were kept.
        {"K1GPS>GPSLK:$GPRMC,101500.000,A,4903.500,N,07201.750,W,32,45,140724,,", "K1GPS", '/', '-'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Playback p;
        p.decoder.setCompressedPositions(true);
        p.recordWhatIsStored();
        p.process(c.line);
        const double heard = p.row(c.name).dateSerial;
        // Heard since elsewhere as a house, and not recorded: only the record can give the symbol back.
        p.mnuDatabaseConnect.setChecked(false);
        p.process(std::string(c.name) + ">APRS:!3351.60S/15112.00E-");
        ASSERT_EQ(p.row(c.name).symbolCode, '-');

        ASSERT_EQ(p.playback.ReplayPosition(c.name, heard), 1);
        const StationRow &row = p.row(c.name);
        EXPECT_EQ(row.dataSource, "Database");
        const std::string_view line = row.line();
        const std::string_view position = line.substr(line.find(":!") + 2);
        ASSERT_GE(position.size(), 19U) << line;
        EXPECT_EQ(position[8], c.table) << line;
        EXPECT_EQ(position[18], c.code) << line;
        EXPECT_EQ(row.symbolTable, c.table);
        EXPECT_EQ(row.symbolCode, c.code);
        // The record keeps no weather: a weather station's replay claims no calm either.
        EXPECT_EQ(row.description().find("Wind"), std::string_view::npos) << row.description();
        EXPECT_EQ(p.kep.waypoints().at(c.name).symbol, (std::string{c.table, c.code}));
    }
}

// What the store records is the row's fix: its position, motion and symbol as stored, at the UTC
// time of the report, whatever zone that came from.
TEST(DatabasePlayback, TheRecordHoldsTheStoredFixAtItsUniversalTime)
{
    struct Case {
        const char *name;
        PositionFix fix;
        const char *utc; // the time the record holds
    };
    const auto local = [](QTime time) { return ToDateNumber(QDateTime(kJuly14, time)); };
    const Case cases[] = {
        // Sydney in winter and New York in summer.
        {"VK2CAR-9",
         {-33.86, 151.2, 328.5, 12.5, 270, local(QTime(10, 0)), -600, '/', '>'},
         "2024-07-14 00:00:00.000"},
        {"K1ABC",
         {49.0583333, -72.0291667, -777, 0, 0, local(QTime(8, 30, 15)), 240, 0, 0},
         "2024-07-14 12:30:15.000"},
    };
    const double day = Playback::Utc(kJuly14, QTime(0, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Playback p;
        p.recordWhatIsStored();
        ASSERT_GT(p.store.storePosition(c.name, 0, c.fix, "d", "TNC", "raw", RGB(255, 255, 0)), 0);
        const std::vector<PositionRecord> records = p.database.trackBetween(c.name, day - 1, day + 2);
        ASSERT_EQ(records.size(), 1U);
        const PositionRecord &record = records[0];
        EXPECT_EQ(record.fix.latitude, c.fix.latitude);
        EXPECT_EQ(record.fix.longitude, c.fix.longitude);
        EXPECT_EQ(record.fix.altitude, c.fix.altitude);
        EXPECT_EQ(record.fix.speed, c.fix.speed);
        EXPECT_EQ(record.fix.course, c.fix.course);
        EXPECT_EQ(DateNumberText(record.fix.utc()), c.utc);
        EXPECT_EQ(record.line, "TNC|raw");
        EXPECT_EQ(record.fix.symbolTable, c.fix.symbolTable);
        EXPECT_EQ(record.fix.symbolCode, c.fix.symbolCode);
    }
}

// A file an older program recorded into has no symbols: connecting brings its layout up to date,
// and its records replay as they always did.
TEST(DatabasePlayback, RecordsOfTheFirstLayoutAreReplayedAsBefore)
{
    Playback p;
    const QString old = p.dir.filePath(QStringLiteral("old.sqlite"));
    {
        QSqlDatabase older = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        older.setDatabaseName(old);
        ASSERT_TRUE(older.open());
        const QString error =
            WriteFirstLayout(older, true,
                             {{"VK2CAR-9", -33.86, 151.2, 120, 30.4, 90, "2024-07-14 08:00:00.000",
                               "TNC|VK2CAR-9>APRS:!3351.60S/15112.00E>090/030"}});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        older.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    p.database.mnuDatabaseConnect()->trigger(); // off
    p.database.setFileName(old);
    p.database.mnuDatabaseConnect()->trigger();
    ASSERT_TRUE(p.database.isConnected())
        << (p.prompts.messages.empty() ? "" : p.prompts.messages[0].toStdString());

    p.playback.ReplayWindow(DatabasePlayback::Days(kJuly14, kJuly14));
    const StationRow &row = p.row("VK2CAR-9");
    EXPECT_EQ(row.line(), "VK2CAR-9>APRS:!3351.60S/15112.00E-090/030");
    EXPECT_EQ(row.symbolTable, '/');
    EXPECT_EQ(row.symbolCode, '-');
    EXPECT_NEAR(row.dateSerial, Playback::Utc(kJuly14, QTime(8, 0)), 1e-9);
}

TEST(DatabasePlayback, EveryWindowStartsOnItsQuarterHourWhereTheOneBeforeEnds)
{
    for (const int days : {1, 2, 7, 400}) {
        SCOPED_TRACE(days);
        const DatabasePlayback::Window window = DatabasePlayback::Days(kJuly14, kJuly14.addDays(days - 1));
        const int count = DatabasePlayback::WindowCount(window);
        ASSERT_EQ(count, 96 * days);
        DatabasePlayback::Window previous = DatabasePlayback::SliderWindow(window, 0);
        EXPECT_EQ(previous.start, window.start);
        for (int value = 1; value < count; ++value) {
            const DatabasePlayback::Window w = DatabasePlayback::SliderWindow(window, value);
            ASSERT_EQ(w.start, previous.end) << value;
            const QDateTime start = FromDateNumber(w.start);
            ASSERT_EQ(start, QDateTime(kJuly14, QTime(0, 0), Qt::UTC).addSecs(qint64{value} * 900)) << value;
            previous = w;
        }
        EXPECT_EQ(previous.end, window.end);
        // Values beyond the ends stand for the first and the last window.
        EXPECT_EQ(DatabasePlayback::SliderWindow(window, -5).start, window.start);
        EXPECT_EQ(DatabasePlayback::SliderWindow(window, count + 40).end, window.end);
    }
    // An end day before the start day holds no window.
    const DatabasePlayback::Window reversed = DatabasePlayback::Days(kJuly14, kJuly14.addDays(-1));
    EXPECT_EQ(DatabasePlayback::WindowCount(reversed), 0);
    const DatabasePlayback::Window none = DatabasePlayback::SliderWindow(reversed, 0);
    EXPECT_EQ(none.end, none.start);
}

TEST(DatabasePlayback, ARecordAtAWindowsEdgeIsInThatWindowAloneAndNoneFallsBetween)
{
    Playback p;
    p.lookInDecember(); // Paris is UTC+2 on 14 July
    struct Heard {
        const char *call;
        QTime local;
        int window;
    };
    const Heard heard[] = {
        {"A0014", QTime(0, 14, 59, 999), 0}, {"A0015", QTime(0, 15), 1},
        {"A0015B", QTime(0, 15, 0, 1), 1},   {"A0259", QTime(2, 59, 49), 11},
        {"A0300", QTime(3, 0), 12},          {"A1614", QTime(16, 14, 59, 500), 64},
        {"A1615", QTime(16, 15), 65},        {"A2359", QTime(23, 59, 59), 95},
    };
    for (const Heard &h : heard)
        p.add(h.call, ToDateNumber(QDateTime(kJuly14, h.local, Qt::UTC)) - 2.0 / 24);
    const DatabasePlayback::Window day = DatabasePlayback::Days(kJuly14, kJuly14);
    std::vector<std::vector<std::string>> found(96);
    for (int value = 0; value < 96; ++value)
        found[static_cast<std::size_t>(value)] =
            p.playback.ListCallsigns(DatabasePlayback::SliderWindow(day, value));
    for (const Heard &h : heard) {
        SCOPED_TRACE(h.call);
        std::vector<int> windows;
        for (int value = 0; value < 96; ++value)
            for (const std::string &call : found[static_cast<std::size_t>(value)])
                if (call == h.call)
                    windows.push_back(value);
        EXPECT_EQ(windows, std::vector<int>{h.window});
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

TEST(DatabasePlayback, TrackThemAllTakesTheCallsignsWithTheMostPositionsAndCountsTheRest)
{
    Playback p;
    const double morning = Playback::Utc(kJuly14, QTime(8, 0));
    // 78 objects heard once, before the three that moved in the alphabet.
    for (int i = 0; i < 78; ++i) {
        char call[8];
        std::snprintf(call, sizeof call, "A%02d", i);
        p.add(call, morning + i * kSecond, 35.5, -97.25);
    }
    const struct {
        const char *call;
        int points;
        double latitude;
        double longitude;
    } movers[] = {{"ZZ1", 3, 41.5, -100.25}, {"ZZ2", 2, 30.5, -95}, {"ZZ3", 4, 36, -90.75}};
    for (const auto &m : movers)
        for (int i = 0; i < m.points; ++i)
            p.add(m.call, morning + i * 60 * kSecond, m.latitude, m.longitude + i * 0.125);
    p.add("ZZ4", morning, 0, -97.25); // no position: never outranks one heard once
    p.add("ZZ4", morning + kSecond, 0, -97.25);
    const DatabasePlayback::Window day = DatabasePlayback::Days(kJuly14, kJuly14);
    ASSERT_EQ(p.playback.ListCallsigns(day).size(), 82U);

    p.kep.clearCalls();
    EXPECT_EQ(p.playback.TrackAll(day), 82 - 75);
    std::vector<std::string> tracked;
    for (const std::string &call : p.kep.calls())
        if (call.starts_with("kepSetTrackDescription("))
            tracked.push_back(call);
    ASSERT_EQ(tracked.size(), 75U);
    // In list order: the first 72 objects, then the movers.
    EXPECT_EQ(tracked[0], "kepSetTrackDescription(1,Tracking A00)");
    EXPECT_EQ(tracked[71], "kepSetTrackDescription(72,Tracking A71)");
    EXPECT_EQ(tracked[72], "kepSetTrackDescription(73,Tracking ZZ1)");
    EXPECT_EQ(tracked[74], "kepSetTrackDescription(75,Tracking ZZ3)");

    // Fewer than the tracks: none left out, and the same tracks as ticking them all.
    p.add("ZZ1", morning + 1.0 / 24, 41.5, -100.25); // 11:00 local
    EXPECT_EQ(p.playback.TrackAll(DatabasePlayback::SliderWindow(day, 44)), 0);
    EXPECT_EQ(p.playback.TrackSelected(day, std::vector<std::string>(80, "ZZ1")), 5);
}

TEST(DatabasePlayback, TheDrawnTracksAreFramedOnTheMap)
{
    Playback p;
    const double morning = Playback::Utc(kJuly14, QTime(8, 0));
    p.add("ZZ1", morning, 41.5, -100.25);
    p.add("ZZ1", morning + kSecond, 38, -99);
    p.add("ZZ2", morning, 30.5, -95);
    p.add("ZZ2", morning + kSecond, 0, -120); // not drawn, so not framed
    p.add("ZZ3", morning, 36, -90.75);
    p.add("ZZ4", morning, 0, -97.25);
    const DatabasePlayback::Window day = DatabasePlayback::Days(kJuly14, kJuly14);
    const auto zoomCalls = [&] {
        std::vector<std::string> found;
        for (const std::string &call : p.kep.calls())
            if (call.starts_with("kepZoomToArea(") || call.starts_with("kepShowAllTracks") ||
                call.starts_with("kepRefreshMap"))
                found.push_back(call);
        return found;
    };
    const struct {
        std::vector<std::string> ticked;
        std::vector<std::string> calls;
    } cases[] = {
        {{"ZZ1", "ZZ2", "ZZ3", "ZZ4"},
         {"kepShowAllTracks()", "kepZoomToArea(41.5,-100.25,30.5,-90.75)", "kepRefreshMap()"}},
        {{"ZZ3"}, {"kepShowAllTracks()", "kepZoomToArea(36,-90.75,36,-90.75)", "kepRefreshMap()"}},
        {{"ZZ4"}, {"kepShowAllTracks()", "kepRefreshMap()"}}, // nothing drawn: the map stays
        {{}, {"kepShowAllTracks()", "kepRefreshMap()"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ticked.size());
        p.kep.clearCalls();
        p.playback.TrackSelected(day, c.ticked);
        EXPECT_EQ(zoomCalls(), c.calls);
    }
    p.kep.clearCalls();
    p.playback.TrackAll(day);
    EXPECT_EQ(zoomCalls()[1], "kepZoomToArea(41.5,-100.25,30.5,-90.75)");
}

} // namespace
} // namespace kepaprs::testing
