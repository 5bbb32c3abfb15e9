/*
 * Builds and takes apart the byte-level serial link of one receiver family and its waypoint
 * records. encodeFrame wraps a packet id and payload in DLE framing with a checksum, and
 * FrameDecoder reverses it as a byte-at-a-time state machine that takes input in chunks of any
 * size, keeping partial frames in its members between calls. encodeWaypoint and decodeWaypoint map
 * a Waypoint to and from the little-endian record layout of each supported type, through the local
 * Writer and Reader helpers. Record positions travel as 32-bit semicircles; encodePosition alone
 * packs radians as doubles.
 */
#include "trakboxsim/garminprotocol.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

namespace trakboxsim::garmin {

// The id and the size byte are summed with the data, and the result is negated mod 256, so id +
// size + data + checksum adds up to zero mod 256. Example: id 10 and data {1, 2} sum to 15, giving
// 241.
std::uint8_t checksum(std::uint8_t id, std::span<const std::uint8_t> data)
{
    unsigned sum = id + static_cast<unsigned>(data.size());
    for (std::uint8_t b : data)
        sum += b;
    return static_cast<std::uint8_t>(-sum);
}

// Layout is DLE, id, size, data, checksum, DLE, ETX. Each DLE in size, data or checksum is
// doubled, so a lone DLE can only mark the frame's edges; the id is written as is, so an id of DLE
// or ETX would not decode in FrameDecoder's Id state.
std::vector<std::uint8_t> encodeFrame(std::uint8_t id, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> frame{Dle, id};
    auto put = [&frame](std::uint8_t b) {
        frame.push_back(b);
        if (b == Dle)
            frame.push_back(Dle);
    };
    put(static_cast<std::uint8_t>(data.size()));
    for (std::uint8_t b : data)
        put(b);
    put(checksum(id, data));
    frame.push_back(Dle);
    frame.push_back(Etx);
    return frame;
}

// Hands the half-read frame out with its error and resets to Idle with no pending escape, so the
// next DLE starts a fresh frame.
void FrameDecoder::fail(std::vector<FrameResult> &out, FrameError error)
{
    current_.error = error;
    out.push_back(std::move(current_));
    current_ = {};
    state_ = State::Idle;
    escaped_ = false;
}

// Works across calls: state_, escaped_, size_, checksum_ and current_ hold a frame split between
// chunks, so frames may arrive one byte at a time. Returns the frames completed in this chunk,
// good or flagged, in the order they ended.
std::vector<FrameResult> FrameDecoder::feed(std::span<const std::uint8_t> bytes)
{
    std::vector<FrameResult> out;
    for (std::uint8_t b : bytes) {
        // Only size, data and checksum are byte-stuffed; in them a DLE sets escaped_ and the next
        // byte decides, a second DLE standing for one literal DLE byte.
        bool escapedField = state_ == State::Size || state_ == State::Data || state_ == State::Checksum;
        if (escapedField && escaped_) {
            escaped_ = false;
            if (b != Dle) {
                fail(out, FrameError::BadEscape);
                // The lone DLE may well have been the start of the next frame.
                if (b != Etx) {
                    // fail() has just reset to Idle, so the stray byte is taken as the new frame's
                    // id, as the Id state would have taken it.
                    current_.id = b;
                    state_ = State::Size;
                }
                continue;
            }
        } else if (escapedField && b == Dle) {
            escaped_ = true;
            continue;
        }
        switch (state_) {
        case State::Idle:
            if (b == Dle)
                state_ = State::Id;
            break;
        case State::Id:
            // A repeated DLE stays in Id waiting for the id; DLE followed by ETX is a trailer, not
            // a start, and returns to Idle.
            if (b == Dle || b == Etx) {
                state_ = b == Dle ? State::Id : State::Idle;
                break;
            }
            current_.id = b;
            state_ = State::Size;
            break;
        case State::Size:
            size_ = b;
            current_.data.clear();
            // An empty payload skips Data, where no byte would ever reach the size check.
            state_ = size_ == 0 ? State::Checksum : State::Data;
            break;
        case State::Data:
            current_.data.push_back(b);
            // size_ counts unescaped bytes, so a doubled DLE counts once.
            if (current_.data.size() == size_)
                state_ = State::Checksum;
            break;
        case State::Checksum:
            checksum_ = b;
            state_ = State::TrailerDle;
            break;
        case State::TrailerDle:
            if (b != Dle) {
                fail(out, FrameError::BadTrailer);
                break;
            }
            state_ = State::TrailerEtx;
            break;
        case State::TrailerEtx:
            if (b != Etx) {
                fail(out, FrameError::BadTrailer);
                break;
            }
            // A checksum mismatch still yields the frame with its id and data, so callers can log
            // it and answer with a NAK.
            if (checksum(current_.id, current_.data) != checksum_)
                current_.error = FrameError::BadChecksum;
            out.push_back(std::move(current_));
            current_ = {};
            state_ = State::Idle;
            break;
        }
    }
    return out;
}

bool isWaypointType(int type)
{
    // Accepts 100 to 109 and 150 to 155 except 153, the types encodeWaypoint and decodeWaypoint
    // lay out.
    return (type >= 100 && type <= 109) || (type >= 150 && type <= 155 && type != 153);
}

std::int32_t degreesToSemicircles(double degrees)
{
    // 2^31 semicircles span 180 degrees, so 90 degrees gives 1073741824; +180 would give 2^31, one
    // past the int32 range, hence the clamp to 2147483647 before the cast.
    double s = std::round(degrees * (2147483648.0 / 180.0));
    return static_cast<std::int32_t>(std::clamp(s, -2147483648.0, 2147483647.0));
}

std::vector<std::uint8_t> encodePosition(double latitudeDegrees, double longitudeDegrees)
{
    // Unlike the records, this payload is latitude then longitude in radians as 8-byte IEEE
    // doubles, least significant byte first whatever the host order, 16 bytes in all.
    std::vector<std::uint8_t> out;
    for (const double degrees : {latitudeDegrees, longitudeDegrees}) {
        const double radians = degrees * std::numbers::pi / 180.0;
        const auto bits = std::bit_cast<std::uint64_t>(radians);
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return out;
}

double semicirclesToDegrees(std::int32_t semicircles)
{
    // Inverse of the scale above without rounding: 1073741824 comes back as 90.0.
    return semicircles * (180.0 / 2147483648.0);
}

namespace {

// Unknown altitudes, depths and distances are this large value in the float fields.
constexpr float Unset = 1.0e25f;

// Builds a record by offset: each write grows the buffer with zeros as needed, so fields can be
// set in any order and untouched gaps stay zero. Multi-byte values go out least significant byte
// first.
class Writer {
public:
    explicit Writer(std::size_t size = 0) : bytes_(size, 0) {}
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

    void u8(std::size_t at, std::uint8_t v) { ensure(at + 1)[at] = v; }
    void u16(std::size_t at, std::uint16_t v)
    {
        u8(at, static_cast<std::uint8_t>(v));
        u8(at + 1, static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::size_t at, std::uint32_t v)
    {
        u16(at, static_cast<std::uint16_t>(v));
        u16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
    void f32(std::size_t at, float v) { u32(at, std::bit_cast<std::uint32_t>(v)); }
    void position(std::size_t at, const Waypoint &w)
    {
        u32(at, static_cast<std::uint32_t>(degreesToSemicircles(w.latitude)));
        u32(at + 4, static_cast<std::uint32_t>(degreesToSemicircles(w.longitude)));
    }
    // Pads text to width with fill and cuts longer text at width; no terminator is added, so a
    // 6-character name fills all 6 bytes.
    void fixed(std::size_t at, std::size_t width, const std::string &text, std::uint8_t fill = 0)
    {
        ensure(at + width);
        for (std::size_t i = 0; i < width; ++i)
            bytes_[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : fill;
    }
    // Adds a zero-terminated string after whatever is already in the buffer, so the fixed part of
    // a variable record must be written first.
    void append(const std::string &text)
    {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
    }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> &ensure(std::size_t size)
    {
        if (bytes_.size() < size)
            bytes_.resize(size, 0);
        return bytes_;
    }
    std::vector<std::uint8_t> bytes_;
};

float altitudeField(const Waypoint &w)
{
    return w.altitude ? static_cast<float>(*w.altitude) : Unset;
}

// The 16-bit layouts get 0 for a missing altitude, and whole metres are clamped to the int16
// range, so 40000 m goes out as 32767.
std::int16_t altitude16(const Waypoint &w)
{
    double a = std::clamp(std::round(w.altitude.value_or(0.0)), -32768.0, 32767.0);
    return static_cast<std::int16_t>(a);
}

// Name at 0, position at 6, comment at 18: the prefix shared by the fixed 100-series layouts and
// the 151 family, read back at the same offsets by decodeWaypoint's default case.
void d100Part(Writer &out, const Waypoint &w, std::uint8_t fill)
{
    out.fixed(0, 6, w.name, fill);
    out.position(6, w);
    out.fixed(18, 40, w.comment, fill);
}

// Fills offsets 4 to 47 shared by 108 and 109; bytes 0 to 3 come from the caller, and the strings
// are appended after, at 48 for 108 and at 52 for 109 once its field at 48 is written.
void d108Common(Writer &out, const Waypoint &w)
{
    out.u16(4, 18);
    out.fixed(6, 6, {});
    out.fixed(12, 12, {}, 0xFF);
    out.position(24, w);
    out.f32(32, altitudeField(w));
    out.f32(36, Unset);
    out.f32(40, Unset);
    out.fixed(44, 2, {}, ' ');
    out.fixed(46, 2, {}, ' ');
}

// Types 151, 152, 154 and 155 share the 100-style prefix and a fixed block to 124 bytes; 154 adds
// a 16-bit field at 124 and 155 a further byte at 126, matching fixedSize's 126 and 127.
void d151Family(Writer &out, const Waypoint &w, int type, std::uint8_t fill)
{
    d100Part(out, w, fill);
    out.f32(58, 0.0f);
    out.fixed(62, 30, {}, ' ');
    out.fixed(92, 24, {}, ' ');
    out.fixed(116, 2, {}, ' ');
    out.u16(118, static_cast<std::uint16_t>(altitude16(w)));
    out.fixed(120, 2, {}, ' ');
    out.u8(122, 0);
    out.u8(123, type == 151 ? 2 : 4);
    if (type >= 154)
        out.u16(124, 18);
    if (type == 155)
        out.u8(126, 3);
}

// Reads little-endian fields from a record. Only fixed() and string() check bounds, so callers
// call has() first to cover every offset the other readers touch.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool has(std::size_t size) const { return bytes_.size() >= size; }
    std::uint16_t u16(std::size_t at) const
    {
        return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    std::uint32_t u32(std::size_t at) const
    {
        return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    }
    float f32(std::size_t at) const { return std::bit_cast<float>(u32(at)); }
    void position(std::size_t at, Waypoint &w) const
    {
        w.latitude = semicirclesToDegrees(static_cast<std::int32_t>(u32(at)));
        w.longitude = semicirclesToDegrees(static_cast<std::int32_t>(u32(at + 4)));
    }
    // Stops at the first zero, the width or the record's end, then drops trailing spaces, so
    // space-padded fields read back as written: "HOME  " gives "HOME". An all-space field gives an
    // empty string, since npos + 1 wraps to 0.
    std::string fixed(std::size_t at, std::size_t width) const
    {
        std::string text;
        for (std::size_t i = at; i < at + width && i < bytes_.size() && bytes_[i] != 0; ++i)
            text.push_back(static_cast<char>(bytes_[i]));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    // Reads a zero-terminated string at *at and moves past it; empty when it runs off the end.
    std::optional<std::string> string(std::size_t &at) const
    {
        std::string text;
        for (; at < bytes_.size(); ++at) {
            if (bytes_[at] == 0) {
                ++at;
                return text;
            }
            text.push_back(static_cast<char>(bytes_[at]));
        }
        return std::nullopt;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

std::optional<double> floatAltitude(float a)
{
    // Anything NaN, infinite or at least 1e24 in size counts as unknown, so Unset (1e25) reads
    // back as no altitude.
    if (!std::isfinite(a) || std::fabs(a) >= 1.0e24f)
        return std::nullopt;
    return a;
}

// Size of each layout's fixed part; 0 for 105, 106, 108, 109 and any unknown type, the first four
// ending in zero-terminated strings that grow the record through append.
std::size_t fixedSize(int type)
{
    switch (type) {
    case 100:
        return 58;
    case 101:
        return 63;
    case 102:
        return 64;
    case 103:
        return 60;
    case 104:
    case 107:
        return 65;
    case 150:
        return 115;
    case 151:
    case 152:
        return 124;
    case 154:
        return 126;
    case 155:
        return 127;
    default:
        return 0;
    }
}

} // namespace

// Starts from a zeroed buffer of the type's fixed size and writes each field at its offset. fill
// pads the name and comment in the fixed-width layouts; each type keeps only what its fields can
// hold, so 100 to 107 lose the altitude and 105 and 106 the comment too.
std::vector<std::uint8_t> encodeWaypoint(int type, const Waypoint &w, std::uint8_t fill)
{
    if (!isWaypointType(type))
        throw std::invalid_argument("no record layout for waypoint type " + std::to_string(type));
    Writer out(fixedSize(type));
    switch (type) {
    case 100:
    case 101:
    case 102:
    case 103:
    case 104:
    case 107:
        d100Part(out, w, fill);
        // 101, 102 and 104 carry a float at 58 and a further field at 62; 107's float sits at 60
        // instead.
        if (type == 101 || type == 102 || type == 104)
            out.f32(58, 0.0f);
        if (type == 101)
            out.u8(62, 18);
        if (type == 102 || type == 104)
            out.u16(62, 18);
        if (type == 104)
            out.u8(64, 3);
        if (type == 107)
            out.f32(60, 0.0f);
        break;
    case 105:
        // Position first, a 16-bit field at 8, then the name zero-terminated at 10, where
        // decodeWaypoint looks for it.
        out.position(0, w);
        out.u16(8, 18);
        out.append(w.name);
        break;
    case 106:
        // Bytes 0 to 13 stay zero; the position sits at 14 and the name follows at 24, then an
        // empty string.
        out.fixed(1, 13, {});
        out.position(14, w);
        out.u16(22, 18);
        out.append(w.name);
        out.append({});
        break;
    case 108:
    case 109:
        if (type == 108) {
            out.u8(0, 0);
            out.u8(1, 0xFF);
            out.u8(2, 0);
            out.u8(3, 0x60);
        } else {
            out.u8(0, 0x01);
            out.u8(1, 0);
            out.u8(2, 0x1F); // default colour, display option "symbol and name" (0) in bits 5-6
            out.u8(3, 0x70);
        }
        d108Common(out, w);
        if (type == 109)
            out.u32(48, 0xFFFFFFFF);
        out.append(w.name);
        out.append(w.comment);
        // Four empty strings close the record after the name and the comment.
        for (int i = 0; i < 4; ++i)
            out.append({});
        break;
    case 150:
        // 150 has its own order: name, a 2-byte pad, a byte at 8, position at 9, altitude at 17
        // and the comment at 75.
        out.fixed(0, 6, w.name, fill);
        out.fixed(6, 2, {}, ' ');
        out.u8(8, 4);
        out.position(9, w);
        out.u16(17, static_cast<std::uint16_t>(altitude16(w)));
        out.fixed(19, 24, {}, ' ');
        out.fixed(43, 2, {}, ' ');
        out.fixed(45, 30, {}, ' ');
        out.fixed(75, 40, w.comment, fill);
        break;
    default:
        d151Family(out, w, type, fill);
        break;
    }
    return out.take();
}

// Returns nullopt for an unknown type or a record too short for the fields it reads. Fixed layouts
// are checked once against fixedSize; variable ones against their first string offset, after which
// string() fails on a missing terminator.
std::optional<Waypoint> decodeWaypoint(int type, std::span<const std::uint8_t> record)
{
    if (!isWaypointType(type))
        return std::nullopt;
    Reader in(record);
    Waypoint w;
    switch (type) {
    case 105:
    case 106: {
        std::size_t position = type == 105 ? 0 : 14;
        std::size_t at = type == 105 ? 10 : 24;
        // at + 1 makes sure the string start exists; the position fields, at 0 to 7 for 105 and 14
        // to 21 for 106, lie before it.
        if (!in.has(at + 1))
            return std::nullopt;
        in.position(position, w);
        auto name = in.string(at);
        if (!name)
            return std::nullopt;
        w.name = *name;
        return w;
    }
    case 108:
    case 109: {
        std::size_t at = type == 108 ? 48 : 52;
        // Two bytes past at cover the two terminators at the least, so the position and altitude
        // below 48 are in range; the strings must still end inside the record.
        if (!in.has(at + 2))
            return std::nullopt;
        in.position(24, w);
        w.altitude = floatAltitude(in.f32(32));
        auto name = in.string(at);
        // The comment is read only when the name ended inside the record, and both must be
        // present.
        auto comment = name ? in.string(at) : std::nullopt;
        if (!comment)
            return std::nullopt;
        w.name = *name;
        w.comment = *comment;
        return w;
    }
    case 150:
        if (!in.has(fixedSize(type)))
            return std::nullopt;
        w.name = in.fixed(0, 6);
        in.position(9, w);
        // Read as a signed 16-bit value, so 0xFFFF gives -1 m; this layout has no unknown marker,
        // so the altitude is always set.
        w.altitude = static_cast<std::int16_t>(in.u16(17));
        w.comment = in.fixed(75, 40);
        return w;
    default:
        if (!in.has(fixedSize(type)))
            return std::nullopt;
        w.name = in.fixed(0, 6);
        in.position(6, w);
        w.comment = in.fixed(18, 40);
        // Only the 151 family carries an altitude; 100 to 107 leave it empty.
        if (type >= 151)
            w.altitude = static_cast<std::int16_t>(in.u16(118));
        return w;
    }
}

} // namespace trakboxsim::garmin
