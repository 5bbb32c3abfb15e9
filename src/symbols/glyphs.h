#pragma once

#include "symbols/aprssymbol.h"

class QPainter;

namespace kepaprs::glyphs {

// Each family draws its glyphs in a box of 16 by 16 units around (8, 8), within the disc of
// radius 8, with the painter's pen already in ink. Returns false for a glyph not its own.
bool DrawVehicle(QPainter &painter, Glyph glyph);
bool DrawPlace(QPainter &painter, Glyph glyph);

// The pens and brushes the drawings share.
void Outline(QPainter &painter, double width = 1.3);
void Solid(QPainter &painter);
void Paper(QPainter &painter);
void Wheel(QPainter &painter, double x, double y, double radius = 1.6);

} // namespace kepaprs::glyphs
