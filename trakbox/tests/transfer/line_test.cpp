// The serial line and the protocols against a device that never stops talking: every wait, drain
// and detection ends, with a failure, however many bytes keep coming.
#include "garminprotocol.h"
#include "magellanprotocol.h"
#include "serialline.h"

#include "trakboxsim/garminprotocol.h"
#include "trakboxsim/streamingdevice.h"
#include "trakboxsim/watchdog.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace trakbox {
namespace {

using trakboxsim::StreamingDevice;
using trakboxsim::Watchdog;
namespace garmin = trakboxsim::garmin;

// Short periods as in the transfer tests; the deadlines scale with them.
constexpr int kPeriodMs = 10;
// Far beyond any deadline here (the longest is 63 periods): only a call that would never return
// reaches it.
constexpr std::chrono::seconds kHang{60};

std::string Frame(std::uint8_t id, std::vector<std::uint8_t> data)
{
    const std::vector<std::uint8_t> frame = garmin::encodeFrame(id, data);
    return {frame.begin(), frame.end()};
}

TEST(EndlessStream, DrainingTheInputEnds)
{
    StreamingDevice device("", "0123456789");
    SerialLine line(kPeriodMs);
    ASSERT_TRUE(line.open(QString::fromStdString(device.portName()), 9600));
    ASSERT_TRUE(line.write("?"));
    ASSERT_TRUE(line.waitFor(1));
    const Watchdog dog(kHang, "discardInput");
    line.discardInput();
    EXPECT_GT(device.bytesSent(), 0u);
}

struct StreamCase {
    const char *name;
    std::string prefix; // sent once, after the host's first bytes
    std::string chunk;  // then sent again and again
    std::function<int(SerialLine &)> call;
    int failure; // what the call returns
};

// Names the case in test output rather than dumping its bytes.
void PrintTo(const StreamCase &c, std::ostream *out)
{
    *out << c.name;
}

class EndlessStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(EndlessStreams, EndWithAFailure)
{
    const StreamCase &c = GetParam();
    StreamingDevice device(c.prefix, c.chunk);
    SerialLine line(kPeriodMs);
    ASSERT_TRUE(line.open(QString::fromStdString(device.portName()), 9600));
    const Watchdog dog(kHang, c.name);
    EXPECT_EQ(c.call(line), c.failure);
}

int GarminDetect(SerialLine &line)
{
    int kind = 0;
    QString description;
    return GarminProtocol(line, [] {}).detect(kind, description);
}

int MagellanDetect(SerialLine &line)
{
    int kind = 0;
    QString description;
    return MagellanProtocol(line, [] {}).detect(kind, description);
}

int GarminDownload(SerialLine &line)
{
    QList<QByteArray> records;
    return GarminProtocol(line, [] {}).download(records, 10);
}

int MagellanDownload(SerialLine &line)
{
    QList<QByteArray> records;
    return MagellanProtocol(line, [] {}).download(records, 10);
}

const StreamCase kStreams[] = {
    // A sentence that never ends, where the version should come.
    {"MagellanDetection", "", "PMGNVER,19,3.12", MagellanDetect, 0},
    {"MagellanDownload", "", "PMGNWPL,", MagellanDownload, 100},
    // Extended product data without end after the product data: the unit is given up on (a
    // product of number 0 is in no table of units).
    {"GarminDetection",
     Frame(garmin::pid::Ack, {garmin::pid::ProductRequest, 0}) +
         Frame(garmin::pid::ProductData, {0, 0, 100, 0, 'U', 0}),
     Frame(garmin::pid::ExtendedProductData, {'X', 0}), GarminDetect, 1},
    // Bytes that are no packet after the records packet: each damaged packet is drained before it
    // is asked for again, and the drain never sees the line fall quiet.
    {"GarminDownload",
     Frame(garmin::pid::Ack, {garmin::pid::CommandData, 0}) + Frame(garmin::pid::Records, {3, 0}), "x",
     GarminDownload, 5},
};

INSTANTIATE_TEST_SUITE_P(Calls, EndlessStreams, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase> &param) { return param.param.name; });

} // namespace
} // namespace trakbox
