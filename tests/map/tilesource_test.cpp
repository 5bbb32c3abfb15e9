/*
 * Exercises TileSource against a TileServer on loopback and a temporary cache folder. paint draws
 * whatever tiles it holds and returns true only when the view is complete. Missing tiles are
 * requested in the background, and tilesArrived is emitted as they land, so tests alternate paint,
 * wait and paint again. Together the tests pin down the request limit, column wrapping across the
 * date line and the per-template disk cache. They also cover refetching of old tiles, retries
 * after a failed connection, and refused answers that are neither drawn nor stored.
 */
#include "map/tilesource.h"

#include "freeport.h"
#include "map/mapview.h"
#include "tileserver.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace kepaprs;
using kepaprs::testing::tileColour;
using kepaprs::testing::TileServer;
using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 10000;
// tileColour never yields magenta, because its green is at least 30 for any column of 0 or more. A
// pixel still in this colour therefore means nothing was drawn there.
const QRgb kBackground = qRgb(255, 0, 255);

// A source keeping its tiles in `cacheFolder`, asking the server of `urlTemplate`.
void pointAt(TileSource &source, const QString &cacheFolder, const QString &urlTemplate)
{
    source.setCacheFolder(cacheFolder);
    source.setUrlTemplate(urlTemplate);
}

QImage blankCanvas(const MapView &view)
{
    QImage canvas(view.size(), QImage::Format_RGB32);
    canvas.fill(kBackground);
    return canvas;
}

bool paintOnto(QImage &canvas, TileSource &source, const MapView &view)
{
    QPainter painter(&canvas);
    return source.paint(painter, view);
}

// The whole world at zoom 1: the four tiles fill the window, 256 pixels each.
MapView zoomOneView()
{
    return MapView(QSize(512, 512), GeoPoint{0, 0}, 1);
}

void expectZoomOneTiles(const QImage &canvas)
{
    for (int x = 0; x < 2; ++x) {
        for (int y = 0; y < 2; ++y) {
            // Samples the middle of each 256-pixel tile, 128 pixels in, well away from tile edges.
            EXPECT_EQ(canvas.pixel(256 * x + 128, 256 * y + 128), tileColour(1, x, y)) << x << "/" << y;
        }
    }
}

QNetworkAccessManager *networkOf(TileSource &source)
{
    // The network manager is found as a child of the source so tests can watch its finished
    // signal. findChild gives null if there is none.
    return source.findChild<QNetworkAccessManager *>();
}

int filesIn(const QString &folder)
{
    int count = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++count;
    return count;
}

// Paints until every tile of the view is there, as the window does on each arrival.
bool fetchAll(TileSource &source, const MapView &view)
{
    QSignalSpy arrived(&source, &TileSource::tilesArrived);
    QImage canvas = blankCanvas(view);
    while (!paintOnto(canvas, source, view)) {
        // A wait that times out returns false, so a tile that never comes fails the test instead
        // of hanging it.
        if (!arrived.wait(kWaitMs))
            return false;
    }
    return true;
}

} // namespace

TEST(TileSource, DrawsNothingAndAsksNothingWithoutTemplate)
{
    TileSource source;
    const MapView view = zoomOneView();
    QImage canvas = blankCanvas(view);
    EXPECT_FALSE(paintOnto(canvas, source, view));
    EXPECT_EQ(canvas, blankCanvas(view));
    EXPECT_TRUE(source.findChildren<QNetworkReply *>().isEmpty());
}

TEST(TileSource, FetchesInTheBackgroundThenDrawsTilesInPlace)
{
    TileServer server;
    ASSERT_TRUE(server.listen());
    QTemporaryDir cache;
    TileSource source;
    pointAt(source, cache.path(), server.urlTemplate());
    QSignalSpy arrived(&source, &TileSource::tilesArrived);

    const MapView view = zoomOneView();
    QImage canvas = blankCanvas(view);
    EXPECT_FALSE(paintOnto(canvas, source, view));
    // Returned with the four requests still on their way.
    EXPECT_EQ(source.findChildren<QNetworkReply *>().size(), 4);
    // The event loop has not run yet, so the four replies exist but the server has received
    // nothing.
    EXPECT_TRUE(server.requests.empty());
    EXPECT_EQ(canvas, blankCanvas(view));

    // Waits for four tilesArrived signals, as many as the tiles requested.
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() >= 4; }, kWaitMs));
    EXPECT_TRUE(paintOnto(canvas, source, view));
    expectZoomOneTiles(canvas);
    ASSERT_EQ(server.requests.size(), 4u);
    for (const TileServer::Request &request : server.requests)
        EXPECT_EQ(request.userAgent, "KepAPRS") << request.path.constData();
    EXPECT_EQ(filesIn(cache.path()), 4);

    // Between zoom levels the same tiles are drawn larger: at 1.4 each spans 256 * 2^0.4 = 338 pixels.
    const MapView between(QSize(800, 800), GeoPoint{0, 0}, 1.4);
    QImage larger = blankCanvas(between);
    EXPECT_TRUE(paintOnto(larger, source, between));
    // The top-left tile starts at 400 - 338 = 62, so pixel 67 is about 5 pixels inside it and
    // pixel 57 is 5 pixels outside, on the background.
    EXPECT_EQ(larger.pixel(400 - 333, 400 - 333), tileColour(1, 0, 0));
    EXPECT_EQ(larger.pixel(400 + 333, 400 + 333), tileColour(1, 1, 1));
    EXPECT_EQ(larger.pixel(400 - 343, 400 - 343), kBackground);
    // The fractional zoom reuses the zoom 1 tiles already held, with no new request.
    EXPECT_EQ(server.requests.size(), 4u);
}

TEST(TileSource, AsksAtMostSixAtATimeAndOnlyForWhatIsStillVisible)
{
    TileServer server;
    ASSERT_TRUE(server.listen());
    QTemporaryDir cache;
    TileSource source;
    pointAt(source, cache.path(), server.urlTemplate());
    QNetworkAccessManager *network = networkOf(source);
    ASSERT_NE(network, nullptr);
    QSignalSpy done(network, &QNetworkAccessManager::finished);

    // Sixteen tiles at zoom 2, then the view moves away before most were asked for.
    const MapView wide(QSize(1024, 1024), GeoPoint{0, 0}, 2);
    QImage canvas = blankCanvas(wide);
    EXPECT_FALSE(paintOnto(canvas, source, wide));
    EXPECT_EQ(source.findChildren<QNetworkReply *>().size(), 6);
    ASSERT_TRUE(fetchAll(source, zoomOneView()));

    // Ten requests in all: the six zoom 2 ones already sent, which still complete and are cached,
    // plus the four zoom 1 tiles. The ten zoom 2 tiles still waiting are never sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() >= 10; }, kWaitMs));
    EXPECT_EQ(server.requests.size(), 10u);
    EXPECT_EQ(filesIn(cache.path()), 10);
}

TEST(TileSource, ColumnsWrapRoundTheWorld)
{
    TileServer server;
    ASSERT_TRUE(server.listen());
    QTemporaryDir cache;
    TileSource source;
    pointAt(source, cache.path(), server.urlTemplate());
    struct Case {
        const char *name;
        MapView view;
        QPoint pixel;
        int x; // the tile column expected there
        int y;
    };
    // Zoom 2: four columns of 256 pixels, the window on rows 1 and 2. Zoom 0: one tile, 256 pixels, in a
    // window four wide.
    const Case cases[] = {
        {"west of the date line", MapView(QSize(512, 256), {0, 180}, 2), {128, 64}, 3, 1},
        {"east of the date line", MapView(QSize(512, 256), {0, 180}, 2), {384, 64}, 0, 1},
        {"east of the line, seen from the east", MapView(QSize(512, 256), {0, -150}, 2), {40, 64}, 3, 1},
        {"zoomed out, the west copy", MapView(QSize(1024, 256), {0, 0}, 0), {100, 128}, 0, 0},
        {"zoomed out, the east copy", MapView(QSize(1024, 256), {0, 0}, 0), {1000, 128}, 0, 0},
    };
    // With a centre at -150, longitude 30 east of the line sits at world x 1024 * 30 / 360 ≈ 85 at
    // zoom 2. Pixel 40 lies 216 pixels west of it, at about -131, which wraps to column 3. Centred
    // on 180, the window's middle falls on the line, with column 3 to its left and column 0 to its
    // right.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fetchAll(source, c.view));
        QImage canvas = blankCanvas(c.view);
        EXPECT_TRUE(paintOnto(canvas, source, c.view));
        EXPECT_EQ(canvas.pixel(c.pixel), tileColour(int(c.view.zoom()), c.x, c.y));
    }
    // Only tiles that exist were asked for, each once.
    std::vector<QByteArray> paths;
    for (const TileServer::Request &request : server.requests)
        paths.push_back(request.path);
    std::sort(paths.begin(), paths.end());
    // After sorting, adjacent_find finding no equal neighbours means no path was asked for twice,
    // across all five cases sharing one source.
    EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());
    for (const QByteArray &path : paths) {
        const QList<QByteArray> parts = path.split('/');
        ASSERT_EQ(parts.size(), 4) << path.constData();
        // n is 2^z columns, so each requested column must lie in [0, n). Rows are not checked
        // here.
        const int n = 1 << parts[1].toInt();
        EXPECT_GE(parts[2].toInt(), 0) << path.constData();
        EXPECT_LT(parts[2].toInt(), n) << path.constData();
    }
    // "/2/0/1.png" is column 0, row 1: the tile just east of the date line.
    EXPECT_NE(std::find(paths.begin(), paths.end(), QByteArray("/2/0/1.png")), paths.end());
}

TEST(TileSource, DiskCacheServesTilesWithoutTheServer)
{
    QTemporaryDir cache;
    QString urlTemplate;
    {
        TileServer server;
        ASSERT_TRUE(server.listen());
        urlTemplate = server.urlTemplate();
        TileSource source;
        source.setCacheFolder(cache.path());
        source.setUserAgent("KepAPRS/1.2.3");
        source.setUrlTemplate(urlTemplate);
        ASSERT_TRUE(fetchAll(source, zoomOneView()));
        ASSERT_FALSE(server.requests.empty());
        EXPECT_EQ(server.requests.front().userAgent, "KepAPRS/1.2.3");
    }

    TileSource source;
    pointAt(source, cache.path(), urlTemplate);
    const MapView view = zoomOneView();
    QImage canvas = blankCanvas(view);
    // The new source draws all four tiles from disk while nothing is listening.
    EXPECT_TRUE(paintOnto(canvas, source, view));
    expectZoomOneTiles(canvas);

    // One level closer nothing is cached, and the server is gone: the zoom 1 tiles stand in.
    const MapView closer(QSize(512, 512), GeoPoint{0, 0}, 2);
    QImage closeCanvas = blankCanvas(closer);
    EXPECT_FALSE(paintOnto(closeCanvas, source, closer));
    // Pixel 128 of the zoom 2 window is world pixel 384 of 1024, which is 192 of 512 at zoom 1,
    // inside tile 0/0.
    EXPECT_EQ(closeCanvas.pixel(128, 128), tileColour(1, 0, 0));
    EXPECT_EQ(closeCanvas.pixel(384, 384), tileColour(1, 1, 1));

    // Another server's tiles are kept apart.
    TileSource other;
    // Adding a query changes the template, and tiles cached under the first template are not used
    // for it.
    pointAt(other, cache.path(), urlTemplate + "?style=other");
    QImage otherCanvas = blankCanvas(view);
    EXPECT_FALSE(paintOnto(otherCanvas, other, view));
    EXPECT_EQ(otherCanvas, blankCanvas(view));
}

TEST(TileSource, MonthOldTilesAreDrawnAndFetchedAgain)
{
    TileServer server;
    ASSERT_TRUE(server.listen());
    QTemporaryDir cache;
    {
        TileSource source;
        pointAt(source, cache.path(), server.urlTemplate());
        ASSERT_TRUE(fetchAll(source, zoomOneView()));
    }
    QString oldTile;
    for (QDirIterator it(cache.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        // Cache files here are named by z/x/y with no extension, so the path ending "/1/0/1" is
        // that tile.
        if (const QString path = it.next(); path.endsWith("/1/0/1"))
            oldTile = path;
    }
    QFile file(oldTile);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addDays(-40), QFileDevice::FileModificationTime));
    file.close();

    TileSource source;
    pointAt(source, cache.path(), server.urlTemplate());
    QSignalSpy arrived(&source, &TileSource::tilesArrived);
    const MapView view = zoomOneView();
    QImage canvas = blankCanvas(view);
    // The aged tile is still drawn, so paint succeeds at once while a fifth request goes out for
    // it.
    EXPECT_TRUE(paintOnto(canvas, source, view));
    expectZoomOneTiles(canvas);
    ASSERT_TRUE(arrived.wait(kWaitMs));
    ASSERT_EQ(server.requests.size(), 5u);
    EXPECT_EQ(server.requests.back().path, "/1/0/1.png");
    // The refetched tile was written again, so its modification time is now recent.
    EXPECT_GT(QFileInfo(oldTile).lastModified(), QDateTime::currentDateTime().addDays(-1));
}

TEST(TileSource, UnreachableServerLeavesTheMapAndIsAskedAgainLater)
{
    const quint16 port = kepaprs::testing::FreeTcpPort();
    // Nothing listens on this port until the server below starts, so the first four requests fail
    // to connect.
    ASSERT_NE(port, 0);
    QTemporaryDir cache;
    TileSource source;
    source.setCacheFolder(cache.path());
    source.setRetryDelay(200ms);
    source.setUrlTemplate(QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(port));
    QSignalSpy done(networkOf(source), &QNetworkAccessManager::finished);
    QSignalSpy arrived(&source, &TileSource::tilesArrived);

    const MapView view = zoomOneView();
    QImage canvas = blankCanvas(view);
    EXPECT_FALSE(paintOnto(canvas, source, view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() >= 4; }, kWaitMs));
    EXPECT_FALSE(paintOnto(canvas, source, view));
    EXPECT_EQ(canvas, blankCanvas(view));
    EXPECT_EQ(arrived.size(), 0);

    // The server comes up on that port; the failed tiles are asked for again without a paint.
    TileServer server;
    ASSERT_TRUE(server.listen(port));
    // The source retries on its own after the 200 ms delay, so the tiles arrive without any
    // further paint.
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() >= 4; }, kWaitMs));
    EXPECT_EQ(server.requests.size(), 4u);
    EXPECT_TRUE(paintOnto(canvas, source, view));
    expectZoomOneTiles(canvas);
}

class RefusedAnswer : public ::testing::TestWithParam<TileServer::Answer> {};

TEST_P(RefusedAnswer, IsNeitherDrawnNorCached)
{
    TileServer server;
    server.answer = GetParam();
    ASSERT_TRUE(server.listen());
    QTemporaryDir cache;
    TileSource source;
    pointAt(source, cache.path(), server.urlTemplate());
    QSignalSpy done(networkOf(source), &QNetworkAccessManager::finished);

    const MapView view = zoomOneView();
    QImage canvas = blankCanvas(view);
    EXPECT_FALSE(paintOnto(canvas, source, view));
    // Once four replies have finished, the server has seen exactly four requests. No file was
    // written and paint has nothing to draw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() >= 4; }, kWaitMs));
    EXPECT_FALSE(paintOnto(canvas, source, view));
    EXPECT_EQ(canvas, blankCanvas(view));
    EXPECT_EQ(filesIn(cache.path()), 0);
    EXPECT_EQ(server.requests.size(), 4u);
}

std::string answerName(const ::testing::TestParamInfo<TileServer::Answer> &answer)
{
    // Any answer other than NotFound is named NotAnImage; only NotFound and Garbage are passed in.
    return answer.param == TileServer::Answer::NotFound ? "NotFound" : "NotAnImage";
}

INSTANTIATE_TEST_SUITE_P(TileSource, RefusedAnswer,
                         ::testing::Values(TileServer::Answer::NotFound, TileServer::Answer::Garbage),
                         answerName);
