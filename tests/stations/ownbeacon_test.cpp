// The user's own station: its settings as stored and its position report as it goes on the air.
#include "base/settings.h"
#include "stations/ownbeacon.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kepaprs {
namespace {

// The payload is "=" followed by latitude in two-digit degrees and longitude in three-digit
// degrees, each with minutes to two decimals. By default the symbol table is "/" and the code is
// "-". For example, 0.058333 * 60 = 3.49998 minutes rounds to 03.50. In 12.999999, the minutes
// 59.99994 round to 60.00 and carry into 1300.00.
TEST(OwnBeacon, ThePositionReportIsWrittenInDegreesAndMinutes)
{
    const struct {
        double latitude;
        double longitude;
        const char *payload;
    } cases[] = {
        {49.058333, -72.029167, "=4903.50N/07201.75W-"},
        {-33.8682, 151.2093, "=3352.09S/15112.56E-"},
        {0.5, -0.25, "=0030.00N/00015.00W-"},
        // Minutes that round up to 60 carry into the degrees.
        {12.999999, 179.9999999, "=1300.00N/18000.00E-"},
        {-90, -180, "=9000.00S/18000.00W-"},
    };
    for (const auto &c : cases) {
        BeaconSettings beacon;
        beacon.latitude = c.latitude;
        beacon.longitude = c.longitude;
        EXPECT_EQ(BeaconPayload(beacon), c.payload);
    }
    BeaconSettings beacon;
    beacon.latitude = 1;
    beacon.longitude = 2;
    beacon.symbolTable = '\\';
    beacon.symbolCode = 'k';
    beacon.comment = "QTH";
    // The symbol table character sits between latitude and longitude, the symbol code follows the
    // longitude, and the comment comes last.
    EXPECT_EQ(BeaconPayload(beacon), "=0100.00N\\00200.00Ek"
                                     "QTH");
}

// Each case starts from valid settings and overwrites a single key. A bad position, symbol or
// comment drops the position entirely. A bad interval keeps it: 5 minutes is raised to 10,
// nonsense falls back to 30, and 0 is accepted without complaint. Every change the reader makes is
// explained in refused.
TEST(OwnBeacon, SettingsThatCannotBeUsedAreRefusedInWords)
{
    QTemporaryDir dir;
    const struct {
        const char *key;
        const char *value;
        bool used;    // the position is kept
        int minutes;  // as read
        bool refusal; // a sentence for the user
    } cases[] = {
        {"minutes", "15", true, 15, false},
        {"minutes", "0", true, 0, false},
        {"minutes", "5", true, 10, true}, // a fixed station: not more often than every 10 minutes
        {"minutes", "nonsense", true, 30, true},
        {"latitude", "91", false, 30, true},
        {"latitude", "north", false, 30, true},
        {"symbol", "//", true, 30, false},
        {"symbol", "x-", false, 30, true},
        {"comment", "pipe | in it", false, 30, true},
        {"comment", "forty-four characters long, one too many !!!", false, 30, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Each key gets its own ini file, cleared first, so earlier cases leave nothing behind.
        QSettings store(dir.filePath(QStringLiteral("%1.ini").arg(c.key)), QSettings::IniFormat);
        store.clear();
        Settings settings(store);
        BeaconSettings good;
        good.latitude = 49.5;
        good.longitude = -72.25;
        WriteBeaconSettings(settings, good);
        settings.write(QStringLiteral("beacon"), QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        QStringList refused;
        const BeaconSettings read = ReadBeaconSettings(settings, refused);
        EXPECT_EQ(read.hasPosition(), c.used);
        if (c.used) {
            EXPECT_EQ(read.minutes, c.minutes);
        }
        EXPECT_EQ(!refused.isEmpty(), c.refusal) << refused.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
} // namespace kepaprs
