/*
 * Checks how SerialSettings reads and writes port numbers and speeds in an INI file, and how the
 * COM-number device names are stored. Every table case clears the store first, so each reading
 * starts from only the key that case stored. Reads never return a value outside the allowed set:
 * ports are clamped to 1–4, with anything unreadable becoming 1. Speeds not in the list fall back
 * to 9600. The modem speed is compared as text and returned as a string. Writes store ports as
 * given and speeds from an index.
 */
#include "links/serialsettings.h"

#include "base/serialport.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace kepaprs {
namespace {

// dir is declared before store, so the temporary directory exists when the INI file path is built.
// settings reads and writes through that same store object.
class SerialSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QSettings store{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    SerialSettings settings{store};
};

TEST_F(SerialSettingsTest, ReadsCleanUpWhatTheStoreHolds)
{
    using Read = std::function<QVariant(const SerialSettings &)>;
    // Each reader is wrapped to return a QVariant, so int results and the modem speed's QString
    // can share one table.
    const Read serialPort = [](const SerialSettings &s) { return s.getSerialPort(); };
    const Read rinoPort = [](const SerialSettings &s) { return s.getRinoPort(); };
    const Read modemPort = [](const SerialSettings &s) { return s.getModemPort(); };
    const Read serialSpeed = [](const SerialSettings &s) { return s.getSerialSpeed(); };
    const Read rinoSpeed = [](const SerialSettings &s) { return s.getrinoSpeed(); };
    const Read modemSpeed = [](const SerialSettings &s) { return s.getModemSpeed(); };
    const struct {
        const char *key;
        // A nullopt case leaves the key absent and so tests the default. An empty string would
        // instead store a value.
        std::optional<QString> stored; // nothing stored when empty
        Read read;
        QVariant expected;
    } cases[] = {
        {"serial/port", std::nullopt, serialPort, 1},
        {"serial/port", QStringLiteral("3"), serialPort, 3},
        {"serial/port", QStringLiteral("4"), serialPort, 4},
        {"serial/port", QStringLiteral("9"), serialPort, 4},
        {"serial/port", QStringLiteral("0"), serialPort, 1},
        {"serial/port", QStringLiteral("-2"), serialPort, 1},
        {"serial/port", QStringLiteral("COM2"), serialPort, 1},
        {"rino/port", std::nullopt, rinoPort, 1},
        {"rino/port", QStringLiteral("3"), rinoPort, 3},
        {"rino/port", QStringLiteral("17"), rinoPort, 4},
        {"modem/port", std::nullopt, modemPort, 1},
        {"modem/port", QStringLiteral("2"), modemPort, 2},
        {"modem/port", QStringLiteral("5"), modemPort, 4},
        {"serial/speed", std::nullopt, serialSpeed, 9600},
        {"serial/speed", QStringLiteral("1200"), serialSpeed, 1200},
        {"serial/speed", QStringLiteral("4800"), serialSpeed, 4800},
        {"serial/speed", QStringLiteral("19200"), serialSpeed, 19200},
        // Compared as numbers: the same speed written another way is still that speed.
        {"serial/speed", QStringLiteral(" 2400"), serialSpeed, 2400},
        {"serial/speed", QStringLiteral("4800.0"), serialSpeed, 4800},
        {"serial/speed", QStringLiteral("3600"), serialSpeed, 9600},
        {"serial/speed", QStringLiteral("38400"), serialSpeed, 9600},
        {"serial/speed", QStringLiteral("fast"), serialSpeed, 9600},
        {"serial/speed", QStringLiteral("1e99"), serialSpeed, 9600},
        {"rino/speed", std::nullopt, rinoSpeed, 9600},
        {"rino/speed", QStringLiteral("2400"), rinoSpeed, 2400},
        {"rino/speed", QStringLiteral("4800.0"), rinoSpeed, 4800},
        {"rino/speed", QStringLiteral("300"), rinoSpeed, 9600},
        {"modem/speed", std::nullopt, modemSpeed, QStringLiteral("9600")},
        {"modem/speed", QStringLiteral("2400"), modemSpeed, QStringLiteral("2400")},
        {"modem/speed", QStringLiteral("19200"), modemSpeed, QStringLiteral("19200")},
        // Compared as text.
        {"modem/speed", QStringLiteral("4800.0"), modemSpeed, QStringLiteral("9600")},
        {"modem/speed", QStringLiteral(" 2400"), modemSpeed, QStringLiteral("9600")},
        {"modem/speed", QStringLiteral("3600"), modemSpeed, QStringLiteral("9600")},
    };
    for (const auto &c : cases) {
        // Clearing first keeps a key written by an earlier case from masking the default of a
        // later one.
        store.clear();
        if (c.stored)
            store.setValue(QString::fromLatin1(c.key), *c.stored);
        // The failure message shows the stored text, so an odd input such as " 2400" or "1e99" can
        // be spotted.
        EXPECT_EQ(c.read(settings), c.expected)
            << c.key << " = " << (c.stored ? c.stored->toStdString() : std::string("(none)"));
    }
}

// In every case here the stored speed is the index times 1200: for example, 16 gives 19200 and 4
// gives 4800.
TEST_F(SerialSettingsTest, WritesStorePortsAsGivenAndSpeedsFromTheirIndex)
{
    const struct {
        const char *key;
        std::function<void(SerialSettings &)> write;
        const char *stored;
    } cases[] = {
        {"serial/port", [](SerialSettings &s) { s.setSerialPort(3); }, "3"},
        {"rino/port", [](SerialSettings &s) { s.setRinoPort(2); }, "2"},
        {"modem/port", [](SerialSettings &s) { s.setModemPort(4); }, "4"},
        {"serial/speed", [](SerialSettings &s) { s.setSerialSpeed(16); }, "19200"},
        {"serial/speed", [](SerialSettings &s) { s.setSerialSpeed(4); }, "4800"},
        {"rino/speed", [](SerialSettings &s) { s.setrinoSpeed(1); }, "1200"},
        {"modem/speed", [](SerialSettings &s) { s.setModemSpeed(2); }, "2400"},
    };
    for (const auto &c : cases) {
        store.clear();
        c.write(settings);
        // The value is compared as text, because ports are written as plain numbers and speeds as
        // their baud figure.
        EXPECT_EQ(store.value(QString::fromLatin1(c.key)).toString().toStdString(), c.stored) << c.key;
        // Each write touches its own key only.
        EXPECT_EQ(store.allKeys().size(), 1) << c.key;
    }
}

// A second QSettings object on the same file checks that the values reach that file, not only the
// first object. serial/port was never written, so its reread default is 1.
TEST_F(SerialSettingsTest, WrittenValuesReadBackThroughAnotherStore)
{
    settings.setRinoPort(3);
    settings.setrinoSpeed(4);
    settings.setModemSpeed(16);
    QSettings other{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    const SerialSettings reread{other};
    EXPECT_EQ(reread.getRinoPort(), 3);
    EXPECT_EQ(reread.getrinoSpeed(), 4800);
    EXPECT_EQ(reread.getModemSpeed(), QStringLiteral("19200"));
    EXPECT_EQ(reread.getSerialPort(), 1);
}

TEST_F(SerialSettingsTest, ComNumbersNameDevices)
{
    const struct {
        int com;
        std::optional<QString> stored;
        QString device;
    } cases[] = {
        {1, std::nullopt, QStringLiteral("/dev/ttyS0")},
        {4, std::nullopt, QStringLiteral("/dev/ttyS3")},
        {2, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB0")},
        {3, QStringLiteral("  /dev/pts/7 "), QStringLiteral("/dev/pts/7")},
        {3, QStringLiteral("tcp:127.0.0.1:8001"), QStringLiteral("tcp:127.0.0.1:8001")},
        // A blank choice is no choice.
        {2, QStringLiteral("   "), QStringLiteral("/dev/ttyS1")},
    };
    for (const auto &c : cases) {
        store.clear();
        if (c.stored)
            store.setValue(QStringLiteral("ports/COM%1").arg(c.com), *c.stored);
        EXPECT_EQ(SerialDeviceName(store, c.com), c.device) << c.com;
    }
}

// Setting a device trims it before storing. Setting an empty name removes the key, so reading
// falls back to the default /dev/ttyS1. Other COM numbers are untouched throughout.
TEST_F(SerialSettingsTest, ChoosingADeviceAndDroppingTheChoice)
{
    SetSerialDeviceName(store, 2, QStringLiteral(" /dev/ttyACM0 "));
    EXPECT_EQ(store.value(QStringLiteral("ports/COM2")).toString(), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(SerialDeviceName(store, 2), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(SerialDeviceName(store, 1), QStringLiteral("/dev/ttyS0"));
    SetSerialDeviceName(store, 2, QString());
    EXPECT_FALSE(store.contains(QStringLiteral("ports/COM2")));
    EXPECT_EQ(SerialDeviceName(store, 2), QStringLiteral("/dev/ttyS1"));
}

} // namespace
} // namespace kepaprs
