#pragma once

#include "waypointtext.h"

#include <QByteArray>

#include <optional>

namespace trakbox {

// Waypoint records of the receivers' waypoint data types (D100 to D109, D150 to D155 but D153),
// both ways. Positions are signed 32-bit semicircles, altitudes metres, numbers little-endian.
//
//   D100 58: name[6] lat lon 0000 comment[40]        D150 115: name[6] cc[2] class lat lon alt16
//   D101 63: D100 + dist(f) symbol(8)                          city[24] state[2] facility[30]
//   D102 64: D100 + dist(f) symbol(16)                         comment[40]
//   D103 60: D100 + symbol(8) display(8)             D151/D152 124: D100 + dist(f) facility[30]
//   D104 65: D100 + dist(f) symbol(16) display(8)              city[24] state[2] alt16 cc[2]
//   D107 65: D100 + symbol display dist(f) colour              spare class
//   D105: lat lon symbol(16) name\0                  D154 126: D152 + symbol(16)
//   D106: class subclass[13] lat lon symbol name\0 \0 D155 127: D154 + display(8)
//   D108: class colour display attr symbol subclass[18] lat lon alt(f) depth(f) dist(f)
//         state[2] cc[2] name\0 comment\0 facility\0 city\0 address\0 crossroad\0
//   D109: type(1) class colour(0x1F) attr(0x70) ... as D108 ... ete(32) name\0 ...

struct ReceivedWaypoint {
    QByteArray name;
    QByteArray comment;
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitudeMetres;
};

// The data part of a waypoint packet for a text; empty when the type has no layout.
std::optional<QByteArray> EncodeGarminWaypoint(int type, const WaypointText &waypoint);
// Reads the data part of a received waypoint packet.
ReceivedWaypoint DecodeGarminWaypoint(int type, const QByteArray &data);

std::int32_t ToSemicircles(double degrees);
double FromSemicircles(std::int32_t semicircles);

} // namespace trakbox
