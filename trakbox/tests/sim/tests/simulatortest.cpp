// The simulators against a minimal host written here, for the behaviours a real host rarely
// provokes: the faults on demand, the acknowledgment variants and the handshake.
#include "trakboxsim/garminsimulator.h"
#include "trakboxsim/magellansimulator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace trakboxsim;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The host end of the pseudoterminal, opened by slave name in raw mode. It writes raw bytes or
// Garmin frames and reads back whatever the simulator sends.
class HostPort {
public:
    explicit HostPort(const std::string &name) : fd_(::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        // A failed open leaves fd_ negative; isOpen reports that and the terminal setup is
        // skipped.
        if (fd_ >= 0) {
            termios t{};
            tcgetattr(fd_, &t);
            // Sets raw mode again from the host's side, so bytes pass unchanged in both
            // directions.
            cfmakeraw(&t);
            tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~HostPort()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    HostPort(const HostPort &) = delete;
    HostPort &operator=(const HostPort &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    void write(const Bytes &bytes)
    {
        // ASSERT_EQ in a void helper ends only this helper on failure, but a short write still
        // fails the test.
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void write(const std::string &text) { write(Bytes(text.begin(), text.end())); }
    void send(std::uint8_t id, const Bytes &data) { write(garmin::encodeFrame(id, data)); }

    // Everything that arrives until the line has been quiet for the given time.
    Bytes readQuiet(std::chrono::milliseconds quiet = 300ms)
    {
        Bytes all;
        pollfd p{fd_, POLLIN, 0};
        // Each read restarts the quiet window, so a reply arriving in pieces is collected whole;
        // with the default, the loop ends only after 300 ms without data.
        while (::poll(&p, 1, static_cast<int>(quiet.count())) > 0) {
            std::uint8_t buffer[512];
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            all.insert(all.end(), buffer, buffer + n);
        }
        return all;
    }
    // decoder_ is a member, so a frame split across two reads is completed by the next call.
    std::vector<garmin::FrameResult> readFrames(std::chrono::milliseconds quiet = 300ms)
    {
        return decoder_.feed(readQuiet(quiet));
    }
    std::vector<std::string> readLines(std::chrono::milliseconds quiet = 300ms)
    {
        auto bytes = readQuiet(quiet);
        std::vector<std::string> lines;
        std::string text(bytes.begin(), bytes.end());
        // Each line keeps its '\n', and bytes after the last newline become a final line of their
        // own, so lines compare directly with frame() output.
        for (std::size_t start = 0; start < text.size();) {
            auto end = text.find('\n', start);
            lines.push_back(text.substr(start, end == std::string::npos ? end : end + 1 - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

private:
    int fd_;
    garmin::FrameDecoder decoder_;
};

// Collects the packet id of each frame in arrival order, for comparison with an expected list.
std::vector<std::uint8_t> ids(const std::vector<garmin::FrameResult> &frames)
{
    std::vector<std::uint8_t> out;
    for (const auto &f : frames)
        out.push_back(f.id);
    return out;
}

// Two waypoints used by several tests: one north-east with positive altitude, one southern with
// negative altitude.
const std::vector<Waypoint> twoWaypoints = {{"HOME", "HOUSE", 48.5, 11.25, 500.0},
                                            {"CAMP1", "TENT", -33.125, 151.55, -12.0}};

TEST(PseudoTerminal, SurvivesTheHostClosingAndReopening)
{
    PseudoTerminal pty;
    // rfind at position 0 checks only that the name starts with "/dev/pts/".
    EXPECT_EQ(pty.slaveName().rfind("/dev/pts/", 0), 0u);
    // Two rounds show that the simulator end keeps working after the first host closes its port.
    for (int round = 0; round < 2; ++round) {
        HostPort host(pty.slaveName());
        ASSERT_TRUE(host.isOpen());
        host.write(std::string("\x10\x0d\n"));
        // 0x10, 0x0d and '\n' arrive unchanged, so the line discipline neither strips nor converts
        // them.
        EXPECT_EQ(pty.read(1000ms), (Bytes{0x10, 0x0d, '\n'})) << "raw, no echo, round " << round;
        EXPECT_TRUE(pty.write(std::string("ok\r\n")));
        EXPECT_EQ(host.readQuiet(), (Bytes{'o', 'k', '\r', '\n'}));
    }
    // Finding nothing left after both rounds shows that nothing was echoed back to the simulator
    // side.
    EXPECT_TRUE(pty.read(50ms).empty());
}

TEST(GarminSimulator, ProductRequestVariants)
{
    struct Case {
        const char *what;
        std::vector<GarminProtocolEntry> protocols;
        std::vector<std::string> extended;
        int ackBytes;
        std::vector<std::uint8_t> expectedIds;
    };
    // In each case the unit answers with two frames; a protocol list adds a third, and extended
    // product data adds a frame before the list. ackBytes sets the length of the payload in the
    // unit's acknowledgment.
    const Case cases[] = {
        {"old unit", {}, {}, 2, {6, 255}},
        {"protocol array", garminProtocolsFor(109), {}, 2, {6, 255, 253}},
        {"extended data, one-byte acks", garminProtocolsFor(109), {"PROPERTIES", "X"}, 1, {6, 255, 248, 253}},
    };
    for (const auto &c : cases) {
        GarminConfig config;
        config.productId = 0x1234;
        config.softwareVersion = 350;
        config.description = "UNIT";
        config.protocols = c.protocols;
        config.faults.extendedProductData = c.extended;
        config.faults.ackDataBytes = c.ackBytes;
        GarminSimulator sim(config);
        HostPort host(sim.portName());
        host.send(garmin::pid::ProductRequest, {});
        std::vector<garmin::FrameResult> frames;
        // The unit sends the next packet only after the host acknowledged the previous one.
        while (frames.size() < c.expectedIds.size()) {
            auto got = host.readFrames(150ms);
            if (got.empty())
                break;
            for (const auto &f : got) {
                // Acknowledgments from the unit are recorded but not answered; every other frame
                // is acknowledged with its own id and a zero byte.
                if (f.id != garmin::pid::Ack)
                    host.send(garmin::pid::Ack, {f.id, 0});
                frames.push_back(f);
            }
        }
        ASSERT_EQ(ids(frames), c.expectedIds) << c.what;
        EXPECT_EQ(frames[0].data.size(), std::size_t(c.ackBytes)) << c.what;
        // Product id 0x1234 goes out low byte first as 34 12, and version 350 = 0x015E as 5E 01.
        // The description follows with a terminating 0.
        EXPECT_EQ(frames[1].data, (Bytes{0x34, 0x12, 0x5E, 0x01, 'U', 'N', 'I', 'T', 0})) << c.what;
        if (!c.protocols.empty()) {
            // Each protocol entry is three bytes: a letter, then a 16-bit number, low byte first.
            EXPECT_EQ(frames.back().data, (Bytes{'P', 0, 0, 'L', 1, 0, 'A', 10, 0, 'A', 100, 0, 'D', 109, 0}))
                << c.what;
        }
        if (!c.extended.empty()) {
            // The extended strings are sent one after another, each with a terminating 0.
            EXPECT_EQ(frames[2].data, (Bytes{'P', 'R', 'O', 'P', 'E', 'R', 'T', 'I', 'E', 'S', 0, 'X', 0}))
                << c.what;
        }
    }
}

// Runs a download by hand and returns what the host saw, acknowledging good packets and NAKing
// damaged ones as a careful host does.
std::vector<garmin::FrameResult> download(GarminSimulator &sim, HostPort &host, int &naks)
{
    std::vector<garmin::FrameResult> seen;
    naks = 0;
    // The two bytes sent here come back as the payload of the final frame of the download.
    host.send(garmin::pid::CommandData, {7, 0});
    // Gives up after a second of silence, longer than the unit's wait for an ACK.
    for (int idle = 0; idle < 20;) {
        auto frames = host.readFrames(50ms);
        idle = frames.empty() ? idle + 1 : 0;
        for (const auto &f : frames) {
            seen.push_back(f);
            // The unit's own acknowledgments are kept in seen but not answered.
            if (f.id == garmin::pid::Ack)
                continue;
            if (f.error) {
                host.send(garmin::pid::Nak, {f.id, 0});
                ++naks;
            } else {
                host.send(garmin::pid::Ack, {f.id, 0});
            }
        }
        // Stops as soon as the simulator has counted the finished download and the last frame seen
        // is TransferComplete, without waiting out the idle limit.
        if (sim.completedDownloads() > 0 && !seen.empty() && seen.back().id == garmin::pid::TransferComplete)
            break;
    }
    return seen;
}

TEST(GarminSimulator, DownloadWithSendFaults)
{
    struct Case {
        const char *what;
        GarminFaults faults;
        int naks; // -1: any, the host may take the remains of the damaged frame for one
        std::uint16_t announced;
    };
    GarminFaults badChecksum;
    badChecksum.badChecksumOnPacket = 2;
    GarminFaults missingDle;
    missingDle.missingDleOnPacket = 2; // the host never sees it: the unit resends after its timeout
    GarminFaults announced;
    announced.announcedRecords = 16;
    // In the second and third cases the damaged frame is packet 2, the first waypoint after the
    // count frame.
    const Case cases[] = {{"no fault", {}, 0, 2},
                          {"bad checksum on the first waypoint", badChecksum, 1, 2},
                          {"missing DLE on the first waypoint", missingDle, -1, 2},
                          {"announced count", announced, 0, 16}};
    for (const auto &c : cases) {
        GarminConfig config;
        config.waypointType = 108;
        config.waypoints = twoWaypoints;
        config.faults = c.faults;
        // A 300 ms wait for an ACK, well under download's one-second idle limit, lets the resend
        // arrive before the host stops listening.
        config.ackTimeout = 300ms;
        GarminSimulator sim(config);
        HostPort host(sim.portName());
        int naks = 0;
        auto seen = download(sim, host, naks);
        if (c.naks >= 0) {
            EXPECT_EQ(naks, c.naks) << c.what;
        }
        // Exactly one download must finish in each case, even when a packet was resent.
        EXPECT_EQ(sim.completedDownloads(), 1) << c.what;
        std::vector<garmin::FrameResult> good;
        for (const auto &f : seen)
            if (!f.error && f.id != garmin::pid::Ack)
                good.push_back(f);
        // Four good frames: the count, both waypoint records and the closing frame. A resent
        // waypoint that arrived twice in good form would break this.
        ASSERT_EQ(ids(good), (std::vector<std::uint8_t>{27, 35, 35, 12})) << c.what;
        // The count is the number of waypoints, 2, unless announcedRecords replaces it with 16;
        // only its low byte is built here, so the values stay below 256.
        EXPECT_EQ(good[0].data, (Bytes{static_cast<std::uint8_t>(c.announced), 0})) << c.what;
        EXPECT_EQ(good[1].data, garmin::encodeWaypoint(108, twoWaypoints[0])) << c.what;
        EXPECT_EQ(good[3].data, (Bytes{7, 0})) << c.what;
    }
}

TEST(GarminSimulator, UploadIsDecodedAndANakedPacketCountsOnce)
{
    GarminConfig config;
    config.waypointType = 155;
    config.faults.nakIncomingPacket = 2; // the first waypoint
    GarminSimulator sim(config);
    HostPort host(sim.portName());
    auto record = garmin::encodeWaypoint(155, twoWaypoints[1]);
    // Announces one record, which the simulator acknowledges before any waypoint is sent.
    host.send(garmin::pid::Records, {1, 0});
    EXPECT_EQ(host.readFrames()[0].id, garmin::pid::Ack);
    host.send(garmin::pid::Waypoint, record);
    auto reply = host.readFrames();
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].id, garmin::pid::Nak);
    // The NAK names the rejected packet id, 35, followed by a zero byte.
    EXPECT_EQ(reply[0].data, (Bytes{35, 0}));
    // The same record is sent again and this time acknowledged; the checks below expect it to be
    // stored once.
    host.send(garmin::pid::Waypoint, record);
    EXPECT_EQ(host.readFrames()[0].id, garmin::pid::Ack);
    host.send(garmin::pid::TransferComplete, {7, 0});
    EXPECT_EQ(host.readFrames()[0].id, garmin::pid::Ack);
    // An unknown packet is acknowledged and otherwise ignored.
    host.send(0x1C, {1, 2, 3});
    EXPECT_EQ(host.readFrames()[0].data, (Bytes{0x1C, 0}));

    EXPECT_EQ(sim.completedUploads(), 1);
    // The counts the host announced are recorded; here the single {1, 0} packet becomes 1.
    EXPECT_EQ(sim.receivedRecordCounts(), (std::vector<std::uint16_t>{1}));
    ASSERT_EQ(sim.receivedRecords(), (std::vector<Bytes>{record}));
    auto w = sim.receivedWaypoints().at(0);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->name, "CAMP1");
    EXPECT_EQ(w->altitude, -12.0);
    // The log records traffic in both directions, and its first entry is the host's count packet.
    auto log = sim.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().direction, Direction::FromHost);
    EXPECT_EQ(log.front().id, garmin::pid::Records);
}

TEST(Simulators, SilentUnitsAnswerNothingButLog)
{
    GarminConfig garminConfig;
    garminConfig.faults.silent = true;
    GarminSimulator garmin(garminConfig);
    HostPort garminHost(garmin.portName());
    garminHost.send(garmin::pid::ProductRequest, {});
    // readQuiet waits through 300 ms of silence and gets nothing, yet the packet was received, as
    // the log check then shows.
    EXPECT_TRUE(garminHost.readQuiet().empty());
    // waitFor is given a predicate and a 2000 ms limit, so the packet has time to reach the log.
    EXPECT_TRUE(garmin.waitFor([](const GarminSimulator &s) { return s.log().size() == 1; }, 2000ms));

    MagellanConfig magellanConfig;
    magellanConfig.faults.silent = true;
    MagellanSimulator magellan(magellanConfig);
    HostPort magellanHost(magellan.portName());
    magellanHost.write(magellan::frame("PMGNCMD,VERSION"));
    EXPECT_TRUE(magellanHost.readQuiet().empty());
    EXPECT_TRUE(magellan.waitFor([](const MagellanSimulator &s) { return s.log().size() == 1; }, 2000ms));
}

TEST(MagellanSimulator, HandshakeDownloadWithAResend)
{
    MagellanConfig config;
    config.waypoints = twoWaypoints;
    config.faults.badChecksumOnSentence = 2; // the first waypoint sentence
    MagellanSimulator sim(config);
    HostPort host(sim.portName());

    host.write(magellan::frame("PMGNCMD,HANDON"));
    EXPECT_TRUE(host.readLines().empty()) << "HANDON finds the handshake off and is not acknowledged";
    host.write(magellan::frame("PMGNCMD,VERSION"));
    auto lines = host.readLines();
    ASSERT_EQ(lines.size(), 2u);
    // The unit first acknowledges VERSION with PMGNCSM and that sentence's checksum, 28, the same
    // digits frame() put after '*'.
    EXPECT_EQ(lines[0], magellan::frame("PMGNCSM,28"));
    EXPECT_EQ(lines[1], magellan::frame("PMGNVER,19,3.12,SIMULATED GPS"));
    char versionSum[3];
    std::snprintf(versionSum, sizeof versionSum, "%02X", magellan::checksum("PMGNVER,19,3.12,SIMULATED GPS"));
    // The host acknowledges the version reply the same way, with the checksum of that body in two
    // uppercase hex digits.
    host.write(magellan::frame(std::string("PMGNCSM,") + versionSum));

    host.write(magellan::frame("PMGNCMD,WAYPOINT"));
    std::vector<std::string> waypointLines;
    // Up to ten rounds of reading, stopping at the first round that brings no data; each round may
    // hold several lines.
    for (int i = 0; i < 10; ++i) {
        auto got = host.readLines();
        if (got.empty())
            break;
        for (const auto &line : got) {
            auto s = magellan::parseLine(line);
            ASSERT_TRUE(s) << line;
            if (s->body.rfind("PMGNCSM", 0) == 0)
                continue;
            waypointLines.push_back(line);
            char digits[3];
            // The acknowledgment is computed from the received body, not copied from the line's
            // own digits, so for the damaged sentence it differs from the digits on the line. The
            // expectations below have the unit then resend that waypoint.
            std::snprintf(digits, sizeof digits, "%02X", magellan::checksum(s->body));
            host.write(magellan::frame(std::string("PMGNCSM,") + digits));
        }
    }
    ASSERT_EQ(waypointLines.size(), 4u); // damaged, resent, second waypoint, end
    EXPECT_FALSE(magellan::parseLine(waypointLines[0])->checksumOk);
    EXPECT_EQ(waypointLines[1], magellan::frame(magellan::encodeWaypoint(twoWaypoints[0], true)));
    EXPECT_EQ(waypointLines[3], magellan::frame("PMGNCMD,END"));
    EXPECT_EQ(sim.completedDownloads(), 1);
}

TEST(MagellanSimulator, UploadIsAcknowledgedAndDecoded)
{
    MagellanConfig config;
    // The handshake is on from the start, so each waypoint sentence the host sends is expected to
    // draw exactly one PMGNCSM with its checksum.
    config.handshake = true;
    MagellanSimulator sim(config);
    HostPort host(sim.portName());
    const std::string bodies[] = {magellan::encodeWaypoint(twoWaypoints[0], true),
                                  magellan::encodeWaypoint(twoWaypoints[1], false)};
    for (const auto &body : bodies) {
        host.write(magellan::frame(body));
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", magellan::checksum(body));
        EXPECT_EQ(host.readLines(),
                  (std::vector<std::string>{magellan::frame(std::string("PMGNCSM,") + digits)}));
    }
    // Received sentences are kept as bodies, without '$', checksum or CRLF.
    EXPECT_EQ(sim.receivedSentences(), (std::vector<std::string>{bodies[0], bodies[1]}));
    auto received = sim.receivedWaypoints();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]->altitude, 500.0);
    EXPECT_EQ(received[1]->name, "CAMP1");
    // The second waypoint was sent without altitude fields and decodes with no altitude.
    EXPECT_FALSE(received[1]->altitude);
}

} // namespace
