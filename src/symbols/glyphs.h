#pragma once

#include "symbols/aprssymbol.h"

#include <span>

class QPainter;

namespace kepaprs::glyphs {

// A glyph and the function that draws it in a box of 16 by 16 units around (8, 8), within the disc
// of radius 8, with the painter's pen already in ink.
struct Drawing {
    Glyph glyph;
    void (*draw)(QPainter &painter);
};

// The drawings of each family (vehicleglyphs.cpp, placeglyphs.cpp).
extern const std::span<const Drawing> kVehicles;
extern const std::span<const Drawing> kPlaces;

// The pens and brushes the drawings share.
void Outline(QPainter &painter, double width = 1.3);
void Solid(QPainter &painter);
void Paper(QPainter &painter);
void Wheel(QPainter &painter, double x, double y, double radius = 1.6);

} // namespace kepaprs::glyphs
