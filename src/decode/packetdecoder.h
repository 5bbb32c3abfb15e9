#pragma once

#include "decodedpacket.h"
#include "fault.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kepaprs {

// The one decoder of the program: turns a monitor line ("SRC>DEST,PATH:payload") into the single
// DecodedPacket record, which the caller reads right after each call.
//
// Lines are 8-bit text, one character per byte. A line that cannot be decoded is not an error: the
// result is false. Where the decoding of a line runs into a fault (a column range that cannot be
// taken, a number that overflows), the line ends there: fields already written keep their values,
// PositionValid stays false, and a diagnostic goes to DebugTrace.
class PacketDecoder {
public:
    using TraceSink = std::function<void(std::string_view)>;

    PacketDecoder();

    // Builds the table of the data-type identifiers taken and their names, and clears the record;
    // always true. The constructor already did it.
    bool InitPacketDecoder();

    // Decodes one line. An encapsulated packet (":}" in the line) is replaced by the inner packet,
    // so the caller's line holds what was decoded.
    bool DecodePacketLine(std::string &line);
    // The same for a line the caller keeps unchanged.
    bool DecodePacketLine(std::string_view line);

    void ClearDecodedPacket();

    const DecodedPacket &packet() const { return m_packet; }

    // The type name of a data-type identifier, or nullptr when the identifier is not accepted.
    const char *PacketTypeName(char identifier) const;

    // Compressed positions, and items (")"), are decoded only while this is on; off, they are
    // rejected as they always were. InitPacketDecoder leaves it as it is.
    void setCompressedPositions(bool on) { m_compressedPositions = on; }
    bool compressedPositions() const { return m_compressedPositions; }

    // Reads DDMM.hhN / DDDMM.hhW (any width of degrees) into the record's triple of the axis that
    // the last character names, and returns the signed degrees stored (0 for any other last
    // character). A text without a "." where minutes could stand is a fault: see lastFault().
    double ParseCoordinate(std::string_view text);

    // The fault left by the last ParseCoordinate called from outside a line.
    Fault lastFault() const { return m_fault; }

    // Receives the diagnostics; without a sink they are discarded.
    void setTraceSink(TraceSink sink) { m_traceSink = std::move(sink); }
    void DebugTrace(std::string_view text);

private:
    // PacketTypeName's name with its length; data() is nullptr when the identifier is not accepted.
    std::string_view typeName(char identifier) const;
    bool decodeLine(std::string_view line, std::size_t &innerStart);
    bool DecodePayload(std::string_view payload);
    bool dispatch(std::string_view payload);

    // position.cpp
    bool DecodePosition(std::string_view payload);
    bool DecodeObject(std::string_view payload);
    bool DecodeItem(std::string_view payload);
    void DecodeWeather(std::string_view tail);
    // The weather's temperature: the three characters after the first "t" of `tail`, if any.
    void readTemperature(std::string_view tail);
    bool readPosition(std::string_view payload);
    bool readObject(std::string_view payload);
    bool readItem(std::string_view payload);
    bool bothPositive(std::string_view lat, std::string_view lon);
    bool storePosition(std::string_view lat, std::string_view table, std::string_view lon,
                       std::string_view code);
    bool positionFault(bool result);

    // compressed.cpp
    struct CompressedFix;
    // Whether the position is compressed and to be read so; off, it only notes the packet skipped one.
    bool startsCompressed(std::string_view position);
    // Stores the compressed position that `block` starts with, the name (an object's or an
    // item's) becoming the source; false, with nothing written, when it is not one.
    bool readCompressed(std::string_view block, std::optional<std::string_view> name = std::nullopt);
    void storeCompressed(const CompressedFix &fix, std::string_view tail);

    // mice.cpp
    struct MicEFlags;
    bool DecodeMicE(std::string_view payload);
    void splitMicEDestination();
    bool readMicELatitude(MicEFlags &flags);
    bool readMicELongitude(std::string_view payload, const MicEFlags &flags, double &degrees);
    bool readMicEMotion(std::string_view payload);
    bool readMicEAltitude(std::string_view payload);

    // nmea.cpp
    bool DecodeNmea(std::string_view payload);

    // Numeric value of a text; an overflow sets the fault.
    double number(std::string_view text);
    // ParseCoordinate's storing, once the numbers are read.
    double storeCoordinate(std::string_view text, double degrees, double minutes, double hundredths);
    void traceFault(std::string_view prefix, std::string_view payload);

    DecodedPacket m_packet;
    Fault m_fault;
    std::array<std::string_view, 256> m_typeTable{}; // names are literals: data() ends in NUL
    bool m_compressedPositions = false;
    TraceSink m_traceSink;
    // Working texts kept between lines so that steady decoding allocates nothing.
    std::string m_work;
    std::string m_latText;
    std::string m_lonText;
    std::string m_trace;
};

} // namespace kepaprs
