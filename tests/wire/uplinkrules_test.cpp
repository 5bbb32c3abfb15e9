#include "wire/uplinkrules.h"

#include <gtest/gtest.h>

#include <string>

namespace kepaprs {
namespace {

using namespace std::string_literals;

TEST(UplinkRules, LinesAreCutAtTheirFirstBreak)
{
    const struct {
        std::string line;
        std::string cut;
    } cases[] = {
        {"N0CALL>APRS:>plain", "N0CALL>APRS:>plain"},
        {"N0CALL>APRS:x\rEVIL>APRS,TCPIP*:>forged", "N0CALL>APRS:x"},
        {"N0CALL>APRS:x\nEVIL>APRS:>forged", "N0CALL>APRS:x"},
        {"N0CALL>APRS:x\0EVIL>APRS:>forged"s, "N0CALL>APRS:x"},
        {"\r\n", ""},
    };
    for (const auto &c : cases) {
        std::string line = c.line;
        CutAtLineBreak(line);
        EXPECT_EQ(line, c.cut);
    }
}

TEST(UplinkRules, OnlyWellFormedPacketsArePackets)
{
    const struct {
        std::string line;
        bool packet;
    } cases[] = {
        {"N0CALL-9>APRS,WIDE1-1,WIDE2-2*:!4903.50N/07201.75W-", true},
        {"N0CALL>APRS,TCPIP*,qAC,T2TEST:>status", true},
        {"A>B:x", true},
        {"N0CALL>APRS:", false},        // no payload
        {">APRS:>x", false},            // no source
        {"N0CALL:>x", false},           // no destination
        {"N0CALL>:>x", false},          // empty destination
        {"N0CALL>APRS,:>x", false},     // empty path element
        {"n0call>APRS:>x", false},      // lower-case source
        {"N0CALL 9>APRS:>x", false},    // space in the source
        {"TOOLONGCALL>APRS:>x", false}, // ten characters
        {"N0CALL>APRS WIDE:>x", false}, // space in the header
        {"#filter r/0/0/1", false},     // a comment line
        {"user W1AW pass 25988 vers x 1.0", false},
        {"$GPRMC,123519,A,4807.038,N", false}, // a raw sentence
        {"N0CALL>APRS:x\rEVIL>APRS:>y", false},
        {"N0CALL>APRS:" + std::string(600, 'x'), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsPacket(c.line), c.packet) << c.line;
}

TEST(UplinkRules, WhatWasHeardOnTheAirIsGatedOnlyWithoutTheStopWords)
{
    const struct {
        std::string line;
        bool gate;
    } cases[] = {
        {"N0CALL>APRS,WIDE1-1:>heard", true},
        {"N0CALL>APRS,TCPIP*:>from the internet", false},
        {"N0CALL>APRS,TCPXX*:>from the internet", false},
        {"N0CALL>APRS,NOGATE:>keep me off", false},
        {"N0CALL>APRS,WIDE1-1,RFONLY:>keep me off", false},
        {"N0CALL>APRS,rfonly:>any case", false},
        {"N0CALL>APRS,NOGATEX:>only whole elements count", true},
        {"N0CALL>APRS:>TCPIP in the payload is nothing", true},
        {"IGATE>APRS,WIDE2-1:}N0CALL>APRS,TCPIP,IGATE*:>third party", false},
        {"IGATE>APRS,WIDE2-1:}N0CALL>APRS,WIDE1-1:>third party", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MayGateFromRadio(c.line), c.gate) << c.line;
        EXPECT_EQ(ModeFor(c.line, Sender::Radio), c.gate ? ForwardMode::Both : ForwardMode::ClientsOnly)
            << c.line;
    }
}

TEST(UplinkRules, PasscodesAreTheServersOwn)
{
    EXPECT_EQ(Passcode("W1AW"), 25988);
    EXPECT_EQ(Passcode("N0CALL"), 13023);
    // The SSID and the case do not count.
    EXPECT_EQ(Passcode("n0call-9"), 13023);
    EXPECT_TRUE(PasscodeMatches("W1AW-5", "25988"));
    for (const char *wrong : {"25989", "-1", "", "025988x", "2598800000"})
        EXPECT_FALSE(PasscodeMatches("W1AW", wrong)) << wrong;
    EXPECT_FALSE(PasscodeMatches("", "29666"));
}

TEST(UplinkRules, OnlyThoseWhoVouchForALineSendItUp)
{
    const std::string packet = "N0CALL>APRS:>hello";
    EXPECT_TRUE(MayGoUp(packet, Sender::User));
    EXPECT_TRUE(MayGoUp(packet, Sender::Verified));
    EXPECT_TRUE(MayGoUp(packet, Sender::Radio));
    EXPECT_FALSE(MayGoUp(packet, Sender::Unverified));
    EXPECT_EQ(ModeFor(packet, Sender::Unverified), ForwardMode::ClientsOnly);
    // What the internet server sent never goes back to it.
    EXPECT_FALSE(MayGoUp(packet, Sender::Server));
    EXPECT_EQ(ModeFor(packet, Sender::Server), ForwardMode::ClientsOnly);
    // Not a packet: nobody sends it up.
    EXPECT_FALSE(MayGoUp("#filter r/0/0/1", Sender::Verified));
    EXPECT_TRUE(IsLoginLine("USER W1AW pass 25988"));
    EXPECT_FALSE(IsLoginLine("user"));
}

} // namespace
} // namespace kepaprs
