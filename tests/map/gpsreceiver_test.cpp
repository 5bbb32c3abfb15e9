#include "map/gpsreceiver.h"

#include "pseudoterminal.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace kepaprs {
namespace {

using kepaprs::testing::PseudoTerminal;

// Long enough for a loaded machine under sanitizers; a passing test never waits this long.
constexpr int kTimeout = 10'000;

// One sentence as a receiver sends it: "$body*hh" and CR LF.
QByteArray Sentence(QByteArrayView body)
{
    unsigned sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    return '$' + body.toByteArray() + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') +
           "\r\n";
}

QByteArray Rmc(QByteArrayView latitude, QByteArrayView longitude)
{
    return Sentence("GPRMC,123519,A," + latitude.toByteArray() + ',' + longitude.toByteArray() +
                    ",022.4,084.4,230394,003.1,W");
}

bool WaitForCount(QSignalSpy &spy, qsizetype count)
{
    while (spy.size() < count)
        if (!spy.wait(kTimeout))
            return false;
    return true;
}

class GpsReceiverTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gps.start(pty.name(), 4800)) << gps.errorText().toStdString(); }

    // Sends bytes to a receiver that must not be reading, and waits until they lie unread at the
    // port: had anything read them, they would never all be there.
    bool sentAndLeftUnread(PseudoTerminal &device, const QByteArray &bytes)
    {
        const qsizetype before = device.unreadByPort();
        device.write(bytes);
        return QTest::qWaitFor([&] { return device.unreadByPort() == before + bytes.size(); }, kTimeout);
    }

    // Qt fires timers in the order of their deadlines, so once this one has fired, a timer of the
    // receiver's that was still running with a shorter limit would have fired first.
    static bool OutlastTimersOf(int milliseconds)
    {
        QTimer later;
        later.setSingleShot(true);
        QSignalSpy fired(&later, &QTimer::timeout);
        later.start(milliseconds + 50);
        return fired.wait(kTimeout);
    }

    std::pair<double, double> positionAt(qsizetype i) const
    {
        return {positions.at(i).at(0).toDouble(), positions.at(i).at(1).toDouble()};
    }

    PseudoTerminal pty;
    GpsReceiver gps;
    QSignalSpy positions{&gps, &GpsReceiver::position};
    QSignalSpy failures{&gps, &GpsReceiver::failed};
};

struct PositionCase {
    const char *name;
    QByteArray sentence;
    double latitude;
    double longitude;
};

// Test names carry this, so it is kept to one line.
void PrintTo(const PositionCase &c, std::ostream *out)
{
    *out << c.name;
}

class GpsPositions : public GpsReceiverTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(GpsPositions, GiveTheSignedPosition)
{
    pty.write(GetParam().sentence);
    ASSERT_TRUE(WaitForCount(positions, 1));
    EXPECT_NEAR(positionAt(0).first, GetParam().latitude, 1e-9);
    EXPECT_NEAR(positionAt(0).second, GetParam().longitude, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, GpsPositions,
    ::testing::Values(
        PositionCase{"RmcNorthEast", Rmc("4807.038,N", "01131.000,E"), 48 + 7.038 / 60, 11 + 31.0 / 60},
        PositionCase{"RmcSouthWest", Rmc("3751.650,S", "14507.360,W"), -(37 + 51.65 / 60),
                     -(145 + 7.36 / 60)},
        PositionCase{"GgaSouthEast",
                     Sentence("GNGGA,004241.47,3351.6000,S,15112.0000,E,2,12,0.8,42.0,M,21.0,M,,"),
                     -(33 + 51.6 / 60), 151 + 12.0 / 60},
        PositionCase{"GgaNorthWest", Sentence("GPGGA,123519,4916.45,N,12311.12,W,1,08,0.9,545.4,M,46.9,M,,"),
                     49 + 16.45 / 60, -(123 + 11.12 / 60)},
        PositionCase{"NoChecksumLfOnly", "$GPRMC,123519,A,0000.600,S,00000.300,W,,,230394,,\n", -0.01,
                     -0.005}),
    [](const ::testing::TestParamInfo<PositionCase> &param) { return std::string(param.param.name); });

TEST_F(GpsReceiverTest, IgnoresSentencesWithoutAUsableFix)
{
    QByteArray badChecksum = Rmc("1000.000,N", "01000.000,E");
    badChecksum[badChecksum.size() - 3] = badChecksum.at(badChecksum.size() - 3) == '0' ? '1' : '0';
    pty.write(Sentence("GPRMC,123519,V,1000.000,N,01000.000,E,,,230394,,") + badChecksum +
              Sentence("GPRMC,,V,,,,,,,,,,N") + Sentence("GPRMC,123519,A,,,,,,,230394,,") +
              Sentence("GPGGA,123519,1000.000,N,01000.000,E,0,00,,,M,,M,,") +
              Sentence("GPGGA,002153.000,,,,,1,04,,,M,,M,,") + Sentence("GPGSV,1,1,01,01,40,083,46") +
              "\r\n\r\n");
    // The sentences are read in order, so once the last one is seen the others were refused.
    pty.write(Rmc("0130.000,S", "00130.000,E"));
    ASSERT_TRUE(WaitForCount(positions, 1));
    EXPECT_EQ(positionAt(0), std::make_pair(-1.5, 1.5));
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(GpsReceiverTest, SkipsAnOverlongLineUpToItsEnd)
{
    // Longer than any receiver sends, so refused whole though its checksum is right.
    pty.write(Sentence("GPRMC,123519,A,1500.000,N,01500.000,E,,,230394,," + QByteArray(1000, '0')));
    // Far more than the terminal buffers at once, ending in what would be a good sentence had it
    // begun a line.
    pty.write(QByteArray(20'000, 'x') + Rmc("1000.000,N", "01000.000,E"));
    pty.write(Rmc("2000.000,N", "02000.000,E"));
    ASSERT_TRUE(WaitForCount(positions, 1));
    EXPECT_EQ(positionAt(0), std::make_pair(20.0, 20.0));
    EXPECT_EQ(positions.size(), 1);
}

TEST_F(GpsReceiverTest, JoinsSentencesSplitAcrossReads)
{
    const QByteArray first = Rmc("0100.000,N", "00100.000,E");
    const QByteArray second = Sentence("GPGGA,123519,0200.000,N,00200.000,E,1,08,0.9,545.4,M,46.9,M,,");
    const QByteArray third = Rmc("0300.000,N", "00300.000,E");
    // Each write ends partway into the next sentence; the position before it shows that the
    // receiver read up to there before the rest was sent. The last cut falls between CR and LF.
    pty.write(first + second.left(20));
    ASSERT_TRUE(WaitForCount(positions, 1));
    pty.write(second.mid(20, 30));
    pty.write(second.mid(50) + third.chopped(1));
    ASSERT_TRUE(WaitForCount(positions, 3));
    pty.write("\n");
    pty.write(Rmc("0400.000,N", "00400.000,E"));
    ASSERT_TRUE(WaitForCount(positions, 4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(positionAt(i), std::make_pair(i + 1.0, i + 1.0));
}

TEST(GpsReceiver, APortThatDoesNotExistIsNamedInTheError)
{
    GpsReceiver gps;
    QSignalSpy failures(&gps, &GpsReceiver::failed);
    const QString name = QStringLiteral("/dev/ttyKepNoSuchPort7");
    EXPECT_FALSE(gps.start(name, 4800));
    EXPECT_FALSE(gps.isRunning());
    EXPECT_TRUE(gps.errorText().contains(name)) << gps.errorText().toStdString();
    EXPECT_TRUE(gps.errorText().contains(QStringLiteral("no such device"))) << gps.errorText().toStdString();
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(GpsReceiverTest, SilenceEndsItWithAClearMessage)
{
    gps.setSilenceLimit(300);
    pty.write(Rmc("1000.000,N", "01000.000,E"));
    ASSERT_TRUE(WaitForCount(positions, 1));
    // Sentences without a fix are not enough to keep it going.
    pty.write(Sentence("GPRMC,123519,V,1000.000,N,01000.000,E,,,230394,,"));
    ASSERT_TRUE(WaitForCount(failures, 1));
    const QString message = failures.at(0).at(0).toString();
    EXPECT_EQ(message, QStringLiteral("The GPS on %1 sent no usable position for 0.3 s.").arg(pty.name()));
    EXPECT_FALSE(gps.isRunning());
    EXPECT_EQ(gps.errorText(), message);

    ASSERT_TRUE(sentAndLeftUnread(pty, Rmc("1000.000,N", "01000.000,E")));
    ASSERT_TRUE(OutlastTimersOf(300));
    EXPECT_EQ(positions.size(), 1);
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(GpsReceiverTest, AnUnpluggedDeviceEndsIt)
{
    pty.write(Rmc("1000.000,N", "01000.000,E"));
    ASSERT_TRUE(WaitForCount(positions, 1));
    pty.hangUp();
    ASSERT_TRUE(WaitForCount(failures, 1));
    const QString message = failures.at(0).at(0).toString();
    EXPECT_TRUE(message.contains(pty.name())) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("unplugged"))) << message.toStdString();
    EXPECT_FALSE(gps.isRunning());
    // No silence failure follows the hang-up.
    gps.setSilenceLimit(100);
    ASSERT_TRUE(OutlastTimersOf(100));
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(GpsReceiverTest, StopEndsEverySignal)
{
    gps.setSilenceLimit(100);
    pty.write(Rmc("1000.000,N", "01000.000,E"));
    ASSERT_TRUE(WaitForCount(positions, 1));
    gps.stop();
    EXPECT_FALSE(gps.isRunning());
    ASSERT_TRUE(sentAndLeftUnread(pty, Rmc("1000.000,N", "01000.000,E")));
    ASSERT_TRUE(OutlastTimersOf(100));
    EXPECT_EQ(positions.size(), 1);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(GpsReceiverTest, StopFromASlotDropsTheRestOfTheRead)
{
    QObject::connect(&gps, &GpsReceiver::position, &gps, [this] { gps.stop(); });
    pty.write(Rmc("1000.000,N", "01000.000,E") + Rmc("2000.000,N", "02000.000,E"));
    ASSERT_TRUE(WaitForCount(positions, 1));
    // The second sentence came in the same read, so it would have been given by now; and the
    // port is no longer read.
    EXPECT_EQ(positions.size(), 1);
    ASSERT_TRUE(sentAndLeftUnread(pty, Rmc("3000.000,N", "03000.000,E")));
    EXPECT_EQ(positions.size(), 1);
}

TEST_F(GpsReceiverTest, StartingAgainMovesToTheNewPort)
{
    PseudoTerminal other;
    ASSERT_TRUE(gps.start(other.name(), 9600)) << gps.errorText().toStdString();
    ASSERT_TRUE(sentAndLeftUnread(pty, Rmc("1000.000,N", "01000.000,E")));
    other.write(Rmc("2000.000,N", "02000.000,E"));
    ASSERT_TRUE(WaitForCount(positions, 1));
    EXPECT_EQ(positionAt(0), std::make_pair(20.0, 20.0));
    EXPECT_EQ(pty.unreadByPort(), Rmc("1000.000,N", "01000.000,E").size());
    EXPECT_EQ(positions.size(), 1);
}

} // namespace
} // namespace kepaprs
