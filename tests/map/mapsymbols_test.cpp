/*
 * Checks how stations are drawn with APRS symbols: each symbol sits on a disc of its station's
 * colour, different symbols leave different dark strokes, and with symbols off every station is
 * the same plain dot. A symbol is cleared when its waypoint number is reused, and the switch
 * starts on and is kept in settings. The fixture paints the map off-screen with render(), and
 * inkAround samples the square of kAprsSymbolSize around a station into a mask of dark pixels, so
 * drawings compare as plain vectors.
 */
#include "inkpixels.h"
#include "kepexplorerfixture.h"
#include "stations/stationrow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::KepExplorerFixture;

class MapSymbolsTest : public ::testing::Test, public KepExplorerFixture {
protected:
    // A 400 by 300 view on Sydney at zoom 9 keeps every station in kShown on screen.
    MapSymbolsTest() { explorer->view() = MapView(QSize(400, 300), {-33.86, 151.2}, 9); }

    // Returns the waypoint number that kepSetWPSymbol and the scene look waypoints up by.
    std::int32_t station(const char *name, GeoPoint at, std::uint32_t colour)
    {
        return explorer->kepCreateWP(name, -1, at.latitude, at.longitude, -777, colour, -1, "");
    }

    // The box a symbol is drawn in around a station, as ink (true) or not.
    std::vector<bool> inkAround(const QImage &image, GeoPoint at, int *discPixels = nullptr,
                                QRgb disc = 0) const
    {
        const QPoint centre = explorer->view().toScreen(at).toPoint();
        const int half = MapRenderer::kAprsSymbolSize / 2;
        std::vector<bool> ink;
        if (discPixels != nullptr)
            *discPixels = 0;
        // Rows and columns run from -half up to half - 1, so each mask has the same length and
        // order and masks compare position by position.
        for (int y = -half; y < half; ++y)
            for (int x = -half; x < half; ++x) {
                const QRgb pixel = image.pixel(centre + QPoint(x, y));
                // The disc's own rim is ink too; only what lies well inside it is the drawing.
                const bool inside = x * x + y * y < (half - 3) * (half - 3);
                // A grey level below 70 counts as a dark stroke of the symbol.
                ink.push_back(inside && qGray(pixel) < 70);
                if (discPixels != nullptr && inside && pixel == disc)
                    ++*discPixels;
            }
        return ink;
    }
};

struct Shown {
    const char *name;
    GeoPoint at;
    std::uint32_t colour;
    char table;
    char code;
};

const Shown kShown[] = {
    {"VK2CAR-9", {-33.80, 151.10}, RGB(255, 255, 0), '/', '>'},
    {"VK2HOME", {-33.80, 151.30}, RGB(255, 128, 128), '/', '-'},
    {"VK2DIG", {-33.92, 151.10}, RGB(128, 255, 128), '/', '#'},
    {"VK2OVL", {-33.92, 151.30}, RGB(255, 200, 90), '3', '#'},
};

TEST_F(MapSymbolsTest, StationsShowTheirSymbolsInDiscsOfTheirColours)
{
    for (const Shown &s : kShown)
        EXPECT_EQ(explorer->kepSetWPSymbol(station(s.name, s.at, s.colour), s.table, s.code), 1) << s.name;
    const QImage image = render();
    std::vector<std::vector<bool>> drawings;
    for (const Shown &s : kShown) {
        int disc = 0;
        // fromKepColour gives the station's RGB; the full alpha is added to match the opaque
        // pixels read back from the image.
        drawings.push_back(inkAround(image, s.at, &disc, MapScene::fromKepColour(s.colour) | 0xff000000u));
        EXPECT_GT(disc, 15) << s.name << ": the station's colour around its symbol";
        EXPECT_GT(testing::InkCount(drawings.back()), 15) << s.name << ": the symbol's dark strokes";
    }
    // Every pair of symbols must differ in more than ten dark pixels, so no two are drawn alike.
    for (std::size_t a = 0; a < drawings.size(); ++a)
        for (std::size_t b = a + 1; b < drawings.size(); ++b)
            EXPECT_GT(testing::InkDiffering(drawings[a], drawings[b]), 10)
                << kShown[a].name << " and " << kShown[b].name;
}

TEST_F(MapSymbolsTest, WithSymbolsOffEveryStationIsADotOfItsColour)
{
    const GeoPoint plainAt{-33.86, 151.0};
    station("VK2DOT", plainAt, RGB(255, 255, 0));
    for (const Shown &s : kShown)
        explorer->kepSetWPSymbol(station(s.name, s.at, RGB(255, 255, 0)), s.table, s.code);
    // The renderer is switched directly here, not through the mapSymbols action.
    renderer.setSymbolsShown(false);
    const QImage image = render();
    // The station that never had a symbol gives the reference dot; each symbolled station must
    // match it pixel for pixel.
    const std::vector<bool> dot = inkAround(image, plainAt);
    for (const Shown &s : kShown) {
        EXPECT_EQ(pixelAt(image, s.at), qRgb(255, 255, 0)) << s.name;
        EXPECT_EQ(inkAround(image, s.at), dot) << s.name;
    }
}

TEST_F(MapSymbolsTest, ASymbolBelongsToItsWaypointUntilTheWaypointIsMadeAgain)
{
    const std::int32_t number = station("VK2CAR-9", {-33.8, 151.1}, RGB(255, 255, 0));
    // One past the new number names no waypoint, so the call returns 0.
    EXPECT_EQ(explorer->kepSetWPSymbol(number + 1, '/', '>'), 0); // no such waypoint
    // An unknown symbol code is refused and leaves the waypoint without a symbol.
    EXPECT_EQ(explorer->kepSetWPSymbol(number, '/', '\x7f'), 0);  // no such symbol
    EXPECT_FALSE(explorer->scene().waypoint(number)->symbol.valid());
    EXPECT_EQ(explorer->kepSetWPSymbol(number, '/', '>'), 1);
    EXPECT_EQ(explorer->scene().waypoint(number)->symbol.code, '>');
    explorer->kepDeleteWpByName("VK2CAR-9");
    // Deleting and recreating a waypoint with the same name gives back the same number, and the
    // old symbol must not carry over.
    EXPECT_EQ(station("VK2CAR-9", {-33.81, 151.1}, RGB(255, 255, 0)), number);
    EXPECT_FALSE(explorer->scene().waypoint(number)->symbol.valid());
}

TEST_F(MapSymbolsTest, TheSymbolsSwitchIsOnByDefaultAndRemembered)
{
    QAction *symbols = explorer->mapSymbols();
    EXPECT_EQ(symbols->objectName(), QStringLiteral("mapSymbols"));
    EXPECT_EQ(symbols->text(), QStringLiteral("Symbols"));
    EXPECT_TRUE(symbols->isCheckable());
    EXPECT_TRUE(symbols->isChecked());
    symbols->trigger();
    EXPECT_FALSE(settings->value(QStringLiteral("map/symbols")).toBool());
    // A new explorer over the same settings file reads the switch back as off.
    explorer = std::make_unique<KepExplorer>(*settings, clock);
    EXPECT_FALSE(explorer->mapSymbols()->isChecked());
    explorer->mapSymbols()->trigger();
    EXPECT_TRUE(settings->value(QStringLiteral("map/symbols")).toBool());
}

} // namespace
} // namespace kepaprs
