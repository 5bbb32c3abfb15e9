// What "Zoom to all stations" frames.
#include "fixedclock.h"
#include "map/stationframe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

// One entry for the scene: minutesAgo sets when it was last heard before kNow, and corner marks a
// filter corner instead of a station.
struct Station {
    std::string name;
    GeoPoint at;
    int minutesAgo = 0;
    bool corner = false;
};

// `count` stations on a square grid `spread` degrees across around `centre`, named prefix-1 on.
std::vector<Station> Group(const std::string &prefix, GeoPoint centre, int count, double spread,
                           int minutesAgo = 0)
{
    std::vector<Station> stations;
    // Rows are filled west to east from the south-west corner, side = ceil(sqrt(count)) to a row.
    // For example, 60 stations give side 8 and a step of 0.6 / 7 degrees, so the top row holds
    // only 4.
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    const double step = side > 1 ? spread / (side - 1) : 0;
    for (int i = 0; i < count; ++i)
        stations.push_back({prefix + "-" + std::to_string(i + 1),
                            {centre.latitude - spread / 2 + (i / side) * step,
                             centre.longitude - spread / 2 + (i % side) * step},
                            minutesAgo});
    return stations;
}

// `count` stations evenly along the way from `from` to `to`, named prefix-1 on.
std::vector<Station> Road(const std::string &prefix, GeoPoint from, GeoPoint to, int count)
{
    std::vector<Station> stations;
    for (int i = 0; i < count; ++i) {
        // share runs from 0 to 1, so the first station sits at from and the last exactly at to.
        const double share = static_cast<double>(i) / (count - 1);
        stations.push_back({prefix + "-" + std::to_string(i + 1),
                            {from.latitude + (to.latitude - from.latitude) * share,
                             from.longitude + (to.longitude - from.longitude) * share}});
    }
    return stations;
}

std::vector<Station> Join(std::vector<std::vector<Station>> parts)
{
    std::vector<Station> all;
    for (std::vector<Station> &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Every heard time is measured back from this fixed instant, and the same value is handed to
// FrameStations as its "now".
const qint64 kNow = testing::kNowUtc.toMSecsSinceEpoch();

MapScene SceneOf(const std::vector<Station> &stations)
{
    MapScene scene;
    for (const Station &s : stations)
        scene.createWaypoint(s.name, s.at, -777, 0, s.corner, "", kNow - s.minutesAgo * 60000LL);
    return scene;
}

// The map's window, framed on the stations as the button does.
MapView FramedView(const MapScene &scene)
{
    MapView view(QSize(900, 650), {20, 0}, 1.5);
    const std::optional<QRectF> frame = FrameStations(scene, kNow);
    // Every scene built by these tests is expected to give a frame. Without one, the view keeps
    // its starting centre and zoom and the checks that follow fail.
    EXPECT_TRUE(frame.has_value());
    if (frame)
        view.fitWorld(*frame, 48);
    return view;
}

bool Shows(const MapView &view, GeoPoint point)
{
    // The station is projected from world coordinates with nearestScreen and counts as shown only
    // if it lands inside the window's rectangle.
    return QRectF(QPointF(0, 0), QSizeF(view.size())).contains(view.nearestScreen(MapView::toWorld(point)));
}

TEST(StationFrame, FramesTheStationsHeardLatelyWithoutTheFewFarFromTheRest)
{
    const GeoPoint sydney{-33.87, 151.21};
    const struct {
        const char *what;
        std::vector<Station> stations;
        std::vector<std::string> outside; // names or their starts; every other station is in the window
        double leastZoom;                 // the window is no wider than this shows
    } cases[] = {
        {"a city's stations and a few far away",
         Join({Group("SYD", sydney, 60, 0.6),
               {{"LONDON", {51.5, -0.13}}, {"NEWYORK", {40.7, -74}}, {"PERTH", {-31.95, 115.86}}}}),
         {"LONDON", "NEWYORK", "PERTH"},
         8},
        {"fewer than a handful are all framed, however far apart",
         {{"SYDNEY", sydney},
          {"PERTH", {-31.95, 115.86}},
          {"LONDON", {51.5, -0.13}},
          {"NEWYORK", {40.7, -74}}},
         {},
         0},
        {"stations spread evenly over a region all stay in", Group("VK", {-30, 145}, 25, 12), {}, 3},
        {"stations along a road all stay in, the last one too",
         Road("HWY", sydney, {-32.93, 151.78}, 6),
         {},
         7},
        {"stations quiet for more than an hour are left out",
         Join({Group("SYD", sydney, 10, 0.4), Group("PER", {-31.95, 115.86}, 10, 0.4, 61)}),
         {"PER-"},
         8},
        {"with none heard in the last hour every one is framed",
         Join({Group("SYD", sydney, 3, 0.4, 120), Group("PER", {-31.95, 115.86}, 2, 0.4, 90)}),
         {},
         3},
        {"the corners of the filter are not stations",
         Join({Group("SYD", sydney, 6, 0.4),
               {{"FILTER-1", {0, 100}, 0, true}, {"FILTER-2", {-60, -170}, 0, true}}}),
         {"FILTER-1", "FILTER-2"},
         8},
        {"a group astride the date line is framed across it, not round the world",
         Join({Group("FIJI", {-17, 179.9}, 6, 0.1), Group("TONGA", {-17.1, -179.9}, 6, 0.1)}),
         {},
         8},
    };
    // A station whose name starts with an entry of outside must be off screen, and every other one
    // on it. The cases cover several rules together. Stations silent for over an hour are dropped
    // unless none was heard within the hour. Filter corners never count, and a few stations far
    // from a crowd are left out only when there are enough in all. A group astride the date line
    // is framed across it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const MapScene scene = SceneOf(c.stations);
        const MapView view = FramedView(scene);
        EXPECT_GE(view.zoom(), c.leastZoom);
        for (const Station &s : c.stations) {
            const bool left = std::any_of(c.outside.begin(), c.outside.end(), [&](const std::string &start) {
                return s.name.starts_with(start);
            });
            // EXPECT_NE acts as an exclusive or here: it fails when a station meant to be left out
            // is shown, or one meant to be in is not.
            EXPECT_NE(Shows(view, s.at), left) << s.name << (left ? " is framed" : " is not framed");
        }
    }
}

TEST(StationFrame, ALoneStationIsShownAmongItsNeighbouringTowns)
{
    const MapView view = FramedView(SceneOf({{"VK2ABC", {-33.87, 151.21}}}));
    // At least 20 km across: closer than zoom 13 in a window 900 pixels wide, yet still a region.
    const double metresAcross = std::min(view.size().width(), view.size().height()) * view.metresPerPixel();
    EXPECT_GE(metresAcross, kFrameMinimumMetres);
    EXPECT_LT(metresAcross, 4 * kFrameMinimumMetres);
    EXPECT_NEAR(view.centre().latitude, -33.87, 1e-6);
    EXPECT_NEAR(view.centre().longitude, 151.21, 1e-6);
}

TEST(StationFrame, WithoutStationsThereIsNothingToFrame)
{
    EXPECT_FALSE(FrameStations(MapScene(), kNow).has_value());
    // A scene holding only a filter corner counts as empty, since corners are not stations.
    EXPECT_FALSE(FrameStations(SceneOf({{"FILTER-1", {10, 10}, 0, true}}), kNow).has_value());
}

} // namespace
} // namespace kepaprs
