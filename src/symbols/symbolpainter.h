#pragma once

#include "symbols/aprssymbol.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace kepaprs {

// The ink every drawing is made of: dark enough to read on any station colour, which fade
// towards white with age.
inline constexpr QRgb kSymbolInk = qRgb(25, 25, 35);

// Paints `symbol` in a disc of `disc` filling the square `box`: the disc keeps the station's
// colour (and its fading) in sight, the drawing says what the station is. An invalid symbol
// paints the disc alone.
void PaintSymbol(QPainter &painter, const QRectF &box, AprsSymbol symbol, const QColor &disc);

} // namespace kepaprs
