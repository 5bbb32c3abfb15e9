/*
 * Implements the control's host-facing surface: properties over the TrakboxPrivate state, a
 * waypoint list that can be edited only in a nonzero mode, and saving and restoring of mode and
 * port mask as a byte stream or a property bag. Every Way* property and waypoint() goes through
 * TrakboxPrivate::read. That method takes the record at the clamped index and decodes it in one of
 * two ways. In mode 1 it reads it as an upload text. Otherwise it reads it as a record received
 * from the connected receiver, as a Magellan or a Garmin record according to receiverKind. Go only
 * raises the running flag; the work happens on the private timer's ticks.
 */
#include "trakboxprivate.h"

#include "garminrecords.h"
#include "magellanprotocol.h"
#include "waypointtext.h"

#include <QDataStream>
#include <QIODevice>

#include <cmath>

namespace trakbox {

namespace {

constexpr int kPeriodMs = 100;
constexpr quint32 kStreamVersion = 0x0300;
constexpr quint16 kVariantInt32 = 3;

} // namespace

Trakbox::Trakbox(QObject *parent) : Trakbox(kPeriodMs, parent) {}

// A period of zero or less falls back to kPeriodMs, so the timer and the serial line are never
// given a nonpositive period.
Trakbox::Trakbox(int periodMs, QObject *parent)
    : QObject(parent), d(std::make_unique<TrakboxPrivate>(*this, periodMs > 0 ? periodMs : kPeriodMs))
{
}

Trakbox::~Trakbox() = default;

int Trakbox::Mode() const
{
    return d->mode;
}

void Trakbox::setMode(int mode)
{
    // Upload texts and received records are read in different ways by read(), so any change of
    // mode drops the list. Setting the mode it already has keeps the list.
    if (mode != d->mode)
        d->waypoints.clear();
    d->mode = mode;
}

int Trakbox::ComMask() const
{
    return d->portMask;
}

void Trakbox::setComMask(int mask)
{
    // Only the low eight bits are kept, one per port from COM1 to COM8; 511 becomes 255.
    d->portMask = mask & 0xFF;
}

int Trakbox::WaypointIndex() const
{
    return d->waypointIndex;
}

void Trakbox::setWaypointIndex(int index)
{
    // The index is clamped to 0..size-1. On an empty list the upper bound is -1, and the outer max
    // turns that into 0. With three records, 5 gives 2.
    d->waypointIndex = std::max(0, std::min(index, static_cast<int>(d->waypoints.size()) - 1));
}

int Trakbox::WaypointCount() const
{
    return static_cast<int>(d->waypoints.size());
}

QString Trakbox::WayName() const
{
    return UpperAscii(d->read().name);
}

QString Trakbox::WayComment() const
{
    return UpperAscii(d->read().comment);
}

double Trakbox::WayLatitude() const
{
    return d->read().latitude;
}

double Trakbox::WayLongitude() const
{
    return d->read().longitude;
}

int Trakbox::WayAltitude() const
{
    return d->read().altitude;
}

bool Trakbox::WayHasAltitude() const
{
    return d->read().hasAltitude;
}

QString Trakbox::PortError() const
{
    return d->portError;
}

QString Trakbox::waypoint() const
{
    // All fields come from one read(), so they describe the same record. The format is six
    // decimals, then whole feet, then the upper-cased name and comment; -33.5 prints as
    // -33.500000.
    const TrakboxPrivate::Reading r = d->read();
    return QString::asprintf("%.6f,%.6f,%d,", r.latitude, r.longitude, r.altitude) + UpperAscii(r.name) +
           QLatin1Char(',') + UpperAscii(r.comment);
}

void Trakbox::AddWaypoint(const QString &waypoint)
{
    // Nothing happens in mode 0 or once kMaxWaypoints are held. A text is stored as Latin-1 bytes
    // cut to kMaxText bytes.
    if (d->mode == 0 || d->waypoints.size() >= TrakboxPrivate::kMaxWaypoints)
        return;
    d->waypoints.append(waypoint.toLatin1().left(TrakboxPrivate::kMaxText));
}

void Trakbox::RemoveWaypoint(const QString &waypoint)
{
    if (d->mode == 0)
        return;
    // The text is cut just as AddWaypoint cuts it, so a long text still matches what was stored.
    // The match is exact and case-sensitive, and only the first equal entry goes.
    const QByteArray text = waypoint.toLatin1().left(TrakboxPrivate::kMaxText);
    const qsizetype at = d->waypoints.indexOf(text);
    if (at < 0)
        return;
    d->waypoints.removeAt(at);
    // This keeps the index inside the shrunk list: with three entries and index 2, removing one
    // leaves index 1.
    if (d->waypointIndex >= d->waypoints.size())
        d->waypointIndex = std::max(0, d->waypointIndex - 1);
}

bool Trakbox::Busy() const
{
    // The control also counts as busy while a finished sequence is still counting through its
    // steps or a port is still open.
    return d->running || d->stepNumber != 0 || d->line.isOpen();
}

void Trakbox::Go()
{
    // This only raises the flag; the next tick starts at step 0 with the current port index. A Go
    // while the flag is already up changes nothing.
    d->running = true;
}

void Trakbox::setPortName(int comNumber, const QString &device)
{
    d->portNames.insert(comNumber, device);
}

void Trakbox::setPortNameResolver(std::function<QString(int comNumber)> resolver)
{
    d->resolver = std::move(resolver);
}

QByteArray Trakbox::saveToStream() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // The layout is little-endian: a 32-bit version, then a 16-bit type tag and a 32-bit value for
    // mode, then the same for mask. Mode 1 and mask 4 give 00030000 0300 01000000 0300 04000000.
    out << kStreamVersion << kVariantInt32 << qint32(d->mode) << kVariantInt32 << qint32(d->portMask);
    return bytes;
}

bool Trakbox::loadFromStream(const QByteArray &stream)
{
    QDataStream in(stream);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 version = 0;
    quint16 modeType = 0;
    quint16 maskType = 0;
    qint32 mode = 0;
    qint32 mask = 0;
    in >> version >> modeType >> mode >> maskType >> mask;
    // Input that is too short leaves the stream status not Ok. Such a stream, or one with another
    // version or tag, changes nothing.
    if (in.status() != QDataStream::Ok || version != kStreamVersion || modeType != kVariantInt32 ||
        maskType != kVariantInt32)
        return false;
    // Restored as a host would set them, through the properties.
    setMode(mode);
    setComMask(mask);
    return true;
}

QVariantMap Trakbox::saveToPropertyBag() const
{
    return {{QStringLiteral("Mode"), d->mode}, {QStringLiteral("ComMask"), d->portMask}};
}

void Trakbox::loadFromPropertyBag(const QVariantMap &bag)
{
    // An absent key keeps the current value. A present one goes through its setter, so a new mode
    // still empties the list and the mask is still cut to eight bits.
    if (bag.contains(QStringLiteral("Mode")))
        setMode(bag.value(QStringLiteral("Mode")).toInt());
    if (bag.contains(QStringLiteral("ComMask")))
        setComMask(bag.value(QStringLiteral("ComMask")).toInt());
}

TrakboxPrivate::Reading TrakboxPrivate::read() const
{
    Reading r;
    // An empty list yields a zeroed Reading with no altitude.
    if (waypoints.isEmpty())
        return r;
    const QByteArray &record =
        waypoints.at(std::clamp(waypointIndex, 0, static_cast<int>(waypoints.size()) - 1));
    if (mode == 1) {
        const WaypointText text = ReadWaypointText(View(record));
        r.name = text.name;
        r.comment = text.comment;
        r.latitude = text.latitude;
        r.longitude = text.longitude;
        // The feet of a text are truncated, so 120.9 reads as 120.
        r.altitude = WholeFeet(text.altitudeFeet);
        // An altitude counts as given only when the third field holds more than blanks and tabs.
        // "1,2,,A,B" and "1,2, ,A,B" have none; "1,2,0,A,B" has altitude 0.
        r.hasAltitude = !Trimmed(SplitFields(View(record))[2]).empty();
        return r;
    }
    // Received records give metres, or nothing when their kind carries no altitude.
    std::optional<double> metres;
    if (receiverKind == MagellanProtocol::kKind) {
        const MagellanWaypoint w = DecodeMagellanWaypoint(record);
        r.name = w.name;
        r.comment = w.comment;
        r.latitude = w.latitude;
        r.longitude = w.longitude;
        metres = w.altitudeMetres;
    } else {
        // A Garmin record keeps DLE, id and size before its data.
        const ReceivedWaypoint w = DecodeGarminWaypoint(receiverKind, record.mid(3));
        r.name = w.name;
        r.comment = w.comment;
        r.latitude = w.latitude;
        r.longitude = w.longitude;
        metres = w.altitudeMetres;
    }
    // Beyond ten thousand kilometres a number is no altitude but a marker or damage.
    if (metres && std::fabs(*metres) < 1.0e7) {
        // Metres are rounded half up to feet: 100 m gives 328.
        r.altitude = FeetFromMetres(*metres);
        r.hasAltitude = true;
    }
    return r;
}

} // namespace trakbox
