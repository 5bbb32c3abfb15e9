#pragma once

#include "trakboxsim/waypoint.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The device side of the Garmin serial link: framing (L001) and waypoint records (D100 to D155).
namespace trakboxsim::garmin {

inline constexpr std::uint8_t Dle = 0x10;
inline constexpr std::uint8_t Etx = 0x03;

namespace pid {
inline constexpr std::uint8_t Ack = 6;
inline constexpr std::uint8_t CommandData = 10;
inline constexpr std::uint8_t TransferComplete = 12;
inline constexpr std::uint8_t PositionData = 17;
inline constexpr std::uint8_t Nak = 21;
inline constexpr std::uint8_t Records = 27;
inline constexpr std::uint8_t Waypoint = 35;
inline constexpr std::uint8_t ExtendedProductData = 248;
inline constexpr std::uint8_t ProtocolArray = 253;
inline constexpr std::uint8_t ProductRequest = 254;
inline constexpr std::uint8_t ProductData = 255;
} // namespace pid

inline constexpr std::uint16_t CommandTransferPosition = 2;
inline constexpr std::uint16_t CommandTransferWaypoints = 7;

struct Packet {
    std::uint8_t id = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const Packet &) const = default;
};

// Two's complement of the 8-bit sum of id, size and data.
std::uint8_t checksum(std::uint8_t id, std::span<const std::uint8_t> data);

// DLE id size data checksum DLE ETX, with 0x10 doubled in size, data and checksum.
std::vector<std::uint8_t> encodeFrame(std::uint8_t id, std::span<const std::uint8_t> data);

enum class FrameError {
    BadEscape,   // a single 0x10 inside the frame
    BadChecksum, // complete frame, sum not zero
    BadTrailer,  // no DLE ETX after the checksum
};

struct FrameResult {
    std::uint8_t id = 0;
    std::vector<std::uint8_t> data;
    std::optional<FrameError> error;
};

// Cuts frames out of a byte stream fed in arbitrary pieces; bytes between frames are skipped.
class FrameDecoder {
public:
    std::vector<FrameResult> feed(std::span<const std::uint8_t> bytes);

private:
    enum class State { Idle, Id, Size, Data, Checksum, TrailerDle, TrailerEtx };
    void fail(std::vector<FrameResult> &out, FrameError error);

    State state_ = State::Idle;
    bool escaped_ = false;
    std::uint8_t size_ = 0;
    std::uint8_t checksum_ = 0;
    FrameResult current_;
};

// Waypoint types with a record layout here: 100 to 109 and 150 to 155 except 153.
bool isWaypointType(int type);

std::int32_t degreesToSemicircles(double degrees);
double semicirclesToDegrees(std::int32_t semicircles);

// The record as a receiver of this type sends it; fixed-width name and comment fields are padded
// with fill (receivers use spaces). Throws std::invalid_argument for an unknown type.
std::vector<std::uint8_t> encodeWaypoint(int type, const Waypoint &waypoint, std::uint8_t fill = ' ');

// A D700 position record: latitude and longitude as little-endian doubles, in radians.
std::vector<std::uint8_t> encodePosition(double latitudeDegrees, double longitudeDegrees);

// Trailing spaces of fixed-width text are dropped. Empty when the record is too short for the type or the
// type is unknown. Altitude only for the types that carry one (D108, D109 and D150 to D155) and when it is
// not the "unknown" value.
std::optional<Waypoint> decodeWaypoint(int type, std::span<const std::uint8_t> record);

} // namespace trakboxsim::garmin
