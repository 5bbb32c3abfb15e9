#pragma once

#include <QByteArray>

namespace kepaprs {

// The server-side filter that passes what lies in a box: "#filter a/N/W/S/E", the north and
// south latitudes and the west and east longitudes in signed decimal degrees (negative south and
// west). A box whose west edge lies east of its east edge crosses the date line; the server knows
// no such box, so it gets two that meet at 180 degrees. The edges are rounded outwards to a
// thousandth of a degree, so the box holds at least what was asked, and kept on the earth.
QByteArray AreaFilterLine(double north, double west, double south, double east);

} // namespace kepaprs
