#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kepaprs {

// 1000 twips in pixels: the band kept below the grid, and the margin kept to the screen's height.
inline constexpr int kTwipsMargin = 67;

// Where a window goes: the top-left corner of its frame, and the size of what is inside the frame.
struct WindowPlace {
    QPoint topLeft;
    QSize size;
};

struct WindowPlaces {
    WindowPlace main;
    WindowPlace map;
};

// Where the main window and the map go the first time, on a screen whose free area is
// `available`: side by side on a landscape screen, the main window on the left and as tall as the
// screen less a margin; one above the other on a portrait screen. Neither covers the other, frames
// included, and both stay on the screen.
WindowPlaces FirstWindowPlaces(const QRect &available);

} // namespace kepaprs
