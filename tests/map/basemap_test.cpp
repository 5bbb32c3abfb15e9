#include "map/basemap.h"

#include "map/mapview.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

// A map painted into an image, looked at by place.
struct Painted {
    Painted(const BaseMap &map, GeoPoint centre, double zoom, QSize size = QSize(1280, 800))
        : view(size, centre, zoom), image(size, QImage::Format_RGB32)
    {
        image.fill(Qt::black);
        QPainter painter(&image);
        map.paint(painter, view);
    }

    // On the copy of the world nearest the middle of the window.
    QRgb at(GeoPoint place) const
    {
        const QPointF p = view.toScreen(place);
        const double copy = std::round((view.size().width() / 2.0 - p.x()) / view.worldSize());
        const QPoint pixel = (p + QPointF(copy * view.worldSize(), 0)).toPoint();
        EXPECT_TRUE(image.rect().contains(pixel)) << "off the window";
        return image.pixel(pixel);
    }

    // The pixels on the way from one place to the other, each once.
    std::vector<QRgb> along(GeoPoint from, GeoPoint to) const
    {
        const QPointF a = view.toScreen(from);
        const QPointF b = view.toScreen(to);
        const int steps = int(std::ceil(2 * QLineF(a, b).length()));
        std::vector<QRgb> pixels;
        QPoint last(-1, -1);
        for (int i = 0; i <= steps; ++i) {
            const QPoint pixel = (a + (b - a) * (double(i) / steps)).toPoint();
            if (pixel != last && image.rect().contains(pixel))
                pixels.push_back(image.pixel(pixel));
            last = pixel;
        }
        return pixels;
    }

    MapView view;
    QImage image;
};

// How far a pixel has gone from the land colour towards the border colour: 0 for land, 1 for a
// border pixel fully covered by the line.
double borderShare(QRgb pixel)
{
    const QRgb land = BaseMap::kLandColour;
    const QRgb border = BaseMap::kBorderColour;
    const double dr = qRed(border) - qRed(land);
    const double dg = qGreen(border) - qGreen(land);
    const double db = qBlue(border) - qBlue(land);
    const double dot = (qRed(pixel) - qRed(land)) * dr + (qGreen(pixel) - qGreen(land)) * dg +
                       (qBlue(pixel) - qBlue(land)) * db;
    return dot / (dr * dr + dg * dg + db * db);
}

// Pixels on the way that show a border line.
int borderPixels(const Painted &painted, GeoPoint from, GeoPoint to)
{
    const std::vector<QRgb> pixels = painted.along(from, to);
    return int(std::count_if(pixels.begin(), pixels.end(), [](QRgb p) { return borderShare(p) > 0.35; }));
}

TEST(BaseMap, ReadsTheBuiltInMap)
{
    const BaseMap map;
    EXPECT_TRUE(map.isLoaded()) << map.errorText().toStdString();
    EXPECT_TRUE(map.errorText().isEmpty());
}

struct PlaceCase {
    const char *name;
    GeoPoint place;
    double zoom;
    QRgb colour;
};

TEST(BaseMap, PaintsLandAndWaterWhereTheyAre)
{
    const BaseMap map;
    constexpr double kOutline = BaseMap::kDetailZoom - 0.5;
    constexpr double kDetail = 6;
    const PlaceCase cases[] = {
        {"central Australia", {-25, 134}, 2, BaseMap::kLandColour},
        {"mid-Pacific", {0, -150}, 2, BaseMap::kSeaColour},
        {"Caspian Sea", {42, 50.5}, 2, BaseMap::kSeaColour},
        {"Caspian Sea in detail", {42, 50.5}, 5, BaseMap::kSeaColour},
        {"Caspian Sea close up", {42, 50.5}, 14, BaseMap::kSeaColour},
        {"Antarctica", {-80, 30}, 2, BaseMap::kLandColour},
        // On the parallel of Chukotka, whose ring would streak across the world if it were not cut
        // at the date line.
        {"north of Iceland", {68, -15}, 2, BaseMap::kSeaColour},
        {"central France in detail", {46.5, 2.5}, kDetail, BaseMap::kLandColour},
        {"central France close up", {46.5, 2.5}, 16, BaseMap::kLandColour},
        {"Bay of Biscay in detail", {45.5, -3}, kDetail, BaseMap::kSeaColour},
        // Mallorca is too small for the outline and there in the detail.
        {"Mallorca in outline", {39.6, 2.95}, kOutline, BaseMap::kSeaColour},
        {"Mallorca in detail", {39.6, 2.95}, kDetail, BaseMap::kLandColour},
    };
    for (const PlaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Off centre, so the projection to the window is part of what is checked.
        MapView view(QSize(1280, 800), c.place, c.zoom);
        view.panBy(QPointF(-317, 143));
        const Painted painted(map, view.centre(), c.zoom);
        EXPECT_EQ(painted.at(c.place), c.colour);
    }
}

TEST(BaseMap, PaintsSeaBeyondTheSquareWorld)
{
    const BaseMap map;
    const Painted painted(map, {0, 0}, 0, QSize(640, 480));
    for (const QPoint corner : {QPoint(0, 0), QPoint(639, 0), QPoint(0, 479), QPoint(639, 479)})
        EXPECT_EQ(painted.image.pixel(corner), BaseMap::kSeaColour);
}

TEST(BaseMap, RepeatsAcrossTheDateLine)
{
    const BaseMap map;
    const PlaceCase cases[] = {
        {"Viti Levu, west of the line", {-17.8, 178.0}, 6, BaseMap::kLandColour},
        {"Savai'i, east of the line", {-13.6, -172.4}, 6, BaseMap::kLandColour},
        {"the sea south of Fiji", {-25, 178}, 6, BaseMap::kSeaColour},
        {"North Island, west of the line", {-38.5, 176.0}, 5, BaseMap::kLandColour},
        {"Alaska, east of the line", {64, -150}, 4, BaseMap::kLandColour},
        {"Siberia, west of the line", {65, 160}, 4, BaseMap::kLandColour},
    };
    // Seen from either side of the line: the place is on the copy of the world next to the centre.
    for (const double centre : {179.0, -179.0}) {
        for (const PlaceCase &c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (centre > 0 ? ", seen from the west" : ", seen from the east"));
            const Painted painted(map, {c.place.latitude, centre}, c.zoom);
            EXPECT_EQ(painted.at(c.place), c.colour);
        }
    }
}

TEST(BaseMap, ZoomedOutTheWorldRepeatsSideBySide)
{
    const BaseMap map;
    // A world 256 pixels wide in a window five times as wide: Australia is there on every copy.
    const Painted painted(map, {0, 10}, 0, QSize(1280, 400));
    const QPointF australia = painted.view.toScreen({-25, 134});
    int copies = 0;
    for (int shift = -6; shift <= 6; ++shift) {
        const QPoint pixel = (australia + QPointF(shift * 256.0, 0)).toPoint();
        if (!painted.image.rect().contains(pixel))
            continue;
        ++copies;
        EXPECT_EQ(painted.image.pixel(pixel), BaseMap::kLandColour) << shift;
    }
    EXPECT_EQ(copies, 5);
}

struct CrossingCase {
    const char *name;
    double zoom;
    GeoPoint from;
    GeoPoint to;
    bool crossesBorder;
};

TEST(BaseMap, DrawsBordersBetweenCountriesAsThinLines)
{
    const BaseMap map;
    const CrossingCase cases[] = {
        {"USA to Canada on 100 W", 2, {47, -100}, {51, -100}, true},
        {"USA to Canada in detail", 5, {48.5, -100}, {49.5, -100}, true},
        {"USA to Canada close up", 11, {48.95, -100}, {49.05, -100}, true},
        {"France to Germany over the Rhine", 6, {48.3, 7.0}, {48.3, 8.6}, true},
        {"across central France", 6, {46.5, 1.0}, {46.5, 4.0}, false},
    };
    for (const CrossingCase &c : cases) {
        SCOPED_TRACE(c.name);
        const GeoPoint middle{(c.from.latitude + c.to.latitude) / 2, (c.from.longitude + c.to.longitude) / 2};
        const Painted painted(map, middle, c.zoom);
        for (const QRgb pixel : painted.along(c.from, c.to)) {
            // Nothing but land and the line on the way: no coast, no water.
            EXPECT_GE(borderShare(pixel), -0.01) << std::hex << pixel;
            EXPECT_LE(borderShare(pixel), 1.01) << std::hex << pixel;
        }
        const int crossed = borderPixels(painted, c.from, c.to);
        if (c.crossesBorder) {
            EXPECT_GE(crossed, 1);
            EXPECT_LE(crossed, 3) << "a thin line";
        } else {
            EXPECT_EQ(crossed, 0);
        }
    }
}

// Writes payloads as the file lays them out, for maps made up in the tests.
struct PayloadWriter {
    void varint(quint64 value)
    {
        for (; value >= 0x80; value >>= 7)
            bytes.append(char((value & 0x7f) | 0x80));
        bytes.append(char(value));
    }
    void zigzag(qint64 value) { varint(value < 0 ? quint64(-2 * value - 1) : quint64(2 * value)); }
    // Points in thousandths of a degree, longitude first.
    void ring(const std::vector<QPoint> &points)
    {
        varint(points.size());
        QPoint previous;
        for (const QPoint &p : points) {
            zigzag(p.x() - previous.x());
            zigzag(p.y() - previous.y());
            previous = p;
        }
    }

    QByteArray bytes = QByteArrayLiteral("KXBM\x01");
};

// Points in thousandths of a degree round the square from (-half, -half) to (half, half).
std::vector<QPoint> square(int half)
{
    return {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
}

// Two levels, each with a square island from 10 S 10 W to 10 N 10 E, no water, and a border line
// along the meridian across it; `change` may write each level's land and water instead.
QByteArray smallMap(const std::function<void(PayloadWriter &)> &change = {})
{
    PayloadWriter w;
    for (int level = 0; level < 2; ++level) {
        if (change) {
            change(w);
        } else {
            w.varint(1);
            w.ring(square(10000));
            w.varint(0);
        }
        w.varint(1);
        w.ring({{0, -10000}, {0, 10000}});
    }
    return w.bytes;
}

TEST(BaseMap, ReadsAMapMadeUpHere)
{
    // The island has a lake with an islet in it.
    const BaseMap map(qCompress(smallMap([](PayloadWriter &w) {
        w.varint(2);
        w.ring(square(10000));
        w.ring(square(2000));
        w.varint(1);
        w.ring(square(5000));
    })));
    ASSERT_TRUE(map.isLoaded()) << map.errorText().toStdString();
    const Painted painted(map, {0, 0}, 4, QSize(400, 300));
    EXPECT_EQ(painted.at({7, 7}), BaseMap::kLandColour);
    EXPECT_EQ(painted.at({12, 12}), BaseMap::kSeaColour);
    EXPECT_EQ(painted.at({4, 4}), BaseMap::kSeaColour) << "the lake";
    EXPECT_EQ(painted.at({1, 1}), BaseMap::kLandColour) << "the islet";
    EXPECT_GE(borderPixels(painted, {-7, -3}, {-7, 3}), 1);
    EXPECT_EQ(borderPixels(painted, {-7, 3}, {-7, 8}), 0);
}

struct DamageCase {
    const char *name;
    QByteArray file;
    const char *reason;
};

TEST(BaseMap, RefusesDamagedFilesAndPaintsOnlySea)
{
    const BaseMap builtIn; // makes the resource available
    QFile resource(QStringLiteral(":/kepexplorer/world.bin"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray real = resource.readAll();
    ASSERT_GT(real.size(), 1000);
    const auto withStatedSize = [&](quint32 size) {
        QByteArray file = real;
        qToBigEndian(size, file.data());
        return file;
    };
    QByteArray flipped = real;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5a);
    const QByteArray small = smallMap();

    const DamageCase cases[] = {
        {"empty", QByteArray(), "too short"},
        {"three bytes", real.left(3), "too short"},
        {"stated size 4 GiB", withStatedSize(0xffffffff), "impossible size"},
        {"stated size 0", withStatedSize(0), "impossible size"},
        {"stated size one short", withStatedSize(qFromBigEndian<quint32>(real.constData()) - 1),
         "compressed"},
        {"compressed data cut in half", real.left(real.size() / 2), "compressed"},
        {"a byte changed", flipped, "compressed"},
        {"uncompressed", QByteArray(4, '\0') + small, "impossible size"},
        {"wrong magic", qCompress("KXBN" + small.mid(4)), "not a base map"},
        {"version 2", qCompress("KXBM\x02" + small.mid(5)), "version 2"},
        {"no version", qCompress("KXBM"), "ends early"},
        {"no levels", qCompress("KXBM\x01"), "ends early"},
        {"last byte missing", qCompress(small.chopped(1)), "ends early"},
        {"a byte too many", qCompress(small + '\0'), "1 bytes after"},
        {"ring count of four billion", qCompress(smallMap([](PayloadWriter &w) { w.varint(0xffffffff); })),
         "ring count"},
        {"point count of four billion", qCompress(smallMap([](PayloadWriter &w) {
             w.varint(1);
             w.varint(0xffffffff);
         })),
         "point count"},
        {"varint longer than 32 bits", qCompress(smallMap([](PayloadWriter &w) { w.varint(1ull << 40); })),
         "longer than 32 bits"},
        {"ring of two points", qCompress(smallMap([](PayloadWriter &w) {
             w.varint(1);
             w.ring({{0, 0}, {1, 1}});
         })),
         "only 2 points"},
        {"point east of 180", qCompress(smallMap([](PayloadWriter &w) {
             w.varint(1);
             w.ring({{0, 0}, {180001, 0}, {0, 1000}});
         })),
         "outside the earth"},
        {"point south of the pole", qCompress(smallMap([](PayloadWriter &w) {
             w.varint(1);
             w.ring({{0, 0}, {1000, -90001}, {0, 1000}});
         })),
         "outside the earth"},
    };
    for (const DamageCase &c : cases) {
        SCOPED_TRACE(c.name);
        const BaseMap map(c.file);
        EXPECT_FALSE(map.isLoaded());
        EXPECT_TRUE(map.errorText().contains(QLatin1String(c.reason))) << map.errorText().toStdString();
        const Painted painted(map, {0, 0}, 3, QSize(64, 48));
        QImage sea(painted.image.size(), QImage::Format_RGB32);
        sea.fill(BaseMap::kSeaColour);
        EXPECT_EQ(painted.image, sea);
    }
}

} // namespace
} // namespace kepaprs
