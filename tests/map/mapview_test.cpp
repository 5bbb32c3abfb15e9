/*
 * Checks how MapView converts between latitude/longitude and screen pixels. The view is built from
 * a window size, a centre and a zoom level. Each test drives it through toScreen/toGeo,
 * zoomAround, panBy, fit or shiftsFor and compares the resulting positions in pixels or world
 * units. Longitude wraps as the view pans east or west, so copies of the world repeat side by
 * side. NearestCopyX and the shiftsFor cases pin down which copy a position belongs to.
 */
#include "map/mapview.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kepaprs {
namespace {

// Where a place shows on the copy of the world nearest the middle of the window.
double NearestCopyX(const MapView &view, GeoPoint place)
{
    const double x = view.toScreen(place).x();
    // Subtracts whole worlds until x lies within half a world of the window's middle. With an
    // 800-pixel window and a 2048-pixel world, x = 2548 gives round((2548 - 400) / 2048) = 1, so
    // the copy at 500 is returned.
    return x - std::round((x - view.size().width() / 2.0) / view.worldSize()) * view.worldSize();
}

TEST(MapView, ProjectsThroughTheCentreAndBack)
{
    const MapView view(QSize(800, 600), {-33.86, 151.2}, 10);
    const QPointF centre = view.toScreen({-33.86, 151.2});
    EXPECT_NEAR(centre.x(), 400, 1e-6);
    EXPECT_NEAR(centre.y(), 300, 1e-6);
    const GeoPoint back = view.toGeo(QPointF(123.5, 456.25));
    const QPointF again = view.toScreen(back);
    EXPECT_NEAR(again.x(), 123.5, 1e-6);
    EXPECT_NEAR(again.y(), 456.25, 1e-6);
    // North is up and east is right.
    EXPECT_LT(view.toScreen({-33.0, 151.2}).y(), 300);
    EXPECT_GT(view.toScreen({-33.86, 152.0}).x(), 400);
}

TEST(MapView, ZoomKeepsThePlaceUnderThePointer)
{
    MapView view(QSize(800, 600), {48.85, 2.35}, 6);
    const QPointF pointer(620, 110);
    const GeoPoint before = view.toGeo(pointer);
    // The second argument is added to the zoom level here: 6 + 1.5 = 7.5.
    view.zoomAround(pointer, 1.5);
    EXPECT_DOUBLE_EQ(view.zoom(), 7.5);
    const QPointF after = view.toScreen(before);
    EXPECT_NEAR(after.x(), pointer.x(), 1e-6);
    EXPECT_NEAR(after.y(), pointer.y(), 1e-6);
    view.zoomAround(pointer, 100);
    EXPECT_DOUBLE_EQ(view.zoom(), MapView::kMaxZoom);
}

TEST(MapView, PanMovesTheContentWithTheDrag)
{
    MapView view(QSize(800, 600), {0, 0}, 4);
    const QPointF before = view.toScreen({10, 10});
    // A drag of 30 right and 20 up moves every place on screen by exactly that amount, so the map
    // follows the pointer.
    view.panBy(QPointF(30, -20));
    const QPointF after = view.toScreen({10, 10});
    EXPECT_NEAR(after.x() - before.x(), 30, 1e-6);
    EXPECT_NEAR(after.y() - before.y(), -20, 1e-6);
}

TEST(MapView, FitShowsTheWholeBox)
{
    MapView view(QSize(800, 600), {0, 0}, 1);
    view.fit({-30, 140}, {-40, 155});
    for (const GeoPoint corner : {GeoPoint{-30, 140}, GeoPoint{-40, 155}}) {
        const QPointF p = view.toScreen(corner);
        // The bounds leave a 32-pixel margin on every side of the 800 by 600 window, with 0.1
        // pixel of slack.
        EXPECT_GE(p.x(), 31.9);
        EXPECT_LE(p.x(), 768.1);
        EXPECT_GE(p.y(), 31.9);
        EXPECT_LE(p.y(), 568.1);
    }
    // A single station is centred at the zoom in use, not at an infinite one.
    const double zoom = view.zoom();
    view.fit({-33.86, 151.2}, {-33.86, 151.2});
    EXPECT_DOUBLE_EQ(view.zoom(), zoom);
    EXPECT_NEAR(view.centre().latitude, -33.86, 1e-9);
}

TEST(MapView, ScaleAtTheEquatorAndAtSixtyDegrees)
{
    const MapView equator(QSize(100, 100), {0, 0}, 0);
    // At zoom 0 the whole world is 256 pixels wide, so one pixel at the equator is the equator's
    // length over 256. At 60 degrees the cosine, 0.5, halves it.
    EXPECT_NEAR(equator.metresPerPixel(), 156543.03, 0.1);
    const MapView north(QSize(100, 100), {60, 0}, 0);
    EXPECT_NEAR(north.metresPerPixel(), 156543.03 / 2, 0.5);
}

TEST(MapView, TheReadOutStaysWithinTheWorld)
{
    struct Case {
        const char *name;
        double centreLongitude;
        double zoom;
        double pixelsRight; // from the middle of the window
        double longitude;
    };
    // At zoom 6 a degree of longitude is 16384 / 360 pixels.
    constexpr double kDegree = 16384.0 / 360;
    // At zoom 6, one degree right of a centre at 179.5 is 180.5, read back as -179.5. At zoom 0 a
    // world is 256 pixels, so 256 pixels plus 20 degrees' worth right of longitude 10 is 10 + 360
    // + 20 = 390, read back as 30. The read-out range is [-180, 180), so the line itself reads
    // -180.
    const Case cases[] = {
        {"east across the date line", 179.5, 6, kDegree, -179.5},
        {"west across the date line", -179.5, 6, -kDegree, 179.5},
        {"on the line itself", 180, 6, 0, -180},
        {"zoomed out, a copy of the world to the east", 10, 0, 256 + 256.0 / 360 * 20, 30},
        {"zoomed out, two copies to the west", 10, 0, -512 - 256.0 / 360 * 20, -10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MapView view(QSize(1400, 600), {0, c.centreLongitude}, c.zoom);
        const GeoPoint place = view.toGeo(QPointF(700 + c.pixelsRight, 300));
        EXPECT_GE(place.longitude, -180);
        EXPECT_LT(place.longitude, 180);
        EXPECT_NEAR(place.longitude, c.longitude, 1e-6);
        EXPECT_NEAR(place.latitude, 0, 1e-6);
    }
}

TEST(MapView, PanningEastOrWestNeverEndsAndTheCentreStaysOnTheWorld)
{
    for (const double direction : {-1.0, 1.0}) {
        SCOPED_TRACE(direction);
        MapView view(QSize(800, 600), {-41.3, 174.8}, 3);
        const GeoPoint place{-41.3, 174.8};
        // Ten whole worlds and 300 pixels more, in drags of 20 pixels.
        const int drags = static_cast<int>(10 * view.worldSize() + 300) / 20;
        for (int drag = 0; drag < drags; ++drag) {
            // Direction 1 drags left, moving the view east; -1 moves it west. After every drag the
            // centre must stay in world x [0, 1] and longitude [-180, 180).
            view.panBy(QPointF(-direction * 20, 0));
            EXPECT_GE(view.worldCentre().x(), 0);
            EXPECT_LE(view.worldCentre().x(), 1);
            EXPECT_GE(view.centre().longitude, -180);
            EXPECT_LT(view.centre().longitude, 180);
        }
        // The place the drags started from is 300 pixels the other way, however far they went.
        EXPECT_NEAR(NearestCopyX(view, place), 400 - direction * 300, 1e-6);
        EXPECT_NEAR(view.centre().latitude, -41.3, 1e-9);
    }
    // North and south still end where the square world does.
    MapView view(QSize(800, 600), {80, 0}, 3);
    // Dragging down by ten world heights pulls the view north. Its world y stops at 0, the top
    // edge, instead of wrapping as x does.
    view.panBy(QPointF(0, 10 * view.worldSize()));
    EXPECT_NEAR(view.worldCentre().y(), 0, 1e-12);
}

TEST(MapView, CopiesOfTheWorldThatMeetTheWindow)
{
    struct Case {
        const char *name;
        GeoPoint centre;
        double zoom;
        double left; // world x of what is drawn
        double right;
        int first;
        int last;
    };
    // 1280 pixels: at zoom 2 (1024 pixels a world) the window holds a world and a quarter.
    const Case cases[] = {
        {"the world around Europe", {50, 10}, 5, 0, 1, 0, 0},
        {"the world on the date line", {-17, 180}, 5, 0, 1, -1, 0},
        {"zoomed out, copies side by side", {0, 10}, 0, 0, 1, -2, 3},
        {"a station just east of the line, seen from the west", {-17, 179.5}, 9, 0.0002, 0.0002, 1, 1},
        {"a station far away", {-17, 179.5}, 9, 0.5, 0.5, 1, 0},
        {"a track past the east edge of the world", {-17, -179.5}, 9, 0.99, 1.01, -1, -1},
        {"zoomed out, a station seen twice", {0, 0}, 2, 0.05, 0.05, 0, 1},
    };
    // Each case asks which whole-world shifts k make world x [left + k, right + k] meet the
    // window; first > last means none. At zoom 0 the window spans five 256-pixel worlds. Centred
    // on world x ≈ 0.528, it covers about -1.97 to 3.03, hence -2 to 3. At zoom 9 half the window
    // is 640 / 131072 ≈ 0.0049 of a world, so a centre at ≈ 0.9986 reaches only 1.0035. A station
    // at 0.0002 then meets it only when shifted by 1, and one at 0.5 not at all.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MapView view(QSize(1280, 800), c.centre, c.zoom);
        const MapView::Shifts shifts = view.shiftsFor(c.left, c.right);
        EXPECT_EQ(shifts.first, c.first);
        EXPECT_EQ(shifts.last, c.last);
    }
}

} // namespace
} // namespace kepaprs
