/*
 * Tests how stored station positions reach the map program and its moving-map feed, through the
 * Stations fixture. Each store goes through the output object, which checks the geographic and
 * monitor-only filters, writes one log line per upload, and then either replaces the station's
 * waypoint in the fake `kep` or leaves it alone. The fake records every interface call as text, so
 * tests compare exact call strings. The last two tests call BuildGga and BuildRmc directly on a
 * StationRow.
 */
#include "stations/movingmapsentences.h"
#include "stationsfixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kepaprs::testing {
namespace {

// The box's edges count as inside. A position a ten-thousandth of a degree past an edge is logged
// with an "Outside " prefix, gets no waypoint and causes no delete call. For example, latitude
// 40.0001 lies above the top edge of 40, so it is outside.
TEST(MapOutput, TheGeographicFilterKeepsItsEdgesInside)
{
    struct Case {
        double latitude, longitude;
        bool inside;
        const char *logged;
    };
    for (const auto &c : {
             Case{40, 0, true, "KepAPRS,K1ABC, 40 , 0 ,A station\r\n"},
             Case{40.0001, 0, false, "Outside KepAPRS,K1ABC, 40.0001 , 0 ,A station\r\n"},
             Case{30, 0, true, "KepAPRS,K1ABC, 30 , 0 ,A station\r\n"},
             Case{29.9999, 0, false, "Outside KepAPRS,K1ABC, 29.9999 , 0 ,A station\r\n"},
             Case{35, -10, true, "KepAPRS,K1ABC, 35 ,-10 ,A station\r\n"},
             Case{35, -10.0001, false, "Outside KepAPRS,K1ABC, 35 ,-10.0001 ,A station\r\n"},
             Case{35, 10, true, "KepAPRS,K1ABC, 35 , 10 ,A station\r\n"},
             Case{35, 10.0001, false, "Outside KepAPRS,K1ABC, 35 , 10.0001 ,A station\r\n"},
         }) {
        Stations s;
        // Across the cases, the first and third numbers bound the latitude (40 and 30) and the
        // second and fourth bound the longitude (-10 and 10).
        s.output.filter() = GeoFilter{40, -10, 30, 10};
        s.output.mnuMonitorFilter()->trigger();
        // The log is opened after the filter is set up, so logText holds only the line written for
        // the one store below.
        s.openLog();
        s.storeAt("K1ABC", c.latitude, c.longitude);
        SCOPED_TRACE(c.logged);
        EXPECT_EQ(s.logText().toStdString(), c.logged);
        EXPECT_EQ(s.kep.waypoints().count("K1ABC"), c.inside ? 1u : 0u);
        // Inside stations get exactly one kepDeleteWpByName, which comes before the kepCreateWP
        // that replaces the waypoint.
        EXPECT_EQ(s.calls("kepDeleteWpByName").size(), c.inside ? 1u : 0u);
    }
}

// Once a plotted station is filtered out, the map keeps its last waypoint at latitude 35 with the
// same id. Only the table row moves to 50. The log prefix tells which filter stopped it: "Outside"
// for the box, "NoMon" for monitor-only upload of an unmonitored station.
TEST(MapOutput, FilteredStationsKeepTheirOldWaypoint)
{
    struct Case {
        bool geographic;
        const char *logged; // for the second position
    };
    for (const auto &c : {Case{true, "Outside KepAPRS,K1ABC, 50 , 3 ,A station\r\n"},
                          Case{false, "NoMon KepAPRS,K1ABC, 50 , 3 ,A station\r\n"}}) {
        Stations s;
        s.output.filter() = GeoFilter{40, -10, 30, 10};
        s.storeAt("K1ABC", 35, 3);
        const std::int32_t id = s.table.row(1).kepExplorerId;
        ASSERT_NE(id, 0);
        // Clearing the recorded calls here means the empty check below sees only what the second
        // store did.
        s.kep.clearCalls();

        (c.geographic ? s.output.mnuMonitorFilter() : s.output.mnuMonitorUpload())->setChecked(true);
        s.openLog();
        EXPECT_EQ(s.storeAt("K1ABC", 50, 3), 1);
        EXPECT_EQ(s.logText().toStdString(), c.logged);
        EXPECT_TRUE(s.kep.calls().empty());
        EXPECT_EQ(s.kep.waypoints().at("K1ABC").latitude, 35);
        EXPECT_EQ(s.table.row(1).kepExplorerId, id);
        EXPECT_EQ(s.table.row(1).latitude, 50);
    }
}

TEST(MapOutput, MonitoredStationsAreUploadedWhenOnlyMonitoredOnesAre)
{
    Stations s;
    s.output.mnuMonitorUpload()->setChecked(true);
    s.storeAt("K1ABC", 1, 2);
    EXPECT_TRUE(s.kep.waypoints().empty());
    // The model index is zero-based while row() and the Col constants count from 1. So table row 1
    // is model row 0, and the Monitor column is ColMonitor - 1.
    s.table.setData(s.table.index(0, ColMonitor - 1), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(s.kep.waypoints().count("K1ABC"), 1u);
}

// With the map program disconnected, Upload still logs the line and selects the callsign, but it
// makes no kep call and writes 0 as the row's waypoint number.
TEST(MapOutput, WithoutTheMapProgramEveryUploadSetsTheWaypointNumberTo0)
{
    Stations s;
    s.storeAt("K1ABC", 1, 2);
    EXPECT_EQ(s.table.row(1).kepExplorerId, 1);
    s.output.setKepConnected(false);
    s.openLog();
    s.kep.clearCalls();
    s.output.Upload(1, true);
    EXPECT_EQ(s.table.row(1).kepExplorerId, 0);
    EXPECT_TRUE(s.kep.calls().empty());
    EXPECT_EQ(s.logText(), "KepAPRS,K1ABC, 1 , 2 ,A station\r\n");
    EXPECT_EQ(s.output.SelectedCallsign(), "K1ABC");

    Stations fresh;
    fresh.output.setKepConnected(false);
    fresh.storeAt("K1ABC", 1, 2);
    EXPECT_EQ(fresh.table.row(1).kepExplorerId, 0);
    EXPECT_TRUE(fresh.kep.calls().empty());
}

TEST(MapOutput, EveryPlotReplacesTheWaypoint)
{
    Stations s;
    s.store.storePosition("K1ABC", 0, {-33.86, 151.2, 100, 5, 90, Stations::LocalNow(), Stations::kUtcBias},
                          "\r\nline\r\nLast Heard: x\r\n", "TNC", "raw", RGB(255, 255, 0));
    // The colour goes over as a single number: RGB(255, 255, 0) is 255 + 255 * 256 = 65535. The
    // description is passed through unchanged, line breaks included.
    EXPECT_EQ(s.kep.calls(), (std::vector<std::string>{
                                 "kepDeleteWpByName(K1ABC)",
                                 "kepCreateWP(K1ABC,-1,-33.86,151.2,100,65535,-1,"
                                 "\r\nline\r\nLast Heard: x\r\n)",
                             }));
    EXPECT_EQ(s.table.row(1).kepExplorerId, 1);
    EXPECT_FALSE(s.table.row(1).hasSymbolNumber);
}

TEST(MapOutput, FilterMarkersHaveNoAltitudeAndCorner0)
{
    Stations s;
    s.store.storePosition("FILTER-1", 1, {40, -10, -777, -1, -1, Stations::LocalNow(), Stations::kUtcBias},
                          "THIS IS ONE EDGE OF THE GEOGRAPHIC FILTER", "KepAPRS", "", RGB(64, 64, 255));
    // The marker's altitude is never shown, whatever the row holds.
    s.store.storePosition("FILTER-2", 1, {30, 10, 500, -1, -1, Stations::LocalNow(), Stations::kUtcBias},
                          "THIS IS ONE EDGE OF THE GEOGRAPHIC FILTER", "KepAPRS", "", RGB(64, 64, 255));
    // Both markers get altitude -777, whatever the row holds, and corner 0 in place of the usual
    // -1. Their colour RGB(64, 64, 255) becomes 64 + 64 * 256 + 255 * 65536 = 16728128.
    EXPECT_EQ(s.calls("kepCreateWP"), (std::vector<std::string>{
                                          "kepCreateWP(FILTER-1,-1,40,-10,-777,16728128,0,"
                                          "THIS IS ONE EDGE OF THE GEOGRAPHIC FILTER)",
                                          "kepCreateWP(FILTER-2,-1,30,10,-777,16728128,0,"
                                          "THIS IS ONE EDGE OF THE GEOGRAPHIC FILTER)",
                                      }));
    EXPECT_EQ(s.table.row(2).altitude, 500);
}

TEST(MapOutput, TheTrackedStationDrivesTheMovingMap)
{
    Stations s;
    s.store.storePosition(
        "VK2ABC", 0, {-33.86, 151.2, 328.083991666667, 12.5, 270, Stations::LocalNow(), Stations::kUtcBias},
        "d", "TNC", "raw", RGB(255, 255, 0));
    EXPECT_TRUE(s.kep.movingMapSentences().empty());
    s.table.setData(s.table.index(0, ColTrack - 1), Qt::Checked, Qt::CheckStateRole);

    // The RMC time and date come from the fixture's clock, while GGA's time field stays
    // 000000.000. Only the RMC sentence ends in a line break.
    const std::string rmc = "$GPRMC,123456.000,A,3351.600,S,15112.000,E,12.5,270,140724,,\r\n";
    const std::string gga = "$GPGGA,000000.000,3351.600,S,15112.000,E,1,04,24.4,00100.00,M,,,,0000";
    // Each twice: the pair the map program's interface has always been fed.
    EXPECT_EQ(s.kep.movingMapSentences(), (std::vector<std::string>{rmc, rmc, gga, gga}));
    EXPECT_EQ(s.calls("kepSendMMstring").size(), 4u);

    s.output.setKepConnected(false);
    // Once the map program is disconnected, uploading the tracked station adds no sentences.
    s.output.Upload(1, true);
    EXPECT_EQ(s.kep.movingMapSentences().size(), 4u);
}

// Latitude is written with two degree digits and longitude with three, each followed by minutes to
// three decimals. For example, -179.999 gives 179 degrees and 0.999 * 60 = 59.94 minutes, so
// 17959.940,W.
TEST(MovingMapSentences, PositionTexts)
{
    struct Case {
        double latitude, longitude;
        const char *fields;
    };
    for (const auto &c : {
             Case{-33.86, 151.2, "3351.600,S,15112.000,E"},
             Case{49 + 3.5 / 60, -(72 + 1.75 / 60), "4903.500,N,07201.750,W"},
             Case{0, 0, "0000.000,N,00000.000,E"},
             Case{-0.5, -179.999, "0030.000,S,17959.940,W"},
             // Minutes that round to 60 carry into the degrees.
             Case{33.99999999, -0.99999999, "3400.000,N,00100.000,W"},
             Case{-89.9999999, 179.9999999, "9000.000,S,18000.000,E"},
         }) {
        StationRow row;
        row.latitude = c.latitude;
        row.longitude = c.longitude;
        std::string sentence;
        BuildGga(row, sentence);
        EXPECT_EQ(sentence, std::string("$GPGGA,000000.000,") + c.fields + ",1,04,24.4,00000.00,M,,,,0000");
        BuildRmc(row, sentence);
        // The prefix "$GPRMC,000000.000,A," is 20 characters long, so this compares the RMC
        // sentence only up to the end of the position fields.
        EXPECT_EQ(sentence.substr(0, 20 + std::string(c.fields).size()),
                  std::string("$GPRMC,000000.000,A,") + c.fields);
    }
}

// 56.4 seconds rounds down to 56 and 56.6 rounds up to 57. At 23:59:59.6 on the last day of the
// year, rounding carries both the time and the ddmmyy date into the next day.
TEST(MovingMapSentences, TimeAndDateAreTakenToTheNearestSecond)
{
    struct Case {
        QDateTime utc;
        const char *time, *date;
    };
    for (const auto &c : {
             Case{QDateTime(QDate(2024, 7, 14), QTime(12, 34, 56, 400), Qt::UTC), "123456", "140724"},
             Case{QDateTime(QDate(2024, 7, 14), QTime(12, 34, 56, 600), Qt::UTC), "123457", "140724"},
             Case{QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 600), Qt::UTC), "000000", "010125"},
             Case{QDateTime(QDate(2000, 2, 29), QTime(0, 0), Qt::UTC), "000000", "290200"},
         }) {
        StationRow row;
        row.dateSerial = ToDateNumber(c.utc);
        row.speed = 0.5;
        row.heading = 0;
        row.altitude = -777;
        std::string sentence;
        BuildRmc(row, sentence);
        EXPECT_EQ(sentence, std::string("$GPRMC,") + c.time + ".000,A,0000.000,N,00000.000,E,0.5,0," +
                                c.date + ",,\r\n");
        BuildGga(row, sentence);
        // An altitude of -777 feet times 0.3048 is -236.8296 metres, written as -00236.83.
        EXPECT_TRUE(sentence.ends_with(",-00236.83,M,,,,0000")) << sentence;
    }
}

} // namespace
} // namespace kepaprs::testing
