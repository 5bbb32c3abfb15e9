/*
 * Checks the Garmin helpers against fixed byte sequences: frame encoding, the frame decoder's
 * reassembly and error reporting, the degree and semicircle conversion, and the waypoint record
 * layout of each supported type. The frame table is shared, so the same bytes test the encoder
 * producing each wire form and the decoder recovering id and data from it.
 */
#include "trakboxsim/garminprotocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace trakboxsim;
using namespace trakboxsim::garmin;
using Bytes = std::vector<std::uint8_t>;

namespace {

// One frame as an id and payload, together with its exact bytes on the wire, which begin with 0x10
// and end with 0x10 0x03.
struct FrameCase {
    const char *what;
    std::uint8_t id;
    Bytes data;
    Bytes wire;
};

const FrameCase frameCases[] = {
    {"ack of product data", 6, {0xFF, 0x00}, {0x10, 0x06, 0x02, 0xFF, 0x00, 0xF9, 0x10, 0x03}},
    {"empty product request", 254, {}, {0x10, 0xFE, 0x00, 0x02, 0x10, 0x03}},
    {"data byte 0x10 doubled", 10, {0x10, 0x00}, {0x10, 0x0A, 0x02, 0x10, 0x10, 0x00, 0xE4, 0x10, 0x03}},
    {"checksum 0x10 doubled", 0xEE, {0x01}, {0x10, 0xEE, 0x01, 0x01, 0x10, 0x10, 0x10, 0x03}},
};

TEST(GarminFraming, EncodesWithDoublingAndChecksum)
{
    for (const auto &c : frameCases)
        EXPECT_EQ(encodeFrame(c.id, c.data), c.wire) << c.what;

    // A size of 16 is doubled as well.
    Bytes sixteen(16, 0x01);
    auto frame = encodeFrame(35, sixteen);
    ASSERT_GE(frame.size(), 4u);
    // The first four wire bytes are the leading 0x10, the id 35, then the size 16 written twice.
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{0x10, 35, 0x10, 0x10}));
}

TEST(GarminFraming, DecoderReassemblesFramesFedByteByByte)
{
    Bytes stream{0x00, 0x55}; // noise before the first frame is skipped
    for (const auto &c : frameCases)
        stream.insert(stream.end(), c.wire.begin(), c.wire.end());
    FrameDecoder decoder;
    std::vector<FrameResult> results;
    // Feeding one byte at a time makes the decoder hold partial frames across calls, and frames
    // come out in order.
    for (auto b : stream)
        for (auto &r : decoder.feed(Bytes{b}))
            results.push_back(std::move(r));
    // The count must equal the table's, so the two noise bytes may not yield a result of their
    // own.
    ASSERT_EQ(results.size(), std::size(frameCases));
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_FALSE(results[i].error) << frameCases[i].what;
        EXPECT_EQ(results[i].id, frameCases[i].id) << frameCases[i].what;
        EXPECT_EQ(results[i].data, frameCases[i].data) << frameCases[i].what;
    }
}

TEST(GarminFraming, DecoderReportsDamagedFrames)
{
    struct Case {
        const char *what;
        Bytes wire;
        FrameError error;
    };
    // Each damaged frame differs from a good one in a single place: the checksum byte, a 0x10
    // inside the data not followed by another 0x10, or the byte before the final 0x03.
    const Case cases[] = {
        {"wrong checksum", {0x10, 0x06, 0x02, 0xFF, 0x00, 0xFA, 0x10, 0x03}, FrameError::BadChecksum},
        {"lone 0x10 in the data",
         {0x10, 0x0A, 0x02, 0x10, 0x07, 0x00, 0xE4, 0x10, 0x03},
         FrameError::BadEscape},
        {"no DLE ETX", {0x10, 0x06, 0x02, 0xFF, 0x00, 0xF9, 0x00, 0x03}, FrameError::BadTrailer},
    };
    for (const auto &c : cases) {
        FrameDecoder decoder;
        auto results = decoder.feed(c.wire);
        ASSERT_FALSE(results.empty()) << c.what;
        EXPECT_EQ(results.front().error, c.error) << c.what;
        // The decoder is back in step for the next frame.
        auto next = decoder.feed(encodeFrame(6, Bytes{35, 0}));
        ASSERT_EQ(next.size(), 1u) << c.what;
        EXPECT_FALSE(next.front().error) << c.what;
    }
}

TEST(GarminRecords, SemicircleConversion)
{
    // The expected values fit a scale where 180 degrees is 2^31: 45 degrees is 2^29 = 536870912,
    // and -2^30 is -90 degrees.
    EXPECT_EQ(degreesToSemicircles(45.0), 536870912);
    EXPECT_EQ(degreesToSemicircles(-45.0), -536870912);
    EXPECT_EQ(degreesToSemicircles(0.0), 0);
    EXPECT_DOUBLE_EQ(semicirclesToDegrees(536870912), 45.0);
    EXPECT_DOUBLE_EQ(semicirclesToDegrees(-1073741824), -90.0);
}

// Expected encoding for one record type: its total length and a few byte values at given offsets,
// plus whether the comment and the altitude survive a round trip through that type.
struct LayoutCase {
    int type;
    std::size_t size;                                        // for name "AB" and comment "C"
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes; // offset, value
    bool comment;
    bool altitude;
};

const LayoutCase layoutCases[] = {
    {100, 58, {{0, 'A'}, {1, 'B'}, {2, ' '}, {18, 'C'}}, true, false},
    {101, 63, {{62, 18}}, true, false},
    {102, 64, {{62, 18}, {63, 0}}, true, false},
    {103, 60, {{58, 0}, {59, 0}}, true, false},
    {104, 65, {{62, 18}, {64, 3}}, true, false},
    {105, 13, {{8, 18}, {10, 'A'}, {12, 0}}, false, false},
    {106, 28, {{22, 18}, {24, 'A'}, {26, 0}, {27, 0}}, false, false},
    {107, 65, {{58, 0}, {64, 0}}, true, false},
    {108,
     57,
     {{0, 0x00}, {1, 0xFF}, {3, 0x60}, {4, 18}, {12, 0xFF}, {44, ' '}, {48, 'A'}, {51, 'C'}},
     true,
     true},
    {109,
     61,
     {{0, 0x01}, {1, 0x00}, {2, 0x1F}, {3, 0x70}, {48, 0xFF}, {51, 0xFF}, {52, 'A'}, {55, 'C'}},
     true,
     true},
    {150, 115, {{8, 4}, {75, 'C'}}, true, true},
    {151, 124, {{122, 0}, {123, 2}}, true, true},
    {152, 124, {{122, 0}, {123, 4}}, true, true},
    {154, 126, {{123, 4}, {124, 18}, {125, 0}}, true, true},
    {155, 127, {{123, 4}, {124, 18}, {126, 3}}, true, true},
};

TEST(GarminRecords, LayoutsPerType)
{
    Waypoint w{"AB", "C", 48.5, -11.25, 100.0};
    for (const auto &c : layoutCases) {
        auto record = encodeWaypoint(c.type, w);
        ASSERT_EQ(record.size(), c.size) << "D" << c.type;
        for (auto [offset, value] : c.bytes)
            EXPECT_EQ(record[offset], value) << "D" << c.type << " offset " << offset;
    }
    // Types 153 and 110, which have no row in the table, are refused with invalid_argument.
    EXPECT_THROW(encodeWaypoint(153, w), std::invalid_argument);
    EXPECT_THROW(encodeWaypoint(110, w), std::invalid_argument);
}

TEST(GarminRecords, EveryTypeDecodesWhatItEncodes)
{
    // The three waypoints cover a south-western position with negative altitude, a longitude close
    // to 180, and an empty comment with no altitude.
    const Waypoint waypoints[] = {{"HOME", "HOUSE", 48.5, 11.25, 500.0},
                                  {"CAMP1", "TENT BY THE LAKE", -33.12345, -151.54321, -12.0},
                                  {"X", "", 0.0, 179.99999, std::nullopt}};
    for (const auto &c : layoutCases) {
        for (const auto &w : waypoints) {
            auto back = decodeWaypoint(c.type, encodeWaypoint(c.type, w));
            ASSERT_TRUE(back) << "D" << c.type;
            EXPECT_EQ(back->name, w.name) << "D" << c.type;
            // Types without a comment field decode an empty comment.
            EXPECT_EQ(back->comment, c.comment ? w.comment : "") << "D" << c.type;
            EXPECT_NEAR(back->latitude, w.latitude, 1e-7) << "D" << c.type;
            EXPECT_NEAR(back->longitude, w.longitude, 1e-7) << "D" << c.type;
            // The 16-bit fields cannot say "unknown": those types send 0 then.
            std::optional<double> altitude = !c.altitude     ? std::nullopt
                                             : c.type >= 150 ? std::optional(w.altitude.value_or(0.0))
                                                             : w.altitude;
            EXPECT_EQ(back->altitude, altitude) << "D" << c.type;
        }
        auto full = encodeWaypoint(c.type, waypoints[0]);
        // A record cut to half its length must decode to nothing rather than to a partial
        // waypoint.
        EXPECT_FALSE(decodeWaypoint(c.type, std::span(full).first(full.size() / 2)))
            << "D" << c.type << " cut short";
    }
}

} // namespace
