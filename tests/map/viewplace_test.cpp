// Where the map looks when it starts: the first stations heard on a first start, where it was left
// on every start after.
#include "kepexplorerfixture.h"
#include "stations/stationrow.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace kepaprs {
namespace {

using testing::KepExplorerFixture;

const GeoPoint kSydney{-33.87, 151.21};

TEST(FirstFraming, IsDueOnceAtAHandfulOfStationsOrAMomentAfterTheFirst)
{
    FirstFraming atOnce(std::chrono::hours(1));
    QSignalSpy handful(&atOnce, &FirstFraming::due);
    atOnce.stationPlaced(FirstFraming::kStations); // not armed: nothing
    atOnce.arm();
    for (std::size_t stations = 1; stations < FirstFraming::kStations; ++stations)
        atOnce.stationPlaced(stations);
    EXPECT_EQ(handful.size(), 0);
    atOnce.stationPlaced(FirstFraming::kStations);
    EXPECT_EQ(handful.size(), 1);
    EXPECT_FALSE(atOnce.armed());
    atOnce.stationPlaced(FirstFraming::kStations + 1);
    EXPECT_EQ(handful.size(), 1);

    FirstFraming later(std::chrono::milliseconds(20));
    QSignalSpy waited(&later, &FirstFraming::due);
    later.arm();
    later.stationPlaced(1);
    later.stationPlaced(2);
    EXPECT_EQ(waited.size(), 0);
    ASSERT_TRUE(waited.wait(5000));
    EXPECT_FALSE(later.armed());
    // The stations that arrive afterwards frame nothing again.
    later.stationPlaced(FirstFraming::kStations);
    EXPECT_EQ(waited.size(), 1);
}

class ViewPlaceTest : public ::testing::Test, public KepExplorerFixture {
protected:
    // `count` stations around Sydney, as the program sends them.
    void hear(int count, const std::string &prefix = "VK2")
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = prefix + std::to_string(i);
            explorer->kepDeleteWpByName(name);
            explorer->kepCreateWP(name, -1, kSydney.latitude + i * 0.01, kSydney.longitude - i * 0.01, -777,
                                  RGB(255, 0, 0), -1, "");
        }
    }

    // Ends the map and starts it again on what the settings file holds.
    void restart()
    {
        explorer.reset();
        const QString file = settings->fileName();
        settings.reset();
        settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
        explorer = std::make_unique<KepExplorer>(*settings, clock);
    }

    bool looksAtSydney() const
    {
        const ViewPlace place = explorer->view().place();
        return std::abs(place.centre.latitude - kSydney.latitude) < 0.5 &&
               std::abs(place.centre.longitude - kSydney.longitude) < 0.5 && place.zoom > 8;
    }

    bool remembersAView() const { return settings->contains(QStringLiteral("map/viewzoom")); }
};

TEST_F(ViewPlaceTest, OnAFirstStartTheMapFramesTheFirstStationsHeardOnceOnly)
{
    const ViewPlace world = explorer->view().place();
    hear(FirstFraming::kStations - 1);
    EXPECT_EQ(explorer->view().place(), world); // a moment to let the rest of the first burst come
    hear(FirstFraming::kStations);
    EXPECT_TRUE(looksAtSydney());

    // From then on the map stays where the user puts it, however many stations come.
    explorer->view().setPlace({{48.85, 2.35}, 6});
    explorer->viewMoved();
    hear(20, "VK3");
    EXPECT_EQ(explorer->view().place().zoom, 6);
    EXPECT_NEAR(explorer->view().place().centre.latitude, 48.85, 1e-9);
}

TEST_F(ViewPlaceTest, AUserWhoMovedTheMapBeforeTheStationsCameIsNotOverridden)
{
    const std::pair<const char *, std::function<void(MapView &)>> moves[] = {
        {"a drag", [](MapView &view) { view.panBy(QPointF(120, -40)); }},
        {"a zoom", [](MapView &view) { view.zoomAround(QPointF(450, 325), 1); }},
    };
    for (const auto &[what, move] : moves) {
        SCOPED_TRACE(what);
        explorer.reset();
        settings->clear();
        explorer = std::make_unique<KepExplorer>(*settings, clock);
        hear(1);
        move(explorer->view());
        explorer->viewMoved();
        const ViewPlace chosen = explorer->view().place();
        hear(FirstFraming::kStations * 2);
        EXPECT_EQ(explorer->view().place(), chosen);
    }
}

TEST_F(ViewPlaceTest, TheViewSurvivesARestartAndIsNotReframedThen)
{
    explorer->view().setPlace({{-42.88, 147.33}, 9.25});
    explorer->viewMoved();
    restart();
    const ViewPlace place = explorer->view().place();
    EXPECT_NEAR(place.centre.latitude, -42.88, 1e-6);
    EXPECT_NEAR(place.centre.longitude, 147.33, 1e-6);
    EXPECT_DOUBLE_EQ(place.zoom, 9.25);
    hear(FirstFraming::kStations * 2);
    EXPECT_EQ(explorer->view().place(), place);
}

TEST_F(ViewPlaceTest, AMovedViewIsWrittenOnceItRestsAnUntouchedOneNever)
{
    // Never looked anywhere but the world: the next start still frames the first stations.
    restart();
    EXPECT_FALSE(remembersAView());
    hear(FirstFraming::kStations);
    EXPECT_TRUE(looksAtSydney());

    // Framed, then left alone: written a moment later, while the map still runs.
    QTRY_VERIFY_WITH_TIMEOUT(remembersAView(), 10000);
    EXPECT_NEAR(settings->value(QStringLiteral("map/viewlatitude")).toDouble(),
                explorer->view().centre().latitude, 1e-6);
}

TEST_F(ViewPlaceTest, AViewThatCannotBeReadIsIgnored)
{
    const struct {
        const char *latitude;
        const char *longitude;
        const char *zoom;
    } cases[] = {
        {"", "151.2", "9"},     {"-33.8", "151.2", "nan"}, {"-95", "151.2", "9"},
        {"-33.8", "east", "9"}, {"-33.8", "151.2", "25"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + " " + c.longitude + " " + c.zoom);
        explorer.reset();
        settings->setValue(QStringLiteral("map/viewlatitude"), QString::fromLatin1(c.latitude));
        settings->setValue(QStringLiteral("map/viewlongitude"), QString::fromLatin1(c.longitude));
        settings->setValue(QStringLiteral("map/viewzoom"), QString::fromLatin1(c.zoom));
        explorer = std::make_unique<KepExplorer>(*settings, clock);
        EXPECT_LT(explorer->view().zoom(), 3); // the whole world
        hear(FirstFraming::kStations);
        EXPECT_TRUE(looksAtSydney());
    }
}

} // namespace
} // namespace kepaprs
