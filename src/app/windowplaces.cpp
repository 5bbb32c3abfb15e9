#include "app/windowplaces.h"

#include <algorithm>

namespace kepaprs {

namespace {

// What a window manager's frame usually adds: borders left and right, a title bar and a border.
constexpr int kFrameWidth = 10;
constexpr int kFrameHeight = 40;
constexpr int kWidestMain = 1200;
// The main window's share of the screen; the map has the rest.
constexpr double kMainShare = 0.55;

} // namespace

WindowPlaces FirstWindowPlaces(const QRect &available)
{
    const int width = available.width();
    const int height = available.height();
    WindowPlaces places;
    if (width >= height) {
        const int mainFrame = std::min(static_cast<int>(width * kMainShare), kWidestMain + kFrameWidth);
        const int tall = std::max(1, std::min(height - kTwipsMargin, height - kFrameHeight));
        places.main = {available.topLeft(), QSize(mainFrame - kFrameWidth, tall)};
        places.map = {available.topLeft() + QPoint(mainFrame, 0),
                      QSize(width - mainFrame - kFrameWidth, tall)};
    } else {
        const int mainFrame = static_cast<int>(height * kMainShare);
        places.main = {available.topLeft(), QSize(width - kFrameWidth, mainFrame - kFrameHeight)};
        places.map = {available.topLeft() + QPoint(0, mainFrame),
                      QSize(width - kFrameWidth, height - mainFrame - kFrameHeight)};
    }
    return places;
}

} // namespace kepaprs
