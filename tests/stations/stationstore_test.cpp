#include "stationsfixture.h"

#include <QSignalSpy>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace kepaprs::testing {
namespace {

TEST(StorePosition, TheNameIsComparedWithoutCaseAndTakesTheLatestCase)
{
    Stations s;
    EXPECT_EQ(s.storeAt("k1abc-9", 10, 20), 1);
    EXPECT_EQ(s.storeAt("K1Abc-9", 10.5, 20), 1);
    ASSERT_EQ(s.table.count(), 1);
    EXPECT_EQ(s.table.row(1).name, "K1Abc-9");
    EXPECT_EQ(s.table.row(1).latitude, 10.5);
    EXPECT_EQ(s.table.FindStationRow("K1ABC-9"), 1);
}

// Heard again where it was: the row takes what the report says (time, texts, colour, source),
// nothing is recorded, and the map is refreshed only when what it shows changed.
TEST(StorePosition, AStationHeardAgainWhereItWasIsCurrent)
{
    Stations s;
    s.mnuDatabaseConnect.setChecked(true);
    s.storeAt("K1ABC", 33.1234567, -20, RGB(138, 255, 138), "TNC", "first");
    const double firstHeard = s.table.row(1).lastUpdated;
    s.kep.clearCalls();
    QSignalSpy changed(&s.table, &StationTable::dataChanged);
    // Reports a minute and two minutes later, from another link.
    const auto later = [&s](int minutes, std::string_view description) {
        return s.store.storePosition(
            "k1abc", 0,
            {33.1234567, -20, 100, 5, 90, Stations::LocalNow() + minutes / 1440.0, Stations::kUtcBias},
            description, "AGWPE", "k1abc", RGB(128, 255, 128));
    };

    EXPECT_EQ(later(1, "second"), -1);
    const StationRow &after = s.table.row(1);
    EXPECT_EQ(after.name, "K1ABC");
    EXPECT_EQ(after.description(), "second");
    EXPECT_EQ(after.line(), "k1abc");
    EXPECT_EQ(after.color, RGB(128, 255, 128)); // a faded colour is fresh again
    EXPECT_EQ(after.dataSource, "AGWPE");
    EXPECT_GT(after.lastUpdated, firstHeard);
    EXPECT_EQ(s.recorder.recorded.size(), 1u);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(s.kep.calls().empty());

    // The same again: only its time moves, and the map is left alone.
    s.kep.clearCalls();
    const double secondHeard = after.lastUpdated;
    EXPECT_EQ(later(2, "third"), -1);
    EXPECT_GT(s.table.row(1).lastUpdated, secondHeard);
    EXPECT_EQ(s.table.row(1).description(), "third");
    EXPECT_TRUE(s.kep.calls().empty());
    EXPECT_EQ(s.recorder.recorded.size(), 1u);
}

TEST(StorePosition, ASeventhDecimalPlaceIsANewPosition)
{
    Stations s;
    s.storeAt("K1ABC", 33.1234567, -20.1234567);
    EXPECT_EQ(s.storeAt("K1ABC", 33.1234568, -20.1234567), 1);
    EXPECT_EQ(s.storeAt("K1ABC", 33.1234568, -20.1234568), 1);
    EXPECT_EQ(s.table.row(1).latitude, 33.1234568);
    EXPECT_EQ(s.table.row(1).longitude, -20.1234568);
}

TEST(StorePosition, ANewStationIsAddedAtTheEndWithNoWaypointBeforeTheMap)
{
    Stations s;
    s.mnuDatabaseConnect.setChecked(true);
    s.storeAt("K1AAA", 1, 1);
    s.storeAt("K1BBB", 2, 2);
    QSignalSpy inserted(&s.table, &StationTable::rowsInserted);

    EXPECT_EQ(s.store.storePosition("K1CCC", 1,
                                    {3, 4, 500, 12, 180, Stations::LocalNow(), Stations::kUtcBias}, "desc",
                                    "RINO", "K1CCC", RGB(1, 2, 3)),
              3);
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(s.table.count(), 3);
    ASSERT_EQ(s.recorder.recorded.size(), 3u);
    const StationRow &recorded = s.recorder.recorded.back();
    EXPECT_EQ(recorded.kepExplorerId, 0);
    EXPECT_TRUE(recorded.hasSymbolNumber);
    EXPECT_EQ(recorded.symbolNumber, 1);

    const StationRow &row = s.table.row(3);
    EXPECT_EQ(row.name, "K1CCC");
    EXPECT_EQ(row.kepExplorerId, 3); // the map program's number for the third waypoint
    EXPECT_FALSE(row.hasSymbolNumber);
    EXPECT_EQ(row.altitude, 500);
    EXPECT_EQ(row.speed, 12);
    EXPECT_EQ(row.heading, 180);
    EXPECT_EQ(row.description(), "desc");
    EXPECT_EQ(row.dataSource, "RINO");
    EXPECT_EQ(row.line(), "K1CCC");
    EXPECT_EQ(row.color, RGB(1, 2, 3));
    EXPECT_EQ(s.table.CellText(3, ColLastUpdated),
              s.localTime.GeneralDate(Stations::LocalNow()) + QStringLiteral(" Local"));
    EXPECT_FALSE(row.monitor);
    EXPECT_FALSE(row.track);
    EXPECT_EQ(row.detail, 0);
}

// The row keeps the fix's time in UTC and shows it in this machine's local time (Paris, in
// summer), whatever zone the report came from; heard again where it was, it takes the new motion,
// time and symbol all the same. What is recorded is the row's fix.
TEST(StorePosition, TheRowKeepsTheFixInUniversalTimeAndShowsItInLocalTime)
{
    struct Case {
        const char *zone;
        int zoneMinutes; // UTC minus the report's zone
        QTime paris;     // 14:34:56 in the report's zone, as a clock in Paris read then
    };
    const Case cases[] = {
        {"Paris", -120, QTime(14, 34, 56)},
        {"UTC", 0, QTime(16, 34, 56)},
        {"India", -330, QTime(11, 4, 56)},
        {"Bogota", 300, QTime(21, 34, 56)},
    };
    const QDate july14(2024, 7, 14);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        Stations s;
        s.mnuDatabaseConnect.setChecked(true);
        const double now = Stations::LocalNow();
        const PositionFix heard{-33.86, 151.2, 328.5, 12.5, 270, now, c.zoneMinutes, '/', '>'};
        ASSERT_EQ(s.store.storePosition("VK2ABC-9", 0, heard, "d", "TNC", "raw", RGB(255, 255, 0)), 1);
        const PositionFix inUtc{-33.86, 151.2, 328.5, 12.5, 270, heard.utc(), 0, '/', '>'};
        EXPECT_EQ(s.table.row(1).fix(), inUtc);
        EXPECT_EQ(s.table.row(1).dateSerial, heard.utc());
        EXPECT_EQ(s.table.CellText(1, ColLastUpdated),
                  s.localTime.GeneralDate(ToDateNumber(QDateTime(july14, c.paris, Qt::UTC))) +
                      QStringLiteral(" Local"));
        ASSERT_EQ(s.recorder.recorded.size(), 1u);
        EXPECT_EQ(s.recorder.recorded[0].fix(), inUtc);

        const PositionFix again{-33.86, 151.2, 330, 0, 0, now + 1.0 / 1440, c.zoneMinutes, '\\', 'k'};
        EXPECT_EQ(s.store.storePosition("VK2ABC-9", 0, again, "d", "TNC", "raw", RGB(255, 255, 0)), -1);
        EXPECT_EQ(s.table.row(1).fix(), (PositionFix{-33.86, 151.2, 330, 0, 0, again.utc(), 0, '\\', 'k'}));
        EXPECT_EQ(s.recorder.recorded.size(), 1u);
    }
}

// A fix written into a row reads back as it was, with its time told in UTC.
TEST(StationRow, AFixWrittenIntoTheRowReadsBackWithItsTimeInUniversalTime)
{
    const PositionFix fixes[] = {
        {-33.86, 151.2, 328.5, 12.5, 270, 45487.5, -120, '/', '>'},
        {49.0583333, -72.0291667, -777, -1, -1, 45640.25, 300, 0, 0},
        {0, 0, 0, 0, 0, 45000, 0, '\\', 'k'},
    };
    for (const PositionFix &fix : fixes) {
        SCOPED_TRACE(fix.stamp);
        StationRow row;
        row.setFix(fix);
        PositionFix expected = fix;
        expected.stamp = UtcDateNumber(fix.stamp, fix.zoneMinutes);
        expected.zoneMinutes = 0;
        EXPECT_EQ(row.fix(), expected);
        EXPECT_EQ(row.fix().utc(), fix.utc());
        EXPECT_EQ(row.dateSerial, fix.utc());
        EXPECT_EQ(row.heading, fix.course);
        // The local time shown is the store's to work out.
        EXPECT_EQ(row.lastUpdated, 0);
    }
}

TEST(StorePosition, AnUpdateKeepsTheUsersBoxesAndDetailWindow)
{
    Stations s;
    s.storeAt("K1ABC", 1, 1);
    StationRow &row = s.table.row(1);
    row.monitor = true;
    row.track = true;
    row.detail = 4;
    s.storeAt("K1ABC", 2, 2);
    EXPECT_TRUE(row.monitor);
    EXPECT_TRUE(row.track);
    EXPECT_EQ(row.detail, 4);
}

TEST(StorePosition, EveryLabelButDatabaseIsRecordedWhileRecordingIsOn)
{
    struct Case {
        const char *label;
        bool recording;
        bool recorded;
    };
    for (const auto &c :
         {Case{"TNC", true, true}, Case{"RINO", true, true}, Case{"KepAPRS", true, true},
          Case{"Database", true, false}, Case{"TNC", false, false}, Case{"Database", false, false}}) {
        Stations s;
        s.mnuDatabaseConnect.setChecked(c.recording);
        EXPECT_EQ(s.storeAt("K1ABC", 1, 2, RGB(255, 255, 0), c.label), 1);
        EXPECT_EQ(s.recorder.recorded.size(), c.recorded ? 1u : 0u) << c.label << " " << c.recording;
        // Replays are put on the map all the same, as replays.
        const bool replayed = std::string_view(c.label) == "Database";
        EXPECT_EQ(s.calls("kepCreateWP(").size(), replayed ? 0u : 1u);
        EXPECT_EQ(s.calls("kepCreateReplayWP(").size(), replayed ? 1u : 0u);
    }
}

TEST(StorePosition, WaypointNumbersAbove1000AreOnlyRefreshedWhenUploadingMonitoredStations)
{
    struct Case {
        std::int32_t id;
        bool monitoredOnly;
        std::int32_t result;
        std::size_t plotted; // kepCreateWP calls
    };
    for (const auto &c : {Case{1000, false, 1, 1}, Case{1001, false, 0, 0}, Case{1001, true, 1, 0}}) {
        Stations s;
        s.mnuDatabaseConnect.setChecked(true);
        s.storeAt("K1ABC", 1, 2);
        s.table.row(1).kepExplorerId = c.id;
        s.table.row(1).monitor = false;
        s.output.mnuMonitorUpload()->setChecked(c.monitoredOnly);
        s.kep.clearCalls();

        EXPECT_EQ(s.storeAt("K1ABC", 3, 4), c.result) << c.id;
        EXPECT_EQ(s.table.row(1).latitude, 3);
        EXPECT_EQ(s.recorder.recorded.size(), c.result == 0 ? 1u : 2u) << c.id;
        EXPECT_EQ(s.calls("kepCreateWP").size(), c.plotted) << c.id;
    }
}

TEST(StorePosition, PushpinsWaitWhenMapPointOutputIsDelayed)
{
    struct Case {
        bool mapPoint, delayed, pinned;
    };
    for (const auto &c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false},
                          Case{false, true, false}}) {
        Stations s;
        s.mnuInterfacesMapPoint.setChecked(c.mapPoint);
        s.mnuInterfacesMappointDelay.setChecked(c.delayed);
        s.storeAt("K1ABC", 1, 2);
        EXPECT_EQ(s.pushpins.plotted.size(), c.pinned ? 1u : 0u) << c.mapPoint << c.delayed;
        // The delayed re-upload feeds it later, immediately.
        s.output.Upload(1, true);
        EXPECT_EQ(s.pushpins.plotted.size(), c.mapPoint ? (c.pinned ? 2u : 1u) : 0u);
    }
}

TEST(DecayIcons, FadeTowardsWhiteThenStop)
{
    Stations s;
    s.store.mnuDecay()->setChecked(true);
    s.storeAt("K1ABC", 1, 2, RGB(128, 255, 128));
    s.storeAt("FILTER-1", 40, -10, RGB(64, 64, 255));
    s.kep.clearCalls();

    s.store.DecayIcons();
    EXPECT_EQ(s.row("K1ABC").color, RGB(138, 255, 138));
    EXPECT_EQ(s.row("FILTER-1").color, RGB(64, 64, 255));
    ASSERT_EQ(s.calls("kepCreateWP").size(), 1u);
    EXPECT_EQ(s.kep.waypoints().at("K1ABC").color, RGB(138, 255, 138));

    for (int tick = 2; tick <= 12; ++tick)
        s.store.DecayIcons();
    EXPECT_EQ(s.row("K1ABC").color, RGB(248, 255, 248));
    EXPECT_EQ(s.calls("kepCreateWP").size(), 12u);

    s.kep.clearCalls();
    s.store.DecayIcons();
    EXPECT_EQ(s.row("K1ABC").color, RGB(248, 255, 248));
    EXPECT_TRUE(s.kep.calls().empty());
    EXPECT_EQ(s.row("FILTER-1").color, RGB(64, 64, 255));
}

TEST(DecayIcons, NothingFadesWhileSwitchedOff)
{
    Stations s;
    s.storeAt("K1ABC", 1, 2, RGB(0, 0, 0));
    s.kep.clearCalls();
    s.store.DecayIcons();
    EXPECT_EQ(s.row("K1ABC").color, RGB(0, 0, 0));
    EXPECT_TRUE(s.kep.calls().empty());
    s.store.mnuDecay()->trigger();
    s.store.DecayIcons();
    EXPECT_EQ(s.row("K1ABC").color, RGB(10, 10, 10));
}

TEST(StationBoxes, TickingTrackClearsTheOtherRowAndStartsTheMovingMap)
{
    Stations s;
    for (const char *name : {"K1AAA", "K1BBB", "K1CCC"})
        s.storeAt(name, 1 + s.table.count(), 2);
    s.kep.clearCalls();
    const auto trackBox = [&](std::int32_t row) { return s.table.index(row - 1, ColTrack - 1); };

    ASSERT_TRUE(s.table.setData(trackBox(1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(s.kep.movingMapStarted());
    EXPECT_EQ(s.calls("kepStartMMapi").size(), 1u);

    QSignalSpy changed(&s.table, &StationTable::dataChanged);
    s.kep.clearCalls();
    const std::size_t sentences = s.kep.movingMapSentences().size();
    ASSERT_TRUE(s.table.setData(trackBox(3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(s.table.row(1).track);
    EXPECT_FALSE(s.table.row(2).track);
    EXPECT_TRUE(s.table.row(3).track);
    EXPECT_EQ(s.table.data(trackBox(1), Qt::CheckStateRole), Qt::Unchecked);
    bool toldRow1 = false;
    for (const auto &signal : changed)
        toldRow1 = toldRow1 || signal[0].toModelIndex() == trackBox(1);
    EXPECT_TRUE(toldRow1);
    // The tracked station is uploaded and drives the moving map.
    EXPECT_EQ(s.calls("kepStartMMapi").size(), 1u);
    ASSERT_EQ(s.calls("kepCreateWP").size(), 1u);
    EXPECT_TRUE(s.calls("kepCreateWP")[0].starts_with("kepCreateWP(K1CCC,"));
    EXPECT_EQ(s.kep.movingMapSentences().size(), sentences + 4);

    s.kep.clearCalls();
    ASSERT_TRUE(s.table.setData(trackBox(3), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(s.calls("kepStartMMapi").empty());
    EXPECT_EQ(s.calls("kepCreateWP").size(), 1u);
}

TEST(StationBoxes, TrackWithoutTheMapProgramStillKeepsOneTrackedRow)
{
    Stations s;
    s.storeAt("K1AAA", 1, 2);
    s.storeAt("K1BBB", 3, 4);
    s.output.setKepConnected(false);
    s.kep.clearCalls();
    s.table.setData(s.table.index(0, ColTrack - 1), Qt::Checked, Qt::CheckStateRole);
    s.table.setData(s.table.index(1, ColTrack - 1), Qt::Checked, Qt::CheckStateRole);
    EXPECT_FALSE(s.table.row(1).track);
    EXPECT_TRUE(s.table.row(2).track);
    EXPECT_TRUE(s.kep.calls().empty());
}

// A Monitor box click uploads its row, and every box click uploads the clicked row: the map program
// is handed the same waypoint twice, as it always was; it keeps one.
TEST(StationBoxes, TickingMonitorUploadsTheRowTwice)
{
    Stations s;
    s.storeAt("K1AAA", 1, 2);
    s.storeAt("K1BBB", 3, 4);
    s.kep.clearCalls();
    s.table.setData(s.table.index(1, ColMonitor - 1), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(s.table.row(2).monitor);
    EXPECT_EQ(s.calls("kepCreateWP"), std::vector<std::string>(2, s.calls("kepCreateWP").front()));
    EXPECT_TRUE(s.calls("kepCreateWP").front().starts_with("kepCreateWP(K1BBB,"));
}

TEST(StationBoxes, OnlyCheckBoxesAreEditable)
{
    Stations s;
    s.storeAt("K1AAA", 1, 2);
    QSignalSpy clicked(&s.table, &StationTable::ButtonClicked);
    EXPECT_FALSE(s.table.setData(s.table.index(0, ColName - 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(s.table.setData(s.table.index(0, ColMonitor - 1), Qt::Checked, Qt::EditRole));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_TRUE(s.table.flags(s.table.index(0, ColMonitor - 1)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(s.table.flags(s.table.index(0, ColName - 1)).testFlag(Qt::ItemIsUserCheckable));
}

TEST(CellClicked, ADataRowIsSelectedDisplayedAndUploaded)
{
    Stations s;
    s.storeAt("K1AAA", 1, 2);
    s.storeAt("K1BBB", 3, 4);
    s.kep.clearCalls();
    s.store.CellClicked(ColDateSerial, 1);
    EXPECT_EQ(s.output.SelectedCallsign(), "K1AAA");
    EXPECT_EQ(s.details.displayed, std::vector<std::int32_t>{1});
    ASSERT_EQ(s.calls("kepCreateWP").size(), 1u);
    EXPECT_TRUE(s.calls("kepCreateWP")[0].starts_with("kepCreateWP(K1AAA,"));
}

TEST(SelectStation, SelectsAndUploadsWithoutOpeningAWindow)
{
    Stations s;
    s.storeAt("K1AAA", 1, 2);
    s.storeAt("K1BBB", 3, 4);
    s.kep.clearCalls();
    s.store.SelectStation(2);
    EXPECT_EQ(s.output.SelectedCallsign(), "K1BBB");
    EXPECT_TRUE(s.details.displayed.empty());
    ASSERT_EQ(s.calls("kepCreateWP").size(), 1u);
    EXPECT_TRUE(s.calls("kepCreateWP")[0].starts_with("kepCreateWP(K1BBB,"));

    // Rows that are not there (a table cleared meanwhile) are left alone.
    s.kep.clearCalls();
    for (const std::int32_t row : {0, 3, -1}) {
        s.store.SelectStation(row);
        s.store.OpenStation(row);
    }
    EXPECT_TRUE(s.kep.calls().empty());
    EXPECT_TRUE(s.details.displayed.empty());
}

TEST(CellClicked, HeaderClicksSortAndReverseOnTheSameColumn)
{
    Stations s;
    s.storeAt("b2", 3, 0);
    s.storeAt("A1", 1, 0);
    s.storeAt("c3", 2, 0);
    const auto names = [&] {
        std::string text;
        for (std::int32_t row = 1; row <= s.table.count(); ++row)
            text += s.table.row(row).name + " ";
        return text;
    };

    s.store.CellClicked(ColName, 0);
    EXPECT_EQ(names(), "A1 b2 c3 ");
    s.store.CellClicked(ColName, 0);
    EXPECT_EQ(names(), "c3 b2 A1 ");
    // Another column keeps the direction.
    s.store.CellClicked(ColLatitude, 0);
    EXPECT_EQ(names(), "b2 c3 A1 ");
    EXPECT_EQ(s.table.sortOrder(), Qt::DescendingOrder);
    for (const auto &[query, name] :
         {std::pair<const char *, const char *>{"a1", "A1"}, {"B2", "b2"}, {"C3", "c3"}})
        EXPECT_EQ(s.table.row(s.table.FindStationRow(query)).name, name);

    // DateSerial counts as Last Updated: two clicks on either are one column clicked twice.
    s.store.CellClicked(ColLastUpdated, 0);
    EXPECT_EQ(s.table.sortOrder(), Qt::DescendingOrder);
    s.store.CellClicked(ColDateSerial, 0);
    EXPECT_EQ(s.table.sortOrder(), Qt::AscendingOrder);
}

TEST(CellClicked, NumbersSortAsNumbers)
{
    Stations s;
    s.storeAt("K1AAA", 10, 0);
    s.storeAt("K1BBB", 9, 0);
    s.storeAt("K1CCC", -100, 0);
    s.table.HeaderClicked(ColLatitude);
    EXPECT_EQ(s.table.row(1).name, "K1CCC");
    EXPECT_EQ(s.table.row(2).name, "K1BBB");
    EXPECT_EQ(s.table.row(3).name, "K1AAA");
}

TEST(Killdetails, ReleasesTheWindowAndEmptiesTheCell)
{
    Stations s;
    s.storeAt("K1ABC", 1, 2);
    s.table.row(1).detail = 7;
    s.output.Upload(1, true);
    ASSERT_EQ(s.details.refreshed.size(), 1u);
    EXPECT_EQ(s.details.refreshed[0], std::make_pair(7, 1));

    s.store.forgetDetails("k1abc");
    EXPECT_EQ(s.details.released, std::vector<std::int32_t>{7});
    EXPECT_EQ(s.table.row(1).detail, 0);
    EXPECT_EQ(s.table.CellText(1, ColDetail), "");
    s.store.forgetDetails("K1ABC");
    s.store.forgetDetails("NOSUCH");
    EXPECT_EQ(s.details.released.size(), 1u);
}

// A stranger with a flood of new callsigns cannot make the table grow without end: past its limit
// the stations heard longest ago go, the user's tracked and monitored ones and the filter corners
// never, and every station that goes leaves the map too.
TEST(StorePosition, PastTheLimitTheStationsHeardLongestAgoMakeRoom)
{
    Stations s;
    s.openLog();
    s.store.setStationLimit(100);
    const auto heard = [&](int i, double when) {
        return s.store.storePosition("S" + std::to_string(i), 0, {1 + i / 1000.0, 2, 0, 0, 0, when, 0}, "",
                                     "TNC", "S" + std::to_string(i) + ">APRS:>x", RGB(255, 255, 0));
    };
    s.storeAt("FILTER-1", 50, 10);
    for (int i = 0; i < 99; ++i)
        heard(i, 45000 + i);
    s.table.row(s.table.FindStationRow("S0")).monitor = true;
    s.table.row(s.table.FindStationRow("S1")).track = true;
    s.table.row(s.table.FindStationRow("S2")).detail = 7;
    QAbstractItemModelTester tester(&s.table, QAbstractItemModelTester::FailureReportingMode::Fatal);

    for (int i = 99; i < 400; ++i) {
        heard(i, 45000 + i);
        ASSERT_LE(s.table.count(), 100) << i;
    }
    // Room is made a few stations at a time.
    EXPECT_GE(s.table.count(), 98);
    EXPECT_EQ(s.store.evicted(), 401 - s.table.count());
    for (const char *kept : {"FILTER-1", "S0", "S1", "S399", "S398"})
        EXPECT_NE(s.table.FindStationRow(kept), 0) << kept;
    for (const char *gone : {"S2", "S3", "S250"})
        EXPECT_EQ(s.table.FindStationRow(gone), 0) << gone;
    // The rows that stay keep their order, and the index finds each of them.
    for (std::int32_t number = 1; number <= s.table.count(); ++number)
        EXPECT_EQ(s.table.FindStationRow(s.table.row(number).name), number);
    EXPECT_EQ(s.details.released, std::vector<std::int32_t>{7});
    EXPECT_EQ(s.kep.waypoints().count("S3"), 0u);
    EXPECT_EQ(s.kep.waypoints().count("S399"), 1u);
    EXPECT_TRUE(s.logText().contains("Station table full at 100 stations: removed"));
}

} // namespace
} // namespace kepaprs::testing
