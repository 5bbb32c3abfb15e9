#include "garminrecords.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace trakbox {

namespace {

constexpr double kMetresPerFoot = 12 * 0.0254;
constexpr int kMaxData = 255; // the size byte of a packet

// A record under construction: zeroed, written at offsets.
class Record {
public:
    explicit Record(int size) : m_bytes(size, '\0') {}
    void u8(int at, unsigned value) { m_bytes[at] = static_cast<char>(value & 0xFF); }
    void u16(int at, unsigned value)
    {
        u8(at, value);
        u8(at + 1, value >> 8);
    }
    void u32(int at, std::uint32_t value)
    {
        u16(at, value & 0xFFFF);
        u16(at + 2, value >> 16);
    }
    void f32(int at, float value)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u32(at, bits);
    }
    void position(int at, const WaypointText &w)
    {
        u32(at, static_cast<std::uint32_t>(ToSemicircles(w.latitude)));
        u32(at + 4, static_cast<std::uint32_t>(ToSemicircles(w.longitude)));
    }
    // A fixed-width text: the text cut to the width, zeros after it.
    void text(int at, int width, const QByteArray &value)
    {
        std::memcpy(m_bytes.data() + at, value.constData(),
                    static_cast<std::size_t>(std::min<qsizetype>(width, value.size())));
    }
    void fill(int at, int width, char value)
    {
        std::memset(m_bytes.data() + at, value, static_cast<std::size_t>(width));
    }
    // Zero-terminated texts appended at the end.
    void append(const QByteArray &value)
    {
        m_bytes.append(value);
        m_bytes.append('\0');
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The field ends at 32767 m, about 107,500 ft, which a balloon passes: it is held at the end
// rather than wrapped round to a depth.
std::int16_t Metres16(double feet)
{
    return static_cast<std::int16_t>(std::clamp(std::trunc(feet * kMetresPerFoot), -32768.0, 32767.0));
}

// Nothing a text can say is too large for a double, but it can be for a float.
float MetresF32(double feet)
{
    return static_cast<float>(std::clamp(feet * kMetresPerFoot, -double(FLT_MAX), double(FLT_MAX)));
}

// D100 and the types that extend it.
Record D100Part(int size, const WaypointText &w)
{
    Record r(size);
    r.text(0, 6, w.name);
    r.position(6, w);
    r.text(18, 40, w.comment);
    return r;
}

// D151, D152, D154 and D155.
Record D15xPart(int size, unsigned recordClass, const WaypointText &w)
{
    Record r = D100Part(size, w);
    r.fill(62, 30, ' ');
    r.fill(92, 24, ' ');
    r.fill(116, 2, ' ');
    r.u16(118, static_cast<std::uint16_t>(Metres16(w.altitudeFeet)));
    r.fill(120, 2, ' ');
    r.u8(123, recordClass);
    return r;
}

// D108 and D109 share everything up to the state and country codes.
Record D108Part(int size, const WaypointText &w)
{
    Record r(size);
    r.u8(1, 0xFF);
    r.u8(3, 0x60);
    r.u16(4, 18);
    r.fill(12, 12, '\xFF');
    r.position(24, w);
    r.f32(32, MetresF32(w.altitudeFeet));
    r.fill(44, 4, ' ');
    return r;
}

// Name and comment with their terminators and four empty strings must fit the size byte; the
// comment gives way first, then the name.
void AppendNameAndComment(Record &r, int fixedSize, WaypointText w)
{
    const int room = kMaxData - fixedSize - 2 - 4;
    if (w.name.size() + w.comment.size() > room)
        w.comment.truncate(std::max<qsizetype>(0, room - w.name.size()));
    if (w.name.size() > room)
        w.name.truncate(room);
    r.append(w.name);
    r.append(w.comment);
    for (int i = 0; i < 4; ++i)
        r.append({});
}

std::uint32_t U32(const QByteArray &data, int at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

std::int16_t I16(const QByteArray &data, int at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return static_cast<std::int16_t>(static_cast<unsigned char>(data[at]) |
                                     (static_cast<unsigned char>(data[at + 1]) << 8));
}

float F32(const QByteArray &data, int at)
{
    const std::uint32_t bits = U32(data, at);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A fixed-width text up to its first zero, without the blanks that pad it.
QByteArray FixedText(const QByteArray &data, int at, int width)
{
    QByteArray text = data.mid(at, width);
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

// A zero-terminated text of at most 255 characters; `next` is set past its terminator.
QByteArray ZeroText(const QByteArray &data, int at, int *next = nullptr)
{
    QByteArray text;
    int i = at;
    while (i < data.size() && data[i] != '\0' && text.size() < 255)
        text.append(data[i++]);
    if (next != nullptr)
        *next = i + 1;
    return text;
}

} // namespace

std::int32_t ToSemicircles(double degrees)
{
    // Longitude 180 is 2^31 semicircles, one past the field's end: it becomes the last value the
    // field holds, a centimetre short, as does anything further out (held at either end).
    const double semicircles = std::trunc(degrees * 11930464.711111112 + 0.5);
    if (std::isnan(semicircles))
        return 0;
    return static_cast<std::int32_t>(std::clamp(semicircles, -2147483648.0, 2147483647.0));
}

double FromSemicircles(std::int32_t semicircles)
{
    return semicircles * 8.381903171539307e-08;
}

std::optional<QByteArray> EncodeGarminWaypoint(int type, const WaypointText &w)
{
    switch (type) {
    case 100:
        return D100Part(58, w).bytes();
    case 101: {
        Record r = D100Part(63, w);
        r.u8(62, 18);
        return r.bytes();
    }
    case 102: {
        Record r = D100Part(64, w);
        r.u16(62, 18);
        return r.bytes();
    }
    case 103:
        return D100Part(60, w).bytes();
    case 104: {
        Record r = D100Part(65, w);
        r.u16(62, 18);
        r.u8(64, 3);
        return r.bytes();
    }
    case 107:
        return D100Part(65, w).bytes();
    case 105: {
        Record r(10);
        r.position(0, w);
        r.u16(8, 18);
        r.append(w.name.left(kMaxData - 11));
        return r.bytes();
    }
    case 106: {
        Record r(24);
        r.position(14, w);
        r.u16(22, 18);
        r.append(w.name.left(kMaxData - 26));
        r.append({});
        return r.bytes();
    }
    case 108: {
        Record r = D108Part(48, w);
        AppendNameAndComment(r, 48, w);
        return r.bytes();
    }
    case 109: {
        Record r = D108Part(52, w);
        // Data type, user class, default colour with the display option in bits 5-6, attributes.
        r.u8(0, 0x01);
        r.u8(1, 0x00);
        r.u8(2, 0x1F);
        r.u8(3, 0x70);
        r.u32(48, 0xFFFFFFFF);
        AppendNameAndComment(r, 52, w);
        return r.bytes();
    }
    case 150: {
        Record r(115);
        r.text(0, 6, w.name);
        r.fill(6, 2, ' ');
        r.u8(8, 4);
        r.position(9, w);
        r.u16(17, static_cast<std::uint16_t>(Metres16(w.altitudeFeet)));
        r.fill(19, 24, ' ');
        r.fill(43, 2, ' ');
        r.fill(45, 30, ' ');
        r.text(75, 40, w.comment);
        return r.bytes();
    }
    case 151:
        return D15xPart(124, 2, w).bytes();
    case 152:
        return D15xPart(124, 4, w).bytes();
    case 154:
    case 155: {
        Record r = D15xPart(type == 154 ? 126 : 127, 4, w);
        r.u16(124, 18);
        if (type == 155)
            r.u8(126, 3);
        return r.bytes();
    }
    default:
        return std::nullopt;
    }
}

ReceivedWaypoint DecodeGarminWaypoint(int type, const QByteArray &data)
{
    ReceivedWaypoint w;
    const auto position = [&](int at) {
        w.latitude = FromSemicircles(static_cast<std::int32_t>(U32(data, at)));
        w.longitude = FromSemicircles(static_cast<std::int32_t>(U32(data, at + 4)));
    };
    switch (type) {
    case 100:
    case 101:
    case 102:
    case 103:
    case 104:
    case 107:
        w.name = FixedText(data, 0, 6);
        w.comment = FixedText(data, 18, 40);
        position(6);
        break;
    case 105:
        w.name = ZeroText(data, 10);
        position(0);
        break;
    case 106:
        w.name = ZeroText(data, 24);
        position(14);
        break;
    case 108:
    case 109: {
        int next = 0;
        w.name = ZeroText(data, type == 108 ? 48 : 52, &next);
        w.comment = ZeroText(data, next);
        position(24);
        // Receivers mark an unknown altitude with 1.0e25.
        if (const float metres = F32(data, 32); std::isfinite(metres) && std::fabs(metres) < 1.0e7f)
            w.altitudeMetres = metres;
        break;
    }
    case 150:
        w.name = FixedText(data, 0, 6);
        w.comment = FixedText(data, 75, 40);
        position(9);
        w.altitudeMetres = I16(data, 17);
        break;
    case 151:
    case 152:
    case 154:
    case 155:
        w.name = FixedText(data, 0, 6);
        w.comment = FixedText(data, 18, 40);
        position(6);
        w.altitudeMetres = I16(data, 118);
        break;
    default:
        break;
    }
    return w;
}

} // namespace trakbox
