#pragma once

#include "decode/coordinates.h"
#include "decode/packetdecoder.h"

#include <string>
#include <vector>

namespace kepaprs::testing {

// A decoder whose diagnostics are kept for the test to read.
struct TracingDecoder {
    PacketDecoder decoder;
    std::vector<std::string> traces;

    TracingDecoder()
    {
        decoder.setTraceSink([this](std::string_view text) { traces.emplace_back(text); });
    }
    bool decode(std::string line) { return decoder.DecodePacketLine(line); }
    const DecodedPacket &packet() const { return decoder.packet(); }
    double lat() const
    {
        return CoordinateToDecimal(packet().LatDegrees, packet().LatMinutes, packet().LatSeconds);
    }
    double lon() const
    {
        return CoordinateToDecimal(packet().LonDegrees, packet().LonMinutes, packet().LonSeconds);
    }
};

} // namespace kepaprs::testing
