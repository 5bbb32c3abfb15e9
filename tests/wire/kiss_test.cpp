#include "decode/packetdecoder.h"
#include "wire/kiss.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

const char kFend = static_cast<char>(Kiss::FEND);

// A 7-byte AX.25 address: callsign shifted left, SSID byte with the extension bit on the last.
std::string address(const std::string &call, int ssid, bool last)
{
    std::string out;
    for (std::size_t i = 0; i < 6; ++i)
        out += static_cast<char>((i < call.size() ? call[i] : ' ') << 1);
    out += static_cast<char>(0x60 | (ssid << 1) | (last ? 1 : 0));
    return out;
}

// A digipeater of the path; `repeated` sets its has-been-repeated bit.
struct Digi {
    std::string call;
    int ssid = 0;
    bool repeated = false;
};

std::string uiFrame(const std::string &info, const std::vector<Digi> &digis = {}, int sourceSsid = 9)
{
    std::string frame = address("APRS", 0, false) + address("N0CALL", sourceSsid, digis.empty());
    for (std::size_t i = 0; i < digis.size(); ++i) {
        std::string digi = address(digis[i].call, digis[i].ssid, i + 1 == digis.size());
        if (digis[i].repeated)
            digi.back() = static_cast<char>(digi.back() | 0x80);
        frame += digi;
    }
    return frame + "\x03\xF0" + info;
}

std::string escaped(const std::string &frame)
{
    std::string out;
    for (const char c : frame) {
        if (c == kFend)
            out += "\xDB\xDC";
        else if (c == '\xDB')
            out += "\xDB\xDD";
        else
            out += c;
    }
    return out;
}

std::string kissFrame(const std::string &ax25)
{
    return kFend + std::string(1, '\0') + escaped(ax25) + kFend;
}

std::vector<std::string> drain(Kiss &kiss)
{
    std::vector<std::string> lines;
    while (kiss.KissFrameStatus() == FrameStatus::Complete)
        lines.push_back(kiss.KissNextFrame());
    return lines;
}

const std::string kInfo = "!4903.50N/07201.75W-Test";

TEST(Kiss, UiFrameBecomesAMonitorLineWithItsPath)
{
    // The gate rules read the path: every digipeater is kept, the "*" after the last one that
    // repeated the frame (an earlier one's bit says nothing more).
    const struct {
        std::vector<Digi> digis;
        std::string header;
    } cases[] = {
        {{}, "N0CALL-9>APRS"},
        {{{"WIDE1", 1}, {"WIDE2", 2}}, "N0CALL-9>APRS,WIDE1-1,WIDE2-2"},
        {{{"WIDE1", 0, true}, {"WIDE2", 1}}, "N0CALL-9>APRS,WIDE1*,WIDE2-1"},
        {{{"K1ABC", 3, true}, {"WIDE2", 0, true}, {"NOGATE", 0}}, "N0CALL-9>APRS,K1ABC-3,WIDE2*,NOGATE"},
        {{{"TCPIP", 0, true}}, "N0CALL-9>APRS,TCPIP*"},
        {{{"D1"}, {"D2"}, {"D3"}, {"D4"}, {"D5"}, {"D6"}, {"D7"}, {"D8"}},
         "N0CALL-9>APRS,D1,D2,D3,D4,D5,D6,D7,D8"},
    };
    for (const auto &c : cases) {
        Kiss kiss;
        kiss.KissAppend(kissFrame(uiFrame(kInfo, c.digis)));
        EXPECT_EQ(drain(kiss), std::vector<std::string>{c.header + ":" + kInfo});
    }
}

TEST(Kiss, AnAddressFieldThatIsNoPathMakesNoLine)
{
    // Nine digipeaters, an address field ending inside an address (an odd byte in a callsign) or
    // at the destination, a callsign that is not letters and digits: no line at all, so no packet
    // goes on with part of its path missing.
    std::string odd = uiFrame(kInfo, {{"WIDE1", 1}});
    odd[15] = static_cast<char>(odd[15] | 1);
    std::string destinationOnly = uiFrame(kInfo);
    destinationOnly[6] = static_cast<char>(destinationOnly[6] | 1);
    // A source "N0>X:" would read as a packet from N0 to X with no path at all.
    std::string reshaped = uiFrame(kInfo, {{"NOGATE"}});
    reshaped[9] = '>' << 1;
    reshaped[11] = ':' << 1;
    for (const std::string &frame :
         {uiFrame(kInfo, {{"D1"}, {"D2"}, {"D3"}, {"D4"}, {"D5"}, {"D6"}, {"D7"}, {"D8"}, {"D9"}}), odd,
          destinationOnly, reshaped}) {
        Kiss kiss;
        kiss.KissAppend(kissFrame(frame));
        EXPECT_EQ(drain(kiss), std::vector<std::string>{""});
    }
}

TEST(Kiss, SsidsInDecimalAndNoneForZero)
{
    for (const auto &[ssid, call] :
         std::vector<std::pair<int, std::string>>{{0, "N0CALL"}, {1, "N0CALL-1"}, {15, "N0CALL-15"}}) {
        for (bool viaDigi : {false, true}) { // the source is the last address, or not
            Kiss kiss;
            kiss.KissAppend(kissFrame(
                uiFrame(">hi", viaDigi ? std::vector<Digi>{{"WIDE1"}} : std::vector<Digi>{}, ssid)));
            EXPECT_EQ(kiss.KissNextFrame(), call + (viaDigi ? ">APRS,WIDE1:>hi" : ">APRS:>hi"));
        }
    }
}

TEST(Kiss, FrameSplitOverReadsAndBackToBackFrames)
{
    Kiss kiss;
    const std::string stream = kissFrame(uiFrame(kInfo)) + kissFrame(uiFrame(">second")).substr(1);
    kiss.KissAppend(stream.substr(0, 10));
    EXPECT_FALSE(kiss.KissFrameStatus() == FrameStatus::Complete);
    EXPECT_EQ(kiss.KissNextFrame(), "");
    kiss.KissAppend(stream.substr(10));
    EXPECT_EQ(drain(kiss), (std::vector<std::string>{"N0CALL-9>APRS:" + kInfo, "N0CALL-9>APRS:>second"}));
    EXPECT_EQ(kiss.bufferedBytes(), 1U); // the closing FEND opens the next frame

    // The closing FEND left in front and the next opening one: one empty frame between.
    kiss.KissAppend(kissFrame(uiFrame(">third")));
    EXPECT_EQ(drain(kiss), (std::vector<std::string>{"", "N0CALL-9>APRS:>third"}));
}

TEST(Kiss, EscapesAndControlBytesInTheInfoField)
{
    Kiss kiss;
    kiss.KissAppend(kissFrame(uiFrame(std::string(">a") + kFend + "b\xDB" + "c\r\n")));
    EXPECT_EQ(kiss.KissNextFrame(), std::string("N0CALL-9>APRS:>a") + kFend + "b\xDB" + "c");
    // Bytes from 28 up stay: Mic-E uses them.
    kiss.KissAppend(kissFrame(uiFrame(std::string("`\x1c\x1b") + "x")).substr(1));
    EXPECT_EQ(kiss.KissNextFrame(), "N0CALL-9>APRS:`\x1cx");
}

TEST(Kiss, ShortAndForeignFrames)
{
    Kiss kiss;
    kiss.KissAppend(kFend + std::string("\0short", 6) + kFend);
    EXPECT_EQ(kiss.KissNextFrame(), "");
    // A command byte other than 0 is read as part of the address: a garbled line.
    std::string other = kissFrame(uiFrame(">x")).substr(1);
    other[0] = '\x10';
    kiss.KissAppend(other);
    const auto line = kiss.KissNextFrame();
    EXPECT_NE(line, "N0CALL-9>APRS:>x");
    PacketDecoder decoder;
    EXPECT_FALSE(decoder.DecodePacketLine(std::string_view(line)) && decoder.packet().Source == "N0CALL-9");
}

TEST(Kiss, TextBeforeTheFirstFendIsNoFrame)
{
    // A TNC answering the text-mode set-up it was sent before KISS mode was chosen.
    Kiss kiss;
    kiss.KissAppend("\r\ncmd:\r\ncmd:\r\ncmd:\r\ncmd:" + kissFrame(uiFrame(kInfo)));
    auto lines = drain(kiss);
    std::erase(lines, std::string());
    EXPECT_EQ(lines, std::vector<std::string>{"N0CALL-9>APRS:" + kInfo});
}

TEST(Kiss, BufferStaysBoundedWithoutFend)
{
    Kiss kiss;
    const std::string noise(4096, 'x');
    for (int i = 0; i < 40; ++i)
        kiss.KissAppend(noise);
    EXPECT_LE(kiss.bufferedBytes(), Kiss::kBufferLimit);
    // An opening FEND followed by endless bytes is bounded the same way, keeping the FEND.
    kiss.KissAppend(std::string(1, kFend));
    for (int i = 0; i < 40; ++i)
        kiss.KissAppend(noise);
    EXPECT_LE(kiss.bufferedBytes(), Kiss::kBufferLimit);
    // And decoding goes on with the next frame.
    kiss.KissAppend(kissFrame(uiFrame(kInfo)));
    const auto lines = drain(kiss);
    EXPECT_EQ(lines.back(), "N0CALL-9>APRS:" + kInfo);
}

TEST(Kiss, NoiseBeforeTheFirstFendGoesPastTheBound)
{
    Kiss kiss;
    kiss.KissAppend(std::string(Kiss::kBufferLimit + 10, 'x') + kissFrame(uiFrame(kInfo)));
    EXPECT_LE(kiss.bufferedBytes(), kissFrame(uiFrame(kInfo)).size());
    EXPECT_EQ(drain(kiss), std::vector<std::string>{"N0CALL-9>APRS:" + kInfo});
}

TEST(Kiss, CompleteFramesAreNeverDroppedForTheBound)
{
    Kiss kiss;
    std::string stream;
    for (int i = 0; i < 3000; ++i)
        stream += kissFrame(uiFrame(">frame " + std::to_string(i)));
    ASSERT_GT(stream.size(), Kiss::kBufferLimit);
    kiss.KissAppend(stream + std::string(Kiss::kBufferLimit + 1, 'x'));
    auto lines = drain(kiss);
    std::erase(lines, std::string());
    ASSERT_EQ(lines.size(), 3000U);
    EXPECT_EQ(lines.back(), "N0CALL-9>APRS:>frame 2999");
}

// Bytes a real KISS TNC sent on its pseudo-terminal (see fixtures/README).
TEST(Kiss, CapturedTncStream)
{
    std::ifstream file(KEPAPRS_FIXTURES "/tnc-capture.kiss", std::ios::binary);
    ASSERT_TRUE(file) << "missing fixture";
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::ifstream expected(KEPAPRS_FIXTURES "/tnc-capture.lines", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(expected, line);)
        lines.push_back(line);
    Kiss kiss;
    std::vector<std::string> decoded;
    for (std::size_t i = 0; i < bytes.size(); i += 7) { // as small serial reads
        kiss.KissAppend(std::string_view(bytes).substr(i, 7));
        for (const auto &line : drain(kiss))
            if (!line.empty())
                decoded.push_back(line);
    }
    EXPECT_EQ(decoded, lines);
}

} // namespace
} // namespace kepaprs
