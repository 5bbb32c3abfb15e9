// The area the map shows, as the program asks for it to set the server's filter.
#include "kepexplorerfixture.h"

#include <gtest/gtest.h>

namespace kepaprs {
namespace {

using testing::KepExplorerFixture;

// The fixture gives each test its own temporary settings file, explorer and renderer.
class KepMapAreaTest : public ::testing::Test, public KepExplorerFixture {};

// Europe: 800 pixels at zoom 8 are 800 * 360 / 65536 = 4.39453125 degrees, so west is 10 -
// 2.197265625 = 7.802734375 and east is 12.197265625. Across the date line east comes back wrapped
// as a negative longitude, below west. A view wider than the world reports the whole earth, and
// one above the top edge reports north as 90.
TEST_F(KepMapAreaTest, TheAreaIsTheViewsBoxOnTheEarth)
{
    const struct {
        const char *what;
        QSize size;
        GeoPoint centre;
        double zoom;
        double north, west, south, east;
    } cases[] = {
        // 800 pixels at zoom 8 are 800 * 360 / 65536 degrees wide.
        {"Europe", {800, 600}, {50, 10}, 8, 51.04763825755935, 7.802734375, 48.929024894664195, 12.197265625},
        {"across the date line",
         {800, 600},
         {-40, 179},
         6,
         -34.766147849837765,
         170.2109375,
         -44.86146157685708,
         -172.2109375},
        {"the east edge on the date line",
         {256, 256},
         {0, 90},
         1,
         66.51326044311186,
         0,
         -66.51326044311186,
         180},
        {"wider than the world", {900, 650}, {20, 0}, 0, 90, -180, -90, 180},
        {"above the world's top edge", {800, 600}, {80, 0}, 2, 90, -140.625, 32.26376235649141, 140.625},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Size and zoom are set before the centre, so the centre is placed in a view that already
        // has its final size and zoom.
        explorer->view().setSize(c.size);
        explorer->view().setZoom(c.zoom);
        explorer->view().setCentre(c.centre);
        double north = 0;
        double west = 0;
        double south = 0;
        double east = 0;
        ASSERT_TRUE(explorer->kepGetMapArea(north, west, south, east));
        EXPECT_NEAR(north, c.north, 1e-9);
        EXPECT_NEAR(west, c.west, 1e-9);
        EXPECT_NEAR(south, c.south, 1e-9);
        EXPECT_NEAR(east, c.east, 1e-9);
    }
}

// What the map is asked to show it reports back: the mirror of kepZoomToArea.
TEST_F(KepMapAreaTest, AZoomedToAreaIsWithinTheAreaReported)
{
    explorer->view().setSize({700, 500});
    // kepZoomToArea returns 1 when it has moved the view.
    ASSERT_EQ(explorer->kepZoomToArea(-33.5, 150.5, -34.2, 151.5), 1);
    double north = 0;
    double west = 0;
    double south = 0;
    double east = 0;
    ASSERT_TRUE(explorer->kepGetMapArea(north, west, south, east));
    EXPECT_GT(north, -33.5);
    EXPECT_LT(west, 150.5);
    EXPECT_LT(south, -34.2);
    EXPECT_GT(east, 151.5);
    // A view of 700 pixels showing about one degree must give a box only a few degrees wide, not
    // the whole world.
    EXPECT_LT(east - west, 3) << "the box is the view, not the world";
}

} // namespace
} // namespace kepaprs
