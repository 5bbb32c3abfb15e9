// The decoder allocates nothing per line once its working texts have grown: counted with a
// replaced global operator new, which is why this test is a program of its own.
#include "allocationcounter.h"
#include "decode/packetdecoder.h"
#include "wire/kiss.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DecoderAllocations, NoneInSteadyState)
{
    const std::vector<std::string> lines = {
        "K1ABC-9>APRS,WIDE1-1,WIDE2-2:!4903.50N/07201.75W-Test with a longer comment text",
        "W9ZZZ>APDR15,WIDE1-1*,WIDE2-1,qAR,N0CALL-10:=4237.14N/07120.83W>088/036/A=001234",
        "DL1ABC-7>T7SVVQ,WIDE1-1,qAR,N0CALL-10:`4-1l!Bk/`\"4)}_%",
        "N0CALL>APRS:$GPRMC,123519,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E*68",
        "N0CALL>APRS:;LEADER   *092345z4903.50N/07201.75W>088/036",
        "N0CALL>APRS:@092345z4903.50N/07201.75W_220/004g005t077r000p000P000h50b09900",
        "N0CALL>APRS::N0CALL-9 :message{1",
        "N0CALL>APRS:T#005,199,000,255,073,123,01101001",
        "N0CALL>APRS:!4903.50N/07201,75W-",
        "W1GATE>APRS,TCPIP*:}K1ABC>APRS,TCPIP,W1GATE*:>status",
    };
    kepaprs::PacketDecoder decoder;
    std::string traced;
    decoder.setTraceSink([&traced](std::string_view text) { traced.assign(text.substr(0, 8)); });
    for (const auto &line : lines)
        decoder.DecodePacketLine(std::string_view(line));
    const long before = kepaprs::testing::AllocationCount();
    for (int round = 0; round < 100; ++round)
        for (const auto &line : lines)
            decoder.DecodePacketLine(std::string_view(line));
    EXPECT_EQ(kepaprs::testing::AllocationCount() - before, 0);
}

TEST(DecoderAllocations, NoneInSteadyStateWithCompressedPositions)
{
    const std::vector<std::string> lines = {
        "K1ABC-9>APRS,WIDE1-1,WIDE2-2:!/5L!!<*e7>7P[Test with a longer comment text",
        "K1ABC>APRS:@092345z/5L!!<*e7OS]S",
        "OH2KKU-1>APRS,TCPIP*,qAC,FIRST:;SRAL HQ  *100927zS0%E/Th4_a  AKaupinmaenpolku9",
        "OH2KKU-1>APRS:)MOBIL!\\5L!!<*e79 sT",
        "OH2KKU-1>APRS:)AID #2!4903.50N/07201.75WA",
        "SV4IKL-2>APU25N:@011444z/:JF!T/W-_e!bg001t054r000p010P010h65b10073",
        "K1ABC>APRS:!/5L!~<*e7>7P[",
        "N0CALL>APRS:!4903.50N/07201.75W-",
    };
    kepaprs::PacketDecoder decoder;
    decoder.setCompressedPositions(true);
    for (const auto &line : lines)
        decoder.DecodePacketLine(std::string_view(line));
    const long before = kepaprs::testing::AllocationCount();
    for (int round = 0; round < 100; ++round)
        for (const auto &line : lines)
            decoder.DecodePacketLine(std::string_view(line));
    EXPECT_EQ(kepaprs::testing::AllocationCount() - before, 0);
}

TEST(DecoderAllocations, KissDeframerNoneInSteadyState)
{
    std::string frame = "\xC0";
    frame += '\0';
    for (const char c : std::string("APRS  "))
        frame += static_cast<char>(c << 1);
    frame += '\x60';
    for (const char c : std::string("N0CALL"))
        frame += static_cast<char>(c << 1);
    frame += '\x73';
    frame += "\x03\xF0!4903.50N/07201.75W-Test\xC0";
    kepaprs::Kiss kiss;
    const auto pass = [&] {
        for (int i = 0; i < 200; ++i) {
            kiss.KissAppend(frame);
            while (kiss.KissFrameStatus() == kepaprs::FrameStatus::Complete)
                kiss.KissNextFrame();
        }
    };
    pass();
    const long before = kepaprs::testing::AllocationCount();
    pass();
    EXPECT_EQ(kepaprs::testing::AllocationCount() - before, 0);
}

} // namespace
