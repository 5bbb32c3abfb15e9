// The station core on its own: what it wires by itself, and the filter box it keeps in the
// settings store.
#include "base/settings.h"
#include "stations/stationcore.h"
#include "stationsfixture.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kepaprs::testing {
namespace {

// A core with nothing set from outside: no map program, recorder, pushpins or other windows.
struct BareCore {
    // Each member below is declared before core because core is built from them.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    FixedClock clock;
    LogFile log{prompts, '.'};
    QAction mnuDatabaseConnect;
    QAction mnuInterfacesMapPoint;
    QAction mnuInterfacesMappointDelay;
    StationCore core{clock, log, prompts,
                     StationSwitches{mnuDatabaseConnect, mnuInterfacesMapPoint, mnuInterfacesMappointDelay},
                     '.'};
};

// One line processed through the core becomes a row with its source, a decoded position, the
// callsign in Text1 and the whole line in Text2.
TEST(StationCore, ALineGoesThroughTheDecoderIntoTheTableTheBoxesAndTheMapInteractionsWindows)
{
    BareCore b;
    std::string line = "K1AAA>APRS:!4903.50N/07201.75W-";
    b.core.processLine(line, "TNC");
    ASSERT_EQ(b.core.table().count(), 1);
    EXPECT_EQ(b.core.table().row(1).name, "K1AAA");
    EXPECT_EQ(b.core.table().row(1).dataSource, "TNC");
    EXPECT_TRUE(b.core.decoder().packet().PositionValid);
    EXPECT_EQ(b.core.Text1().text(), "K1AAA");
    EXPECT_EQ(b.core.Text2().text(), "K1AAA>APRS:!4903.50N/07201.75W-");

    // Until other windows are set, the map interaction opens the details windows.
    b.core.store().CellClicked(ColName, 1);
    EXPECT_EQ(b.core.table().row(1).detail, 1);
    EXPECT_TRUE(b.core.interaction().detailOpen(1));

    RecordingDetailWindows details;
    // Once a details window object is set, clicks go to it with the row number; the row's detail
    // stays 0 and the interaction opens nothing for row 2.
    b.core.setDetailWindows(&details);
    std::string second = "K1BBB>APRS:!4904.50N/07201.75W-";
    b.core.processLine(second, "TNC");
    const std::int32_t row = b.core.table().FindStationRow("K1BBB");
    b.core.store().CellClicked(ColName, row);
    EXPECT_EQ(details.displayed, std::vector<std::int32_t>{row});
    EXPECT_EQ(b.core.table().row(row).detail, 0);
    EXPECT_FALSE(b.core.interaction().detailOpen(2));
}

// saveFilter writes the four edges under Filter in general number form, so -34 is stored without
// decimals; a fresh core reads the same values back.
TEST(StationCore, TheFilterBoxIsSavedAsGeneralNumbersAndReadBack)
{
    BareCore b;
    QSettings store(b.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    Settings settings(store);
    b.core.output().filter() = GeoFilter{-33.8, 151.125, -34, 151.3};
    b.core.saveFilter(settings);
    EXPECT_EQ(store.value(QStringLiteral("Filter/FilterLa0")).toString(), QStringLiteral("-33.8"));
    EXPECT_EQ(store.value(QStringLiteral("Filter/FilterLo0")).toString(), QStringLiteral("151.125"));
    EXPECT_EQ(store.value(QStringLiteral("Filter/FilterLa1")).toString(), QStringLiteral("-34"));
    EXPECT_EQ(store.value(QStringLiteral("Filter/FilterLo1")).toString(), QStringLiteral("151.3"));

    BareCore next;
    next.core.readSettings(settings);
    const GeoFilter &filter = next.core.output().filter();
    EXPECT_EQ(filter.FilterLa0, -33.8);
    EXPECT_EQ(filter.FilterLo0, 151.125);
    EXPECT_EQ(filter.FilterLa1, -34);
    EXPECT_EQ(filter.FilterLo1, 151.3);
}

// A stored FilterLa0 is used only when it parses as a finite number from -32768 to 32767, with
// surrounding spaces allowed; 32768, -32769, text, nan, inf and an empty string all give the
// default 90.
TEST(StationCore, AFilterEdgeThatIsNoNumberWithinSixteenBitsIsItsDefault)
{
    const struct {
        std::optional<QString> stored; // nothing stored when empty
        double expected;               // for FilterLa0, whose default is 90
    } cases[] = {
        {std::nullopt, 90},
        {QStringLiteral("45.5"), 45.5},
        {QStringLiteral(" -7 "), -7},
        {QStringLiteral("-32768"), -32768},
        {QStringLiteral("32767"), 32767},
        {QStringLiteral("32768"), 90},
        {QStringLiteral("-32769"), 90},
        {QStringLiteral("north"), 90},
        {QStringLiteral("nan"), 90},
        {QStringLiteral("inf"), 90},
        {QString(), 90},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored->toStdString() : "(missing)");
        BareCore b;
        QSettings store(b.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        if (c.stored)
            store.setValue(QStringLiteral("Filter/FilterLa0"), *c.stored);
        b.core.readSettings(Settings(store));
        const GeoFilter &filter = b.core.output().filter();
        EXPECT_EQ(filter.FilterLa0, c.expected);
        // The other edges keep the defaults that let every station through.
        EXPECT_EQ(filter.FilterLo0, -180);
        EXPECT_EQ(filter.FilterLa1, -90);
        EXPECT_EQ(filter.FilterLo1, 180);
    }
}

// "true" in either case or "1" turns decoding of compressed positions on; "yes", "0", "false",
// empty or missing leave it off.
TEST(StationCore, TheCompressedSwitchIsReadFromTheSettingsAndItsMarkDrivesTheDecoder)
{
    const struct {
        std::optional<QString> stored; // nothing stored when empty
        bool on;
    } cases[] = {
        {std::nullopt, false},
        {QStringLiteral("true"), true},
        {QStringLiteral("True"), true},
        {QStringLiteral("1"), true},
        {QStringLiteral("false"), false},
        {QStringLiteral("0"), false},
        {QStringLiteral("yes"), false},
        {QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored->toStdString() : "(missing)");
        BareCore b;
        QSettings store(b.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        if (c.stored)
            store.setValue(QStringLiteral("decode/compressed"), *c.stored);
        b.core.readSettings(Settings(store));
        EXPECT_EQ(b.core.mnuDecodeCompressed()->isChecked(), c.on);
        EXPECT_EQ(b.core.decoder().compressedPositions(), c.on);
        // This compressed position adds a row only when the switch is on, tying the menu mark to
        // the decoder.
        std::string line = "K1AAA>APRS:!/5L!!<*e7>7P[";
        b.core.processLine(line, "TNC");
        EXPECT_EQ(b.core.table().count(), c.on ? 1 : 0);
    }
}

// The item starts unchecked; triggering it toggles the decoder, and saveDecodeCompressed stores
// the mark as "true" or "false" for a fresh core to read back.
TEST(StationCore, TheCompressedSwitchIsAnItemOfItsOwnAndIsSavedAsTheMarkIs)
{
    BareCore b;
    QAction *item = b.core.mnuDecodeCompressed();
    EXPECT_EQ(item->objectName(), QStringLiteral("mnuDecodeCompressed"));
    EXPECT_EQ(item->text(), QStringLiteral("Decode Compressed Positions (&Base-91)"));
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(b.core.decoder().compressedPositions());

    item->trigger();
    EXPECT_TRUE(b.core.decoder().compressedPositions());
    std::string line = "K1AAA>APRS:=/5L!!<*e7>7P[";
    b.core.processLine(line, "TNC");
    ASSERT_EQ(b.core.table().count(), 1);
    EXPECT_NEAR(b.core.table().row(1).latitude, 49.5, 1e-9);
    // The compressed longitude is checked to within 0.00005 degrees, while the latitude matches to
    // 1e-9.
    EXPECT_NEAR(b.core.table().row(1).longitude, -72.75, 0.00005);

    QSettings store(b.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    Settings settings(store);
    b.core.saveDecodeCompressed(settings);
    EXPECT_EQ(store.value(QStringLiteral("decode/compressed")).toString(), QStringLiteral("true"));
    BareCore next;
    next.core.readSettings(settings);
    EXPECT_TRUE(next.core.decoder().compressedPositions());

    item->trigger();
    EXPECT_FALSE(b.core.decoder().compressedPositions());
    b.core.saveDecodeCompressed(settings);
    EXPECT_EQ(store.value(QStringLiteral("decode/compressed")).toString(), QStringLiteral("false"));
    std::string again = "K1BBB>APRS:=/5L!!<*e7>7P[";
    b.core.processLine(again, "TNC");
    // With the switch off again, the second compressed line is not added, so the table still holds
    // one row.
    EXPECT_EQ(b.core.table().count(), 1);
}

} // namespace
} // namespace kepaprs::testing
