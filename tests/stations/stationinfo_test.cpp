// What the station information window shows, built from the table row, the station's packets and
// the user's units; and the small pieces it is made of.
#include "stationsfixture.h"

#include "stations/stationinfo.h"

#include <gtest/gtest.h>

namespace kepaprs::testing {
namespace {

TEST(StationInfo, AWeatherStationSaysWhatItSentEachInItsOwnField)
{
    Stations s;
    s.core.mnuUnitsMetric()->setChecked(true);
    s.process(
        "K1WX>APRS,WIDE1-1*,WIDE2-1,qAR,N0CALL-10:!4903.50N/07201.75W_220/004g005t077r001p002P003h50b10132"
        "Hilltop weather");
    s.process("K1WX>APRS:>Generator on");
    const StationInfo info = s.core.interaction().DetailsOf(s.table.FindStationRow("K1WX"));

    EXPECT_TRUE(info.title.startsWith(QStringLiteral("K1WX — Weather station")));
    const struct {
        const char *key;
        const char *value;
    } expected[] = {
        {"Symbol", "Weather station"},
        {"HeardOn", "TNC"},
        {"Path", "WIDE1-1*, WIDE2-1"},
        {"IGate", "N0CALL-10 (qAR)"},
        {"Position", "49° 03.50′ N, 072° 01.75′ W"},
        {"Locator", "FN39xb"},
        {"Comment", "Hilltop weather"},
        {"Status", "Generator on"},
        {"Temperature", "25 °C"},
        {"Wind", "6 km/h from 220°"},
        {"Gust", "8 km/h"},
        {"Rain1h", "0.3 mm"},
        {"Rain24h", "0.5 mm"},
        {"RainMidnight", "0.8 mm"},
        {"Humidity", "50 %"},
        {"Pressure", "1013.2 hPa"},
        {"Alt", ""}, // not sent: not shown
        {"Distance", ""},
    };
    for (const auto &field : expected)
        EXPECT_EQ(info.value(QString::fromLatin1(field.key)), QString::fromUtf8(field.value)) << field.key;
    EXPECT_TRUE(info.value(QStringLiteral("Updated")).endsWith(QStringLiteral("(just now)")));
    ASSERT_EQ(info.recentPackets.size(), 2);
    EXPECT_TRUE(info.recentPackets.front().endsWith(QStringLiteral("K1WX>APRS:>Generator on")));

    // The same in imperial units, and the distance once a geographic filter is set.
    s.core.mnuUnitsImperial()->setChecked(true);
    s.output.filter() = GeoFilter{50, -73, 48, -71};
    const StationInfo imperial = s.core.interaction().DetailsOf(s.table.FindStationRow("K1WX"));
    EXPECT_EQ(imperial.value(QStringLiteral("Temperature")), QStringLiteral("77 °F"));
    EXPECT_EQ(imperial.value(QStringLiteral("Wind")), QStringLiteral("4 mph from 220°"));
    EXPECT_EQ(imperial.value(QStringLiteral("Rain24h")), QStringLiteral("0.02 in"));
    EXPECT_EQ(imperial.value(QStringLiteral("Distance")),
              QStringLiteral("4.2 mi at 342° from the middle of the geographic filter"));
    // Once the map's GPS tells where this station is, distances are from there.
    s.core.interaction().PositionReport(49.1, -72.1);
    EXPECT_EQ(
        s.core.interaction().DetailsOf(s.table.FindStationRow("K1WX")).value(QStringLiteral("Distance")),
        QStringLiteral("4.3 mi at 132° from here (the GPS)"));
}

TEST(StationInfo, PlacesDistancesAndTimesReadAsPeopleWriteThem)
{
    EXPECT_EQ(DegreesAndMinutes(-33.8021666, true), QStringLiteral("33° 48.13′ S"));
    EXPECT_EQ(DegreesAndMinutes(151.0536666, false), QStringLiteral("151° 03.22′ E"));
    EXPECT_EQ(DegreesAndMinutes(9.99999999, true), QStringLiteral("10° 00.00′ N")); // no "60.00"
    EXPECT_EQ(MaidenheadLocator(0, 0), QStringLiteral("JJ00aa"));
    EXPECT_EQ(MaidenheadLocator(-33.8021666, 151.0536666), QStringLiteral("QF56me"));
    EXPECT_EQ(MaidenheadLocator(90, 180), QStringLiteral("RR99xx"));
    EXPECT_NEAR(DistanceMiles(0, 0, 0, 1), 69.09, 0.01);
    EXPECT_NEAR(DistanceMiles(51.5, 0, 40.7, -74), 3467, 1);
    EXPECT_NEAR(BearingDegrees(0, 0, 1, 0), 0, 1e-9);
    EXPECT_NEAR(BearingDegrees(0, 0, 0, 1), 90, 1e-9);
    EXPECT_NEAR(BearingDegrees(0, 0, -1, 0), 180, 1e-9);
    EXPECT_NEAR(BearingDegrees(0, 0, 0, -1), 270, 1e-9);
    const double now = 45000.5;
    EXPECT_EQ(HeardAgo(now - 20.0 / 86400, now), QStringLiteral("just now"));
    EXPECT_EQ(HeardAgo(now - 7.5 / 1440, now), QStringLiteral("7 min ago"));
    EXPECT_EQ(HeardAgo(now - 3.2 / 24, now), QStringLiteral("3 h ago"));
    EXPECT_EQ(HeardAgo(now - 2.5, now), QStringLiteral("2 days ago"));
}

TEST(StationInfo, UnitsRoundAsPeopleReadThem)
{
    const Units metric(UnitSystem::Metric);
    const Units imperial(UnitSystem::Imperial);
    EXPECT_EQ(metric.temperatureFromFahrenheit(78), QStringLiteral("25.6 °C"));
    EXPECT_EQ(metric.temperatureFromFahrenheit(32), QStringLiteral("0 °C"));
    EXPECT_EQ(metric.temperatureFromFahrenheit(31.95), QStringLiteral("0 °C")); // not "-0"
    EXPECT_EQ(metric.temperatureFromFahrenheit(30), QStringLiteral("-1.1 °C"));
    EXPECT_EQ(imperial.temperatureFromFahrenheit(78), QStringLiteral("78 °F"));
    EXPECT_EQ(metric.speedFromKnots(36), QStringLiteral("67 km/h"));
    EXPECT_EQ(imperial.speedFromKnots(36), QStringLiteral("41 mph"));
    EXPECT_EQ(metric.altitudeFromFeet(1000), QStringLiteral("305 m"));
    EXPECT_EQ(imperial.altitudeFromFeet(1000), QStringLiteral("1000 ft"));
    EXPECT_EQ(metric.altitudeFromFeet(-777), QStringLiteral("-237 m"));
    // The bytes the processor appends to a line say the same.
    std::string line = "A";
    metric.appendSpeedFromKnots(line, 36);
    imperial.appendAltitudeFromFeet(line, -0.4);
    EXPECT_EQ(line, "A67 km/h0 ft");
    EXPECT_EQ(metric.distanceFromMiles(10), QStringLiteral("16.1 km"));
    EXPECT_EQ(metric.rainFromHundredthsOfInch(100), QStringLiteral("25.4 mm"));
}

} // namespace
} // namespace kepaprs::testing
