#include "platform/kepexplorer/mapview.h"

#include <gtest/gtest.h>

namespace kepaprs {
namespace {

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
    EXPECT_NEAR(equator.metresPerPixel(), 156543.03, 0.1);
    const MapView north(QSize(100, 100), {60, 0}, 0);
    EXPECT_NEAR(north.metresPerPixel(), 156543.03 / 2, 0.5);
}

} // namespace
} // namespace kepaprs
