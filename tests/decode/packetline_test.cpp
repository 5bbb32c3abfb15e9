/*
 * Tests the line-level stage of decoding. These tests cover the received and decoded counters, the
 * split of the header at the first ":" into Source and DestPath, and the type name chosen from the
 * payload's first character. They also cover the trace written for an unknown type, the
 * third-party unwrapping that DecodePacketLine writes back into the caller's string, and the
 * clearing of the record before each line. A last test counts the byte values that have a type
 * name. Most tests use a fresh TracingDecoder, whose traces vector collects the fault messages;
 * two call DecodePacketLine on a plain PacketDecoder.
 */
#include "decodetesting.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kepaprs::testing {
namespace {

TEST(PacketLine, CountersFollowTheLengthAndResultRules)
{
    TracingDecoder d;
    // Two characters are too few to count as a received line; "abc" on the next line is enough to
    // count, though it has no ":" and fails.
    EXPECT_FALSE(d.decode("ab"));
    EXPECT_EQ(d.packet().PacketsReceived, 0);
    EXPECT_FALSE(d.decode("abc")); // no ":"
    EXPECT_EQ(d.packet().PacketsReceived, 1);
    EXPECT_EQ(d.packet().PacketsDecoded, 0);
    EXPECT_TRUE(d.decode("K1ABC>APRS:>status text"));
    EXPECT_EQ(d.packet().PacketsReceived, 2);
    EXPECT_EQ(d.packet().PacketsDecoded, 1);
    // A telemetry payload has no type in the table: it is counted as received but not as decoded,
    // so PacketsDecoded counts only lines that return true.
    EXPECT_FALSE(d.decode("K1ABC>APRS:T#005,199,000,255,073,123,01101001"));
    EXPECT_EQ(d.packet().PacketsReceived, 3);
    EXPECT_EQ(d.packet().PacketsDecoded, 1);
}

struct LineCase {
    const char *line;
    bool ok;
    const char *source;
    const char *destPath;
    const char *typeName;
};

class Dispatch : public ::testing::TestWithParam<LineCase> {};

TEST_P(Dispatch, SplitsHeaderAndPicksTheType)
{
    const auto &c = GetParam();
    TracingDecoder d;
    // Source and DestPath are the text before and after the first ">" of the header, as the cases
    // show, and stay empty when no ">" comes before the first ":".
    EXPECT_EQ(d.decode(c.line), c.ok);
    EXPECT_EQ(d.packet().Source, c.source);
    EXPECT_EQ(d.packet().DestPath, c.destPath);
    EXPECT_EQ(d.packet().TypeName, c.typeName);
    EXPECT_FALSE(d.packet().PositionValid);
}

INSTANTIATE_TEST_SUITE_P(
    PacketLine, Dispatch,
    ::testing::Values(
        LineCase{"K1ABC>APRS,WIDE1-1,WIDE2-2:>status", true, "K1ABC", "APRS,WIDE1-1,WIDE2-2",
                 "Status Report"},
        // Only the first ":" splits: the addressee of a message is framed by further ones.
        LineCase{"K1ABC>APRS::N0CALL   :hello:there{1", true, "K1ABC", "APRS", "Message Report"},
        LineCase{"K1ABC>APRS:", false, "K1ABC", "APRS", ""}, // empty payload
        LineCase{"K1ABC>APRS:_10090556c220s004g005t077", false, "K1ABC", "APRS", ""},
        LineCase{"K1ABC>APRS:)AIDV#2!4903.50N/07201.75WA", false, "K1ABC", "APRS", ""},
        LineCase{"K1ABC>APRS:T#005,199", false, "K1ABC", "APRS", ""},
        // No ">" before the first ":": rejected even though the payload is a position.
        LineCase{"K1ABC APRS:!4903.50N/07201.75W-", false, "", "", ""},
        LineCase{"K1ABC:>APRS:!4903.50N/07201.75W-", false, "", "", ""},
        // Compressed positions reach the position decoder and are refused there.
        LineCase{"K1ABC>APRS:=/5L!!<*e7>7P[", false, "K1ABC", "APRS", "Position with Timestamp"},
        LineCase{"K1ABC>APRS:@092345z/5L!!<*e7>7P[", false, "K1ABC", "APRS", "Stuff"}));

TEST(PacketLine, UnknownTypeIsReportedToTheTrace)
{
    TracingDecoder d;
    EXPECT_FALSE(d.decode("K1ABC>APRS:T#005,199"));
    ASSERT_EQ(d.traces.size(), 1U);
    EXPECT_EQ(d.traces[0], "parsemsg 5 Invalid procedure call or argument T#005,199");
}

TEST(PacketLine, EncapsulatedPacketReplacesTheCallersLine)
{
    // A plain PacketDecoder, because DecodePacketLine takes the line by reference and writes the
    // unwrapped inner packet back into it.
    PacketDecoder d;
    std::string line = "W1GATE>APRS,TCPIP*:}K1ABC>APRS,TCPIP,W1GATE*:!4903.50N/07201.75W-inner";
    EXPECT_TRUE(d.DecodePacketLine(line));
    EXPECT_EQ(line, "K1ABC>APRS,TCPIP,W1GATE*:!4903.50N/07201.75W-inner");
    EXPECT_EQ(d.packet().Source, "K1ABC");
    EXPECT_EQ(d.packet().DestPath, "APRS,TCPIP,W1GATE*");
    EXPECT_TRUE(d.packet().PositionValid);

    // Unwrapped once only; what is left after ":}" may be too short to count.
    std::string tiny = "W1GATE>APRS:}ab";
    // The counter below is still 1: this decoder counted only the first line, and the "ab" left
    // after unwrapping is too short to count.
    EXPECT_FALSE(d.DecodePacketLine(tiny));
    EXPECT_EQ(tiny, "ab");
    EXPECT_EQ(d.packet().PacketsReceived, 1);

    // The ":}" is looked for anywhere in the line, not only after the first ":".
    for (const auto &[wrapped, inner] : std::vector<std::pair<std::string, std::string>>{
             {"W1GATE>APRS::}K1ABC>APRS:>status", "K1ABC>APRS:>status"},
             {"N0CALL>APRS::KEPAPRS  :see :}W2XYZ>APRS:>there", "W2XYZ>APRS:>there"},
             {"N0CALL>APRS:>no inner packet: here", "N0CALL>APRS:>no inner packet: here"}}) {
        // A copy, because the call rewrites its argument.
        std::string text = wrapped;
        EXPECT_TRUE(d.DecodePacketLine(text)) << wrapped;
        EXPECT_EQ(text, inner);
        EXPECT_EQ(d.packet().TypeName, "Status Report") << wrapped;
    }
}

TEST(PacketLine, EveryLineStartsFromAClearedRecord)
{
    TracingDecoder d;
    ASSERT_TRUE(d.decode("K1ABC>APRS:!4903.50N/07201.75W_220/004g005t077"));
    ASSERT_TRUE(d.decode("W9ZZZ>APRS:=4903.50N/07201.75W>088/036/A=001234"));
    ASSERT_TRUE(d.decode("N0CALL>APRS:>just status"));
    const auto &p = d.packet();
    EXPECT_EQ(p.Source, "N0CALL");
    EXPECT_FALSE(p.PositionValid);
    // A cleared record has the symbol code "0", not an empty string.
    EXPECT_EQ(p.SymbolCode, "0");
    EXPECT_EQ(p.SymbolTable, "");
    EXPECT_EQ(p.WindDirection, "");
    EXPECT_EQ(p.Temperature, "");
    for (double value : {p.LatDegrees, p.LatMinutes, p.LatSeconds, p.LonDegrees, p.LonMinutes, p.LonSeconds,
                         p.Speed, p.Course, p.Altitude})
        EXPECT_EQ(value, 0);
}

TEST(PacketLine, TypeTableIgnoresCaseAndKnowsTenIdentifiers)
{
    PacketDecoder d;
    int known = 0;
    // c runs as an int so the loop can end at 256; the cast then hands every byte value, including
    // those above 127, to the lookup.
    for (int c = 0; c < 256; ++c)
        known += d.PacketTypeName(static_cast<char>(c)) != nullptr ? 1 : 0;
    EXPECT_EQ(known, 10);
    EXPECT_STREQ(d.PacketTypeName('`'), "MIC-E");
    EXPECT_STREQ(d.PacketTypeName('\''), "Current D700/D7 Mic-E");
    EXPECT_EQ(d.PacketTypeName('T'), nullptr);
}

} // namespace
} // namespace kepaprs::testing
