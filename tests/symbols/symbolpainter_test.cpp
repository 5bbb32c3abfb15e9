#include "inkpixels.h"
#include "symbols/symbolcache.h"
#include "symbols/symbolpainter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

QImage Painted(AprsSymbol symbol, QColor disc, int size = 32)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintSymbol(painter, QRectF(0, 0, size, size), symbol, disc);
    return image;
}

bool Ink(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qGray(pixel) < 70;
}

// The pixels of the drawing: ink inside the disc's rim.
std::vector<bool> InkInside(const QImage &image)
{
    std::vector<bool> ink;
    const double centre = image.width() / 2.0;
    const double rim = image.width() * 0.4;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double dx = x + 0.5 - centre;
            const double dy = y + 0.5 - centre;
            ink.push_back(dx * dx + dy * dy < rim * rim && Ink(image.pixel(x, y)));
        }
    return ink;
}

TEST(SymbolPainter, EveryDrawingIsInkInADiscOfTheStationsColourAndNoTwoAlike)
{
    // One symbol per drawing, and the neutral mark with two characters.
    const char *symbols[] = {"/>", "\\k", "/v", "/k",  "/U", "/R", "/<", "/b",  "/a", "/f", "/'", "/X",
                             "/O", "/s",  "/Y", "/=",  "/[", "/-", "/K", "/$",  "/h", "/P", "/#", "/&",
                             "/_", "/E",  "/r", "\\z", "/:", "/;", "/`", "/\\", "//", "/Q", "/1"};
    const QColor disc(255, 128, 128);
    std::vector<std::vector<bool>> drawings;
    for (const char *text : symbols) {
        const QImage image = Painted(AprsSymbol{text[0], text[1]}, disc);
        // The colour stays around the drawing, on every side.
        for (const QPoint p : {QPoint(3, 16), QPoint(28, 16), QPoint(16, 3), QPoint(16, 28)})
            EXPECT_EQ(image.pixel(p), disc.rgba()) << text << " at " << p.x() << "," << p.y();
        drawings.push_back(InkInside(image));
        EXPECT_GT(testing::InkCount(drawings.back()), 12) << text;
        for (std::size_t other = 0; other + 1 < drawings.size(); ++other)
            EXPECT_GT(testing::InkDiffering(drawings.back(), drawings[other]), 12)
                << text << " and " << symbols[other];
    }
}

TEST(SymbolPainter, AnOverlayIsDrawnOverItsSymbol)
{
    const QColor disc(255, 255, 0);
    const std::vector<bool> plain = InkInside(Painted({'\\', '#'}, disc));
    const std::vector<bool> three = InkInside(Painted({'3', '#'}, disc));
    const std::vector<bool> five = InkInside(Painted({'5', '#'}, disc));
    EXPECT_GT(testing::InkDiffering(plain, three), 12);
    EXPECT_GT(testing::InkDiffering(three, five), 6);
    // The overlay is written in white edged with ink, so white shows in the middle of the star.
    const QImage image = Painted({'3', '#'}, disc);
    int white = 0;
    for (int y = 10; y < 22; ++y)
        for (int x = 10; x < 22; ++x)
            white += image.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 4);
}

TEST(SymbolPainter, NoSymbolIsTheBareDisc)
{
    const QImage image = Painted({}, QColor(128, 255, 128));
    EXPECT_EQ(testing::InkCount(InkInside(image)), 0);
    EXPECT_EQ(image.pixel(16, 16), qRgb(128, 255, 128));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(SymbolCache, KeepsOneImagePerSymbolColourAndSizeUpToItsBound)
{
    SymbolCache cache;
    const QImage &car = cache.image({'/', '>'}, qRgb(255, 255, 0), 18);
    EXPECT_EQ(car.size(), QSize(18, 18));
    EXPECT_EQ(&cache.image({'/', '>'}, qRgb(255, 255, 0), 18), &car);
    cache.image({'/', '-'}, qRgb(255, 255, 0), 18);
    cache.image({'/', '>'}, qRgb(255, 255, 10), 18);
    cache.image({'/', '>'}, qRgb(255, 255, 0), 20);
    EXPECT_EQ(cache.size(), 4);
    EXPECT_EQ(cache.image({'/', '>'}, qRgb(255, 255, 0), 20).size(), QSize(20, 20));
    // A fading colour steps through many values; the cache never holds more than its bound.
    for (int step = 0; step < SymbolCache::kMostImages + 10; ++step)
        cache.image({'/', '>'}, qRgb(step % 256, step / 256, 0), 18);
    EXPECT_LE(cache.size(), SymbolCache::kMostImages);
}

} // namespace
} // namespace kepaprs
